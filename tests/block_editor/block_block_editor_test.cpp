#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/zoomed_sizes.h"
#include "gui/test_platform.h"
#include "state/shell_prefs.h"
#include "state/block_editor/slash_menu.h"
#include "views/block_editor/block_editor.h"

namespace {

using blocks::Kind;
using gui::px;
using views::BlockEditor;
using views::BlockEditorEvent;

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex_col().p(px(20)).child(gui::div().w(px(600)).h(px(700)).flex_col().child(child));
  }
};

// An editor in a 600 px column, loaded with `markdown`; its events kept.
struct Editor {
  gui::TestApp t;
  gui::Entity<BlockEditor> editor;
  std::optional<gui::TestWindow> w;
  std::vector<BlockEditorEvent> events;
  gui::Subscription sub;

  explicit Editor(std::string_view markdown) : editor((views::RichField::register_keys(t.app()), BlockEditor::make(t.app()))) {
    slash_menu::clear_recent();
    sub = t.app().subscribe_entity<BlockEditorEvent>(editor.id(), [this](gui::App&, const BlockEditorEvent& e) { events.push_back(e); });
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(editor)}; });
    w.emplace(t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); }));
    update([&](BlockEditor& e, auto& cx) { e.set_markdown(markdown, cx); });
  }
  const BlockEditor& e() { return editor.read(t.app()); }
  template <class F>
  void update(F fn) {
    editor.update(t.app(), [&](BlockEditor& b, gui::Context<BlockEditor>& cx) { fn(b, cx); });
    settle();
  }
  void settle() {
    t.run_until_parked();
    w->draw();
    w->draw();
  }
  void focus(std::size_t row) {
    update([&](BlockEditor& b, auto& cx) { b.focus_row(row, cx); });
  }
  void type(std::string_view s) {
    // One character at a time, as a keyboard gives them.
    for (std::size_t i = 0; i < s.size();) {
      std::size_t n = 1;
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
      w->simulate_input(s.substr(i, n));
      i += n;
      settle();
    }
  }
  void keys(std::string_view k) {
    w->simulate_keystrokes(k);
    settle();
  }
  std::string md() { return e().markdown(); }
  std::vector<Kind> kinds() {
    std::vector<Kind> k;
    for (const auto& r : e().doc().rows()) k.push_back(r.kind.tag);
    return k;
  }
  std::string text(std::size_t row) { return e().doc().rows()[row].content.text; }
  std::optional<std::size_t> focused() { return e().focused_index(); }
  std::size_t caret(std::size_t row) { return e().field(row).read(t.app()).caret(); }
  bool field_focused(std::size_t row) { return e().field(row).read(t.app()).focus_handle().is_focused(w->window()); }
  std::string block_id(std::size_t row) { return "block-" + std::to_string(e().field(row).id()); }
  int changes() {
    return int(std::count_if(events.begin(), events.end(), [](auto& e) { return e.kind == BlockEditorEvent::Kind::Changed; }));
  }
};

TEST(BlockEditor, LoadsWithoutChangeAndWritesWhatIsTyped) {
  Editor ed("");
  EXPECT_EQ(ed.kinds(), std::vector<Kind>{Kind::Paragraph});
  EXPECT_EQ(ed.changes(), 0);
  EXPECT_EQ(ed.e().field(0).read(ed.t.app()).content().text, "");
  ed.focus(0);
  ed.type("Hello *there*");
  EXPECT_EQ(ed.md(), "Hello *there*\n");
  EXPECT_GT(ed.changes(), 0);

  // Every kind reads, renders and writes back unchanged.
  const std::string doc =
      "# Title\n\nSome **bold** text.\n\n- one\n  - two\n1. first\n2. second\n\n- [x] done\n- [ ] todo\n\n"
      "> quoted\n\n```js\nlet x = 1;\n```\n\n---\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n![Plan](attachment:plan-1)\n";
  Editor all(doc);
  EXPECT_EQ(all.md(), doc);
  EXPECT_EQ(all.changes(), 0);
  for (std::size_t i = 0; i < all.e().row_count(); ++i) EXPECT_TRUE(all.w->bounds_of(all.block_id(i))) << i;
  EXPECT_TRUE(all.w->bounds_of("task-6"));
  EXPECT_TRUE(all.w->bounds_of("table-" + std::to_string(all.e().field(11).id())));
  EXPECT_TRUE(all.w->bounds_of("attachment-12"));
  EXPECT_TRUE(all.w->bounds_of("block-editor-tail"));
}

TEST(BlockEditor, TypedShortcutsChangeTheRowKind) {
  struct Case {
    const char* typed;
    std::vector<Kind> kinds;
    const char* markdown;
  };
  const Case cases[] = {
      {"# x", {Kind::Heading}, "# x\n"},
      {"### x", {Kind::Heading}, "### x\n"},
      {"#### x", {Kind::Paragraph}, "\\#### x\n"},
      {"- [ ] x", {Kind::Checklist}, "- [ ] x\n"},
      {"- x", {Kind::Bullet}, "- x\n"},
      {"1. x", {Kind::Numbered}, "1. x\n"},
      {"2. x", {Kind::Paragraph}, "2\\. x\n"},
      {"> x", {Kind::Quote}, "> x\n"},
      {"```", {Kind::Code}, "```\n\n```\n"},
      {"---", {Kind::Divider, Kind::Paragraph}, "---\n"},
  };
  for (const Case& c : cases) {
    Editor ed("");
    ed.focus(0);
    ed.type(c.typed);
    EXPECT_EQ(ed.kinds(), c.kinds) << c.typed;
    EXPECT_EQ(ed.md(), c.markdown) << c.typed;
  }
  // After "---" the caret is in the new paragraph below.
  Editor ed("");
  ed.focus(0);
  ed.type("---");
  EXPECT_EQ(ed.focused(), 1u);
  EXPECT_TRUE(ed.field_focused(1));
}

TEST(BlockEditor, EnterBackspaceAndTabReshapeRows) {
  Editor ed("# Heading text\n");
  ed.focus(0);
  ed.keys("left left left left");
  ed.keys("enter");
  EXPECT_EQ(ed.kinds(), (std::vector<Kind>{Kind::Heading, Kind::Paragraph}));
  EXPECT_EQ(ed.text(0), "Heading ");
  EXPECT_EQ(ed.text(1), "text");
  EXPECT_TRUE(ed.field_focused(1));
  EXPECT_EQ(ed.caret(1), 0u);
  // Backspace at the start merges back, the caret at the seam.
  ed.keys("backspace");
  EXPECT_EQ(ed.kinds(), std::vector<Kind>{Kind::Heading});
  EXPECT_EQ(ed.text(0), "Heading text");
  EXPECT_EQ(ed.caret(0), 8u);
  ed.keys("home backspace");
  EXPECT_EQ(ed.kinds(), std::vector<Kind>{Kind::Paragraph});  // a heading at the top becomes a paragraph

  // A checked item continues unchecked; empty items step out of the list one level at a time.
  Editor list("- a\n  - [x] b\n");
  list.focus(1);
  list.keys("enter");
  EXPECT_EQ(list.md(), "- a\n  - [x] b\n  - [ ] \n");
  list.keys("enter");
  EXPECT_EQ(list.e().doc().rows()[2].indent, 0u);
  list.keys("enter");
  EXPECT_EQ(list.kinds(), (std::vector<Kind>{Kind::Bullet, Kind::Checklist, Kind::Paragraph}));

  // Tab goes one level below the row above at most; shift-tab comes back.
  Editor tabs("- a\n- b\n- c\n");
  tabs.focus(2);
  tabs.keys("tab tab");
  EXPECT_EQ(tabs.e().doc().rows()[2].indent, 1u);
  tabs.focus(0);
  tabs.keys("tab");
  EXPECT_EQ(tabs.e().doc().rows()[0].indent, 0u);
  tabs.focus(2);
  tabs.keys("shift-tab");
  EXPECT_EQ(tabs.md(), "- a\n- b\n- c\n");
}

TEST(BlockEditor, TheListNumbersAndTextsShownFollowEachEdit) {
  Editor ed("1. a\n2. b\n3. c\n");
  auto shown = [&] { return scene_text(*ed.w, "block-editor"); };
  EXPECT_EQ(shown(), "1.a\n2.b\n3.c");
  ed.focus(1);
  ed.keys("tab");  // one level down: counted from one again there
  EXPECT_EQ(shown(), "1.a\n1.b\n2.c");
  ed.type("x");
  EXPECT_EQ(shown(), "1.a\n1.bx\n2.c");
  ed.keys("shift-tab");
  EXPECT_EQ(shown(), "1.a\n2.bx\n3.c");
  ed.keys("end enter");
  ed.type("y");
  EXPECT_EQ(shown(), "1.a\n2.bx\n3.y\n4.c");
  ed.keys("home backspace");  // out of the list: the numbers after it start again
  EXPECT_EQ(shown(), "1.a\n2.bx\ny\n1.c");
}

// Keys that arrive before the next frame (the window system hands over a batch) act on the row
// the caret just moved to.
TEST(BlockEditor, KeysBeforeTheNextFrameGoToTheRowTheCaretMovedTo) {
  Editor ed("a\n\nbcd\n");
  ed.focus(0);
  for (const char* k : {"down", "end", "shift-home"}) ed.w->window().dispatch_input(gui::KeyDownEvent{*gui::Keystroke::parse(k), false});
  EXPECT_TRUE(ed.field_focused(1));
  EXPECT_EQ(ed.e().field(1).read(ed.t.app()).selection(), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(ed.e().field(0).read(ed.t.app()).caret(), 1u);
}

TEST(BlockEditor, UpAndDownCrossRowsAndSkipDividers) {
  Editor ed("above\n\n---\n\nbelow\n");
  ed.focus(2);
  ed.keys("home up");
  EXPECT_TRUE(ed.field_focused(0));
  EXPECT_EQ(ed.caret(0), 0u);
  ed.keys("end down");
  EXPECT_TRUE(ed.field_focused(2));
  ed.keys("up up");  // nothing above the first row
  EXPECT_TRUE(ed.field_focused(0));
}

TEST(BlockEditor, SlashMenuFiltersChoosesAndStaysDismissed) {
  Editor ed("");
  ed.focus(0);
  ed.type("/");
  ASSERT_TRUE(ed.e().menu());
  EXPECT_TRUE(ed.w->bounds_of("slash-menu-list"));
  EXPECT_TRUE(ed.w->bounds_of("slash-row-0"));
  ed.type("head");
  auto items = ed.e().menu_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].label(), "Heading 1");
  ed.keys("enter");
  EXPECT_FALSE(ed.e().menu());
  EXPECT_EQ(ed.kinds(), std::vector<Kind>{Kind::Heading});
  EXPECT_EQ(ed.text(0), "");

  // Escape closes it; more typing after the same "/" does not reopen; a new "/" does.
  Editor es("");
  es.focus(0);
  es.type("/x");
  es.keys("escape");
  EXPECT_FALSE(es.e().menu());
  es.type("y");
  EXPECT_FALSE(es.e().menu());
  es.keys("backspace backspace backspace");
  es.type("/");
  EXPECT_TRUE(es.e().menu());

  // A click on a row chooses it and the field keeps its focus.
  Editor click("");
  click.focus(0);
  click.type("/quote");
  click.w->simulate_click("slash-row-0");
  click.settle();
  EXPECT_EQ(click.kinds(), std::vector<Kind>{Kind::Quote});
  EXPECT_TRUE(click.field_focused(0));

  // Up from the first row wraps to the last, Down from there back to the first.
  Editor moves("");
  moves.focus(0);
  moves.type("/");
  std::size_t n = moves.e().menu_items().size();
  ASSERT_GT(n, 2u);
  moves.keys("up");
  EXPECT_EQ(moves.e().menu()->selected, n - 1);
  moves.keys("down");
  EXPECT_EQ(moves.e().menu()->selected, 0u);
  moves.keys("down down up");
  EXPECT_EQ(moves.e().menu()->selected, 1u);
  EXPECT_EQ(moves.text(0), "/");

  // Backspace in a sub-list with nothing typed goes back to the commands, keeping the "/"; in
  // the commands it closes the menu, and the next one erases the "/".
  Editor back("");
  back.focus(0);
  back.type("/code");
  back.keys("enter");
  ASSERT_TRUE(back.e().menu());
  EXPECT_EQ(back.e().menu()->mode, slash::Mode::CodeLanguage);
  EXPECT_NE(no_spaces(scene_text(*back.w, "slash-menu-list")).find("Codeblocklanguage"), std::string::npos);
  back.keys("backspace");
  ASSERT_TRUE(back.e().menu());
  EXPECT_EQ(back.e().menu()->mode, slash::Mode::Commands);
  EXPECT_EQ(back.text(0), "/");
  EXPECT_EQ(no_spaces(scene_text(*back.w, "slash-menu-list")).find("Codeblocklanguage"), std::string::npos);
  back.keys("backspace");
  EXPECT_FALSE(back.e().menu());
  EXPECT_EQ(back.text(0), "/");
  back.keys("backspace");
  EXPECT_EQ(back.text(0), "");

  // "Table" on an empty row turns it into the template with "Column 1" selected, so typing
  // names the first column; on a row with text the table comes after it.
  Editor table("");
  table.focus(0);
  table.type("/table");
  table.keys("enter");
  EXPECT_EQ(table.kinds(), std::vector<Kind>{Kind::Table});
  EXPECT_EQ(table.e().field(0).read(table.t.app()).selection(), (std::pair<std::size_t, std::size_t>{2, 10}));
  table.type("Name");
  table.keys("escape");
  EXPECT_EQ(table.md(), "| Name | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n");
  Editor after("Intro\n");
  after.focus(0);
  after.type(" /table");
  after.keys("enter");
  EXPECT_EQ(after.kinds(), (std::vector<Kind>{Kind::Paragraph, Kind::Table}));
  EXPECT_EQ(after.text(0), "Intro");
  EXPECT_EQ(after.e().field(1).read(after.t.app()).selection(), (std::pair<std::size_t, std::size_t>{2, 10}));

  // No matching row: the menu says so, and enter closes it and splits the row at the caret.
  Editor none("");
  none.focus(0);
  none.type("a /zzzzqq");
  ASSERT_TRUE(none.e().menu());
  EXPECT_TRUE(none.e().menu_items().empty());
  EXPECT_EQ(no_spaces(scene_text(*none.w, "slash-menu-list")), "Nomatchingcommand");
  none.keys("left left enter");
  EXPECT_FALSE(none.e().menu());
  EXPECT_EQ(none.e().row_count(), 2u);
  EXPECT_EQ(none.text(0), "a /zzzz");
  EXPECT_EQ(none.text(1), "qq");
  EXPECT_TRUE(none.field_focused(1));
}

// The rows' labels are drawn whole in the popup's width, with and without a query.
TEST(BlockEditor, SlashMenuRowsShowTheirWholeLabels) {
  auto squeeze = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  for (const char* typed : {"/", "/table"}) {
    Editor ed("");
    ed.focus(0);
    ed.type(typed);
    auto items = ed.e().menu_items();
    ASSERT_FALSE(items.empty()) << typed;
    auto popup = ed.w->bounds_of("slash-menu");
    ASSERT_TRUE(popup);
    for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), 4); ++i) {
      std::string row = "slash-row-" + std::to_string(i);
      auto b = ed.w->bounds_of(row);
      ASSERT_TRUE(b) << row;
      EXPECT_GT(b->size.width, popup->size.width - px(20)) << row;
      EXPECT_NE(squeeze(scene_text(*ed.w, row)).find(squeeze(items[i].label())), std::string::npos)
          << typed << " " << row << ": " << scene_text(*ed.w, row);
      // A label over its description: both lines whole (4 + 18 + 16 + 4), also in a list that
      // scrolls, where the rows must not give up height to fit it.
      if (items[i].tag == slash::MenuItem::Tag::Command && !items[i].command.description.empty()) {
        EXPECT_GE(b->size.height, px(42)) << typed << " " << row;
      }
    }
  }
}

// In the lower half of the window the menu keeps clear of the line typed in: below it when its own
// height fits there, above it otherwise; its empty text is drawn at the rows' size.
TEST(BlockEditor, SlashMenuNeverCoversTheLineTypedIn) {
  std::string markdown;
  for (int i = 0; i < 24; ++i) markdown += "line " + std::to_string(i) + "\n\n";
  struct Case {
    const char* typed;
    bool below;
  };
  for (const Case& c : {Case{" /table", true}, Case{" /", false}, Case{" /zzzz", true}}) {
    Editor ed(markdown);
    ed.focus(17);
    ed.keys("end");
    ed.type(c.typed);
    auto row = ed.w->bounds_of(ed.block_id(17));
    auto popup = ed.w->bounds_of("slash-menu");
    ASSERT_TRUE(row && popup) << c.typed;
    ASSERT_GT(row->top(), px(400)) << "the row is in the lower half";
    if (c.below) EXPECT_GE(popup->top(), row->bottom()) << c.typed;
    else EXPECT_LE(popup->bottom(), row->top()) << c.typed;
    EXPECT_LE(popup->bottom(), px(800 - 8)) << c.typed;
  }
  Editor none("");
  none.focus(0);
  none.type("/zzzz");
  EXPECT_EQ(no_spaces(scene_text(*none.w, "slash-menu-list")), "Nomatchingcommand");
  EXPECT_FLOAT_EQ(zoom_test::drawn(*none.w, "slash-menu-list").text, 13.f);
}

// A click on a drawn cell edits that cell's source, in a box that holds every line of it, also
// when the drawn cells wrap.
TEST(BlockEditor, AClickedTableCellPutsTheCaretInItsSource) {
  const std::string note = "a note long enough to wrap over two lines or more in its narrow column of the drawn table";
  Editor ed("intro\n\n| part | who | notes |\n| --- | --- | --- |\n| web | Ada | see [[Setup|setup]] |\n| api | Lin | " + note + " |\n");
  std::string key = std::to_string(ed.e().field(1).id());
  // Three cells of equal width in a drawn row: the middle of the row is the second cell.
  auto click_cell = [](Editor& e, const std::string& k, int row, float x) {
    auto drawn = e.w->bounds_of("doc-table-" + k + "-r" + std::to_string(row));
    ASSERT_TRUE(drawn) << row;
    e.w->simulate_click_at({drawn->origin.x + drawn->size.width * x, drawn->origin.y + px(6)});
    e.settle();
  };
  click_cell(ed, key, 1, 0.5f);
  ed.settle();
  ASSERT_TRUE(ed.field_focused(1));
  ed.type("x");
  EXPECT_EQ(ed.text(1), "| part | who | notes |\n| --- | --- | --- |\n| web | Adax | see [[Setup|setup]] |\n| api | Lin | " + note + " |");

  // The source box shows all four lines above the drawn table.
  auto field = ed.w->bounds_of("rich-field-" + key);
  auto shown = ed.w->bounds_of("table-" + key);
  ASSERT_TRUE(field && shown);
  EXPECT_GE(field->size.height, px(4 * 24));
  EXPECT_LE(field->origin.y + field->size.height, shown->origin.y);
  std::string source = scene_text(*ed.w, "rich-field-" + key);
  EXPECT_NE(source.find("|api|Lin|"), std::string::npos) << source;

  // A cell after a wiki link's "|" is the cell the table draws; the header is its first line.
  Editor other("| part | who | notes |\n| --- | --- | --- |\n| web | Ada | see [[Setup|setup]] |\n");
  key = std::to_string(other.e().field(0).id());
  for (auto [row, x, typed, want] : {std::tuple{1, 0.9f, "!", "| web | Ada | see [[Setup|setup]]! |"},
                                     std::tuple{0, 0.1f, "s", "| parts | who"}}) {
    other.keys("escape");
    click_cell(other, key, row, x);
    other.type(typed);
    EXPECT_NE(other.text(0).find(want), std::string::npos) << row << ": " << other.text(0);
  }
}

TEST(BlockEditor, ClicksToggleChecksFocusTablesAndAddRows) {
  Editor ed("- [ ] task\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n");
  ed.w->simulate_click("task-0");
  ed.settle();
  EXPECT_EQ(ed.md(), "- [x] task\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n");
  // A click on the rendered table shows its source in the field.
  std::string table = "table-" + std::to_string(ed.e().field(1).id());
  ed.w->simulate_click(table);
  ed.settle();
  EXPECT_EQ(ed.focused(), 1u);
  EXPECT_TRUE(ed.field_focused(1));
  // In focus the source is edited above the rendered table; a click on the table changes nothing.
  auto box = ed.w->bounds_of(ed.block_id(1));
  auto shown = ed.w->bounds_of(table);
  ASSERT_TRUE(box && shown);
  EXPECT_GT(shown->origin.y, box->origin.y + px(24));
  ed.w->simulate_click(table);
  ed.settle();
  EXPECT_EQ(ed.focused(), 1u);
  // The tail adds an empty paragraph after a table, and no second one.
  ed.w->simulate_click("block-editor-tail");
  ed.settle();
  EXPECT_EQ(ed.kinds(), (std::vector<Kind>{Kind::Checklist, Kind::Table, Kind::Paragraph}));
  EXPECT_TRUE(ed.field_focused(2));
  ed.w->simulate_click("block-editor-tail");
  ed.settle();
  EXPECT_EQ(ed.e().row_count(), 3u);
}

TEST(BlockEditor, MovingTheCaretOffScreenScrollsItsRowInAndKeepsTyping) {
  std::string doc;
  for (int i = 0; i < 120; ++i) doc += "row " + std::to_string(i) + "\n\n";
  Editor ed(doc);
  ed.focus(0);
  for (int i = 0; i < 60; ++i) ed.keys("down");
  EXPECT_EQ(ed.focused(), 60u);
  EXPECT_TRUE(ed.field_focused(60));
  auto row = ed.w->bounds_of(ed.block_id(60));
  ASSERT_TRUE(row);
  EXPECT_LE(row->bottom(), px(20 + 700));
  ed.type("!");
  EXPECT_EQ(ed.text(60), "row 6!0");  // the same x as the caret in the first row
  ed.update([](BlockEditor& b, auto& cx) { b.focus_row(3, cx); });
  row = ed.w->bounds_of(ed.block_id(3));
  ASSERT_TRUE(row);
  EXPECT_GE(row->origin.y, px(20));
}

// A document that fits keeps its first rows in view as Enter adds rows at its end (the space
// under the last row is there to click in, not to scroll to).
TEST(BlockEditor, EnterInADocumentThatFitsScrollsNothing) {
  // Rows that fit in the 700 px column, with the tail under them reaching past its bottom.
  std::string doc = "# Title\n";
  for (int i = 0; i < 7; ++i) doc += "\nrow " + std::to_string(i) + "\n";
  Editor ed(doc);
  auto first = ed.w->bounds_of(ed.block_id(0));
  ASSERT_TRUE(first);
  ed.focus(7);
  ed.keys("end");
  for (int i = 0; i < 3; ++i) {
    ed.keys("enter");
    ed.type("more");
  }
  ASSERT_EQ(ed.e().doc().size(), 11u);
  EXPECT_EQ(ed.w->bounds_of(ed.block_id(0)), first);
  auto last = ed.w->bounds_of(ed.block_id(10));
  ASSERT_TRUE(last);
  EXPECT_LE(last->bottom(), px(20 + 700));
  // Backspace joining rows too.
  ed.keys("home backspace");
  EXPECT_EQ(ed.w->bounds_of(ed.block_id(0)), first);
}

TEST(BlockEditor, LeavingAnEditedTableTidiesItAndAnUntouchedOneStaysByteForByte) {
  Editor ed("|a|b|\n|-|-|\n|1|2|\n");
  std::string table = "table-" + std::to_string(ed.e().field(0).id());
  ed.w->simulate_click(table);
  ed.settle();
  ed.keys("escape");
  EXPECT_EQ(ed.text(0), "|a|b|\n|-|-|\n|1|2|");
  EXPECT_FALSE(ed.focused());

  ed.w->simulate_click(table);
  ed.settle();
  ed.keys("enter");
  ed.type("|3|4|");
  ed.keys("escape");
  EXPECT_EQ(ed.text(0), "| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |");
  EXPECT_TRUE(ed.w->bounds_of(table));  // the rendered table again
}

TEST(BlockEditor, LinksClickedInDrawnMarkdownComeOutAsOpenLink) {
  Editor ed("text\n\n| doc | who |\n| --- | --- |\n| [[Meeting notes|the notes]] | Ada |\n");
  // The wiki link keeps its cell: the row has two cells, and the link is the first one's text.
  std::string cell = "doc-table-" + std::to_string(ed.e().field(1).id()) + "-b1-c0";
  auto bounds = ed.w->bounds_of(cell);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(scene_text(*ed.w, cell), "thenotes");
  EXPECT_EQ(scene_text(*ed.w, "table-" + std::to_string(ed.e().field(1).id())), "docwho\nthenotesAda");
  ed.w->simulate_click_at({bounds->origin.x + px(4), bounds->origin.y + bounds->size.height / 2});
  ed.settle();
  ed.e().send_link("wiki:Meeting%20notes");
  ed.e().send_link("https://x.org/a%20b");
  ed.settle();
  std::vector<std::string> opened;
  for (const auto& e : ed.events)
    if (e.kind == BlockEditorEvent::Kind::OpenLink) opened.push_back(e.target);
  EXPECT_EQ(opened, (std::vector<std::string>{"wiki:Meeting notes", "wiki:Meeting notes", "https://x.org/a%20b"}));
}

TEST(BlockEditor, HeadingBoundsFollowTheLastPaint) {
  Editor ed("# One\n\ntext\n\n## Two\n");
  auto first = ed.e().heading_bounds(0);
  auto second = ed.e().heading_bounds(1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *ed.w->bounds_of(ed.block_id(0)));
  EXPECT_EQ(*second, *ed.w->bounds_of(ed.block_id(2)));
  EXPECT_FALSE(ed.e().heading_bounds(2));
}

TEST(BlockEditor, WhatHostPagesAsk) {
  // Enter in the title goes on in the first row.
  Editor ed("first\n\nsecond\n");
  ed.update([](BlockEditor& b, auto& cx) { b.focus_first_row(cx); });
  EXPECT_TRUE(ed.field_focused(0));
  EXPECT_EQ(ed.caret(0), 0u);

  // Escape on the page: not while a menu is open, then it leaves the row.
  ed.type("/");
  ASSERT_TRUE(ed.e().menu());
  bool left = true;
  ed.update([&](BlockEditor& b, auto& cx) { left = b.leave_for_page(cx); });
  EXPECT_FALSE(left);
  ed.keys("escape");
  ed.update([&](BlockEditor& b, auto& cx) { left = b.leave_for_page(cx); });
  EXPECT_TRUE(left);
  EXPECT_FALSE(ed.focused());
  ed.update([&](BlockEditor& b, auto& cx) { left = b.leave_for_page(cx); });
  EXPECT_FALSE(left);

  // A comment that was not sent comes back only into an empty editor.
  Editor comment("");
  bool back = false;
  comment.update([&](BlockEditor& b, auto& cx) { back = b.restore_unsent("Looks **good**\n", cx); });
  EXPECT_TRUE(back);
  EXPECT_EQ(comment.md(), "Looks **good**\n");
  comment.update([&](BlockEditor& b, auto& cx) { back = b.restore_unsent("older\n", cx); });
  EXPECT_FALSE(back);
  EXPECT_EQ(comment.md(), "Looks **good**\n");

  std::vector<api::IssueComment> list(3);
  list[0].id = "c-1", list[0].content = "sent";
  list[1].id = "pending-1", list[1].content = "sent";
  list[2].id = "pending-2", list[2].content = "other";
  views::block_editor::drop_pending_comments(list, "sent");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "c-1");
  EXPECT_EQ(list[1].id, "pending-2");

  std::vector<api::DocumentEntry> docs(3);
  docs[0].title = "Plan", docs[0].workspace_id = "w1";
  docs[1].title = "Folder", docs[1].workspace_id = "w1", docs[1].kind = api::DocumentKind::Folder;
  docs[2].title = "Elsewhere", docs[2].workspace_id = "w2";
  EXPECT_EQ(views::block_editor::document_titles(docs, "w1"), (std::vector<std::string>{"Plan"}));
  EXPECT_TRUE(views::block_editor::document_titles(docs, std::nullopt).empty());
}

// The glyphs painted inside an element, top to bottom and left to right, each as the first byte of
// its character (the test text system names a glyph so): "\xE2" stands for any of "•◦…" and the
// like. Spaces paint nothing.
std::string painted_bytes(gui::TestWindow& w, const std::string& element_id) {
  w.draw();
  auto area = w.bounds_of(element_id);
  if (!area) return {};
  float scale = w.window().scale_factor();
  std::vector<std::tuple<float, float, std::uint32_t>> glyphs;
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    float cx = (s.bounds.origin.x + s.bounds.size.width / 2) / scale;
    float cy = (s.bounds.origin.y + s.bounds.size.height / 2) / scale;
    if (!area->contains(gui::Point<gui::Pixels>{px(cx), px(cy)})) continue;
    glyphs.emplace_back(std::round(s.bounds.origin.y), s.bounds.origin.x, g->glyph);
  }
  std::sort(glyphs.begin(), glyphs.end());
  std::string out;
  for (const auto& [line, x, glyph] : glyphs) out += static_cast<char>(glyph);
  return out;
}

// What stands in front of a row's text, and what a row shows while what it draws is not there yet.
TEST(BlockEditor, MarkersAndTheFormsOfRowsStillWaiting) {
  Editor ed("- a\n  - b\n    - c\n1. one\n\n![](attachment:a-x)\n\n```mermaid\ngraph LR\n  a --> b\n```\n");
  ASSERT_EQ(ed.kinds(), (std::vector<Kind>{Kind::Bullet, Kind::Bullet, Kind::Bullet, Kind::Numbered, Kind::Attachment, Kind::Code}));
  // Bullets and numbers stand before the text.
  for (std::size_t row = 0; row < 3; ++row)
    EXPECT_EQ(painted_bytes(*ed.w, ed.block_id(row)), std::string("\xE2") + char('a' + row)) << row;
  EXPECT_EQ(painted_bytes(*ed.w, ed.block_id(3)), "1.one");
  // An attachment without a name, before the document's list is there: "Attachment…".
  EXPECT_EQ(painted_bytes(*ed.w, "attachment-4"), "Attachment\xE2");
  // Without the diagram service a mermaid block is a code row.
  std::string diagram = "diagram-" + std::to_string(ed.e().field(5).id());
  EXPECT_FALSE(ed.w->bounds_of(diagram));
  EXPECT_EQ(painted_bytes(*ed.w, ed.block_id(5)), "graphLRa-->b");
  // With it, and before the drawing is there: the 480 x 160 loading block inside the diagram's box
  // (0.75 rem of padding and a 1 px border around it).
  ed.update([](BlockEditor& b, auto& cx) {
    b.set_diagram_service(std::make_shared<const views::DiagramService>(
        [](const std::string&) -> api::Result<api::RenderedDiagram> { return api::RenderedDiagram{}; }));
    cx.notify();
  });
  auto box = ed.w->bounds_of(diagram);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->size.height.value, 160 + 2 * 12 + 2);
}

// A new attachment's block goes at the end, in place of a lone empty paragraph, and is an edit.
TEST(BlockEditor, ANewAttachmentGoesAtTheEnd) {
  api::DocumentAttachment a;
  a.id = "a1";
  a.name = "notes.txt";
  a.kind = "file";
  a.embed = "![notes.txt](attachment:a1)";
  for (auto [markdown, want] : {std::pair{"", "![notes.txt](attachment:a1)\n"},
                                std::pair{"intro\n", "intro\n\n![notes.txt](attachment:a1)\n"}}) {
    Editor ed(markdown);
    ed.update([&](BlockEditor& b, auto& cx) { b.insert_attachment(a, cx); });
    EXPECT_EQ(ed.md(), want) << markdown;
    EXPECT_EQ(ed.changes(), 1) << markdown;
    // Its card knows the record: no "not found".
    std::size_t last = ed.e().row_count() - 1;
    EXPECT_TRUE(ed.w->bounds_of("attachment-open-" + std::to_string(last))) << markdown;
  }
}

// The space above a row follows its kind and the row above it.
TEST(BlockEditor, TheSpaceAboveARowFollowsItsKindAndTheRowAbove) {
  Editor ed("para\n\n## Two\n\n### Three\n\n#### Four\n\n###### Six\n\n- a\n  - b\n1. n\n- [ ] d\n\nend\n");
  ASSERT_EQ(ed.e().row_count(), 10u);
  const float gaps[] = {0, 24, 20, 20, 16, 8, 2, 2, 2, 8};
  for (std::size_t i = 1; i < 10; ++i) {
    auto above = ed.w->bounds_of(ed.block_id(i - 1));
    auto row = ed.w->bounds_of(ed.block_id(i));
    ASSERT_TRUE(above && row) << i;
    EXPECT_FLOAT_EQ((row->origin.y - above->bottom()).value, gaps[i]) << "row " << i;
  }
  // A level-six heading: 14 px text on a 24 px line.
  EXPECT_FLOAT_EQ(ed.w->bounds_of(ed.block_id(4))->size.height.value, 24);
}

TEST(BlockEditor, ZoomScalesPixelSizes) {
  // Check boxes are 16 px at 100 %; spacing and line heights follow the zoom too.
  struct Restore {
    ~Restore() { state::zoom::set(100); }
  } restore;
  for (std::uint32_t zoom : {100u, 150u}) {
    state::zoom::set(zoom);
    Editor ed("- [ ] task\n\n# Title\n");
    float z = float(zoom) / 100.0f;
    auto box = ed.w->bounds_of("task-0");
    ASSERT_TRUE(box) << zoom;
    EXPECT_FLOAT_EQ(box->size.width.value, 16 * z) << zoom;
    // A level-one heading has 24 px above it and a 38 px line.
    auto task = ed.w->bounds_of(ed.block_id(0));
    auto heading = ed.w->bounds_of(ed.block_id(1));
    ASSERT_TRUE(task && heading);
    EXPECT_FLOAT_EQ((heading->origin.y - task->bottom()).value, 24 * z) << zoom;
    EXPECT_FLOAT_EQ(heading->size.height.value, 38 * z) << zoom;
  }
}

}  // namespace

namespace {

// The row under a drawn table takes a click on it, not the table above.
TEST(BlockEditor, AClickOnTheRowUnderATableGoesToThatRow) {
  for (float x : {0.05f, 0.9f}) {
    Editor ed("# Architecture\n\n- **web**: the front end\n- **api**: the service behind it\n\n| part | owner |\n|---|---|\n| web | Ada |\n| api | Lin |\n\nlast\n");
    std::string key = std::to_string(ed.e().field(3).id());
    auto table = ed.w->bounds_of("table-" + key);
    auto row = ed.w->bounds_of(ed.block_id(4));
    ASSERT_TRUE(table && row);
    ed.w->simulate_click_at({row->origin.x + row->size.width * x, row->origin.y + row->size.height / 2});
    ed.settle();
    EXPECT_EQ(ed.focused(), 4u) << x;
    EXPECT_TRUE(ed.field_focused(4)) << x;
    EXPECT_FALSE(ed.field_focused(3)) << x;
  }
}

}  // namespace

namespace {

// The menu opens at the caret after the trigger, not where the caret stood before it was typed.
TEST(BlockEditor, TheMenuOpensAtTheCaretAfterItsTrigger) {
  Editor ed("");
  ed.focus(0);
  ed.type("Intro /");
  ASSERT_TRUE(ed.e().menu());
  auto caret = ed.e().field(0).read(ed.t.app()).bounds_of_offset(7);
  auto popup = ed.w->bounds_of("slash-menu");
  ASSERT_TRUE(caret && popup);
  EXPECT_FLOAT_EQ(popup->origin.x.value, caret->origin.x.value);
  // And again when the same text opens it a second time.
  ed.keys("escape backspace");
  EXPECT_FALSE(ed.e().menu());
  ed.type("/");
  ASSERT_TRUE(ed.e().menu());
  popup = ed.w->bounds_of("slash-menu");
  ASSERT_TRUE(popup);
  EXPECT_FLOAT_EQ(popup->origin.x.value, caret->origin.x.value);
}

}  // namespace

namespace {

// A right or middle press on the open menu is no press on the page: the menu stays, and so do the
// field's focus and the keys typed next.
TEST(BlockEditor, OtherButtonsOnTheMenuKeepItAndTheCaret) {
  for (gui::MouseButton b : {gui::MouseButton::Right, gui::MouseButton::Middle}) {
    Editor ed("");
    ed.focus(0);
    ed.type("/head");
    ASSERT_TRUE(ed.e().menu());
    auto row = ed.w->bounds_of("slash-row-1");
    ASSERT_TRUE(row);
    ed.w->simulate_click_at(row->center(), b);
    ed.settle();
    EXPECT_TRUE(ed.e().menu()) << int(b);
    EXPECT_TRUE(ed.field_focused(0)) << int(b);
    ed.type("ing");
    ed.keys("enter");
    EXPECT_EQ(ed.kinds(), std::vector<Kind>{Kind::Heading}) << int(b);
    EXPECT_EQ(ed.md(), "# \n") << int(b);
  }
}

// A drag that starts in a row and goes on over the rows below or above it keeps selecting in its
// own row, as far as the pointer's column: the selection does not stop where the pointer left it.
TEST(BlockEditor, ADragOverOtherRowsGoesOnSelectingInItsRow) {
  Editor ed("first row\n\nsecond row text\n\nthird row\n");
  auto first = ed.w->bounds_of(ed.block_id(0));
  auto third = ed.w->bounds_of(ed.block_id(2));
  ASSERT_TRUE(first && third);
  auto field = ed.e().field(1);
  auto at = [&](std::size_t offset) {
    auto b = field.read(ed.t.app()).bounds_of_offset(offset);
    EXPECT_TRUE(b);
    return b ? b->origin.x + px(1) : px(0);
  };
  auto start = field.read(ed.t.app()).bounds_of_offset(7);
  ASSERT_TRUE(start);
  ed.w->simulate_mouse_down({at(7), start->origin.y + start->size.height * 0.5f});
  ed.settle();
  ed.w->simulate_mouse_move({at(13), third->origin.y + third->size.height * 0.5f}, gui::MouseButton::Left);
  ed.settle();
  EXPECT_EQ(field.read(ed.t.app()).selection(), (std::pair<std::size_t, std::size_t>{7, 13}));
  gui::Point<gui::Pixels> above{at(2), first->origin.y + first->size.height * 0.5f};
  ed.w->simulate_mouse_move(above, gui::MouseButton::Left);
  ed.settle();
  EXPECT_EQ(field.read(ed.t.app()).selection(), (std::pair<std::size_t, std::size_t>{2, 7}));
  ed.w->simulate_mouse_up(above);
  ed.settle();
  // The release over another row ends the drag there: moves after it select nothing more.
  ed.w->simulate_mouse_move({at(13), third->origin.y + px(2)}, gui::MouseButton::Left);
  ed.settle();
  EXPECT_EQ(field.read(ed.t.app()).selection(), (std::pair<std::size_t, std::size_t>{2, 7}));
  EXPECT_TRUE(ed.field_focused(1));
}

}  // namespace

namespace {

// Enter in a page's title goes on in the first row that takes text: a divider shows no field,
// so what was typed into it would vanish.
TEST(BlockEditor, TheTitlesEnterSkipsALeadingDivider) {
  Editor ed("---\n\ntext\n");
  ed.update([](BlockEditor& b, auto& cx) { b.focus_first_row(cx); });
  ed.type("x");
  EXPECT_EQ(ed.focused(), 1u);
  EXPECT_EQ(ed.md(), "---\n\nxtext\n");
  // With dividers only, an empty paragraph after them takes the text.
  Editor only("---\n");
  only.update([](BlockEditor& b, auto& cx) { b.focus_first_row(cx); });
  only.type("y");
  EXPECT_EQ(only.kinds(), (std::vector<Kind>{Kind::Divider, Kind::Paragraph}));
  EXPECT_EQ(only.md(), "---\n\ny\n");
}

}  // namespace
