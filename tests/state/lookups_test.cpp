/*
 * Checks small helpers that shape text for display and look up rows, icons and spaces. Agent rows
 * and icons live in tables shared by the whole process: set_rows replaces its table, while
 * cache_icons called again for an id overwrites that entry. find_with_root instead searches the
 * list it is given and returns pointers, at least some of them into that list, so the list must
 * outlive the result.
 */
#include <gtest/gtest.h>

#include "state/lookups.h"

TEST(Text, ShortTitle) {
  EXPECT_EQ(text::short_title("   \t\n"), std::nullopt);
  EXPECT_EQ(text::short_title("  fix   the\tbuild  "), "fix the build");
  EXPECT_EQ(text::short_title(std::string(70, 'x')), std::string(60, 'x'));
  EXPECT_EQ(text::short_title(std::string(59, 'x') + " yz"), std::string(59, 'x'));  // the cut space goes
  std::string accents;
  // Each é takes two bytes in UTF-8, so sixty of them make the 120 bytes expected below.
  for (int i = 0; i < 70; ++i) accents += "é";
  EXPECT_EQ(text::short_title(accents)->size(), 120u);  // sixty characters, not bytes
}

TEST(Text, LineExcerpt) {
  EXPECT_EQ(text::line_excerpt("\n  \r\nthird  line\nfourth", 80), "third line");
  EXPECT_EQ(text::line_excerpt(" \n\t ", 80), "");
  std::string hundred(100, 'a');
  std::string cut = text::line_excerpt(hundred, 80);
  // The ellipsis counts towards the limit: 79 letters and the mark make 80. Text of exactly 80 is
  // left uncut.
  EXPECT_EQ(cut, std::string(79, 'a') + "…");
  EXPECT_EQ(text::line_excerpt(std::string(80, 'b'), 80), std::string(80, 'b'));
}

TEST(Format, CompactCount) {
  // The unit is chosen before rounding: 999.5 is below 1000 and becomes "1000", not "1k", and
  // 999999 is below a million and becomes "1000k". Negative counts show as "0".
  struct Case {
    double v;
    const char* text;
  } cases[] = {{-5, "0"},     {999.4, "999"}, {999.5, "1000"}, {1000, "1k"},     {1500, "1.5k"},
               {999999, "1000k"}, {2500000, "2.5M"}, {1000000, "1M"}};
  for (const auto& c : cases) EXPECT_EQ(format::compact_count(c.v), c.text) << c.v;
}

TEST(Ui, TerminalFolderLabel) {
  api::FreeTerminal t;
  // A trailing slash does not hide the folder's name, while "/" has no last part and is shown
  // itself.
  t.folder = "/home/u/project/";
  t.tool = "codex";
  EXPECT_EQ(ui::terminal_folder_label(t), "project · codex");
  t.folder = "/";
  t.tool.reset();
  EXPECT_EQ(ui::terminal_folder_label(t), "/");
  t.folder = "plain";
  EXPECT_EQ(ui::terminal_folder_label(t), "plain");
}

TEST(Tables, AgentRowsAndIcons) {
  api::ConversationSummary a, b;
  a.id = "x";
  b.id = "x";
  b.title = "later";
  // Both rows have the id "x"; the later one wins.
  agent_status::set_rows({a, b});
  ASSERT_TRUE(agent_status::row_for("x"));
  EXPECT_EQ(agent_status::row_for("x")->title, "later");
  EXPECT_FALSE(agent_status::row_for("y"));
  agent_status::set_rows({});
  EXPECT_FALSE(agent_status::row_for("x"));

  entity_icon::SpaceIconEntry e;
  e.name = "Alpha";
  e.kind = 3;
  entity_icon::cache_icons({{"s1", e}});
  e.name = "Beta";
  entity_icon::cache_icons({{"s1", e}});
  EXPECT_EQ(entity_icon::cached_icon("s1")->name, "Beta");
  EXPECT_FALSE(entity_icon::cached_icon("s2"));
}

namespace {
api::SpaceSummary space(std::string id, api::SpaceKind kind, std::optional<std::string> branch = std::nullopt) {
  api::SpaceSummary s;
  s.id = id;
  s.name = "name-" + id;
  s.kind = kind;
  // Without a branch, git stays unset, which is the case the "lonely" space below relies on.
  if (branch) {
    s.git.emplace();
    s.git->branch = branch;
  }
  return s;
}
}  // namespace

TEST(Spaces, Roots) {
  api::SpaceSummary root = space("r", api::SpaceKind::Folder, "main");
  root.children.push_back(space("w", api::SpaceKind::Worktree, "feature"));
  // "w" appears twice, as a child of "r" and as entry 1. The result points at entry 1, yet its
  // root is "r", found through the children.
  std::vector<api::SpaceSummary> list = {root, space("w", api::SpaceKind::Worktree, "feature"),
                                         space("lonely", api::SpaceKind::Worktree)};
  auto w = spaces::find_with_root(list, "w");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->root->id, "r");
  EXPECT_EQ(w->space, &list[1]);
  EXPECT_EQ(w->branch, "feature");
  auto lonely = spaces::find_with_root(list, "lonely");
  // A worktree that is no listed space's child is its own root.
  EXPECT_EQ(lonely->root, lonely->space);
  EXPECT_FALSE(lonely->branch);
  EXPECT_FALSE(spaces::find_with_root(list, "nope"));
}
