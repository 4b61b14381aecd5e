/*
 * Drives kit::TextEditor through a test window with simulated keys, mouse, scrolling and input
 * method calls, as a single-line input, a growing text area and a code editor. A shared fixture
 * makes the app, the editor and a window around it, and records the editor's events. Tests act
 * through the window, then read the text, selection, clipboard, scroll position or drawn scene.
 * Offsets in selections are bytes, while the input method speaks in UTF-16 units, and several
 * cases turn on that difference.
 */
#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "kit/text_editor.h"
#include "kit/theme.h"

namespace {

using gui::px;
using kit::EditorEvent;

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex_col().p(px(20)).child(gui::div().w(px(300)).h(px(400)).flex_col().child(child));
  }
};

// One field in a window, its events recorded.
struct Field {
  // Declared first, so it is built before the editor that needs its app and destroyed after the
  // members that use it.
  gui::TestApp t;
  gui::Entity<kit::TextEditor> editor;
  std::optional<gui::TestWindow> w;
  std::vector<EditorEvent> events;
  gui::Subscription sub;

  // The comma runs init_text_input before the editor is made. The subscription comes before the
  // focus, so the first Focus event is recorded too. It captures this, so a Field must stay where
  // it was built.
  explicit Field(kit::EditorOptions o, bool focus = true)
      : editor((kit::init_text_input(t.app()), kit::TextEditor::make(t.app(), std::move(o)))) {
    sub = t.app().subscribe_entity<EditorEvent>(editor.id(), [this](gui::App&, const EditorEvent& e) { events.push_back(e); });
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(editor)}; });
    w.emplace(t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); }));
    if (focus) {
      w->window().focus(editor.read(t.app()).focus_handle());
      t.run_until_parked();
      w->draw();
    }
  }
  std::string text() { return editor.read(t.app()).text(); }
  kit::Selection selection() { return editor.read(t.app()).state().selection(); }
  std::string id() { return "text-editor-" + std::to_string(editor.id()); }
  gui::Bounds<gui::Pixels> bounds() { return *w->bounds_of(id()); }
  // The point of the caret position before character `n` of a line (7 px a character, 14 px text).
  gui::Point<gui::Pixels> at_char(int n, int row = 0) {
    // Text begins 11 px from the left edge, and 1 px more puts the point just past the boundary:
    // character 3 gives 11 + 21 + 1 = 33 px. A multi-line row is 20 px high below 7 px of space,
    // and the point lies 5 px into it.
    auto b = bounds();
    bool multi = editor.read(t.app()).options().multiline;
    gui::Pixels y = multi ? b.origin.y + px(7) + px(20) * float(row) + px(5) : b.center().y;
    return {b.origin.x + px(11) + px(7) * float(n) + px(1), y};
  }
  gui::PlatformInputHandler* ime() { return t.platform().windows[0]->input_handler; }
  int count(EditorEvent::Kind k) {
    return int(std::count_if(events.begin(), events.end(), [&](const EditorEvent& e) { return e.kind == k; }));
  }
};

TEST(TextInput, TypingMotionClipboardAndUndo) {
  Field f(kit::EditorOptions::input("Name"));
  EXPECT_EQ(f.count(EditorEvent::Kind::Focus), 1);
  f.w->simulate_input("hello world");
  f.w->simulate_keystrokes("ctrl-shift-left");
  // The selection reads fixed end first, then moving end: the caret went from 11 back to 6.
  EXPECT_EQ(f.selection(), (kit::Selection{11, 6}));
  EXPECT_EQ(f.t.platform().primary, "world");  // a keyboard selection is the primary selection too
  f.w->simulate_keystrokes("ctrl-x");
  EXPECT_EQ(f.text(), "hello ");
  EXPECT_EQ(f.t.platform().clipboard, "world");
  f.w->simulate_keystrokes("home ctrl-v");
  EXPECT_EQ(f.text(), "worldhello ");
  f.w->simulate_keystrokes("ctrl-z");
  EXPECT_EQ(f.text(), "hello ");
  f.w->simulate_keystrokes("ctrl-shift-z");
  EXPECT_EQ(f.text(), "worldhello ");
  f.w->simulate_keystrokes("ctrl-a ctrl-c end backspace backspace");
  EXPECT_EQ(f.t.platform().clipboard, "worldhello ");
  EXPECT_EQ(f.text(), "worldhell");
  f.w->simulate_keystrokes("ctrl-z");
  EXPECT_EQ(f.text(), "worldhello ");  // both backspaces were one step
  // A multi-line paste into a single-line field keeps one line.
  f.t.platform().clipboard = "a\nb";
  f.w->simulate_keystrokes("ctrl-a ctrl-v");
  EXPECT_EQ(f.text(), "a b");
  EXPECT_GE(f.count(EditorEvent::Kind::Change), 7);
}

TEST(TextInput, EnterEventsCarryTheSecondaryFlagAndBlurIsReported) {
  Field f(kit::EditorOptions::input());
  f.w->simulate_input("x");
  // In a single-line field neither key adds a newline, so the text stays "x" and only the events
  // show the presses.
  f.w->simulate_keystrokes("enter ctrl-enter");
  std::vector<EditorEvent> enters;
  for (auto& e : f.events)
    if (e.kind == EditorEvent::Kind::Enter) enters.push_back(e);
  ASSERT_EQ(enters.size(), 2u);
  EXPECT_FALSE(enters[0].secondary);
  EXPECT_TRUE(enters[1].secondary);
  EXPECT_EQ(f.text(), "x");
  f.w->window().blur();
  f.t.run_until_parked();
  EXPECT_EQ(f.count(EditorEvent::Kind::Blur), 1);
}

TEST(TextInput, MaskedFieldHidesItsTextFromClipboardAndInputMethod) {
  auto o = kit::EditorOptions::input();
  o.masked = true;
  Field f(o);
  f.w->simulate_input("sécret pass");
  // A known value in the clipboard shows that neither copy nor cut wrote to it; cut must leave the
  // text alone too.
  f.t.platform().clipboard = "before";
  f.w->simulate_keystrokes("ctrl-a ctrl-c ctrl-x");
  EXPECT_EQ(f.t.platform().clipboard, "before");
  EXPECT_EQ(f.text(), "sécret pass");
  // Word motion does not reveal where the space is.
  f.w->simulate_keystrokes("end ctrl-left");
  // Stopping at the word would have given the start of "pass", byte 8.
  EXPECT_EQ(f.selection().head, 0u);
  EXPECT_FALSE(f.ime()->text_for_range({0, 3}));
  // One bullet per character: a click after the third bullet lands after the third character.
  f.w->simulate_click_at(f.at_char(3));
  EXPECT_EQ(f.selection().head, 4u);  // "sé" is three bytes
}

TEST(TextInput, CompositionIsMarkedInUtf16AndCommitted) {
  Field f(kit::EditorOptions::input());
  f.w->simulate_input("🙂");
  auto* h = f.ime();
  ASSERT_NE(h, nullptr);
  // With no range given, the text goes in at the caret. The range {1, 1} counts within the marked
  // text, so the caret lands after its one unit.
  f.t.app().update([&](gui::App&) { h->replace_and_mark_text_in_range(std::nullopt, "に", gui::Utf16Range{1, 1}); });
  f.t.run_until_parked();
  // The emoji takes two UTF-16 units, so the marked character covers 2 to 3, although it starts at
  // byte 4.
  EXPECT_EQ(h->marked_text_range(), (gui::Utf16Range{2, 3}));
  EXPECT_EQ(h->selected_text_range(), (gui::Utf16Range{3, 3}));
  EXPECT_TRUE(h->bounds_for_range({2, 3}));
  f.t.app().update([&](gui::App&) { h->replace_text_in_range(std::nullopt, "日"); });
  f.t.run_until_parked();
  EXPECT_EQ(f.text(), "🙂日");
  EXPECT_FALSE(h->marked_text_range());
  EXPECT_EQ(h->text_for_range({2, 3}), "日");
}

TEST(TextInput, MouseSelectsAndThePrimarySelectionFollows) {
  Field f(kit::EditorOptions::input(), false);
  f.t.app().update([&](gui::App& cx) { f.editor.update(cx, [](kit::TextEditor& e, auto& c) { e.set_text("one two three", c); }); });
  f.w->simulate_click_at(f.at_char(5));
  EXPECT_TRUE(f.editor.read(f.t.app()).focus_handle().is_focused(f.w->window()));
  EXPECT_EQ(f.selection(), (kit::Selection{5, 5}));
  f.w->simulate_click_at(f.at_char(5), gui::MouseButton::Left, 2);
  EXPECT_EQ(f.selection(), (kit::Selection{4, 7}));
  EXPECT_EQ(f.t.platform().primary, "two");
  f.w->simulate_drag_to(f.at_char(0), f.at_char(3));
  EXPECT_EQ(f.selection(), (kit::Selection{0, 3}));
  EXPECT_EQ(f.t.platform().primary, "one");
  // A middle click pastes the primary selection where it lands.
  f.w->simulate_click_at(f.at_char(13), gui::MouseButton::Middle);
  EXPECT_EQ(f.text(), "one two threeone");
}

TEST(TextInput, DisabledFieldTakesNoFocusOrText) {
  auto o = kit::EditorOptions::input();
  o.disabled = true;
  Field f(o, false);
  f.w->simulate_click_at(f.at_char(0));
  f.w->simulate_input("x");
  EXPECT_EQ(f.text(), "");
  EXPECT_FALSE(f.editor.read(f.t.app()).focus_handle().is_focused(f.w->window()));
}

TEST(TextInput, SizePresetsAndLongTextScrolls) {
  for (auto [size, height] : std::vector<std::pair<kit::InputSize, float>>{
           {kit::InputSize::Small, 28}, {kit::InputSize::Medium, 32}, {kit::InputSize::Large, 40}}) {
    auto o = kit::EditorOptions::input();
    o.size = size;
    Field f(o);
    EXPECT_EQ(f.bounds().size.height, px(height));
  }
  {
    // Frameless: no border and no background of the kit's.
    auto o = kit::EditorOptions::input();
    o.frameless = true;
    Field f(o);
    const auto& quads = f.w->window().scene().quads();
    auto field = f.bounds();
    // Quads are in device pixels, hence the scale factor; the 1 taken off allows for rounding.
    // Only quads about as wide as the field count, so a border on something smaller does not fail
    // this.
    EXPECT_FALSE(std::any_of(quads.begin(), quads.end(), [&](const gui::Quad& q) {
      return q.border_widths.top > 0 && q.bounds.size.width >= field.size.width.value * f.w->window().scale_factor() - 1;
    }));
    EXPECT_FALSE(f.w->window().scene().has_quad_with_background(kit::theme(f.t.app()).background));
  }
  {
    // A weight of its own.
    auto o = kit::EditorOptions::input();
    o.font_weight = gui::FontWeight::Medium;
    Field f(o);
    f.w->simulate_input("Title");
    f.w->draw();
    gui::FontId medium = f.t.app().text_system().resolve_font({kit::theme(f.t.app()).font_family, gui::FontWeight::Medium});
    const auto& sprites = f.w->window().scene().monochrome_sprites();
    EXPECT_TRUE(std::any_of(sprites.begin(), sprites.end(), [&](const gui::MonochromeSprite& sp) {
      auto* g = std::get_if<gui::RenderGlyphParams>(&sp.source);
      return g && g->font == medium;
    }));
  }
  {
    // A height of its own, set at creation or later.
    auto o = kit::EditorOptions::input();
    o.height = px(36);
    Field f(o);
    EXPECT_EQ(f.bounds().size.height, px(36));
    f.t.app().update([&](gui::App& cx) { f.editor.update(cx, [](kit::TextEditor& e, auto& c) { e.set_height(px(26), c); }); });
    f.w->draw();
    EXPECT_EQ(f.bounds().size.height, px(26));
  }
  auto big = kit::EditorOptions::input();
  big.font_size = px(20);
  big.line_height = px(33);
  {
    Field g(big);
    g.w->simulate_input("x");
    // An empty range still has bounds, and their height is the line height, not the 20 px font
    // size.
    EXPECT_EQ(g.ime()->bounds_for_range({0, 0})->size.height, px(33));
  }
  Field f(kit::EditorOptions::input());
  f.w->simulate_input(std::string(100, 'a'));
  f.w->draw();
  // 100 characters at 7 px are 700 px in a field 300 px wide, so the caret at the end is in view
  // only if the text has moved by more than 400.
  EXPECT_GT(f.editor.read(f.t.app()).scroll_x(), px(400));
  f.w->simulate_keystrokes("home");
  f.w->draw();
  EXPECT_EQ(f.editor.read(f.t.app()).scroll_x(), px(0));
}

TEST(TextArea, RowsGrowBetweenMinimumAndMaximum) {
  Field f(kit::EditorOptions::text_area(2, 4));
  // Draws twice before reading, so a height that takes a second frame to settle is still caught.
  auto height = [&] {
    f.w->draw();
    f.w->draw();
    return f.bounds().size.height;
  };
  gui::Pixels two = height();
  f.w->simulate_keystrokes("a enter b enter c");
  EXPECT_EQ(f.text(), "a\nb\nc");
  gui::Pixels three = height();
  EXPECT_GT(three, two);
  // That makes six lines. With two rows as the least and four as the most, three lines add one row
  // and six add just one more.
  f.w->simulate_keystrokes("enter d enter e enter f");
  gui::Pixels capped = height();
  EXPECT_GT(capped, three);
  EXPECT_EQ(capped - three, three - two);  // four rows at most
  // Up and down keep the column; at the top, up goes to the start.
  f.w->simulate_keystrokes("ctrl-home right down");
  EXPECT_EQ(f.selection().head, 3u);
  f.w->simulate_keystrokes("up up");
  EXPECT_EQ(f.selection().head, 0u);
  // shift-enter breaks the line as well; ctrl-enter sends Enter.
  f.w->simulate_keystrokes("ctrl-enter");
  EXPECT_EQ(f.count(EditorEvent::Kind::Enter), 1);
}

TEST(CodeEditor, ScrollsLargeTextAndFollowsTheCaret) {
  auto o = kit::EditorOptions::code_editor();
  Field f(o);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  f.t.app().update([&](gui::App& cx) { f.editor.update(cx, [&](kit::TextEditor& e, auto& c) { e.set_text(text, c); }); });
  f.w->simulate_keystrokes("ctrl-home");
  f.w->draw();
  EXPECT_EQ(f.editor.read(f.t.app()).scroll_top_line(), 0u);
  // A notch is three lines of default text (20.8 px at a 16 px rem): 62.4 px of 20 px rows.
  f.w->simulate_scroll(f.id(), gui::ScrollDelta::of_lines(0, -1));
  EXPECT_EQ(f.editor.read(f.t.app()).scroll_top_line(), 3u);
  f.w->simulate_scroll(f.id(), gui::ScrollDelta::of_lines(0, -3));
  EXPECT_EQ(f.editor.read(f.t.app()).scroll_top_line(), 12u);
  f.w->simulate_keystrokes("ctrl-end");
  f.w->draw();
  // The final newline makes 5001 lines, and about 20 rows fit in 400 px, so the top line ends up
  // near 4980.
  EXPECT_GT(f.editor.read(f.t.app()).scroll_top_line(), 4900u);
  // Read-only: moves, copies, but never edits.
  f.t.app().update([&](gui::App& cx) { f.editor.update(cx, [](kit::TextEditor& e, auto& c) { e.set_read_only(true, c); }); });
  f.w->simulate_keystrokes("ctrl-shift-home ctrl-c");
  EXPECT_EQ(f.t.platform().clipboard->size(), text.size());
  f.w->simulate_input("x");
  f.w->simulate_keystrokes("backspace");
  EXPECT_EQ(f.text(), text);
}

TEST(CodeEditor, SoftWrapBreaksLongLinesIntoRows) {
  auto o = kit::EditorOptions::code_editor();
  o.soft_wrap = true;
  o.line_numbers = false;
  Field f(o);
  // 300 px wide at 6.5 px a character (13 px monospace): a 100-character line needs three rows.
  f.w->simulate_input(std::string(100, 'w') + "\nend");
  f.w->simulate_keystrokes("ctrl-home down");
  EXPECT_LT(f.selection().head, 100u);
  EXPECT_GT(f.selection().head, 0u);
  // Two more downs pass the third row and reach "end", which starts at byte 101, just after the
  // newline.
  f.w->simulate_keystrokes("down down");
  EXPECT_GT(f.selection().head, 100u);
  f.t.app().update([&](gui::App& cx) { f.editor.update(cx, [](kit::TextEditor& e, auto& c) { e.set_soft_wrap(false, c); }); });
  f.w->simulate_keystrokes("ctrl-home down");
  EXPECT_EQ(f.selection().head, 101u);
}

TEST(CodeEditor, TabsAreDrawnToTheNextStop) {
  auto o = kit::EditorOptions::code_editor();
  // With line numbers off, text starts at the field's left edge, so positions are whole multiples
  // of the character width.
  o.line_numbers = false;
  Field f(o);
  f.w->simulate_input("\tx\tyz");
  f.w->draw();
  auto b = f.bounds();
  gui::Pixels cw = px(6.5f);  // 13 px monospace
  auto x_of = [&](std::size_t utf16) { return f.ime()->bounds_for_range({utf16, utf16})->origin.x - b.origin.x; };
  EXPECT_EQ(x_of(1), cw * 4);   // after the first tab
  EXPECT_EQ(x_of(2), cw * 5);   // after "x"
  EXPECT_EQ(x_of(3), cw * 8);   // the second tab reaches the next stop
  struct Case {
    float chars;
    std::size_t offset;
  };
  // A click goes to the nearer side of a character, and a tab counts as one wide character: 1.2 is
  // in the first half of the tab over 0 to 4 and gives 0, while 3.2 is in its second half and
  // gives 1. At 5.2 the click is near the start of the second tab, which covers 5 to 8, and gives
  // 2.
  for (Case c : std::vector<Case>{{1.2f, 0}, {3.2f, 1}, {4.4f, 1}, {5.2f, 2}, {8.4f, 3}}) {
    f.w->simulate_click_at({b.origin.x + cw * c.chars, b.origin.y + px(8)});
    EXPECT_EQ(f.selection().head, c.offset) << c.chars;
  }
  // The Tab key puts in four spaces, not a tab character, and not just the two that would reach
  // the stop at column 12.
  f.w->simulate_keystrokes("ctrl-end tab");
  EXPECT_EQ(f.text(), "\tx\tyz    ");
}

}  // namespace
