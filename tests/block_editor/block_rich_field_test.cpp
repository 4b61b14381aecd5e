#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "views/block_editor/rich_field.h"

namespace {

using gui::px;
using views::MenuKey;
using views::RichField;
using views::RichFieldEvent;
using Kind = RichFieldEvent::Kind;
using Sel = std::pair<std::size_t, std::size_t>;

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex_col().p(px(20)).child(gui::div().w(px(300)).flex_col().child(child));
  }
};

// One field in a window, 14 px text at 7 px a character, 20 px rows, 300 px wide; its events kept.
struct Field {
  gui::TestApp t;
  gui::Entity<RichField> field;
  std::optional<gui::TestWindow> w;
  std::vector<RichFieldEvent> events;
  gui::Subscription sub;

  explicit Field(rich::RichText text = {}, bool plain = false, bool focus = true)
      : field((RichField::register_keys(t.app()),
               RichField::make(t.app(), std::move(text), views::RichFieldStyle{14, 20, 400, std::nullopt, plain}))) {
    sub = t.app().subscribe_entity<RichFieldEvent>(field.id(), [this](gui::App&, const RichFieldEvent& e) { events.push_back(e); });
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(field)}; });
    w.emplace(t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); }));
    w->draw();
    if (focus) {
      w->window().focus(f().focus_handle());
      t.run_until_parked();
    }
    w->draw();
  }
  const RichField& f() { return field.read(t.app()); }
  std::string text() { return f().content().text; }
  Sel sel() { return f().selection(); }
  template <class F>
  void update(F fn) {
    field.update(t.app(), [&](RichField& r, gui::Context<RichField>& cx) { fn(r, cx); });
    t.run_until_parked();
    w->draw();
  }
  void keys(std::string_view k) {
    w->simulate_keystrokes(k);
    w->draw();
  }
  void type(std::string_view s) {
    w->simulate_input(s);
    w->draw();
  }
  void select(std::size_t a, std::size_t b) {
    update([&](RichField& r, auto& cx) { r.select_range(a, b, w->window(), cx); });
  }
  gui::Bounds<gui::Pixels> bounds() { return *w->bounds_of(f().element_id()); }
  gui::Point<gui::Pixels> at(int ch, int row = 0) {
    auto b = bounds();
    return {b.origin.x + px(7) * float(ch) + px(1), b.origin.y + px(20) * float(row) + px(10)};
  }
  std::vector<RichFieldEvent> take() { return std::exchange(events, {}); }
  std::vector<Kind> kinds() {
    std::vector<Kind> k;
    for (auto& e : take()) k.push_back(e.kind);
    return k;
  }
  gui::PlatformInputHandler* ime() { return t.platform().windows[0]->input_handler; }
};

rich::RichText bold_word(std::string text, std::size_t a, std::size_t b) {
  rich::RichText r(std::move(text));
  r.add_mark(a, b, rich::InlineMark::bold());
  return r;
}

TEST(RichField, CaretAndSelectionMoves) {
  struct Case {
    const char* text;
    Sel start;
    const char* keys;
    Sel want;
    bool want_reversed;
  };
  const Case cases[] = {
      {"abcdefgh", {2, 5}, "left", {2, 2}, false},
      {"abcdefgh", {2, 5}, "right", {5, 5}, false},
      {"abcdefgh", {2, 3}, "shift-left", {2, 2}, false},
      {"abcdefgh", {2, 3}, "shift-left shift-left", {1, 2}, true},
      {"abc_def ghi", {11, 11}, "ctrl-left", {8, 8}, false},
      {"abc_def ghi", {11, 11}, "ctrl-left ctrl-left", {4, 4}, false},
      {"abc_def ghi", {11, 11}, "ctrl-left ctrl-left ctrl-left", {0, 0}, false},
      {"abc_def ghi", {0, 0}, "ctrl-right", {3, 3}, false},
      {"abc_def ghi", {0, 0}, "alt-right ctrl-shift-right", {3, 7}, false},
      {"\xC3\xA9", {0, 0}, "right", {2, 2}, false},
      {"héllo wörld", {0, 0}, "ctrl-right ctrl-right", {13, 13}, false},
      // Punctuation outside ASCII separates words too; other letters and numbers join them.
      {"ab\xEF\xBC\x9A" "cd", {0, 0}, "ctrl-right", {2, 2}, false},
      {"\xC2\xBF" "ab", {4, 4}, "ctrl-left", {2, 2}, false},
      {"x\xE2\x85\xA0\xD9\xA3 y", {0, 0}, "ctrl-right", {6, 6}, false},
      {"abc", {1, 1}, "ctrl-a", {0, 3}, false},
      {"abc", {1, 1}, "end", {3, 3}, false},
      {"abc", {1, 1}, "shift-home", {0, 1}, true},
  };
  for (const Case& c : cases) {
    Field f{rich::RichText(c.text)};
    f.select(c.start.first, c.start.second);
    f.take();
    f.keys(c.keys);
    EXPECT_EQ(f.sel(), c.want) << c.text << " / " << c.keys;
    EXPECT_EQ(f.f().reversed(), c.want_reversed) << c.text << " / " << c.keys;
    EXPECT_TRUE(f.take().empty()) << "moves emit nothing: " << c.keys;
  }
}

TEST(RichField, DeletionAndTheKeysHandedToTheOwner) {
  Field f{rich::RichText("a/b")};
  f.update([&](RichField& r, auto& cx) { r.select_range(0, 0, f.w->window(), cx); });
  f.take();
  f.keys("backspace");
  EXPECT_EQ(f.kinds(), std::vector<Kind>{Kind::BackspaceAtStart});
  EXPECT_EQ(f.text(), "a/b");

  // A selection starting at 0 is deleted instead.
  f.select(0, 1);
  f.keys("backspace");
  EXPECT_EQ(f.text(), "/b");
  EXPECT_EQ(f.kinds(), std::vector<Kind>{Kind::Changed});

  // The slash before the caret belongs to an open menu.
  f.select(1, 1);
  f.update([](RichField& r, auto&) { r.set_menu_open(true); });
  f.keys("backspace");
  auto e = f.take();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::MenuKey);
  EXPECT_EQ(e[0].key, MenuKey::SlashErased);
  EXPECT_EQ(f.text(), "/b");
  // Menu keys while the menu is open; shift-tab and shift-enter are not menu keys.
  f.keys("up down enter tab escape shift-tab");
  std::vector<MenuKey> menu;
  bool outdent = false;
  for (auto& ev : f.take()) {
    if (ev.kind == Kind::MenuKey) menu.push_back(ev.key);
    if (ev.kind == Kind::Indent) outdent = ev.outdent;
  }
  EXPECT_EQ(menu, (std::vector<MenuKey>{MenuKey::Up, MenuKey::Down, MenuKey::Accept, MenuKey::Accept, MenuKey::Dismiss}));
  EXPECT_TRUE(outdent);
  f.keys("shift-enter");
  EXPECT_EQ(f.text(), "/\nb");
  f.update([](RichField& r, auto&) { r.set_menu_open(false); });
  f.keys("backspace backspace");
  EXPECT_EQ(f.text(), "b");

  // Delete at the end does nothing; ctrl-backspace takes the word back.
  f.update([&](RichField& r, auto& cx) { r.select_range(1, 1, f.w->window(), cx); });
  f.take();
  f.keys("delete");
  EXPECT_TRUE(f.take().empty());
  f.type(" two words");
  f.keys("ctrl-backspace");
  EXPECT_EQ(f.text(), "b two ");
  f.take();

  // Owner keys with no menu.
  f.keys("tab escape ctrl-enter ctrl-j");
  auto owner = f.take();
  ASSERT_EQ(owner.size(), 4u);
  EXPECT_EQ(owner[0].kind, Kind::Indent);
  EXPECT_FALSE(owner[0].outdent);
  EXPECT_EQ(owner[1].kind, Kind::Escape);
  EXPECT_EQ(owner[2].kind, Kind::Submit);
  EXPECT_EQ(owner[3].kind, Kind::WriteWithAi);
}

TEST(RichField, EnterSplitsThroughTheOwnerExceptInPlainFields) {
  Field f{rich::RichText("hello world")};
  f.select(5, 11);
  f.take();
  f.keys("enter");
  EXPECT_EQ(f.text(), "hello");
  auto e = f.take();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].kind, Kind::Changed);
  EXPECT_EQ(e[1].kind, Kind::Enter);
  EXPECT_EQ(e[1].offset, 5u);

  Field code{rich::RichText("x = 1"), true};
  code.update([&](RichField& r, auto& cx) { r.select_range(5, 5, code.w->window(), cx); });
  code.type("y");
  code.keys("enter");
  code.type("z");
  EXPECT_EQ(code.text(), "x = 1y\nz");
  // The line feed joined the typing run: one undo takes all of it.
  code.keys("ctrl-z");
  EXPECT_EQ(code.text(), "x = 1");
}

TEST(RichField, MarkTogglesAndShortcuts) {
  Field f{bold_word("one two", 0, 3)};
  f.keys("ctrl-b");  // nothing selected
  EXPECT_EQ(f.f().undo_depth(), 0u);
  f.select(0, 3);
  f.keys("ctrl-b");  // wholly bold: removed
  EXPECT_TRUE(f.f().content().spans.empty());
  f.keys("ctrl-z");
  f.select(0, 7);
  f.keys("ctrl-b");  // half bold: all of it bold
  EXPECT_EQ(rich::to_markdown(f.f().content()), "**one two**");
  EXPECT_EQ(f.sel(), (Sel{0, 7}));
  f.keys("ctrl-i ctrl-e ctrl-shift-x");
  EXPECT_EQ(f.f().content().marks_at(2).size(), 4u);

  // Typed markdown becomes a mark; what is typed next is plain.
  Field g;
  g.type("**");
  g.type("word");
  g.type("*");
  g.type("*");
  g.type("x");
  EXPECT_EQ(g.text(), "wordx");
  EXPECT_EQ(rich::to_markdown(g.f().content()), "**word**x");

  // A plain field takes no marks and makes none.
  Field code{rich::RichText(), true};
  code.type("**");
  code.type("word");
  code.type("**");
  code.select(0, 4);
  code.keys("ctrl-b");
  EXPECT_EQ(code.text(), "**word**");
  EXPECT_TRUE(code.f().content().spans.empty());
}

TEST(RichField, UndoGroupsTypingAndKeepsTwoHundredSteps) {
  Field f;
  f.type("a");
  f.type("b");
  f.type("c");
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "");
  f.keys("ctrl-shift-z");
  EXPECT_EQ(f.text(), "abc");
  f.keys("ctrl-z ctrl-y");
  EXPECT_EQ(f.text(), "abc");

  // A click ends the typing step.
  f.w->simulate_click_at(f.at(1));
  f.type("X");
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "abc");

  // Select all, then typing: the replacement is its own step.
  f.keys("ctrl-a");
  f.type("z");
  EXPECT_EQ(f.text(), "z");
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "abc");
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "");
  f.keys("ctrl-z");  // nothing left
  EXPECT_EQ(f.text(), "");

  // Redo is gone after a new edit; the 201st step drops the oldest.
  f.type("q");
  f.keys("ctrl-y");
  EXPECT_EQ(f.text(), "q");
  for (int i = 0; i < 205; ++i) f.keys("shift-enter left right");
  EXPECT_EQ(f.f().undo_depth(), RichField::kUndoLimit);
}

TEST(RichField, ClipboardCarriesPlainText) {
  Field f{bold_word("a bold word", 2, 6)};
  f.select(2, 6);
  f.keys("ctrl-c");
  EXPECT_EQ(f.t.platform().clipboard, "bold");

  // Pasted into the bold word it is bold; CR LF becomes LF, asterisks stay characters.
  f.t.platform().clipboard = "x\r\n*y*";
  f.select(4, 4);
  f.keys("ctrl-v");
  EXPECT_EQ(f.text(), "a box\n*y*ld word");
  EXPECT_EQ(f.f().content().marks_at(5), std::vector<rich::InlineMark>{rich::InlineMark::bold()});
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "a bold word");

  f.select(0, 2);
  f.keys("ctrl-x");
  EXPECT_EQ(f.t.platform().clipboard, "a ");
  EXPECT_EQ(f.text(), "bold word");
  // No text on the clipboard: nothing happens.
  f.t.platform().clipboard.reset();
  f.take();
  f.keys("ctrl-v");
  EXPECT_TRUE(f.take().empty());
}

TEST(RichField, MouseLinksClicksAndWords) {
  rich::RichText linked("see docs here");
  linked.add_mark(4, 8, rich::InlineMark::link("https://example.org"));
  Field f{linked, false, false};
  // Unfocused: the link opens and the field stays unfocused.
  f.w->simulate_click_at(f.at(5));
  f.w->draw();
  auto e = f.take();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::OpenLink);
  EXPECT_EQ(e[0].target, "https://example.org");
  EXPECT_FALSE(f.f().focus_handle().is_focused(f.w->window()));
  // Focused: a click edits; a control-click opens.
  f.w->simulate_click_at(f.at(10));
  f.w->draw();
  EXPECT_TRUE(f.f().focus_handle().is_focused(f.w->window()));
  f.take();
  f.w->simulate_click_at(f.at(5));
  EXPECT_EQ(f.sel(), (Sel{5, 5}));
  EXPECT_TRUE(f.take().empty());
  f.w->simulate_click_at(f.at(5), gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  EXPECT_EQ(f.kinds(), std::vector<Kind>{Kind::OpenLink});

  // Shift-click before the anchor reverses; dragging on past it turns back.
  f.select(5, 10);
  f.w->simulate_click_at(f.at(2), gui::MouseButton::Left, 1, gui::Modifiers{.shift = true});
  EXPECT_EQ(f.sel(), (Sel{2, 5}));
  EXPECT_TRUE(f.f().reversed());
  f.w->simulate_mouse_down(f.at(2), gui::MouseButton::Left, 1, gui::Modifiers{.shift = true});
  f.w->simulate_mouse_move(f.at(8), gui::MouseButton::Left);
  f.w->simulate_mouse_up(f.at(8));
  EXPECT_EQ(f.sel(), (Sel{5, 8}));
  EXPECT_FALSE(f.f().reversed());

  // A double click on the space between two words selects both and the space.
  f.w->simulate_click_at(f.at(8), gui::MouseButton::Left, 2);
  EXPECT_EQ(f.sel(), (Sel{4, 13}));
}

TEST(RichField, RowsWrapAndTheEdgesGoToTheOwner) {
  // 300 px hold 42 characters: the text wraps after "alpha ... " onto a second row.
  std::string text = std::string(30, 'a') + " " + std::string(20, 'b');
  Field f{rich::RichText(text)};
  f.w->draw();
  EXPECT_EQ(f.bounds().size.height, px(40));
  f.update([&](RichField& r, auto& cx) { r.select_range(3, 3, f.w->window(), cx); });
  f.take();
  f.keys("up");
  auto e = f.take();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::UpFromTop);
  EXPECT_FLOAT_EQ(e[0].x, 21.0f);
  EXPECT_EQ(f.sel(), (Sel{3, 3}));
  f.keys("shift-up");
  EXPECT_EQ(f.sel(), (Sel{0, 3}));
  f.keys("right down");
  EXPECT_EQ(f.sel(), (Sel{34, 34}));  // the same x on the wrapped row
  f.keys("home");
  EXPECT_EQ(f.sel(), (Sel{31, 31}));
  f.keys("up end");
  EXPECT_EQ(f.sel(), (Sel{30, 30}));  // the end of the visual row, before the space it wraps at
  f.keys("end down");
  EXPECT_EQ(f.sel(), (Sel{text.size(), text.size()}));
  f.take();
  f.keys("down");
  EXPECT_EQ(f.kinds(), std::vector<Kind>{Kind::DownFromBottom});

  // An empty field still has one row.
  Field empty;
  EXPECT_EQ(empty.bounds().size.height, px(20));
}

TEST(RichField, InputMethodComposesInUtf16AndCommitsOneStep) {
  Field f;
  f.type("\xF0\x9F\x99\x82");  // one character, two UTF-16 units
  auto* h = f.ime();
  ASSERT_NE(h, nullptr);
  std::size_t before = f.f().undo_depth();
  f.t.app().update([&](gui::App&) { h->replace_and_mark_text_in_range(std::nullopt, "ni", gui::Utf16Range{2, 2}); });
  f.t.run_until_parked();
  EXPECT_EQ(h->marked_text_range(), (gui::Utf16Range{2, 4}));
  EXPECT_EQ(h->selected_text_range(), (gui::Utf16Range{4, 4}));
  EXPECT_EQ(f.f().undo_depth(), before);
  f.w->draw();
  EXPECT_TRUE(h->bounds_for_range({2, 4}));
  f.t.app().update([&](gui::App&) { h->replace_text_in_range(std::nullopt, "\xE6\x97\xA5"); });
  f.t.run_until_parked();
  EXPECT_EQ(f.text(), "\xF0\x9F\x99\x82\xE6\x97\xA5");
  EXPECT_FALSE(h->marked_text_range());
  EXPECT_EQ(h->text_for_range({2, 3}), "\xE6\x97\xA5");
  f.keys("ctrl-z");
  EXPECT_EQ(f.text(), "");  // the emoji and the committed text were one typing run
}

}  // namespace
