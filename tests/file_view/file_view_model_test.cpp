/*
 * Checks the functions that prepare a file for display, apart from any window. A preview's tokens
 * become lines of text with colour runs, optionally with blanks turned into marks, and one test
 * shapes and wraps such a line with the real fonts. The rest covers relative paths, the message
 * for large files, and which agent conversations matter to the files a tab shows.
 */
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "gui/text/freetype_text_system.h"
#include "json/json.h"
#include "state/file_view/model.h"

namespace {

using namespace file_view;

// The root matches only at a folder boundary: "/work/ap" begins the path as text but is no folder
// of it. A trailing separator on the root makes no difference, while the root itself, an empty
// root and "/" give nothing.
TEST(RelativePath, InsideTheRootOnly) {
  struct Case {
    const char* path;
    std::optional<std::string> root;
    std::optional<std::string> want;
  } cases[] = {
      {"/work/app/src/main.rs", "/work/app", "src/main.rs"},
      {"/work/app/src/main.rs", "/work/app/", "src/main.rs"},
      {"C:\\work\\app\\src\\main.rs", "C:\\work\\app\\", "src\\main.rs"},
      {"/work/app/src/main.rs", "/work/ap", std::nullopt},
      {"/work/app", "/work/app", std::nullopt},
      {"/work/app/x", std::nullopt, std::nullopt},
      {"/work/app/x", "", std::nullopt},
      {"/work/app/x", "/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_path(c.path, c.root), c.want) << c.path << " in " << c.root.value_or("(none)");
}

// A tab becomes an arrow and three spaces, as wide as the four spaces it shows as without marks.
// Each blank run splits the token, so the text around it keeps its own colour.
TEST(WhitespaceMarkers, BlanksBecomeMarksInTheMarkerColour) {
  std::vector<api::DiffToken> line{{"\tx y", "#112233"}};
  auto marked = mark_whitespace(line, "#5e5e60");
  // Each marked run ends in an invisible break: the markers are no spaces to the line breaker.
  EXPECT_EQ(marked, (std::vector<api::DiffToken>{{"\u2192   \u200b", "#5e5e60"},
                                                 {"x", "#112233"},
                                                 {"\u00b7\u200b", "#5e5e60"},
                                                 {"y", "#112233"}}));
  api::FilePreview preview;
  preview.foreground = "#abcdef";
  preview.lines = {line};
  auto plain = prepare_lines(preview, std::nullopt);
  EXPECT_EQ(plain.lines[0].text, "    x y") << "without markers a tab shows as four spaces";
  auto shown = prepare_lines(preview, "#5e5e60");
  EXPECT_EQ(shown.lines[0].text, "\u2192   \u200bx\u00b7\u200by");
  ASSERT_EQ(shown.lines[0].runs.size(), 4u);
  EXPECT_EQ(shown.lines[0].runs[0].color, 0x5e5e60u);
  EXPECT_EQ(shown.lines[0].runs[1].color, 0x112233u);
}

// With "Show whitespace" and "Wrap lines" on, a long line wraps between its words as it does
// without the markers, never inside a word or after a lone "//".
TEST(WhitespaceMarkers, AWrappedLineBreaksBetweenWords) {
  gui::FreeTypeTextSystem text;
  ASSERT_TRUE(assets::register_fonts(text));
  const gui::FontId mono = text.resolve_font({gui::SharedString(std::string(assets::kCodeFontFamily))});
  api::FilePreview preview;
  preview.lines = {{{"// The ledger: every charge", "#888888"}, {" and refund of an account, in order.", "#112233"}}};
  auto shape = [&](const std::string& line) {
    gui::FontRun run{line.size(), mono};
    return text.shape_line(gui::SharedString(line), gui::px(12), std::span(&run, 1), std::nullopt);
  };
  const std::string shown = prepare_lines(preview, "#5e5e60").lines[0].text;
  auto plain = shape(prepare_lines(preview, std::nullopt).lines[0].text);
  auto marked = shape(shown);
  EXPECT_NEAR(marked->width.value, plain->width.value, 0.5f) << "the breaks take no room";
  // The line has 63 characters, 27 in the first token and 36 in the second, all equally wide in
  // the code font. A third of that, 20 cells, forces it onto several rows.
  const float cell = plain->width.value / 63;
  auto rows = text.wrap_line(*marked, gui::px(cell * 20));
  ASSERT_GE(rows.size(), 2u);
  // row.index is an offset into the marked text, so the text before each new row must end with a
  // mark and its invisible break.
  for (const auto& row : rows)
    EXPECT_TRUE(std::string_view(shown).substr(0, row.index).ends_with("\u00b7\u200b"))
        << "a row starts inside a word: " << shown.substr(row.index);
  // The longest line is still told by the characters shown: "a b c d" is seven, "abcdefgh" eight.
  preview.lines = {{{"a b c d", "#888888"}}, {{"abcdefgh", "#888888"}}};
  EXPECT_EQ(prepare_lines(preview, "#5e5e60").longest, 1u);
}

// The foreground does not parse either, so a built-in grey stands in, and the token with a bad
// colour takes that grey in turn.
TEST(PreparedLines, ForegroundFallsBackAndTheLongestLineCountsCharacters) {
  api::FilePreview preview;
  preview.foreground = "nonsense";
  // "ééé" is six bytes but three characters; "abcd" is the longest by characters.
  preview.lines = {{{"ééé", "bad"}}, {{"abcd", "#010203"}}, {{"wxyz", "#010203"}}};
  auto p = prepare_lines(preview, std::nullopt);
  EXPECT_EQ(p.foreground, 0x888888u);
  EXPECT_EQ(p.longest, 1u) << "ties keep the earlier line";
  EXPECT_EQ(p.lines[0].runs[0].color, 0x888888u) << "a colour that does not parse takes the foreground";
  EXPECT_EQ(whitespace_color(), "#5e5e60") << "the built-in dark faint colour";
}

// A megabyte is 1024 * 1024 bytes: 3670016 / 1048576 = 3.5. One decimal is shown for the sizes
// below ten, so 1000000, about 0.95, rounds to "1.0".
TEST(TooLarge, SizeInMegabytes) {
  EXPECT_EQ(too_large_text(10485760), "File too large to preview (10 MB)");
  EXPECT_EQ(too_large_text(3670016), "File too large to preview (3.5 MB)");
  EXPECT_EQ(too_large_text(1000000), "File too large to preview (1.0 MB)");
  EXPECT_EQ(too_large_text(12582912), "File too large to preview (12 MB)");
}

api::ConversationSummary conversation(std::string id, std::vector<std::string> written, std::vector<std::string> writing) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.seat = "claude:work";
  c.title = "Agent " + c.id;
  c.written_paths = std::move(written);
  c.writing = std::move(writing);
  return c;
}

api::TabSummary tab_showing(std::vector<std::string> files) {
  api::TabSummary t;
  t.id = "t";
  for (std::size_t i = 0; i < files.size(); ++i) {
    api::PaneSummary p;
    p.id = "p" + std::to_string(i);
    p.file = api::PaneFileRef{files[i], "f"};
    t.panes.push_back(p);
  }
  t.panes.push_back(api::PaneSummary{});  // a shell pane is skipped
  return t;
}

// An entry reads id, activity, last action, number of written paths, then the paths being written,
// and entries are joined by "|". An agent counts if it wrote or is writing a shown file. c2 has
// written three paths once b.ts is added, hence its 3, and its last field is empty.
TEST(AgentSignature, FollowsOnlyAgentsOfTheShownFiles) {
  auto tab = tab_showing({"/w/a.ts", "/w/b.ts"});
  auto writer = conversation("c1", {"/w/x.ts"}, {"/w/a.ts", "/w/z.ts"});
  auto other = conversation("c2", {"/w/elsewhere.ts"}, {});
  std::vector<api::ConversationSummary> all{writer, other};
  const std::string before = agent_signature(&tab, all);
  EXPECT_EQ(before, "c1:Idle::1:/w/a.ts,/w/z.ts");
  all[0].last_action = "Edited a.ts";
  EXPECT_NE(agent_signature(&tab, all), before) << "the writer's last action moves it";
  // The writer is put back first, so a later difference can only come from the second agent.
  all[0] = writer;
  all[1].activity = api::AgentActivity::Working;
  all[1].last_action = "Ran tests";
  all[1].written_paths.push_back("/w/c.ts");
  EXPECT_EQ(agent_signature(&tab, all), before) << "an agent of no shown file leaves it";
  all[1].written_paths.push_back("/w/b.ts");
  EXPECT_EQ(agent_signature(&tab, all), before + "|c2:Working:Ran tests:3:");
  EXPECT_EQ(agent_signature(nullptr, all), "");
}

// "/w/a.ts/" is not the same text as the path, so c1 is passed over, and c2 wins over c3 by coming
// first. The tool is the seat "claude:work" up to its colon.
TEST(Writer, TheFirstConversationWritingThePathExactly) {
  std::vector<api::ConversationSummary> all{conversation("c1", {}, {"/w/a.ts/"}), conversation("c2", {}, {"/w/a.ts"}),
                                            conversation("c3", {}, {"/w/a.ts"})};
  auto w = writer_for("/w/a.ts", all);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->detail, "c2");
  EXPECT_EQ(w->tool, "claude");
  EXPECT_EQ(w->name, "Agent c2");
  EXPECT_EQ(writer_for("/w/none.ts", all), std::nullopt);
  // Named as the lists name the conversation: its tab's name, else its title, else "New conversation".
  all[1].title = "";
  EXPECT_EQ(writer_for("/w/a.ts", all)->name, "New conversation");
  all[1].tab = api::ConversationTab{"t1", 2, "checkout", api::LabelSource::Name, 0};
  EXPECT_EQ(writer_for("/w/a.ts", all)->name, "checkout");
}

}  // namespace
