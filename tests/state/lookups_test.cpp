#include <gtest/gtest.h>

#include "state/lookups.h"

TEST(Text, ShortTitle) {
  EXPECT_EQ(text::short_title("   \t\n"), std::nullopt);
  EXPECT_EQ(text::short_title("  fix   the\tbuild  "), "fix the build");
  EXPECT_EQ(text::short_title(std::string(70, 'x')), std::string(60, 'x'));
  EXPECT_EQ(text::short_title(std::string(59, 'x') + " yz"), std::string(59, 'x'));  // the cut space goes
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "é";
  EXPECT_EQ(text::short_title(accents)->size(), 120u);  // sixty characters, not bytes
}

TEST(Text, LineExcerpt) {
  EXPECT_EQ(text::line_excerpt("\n  \r\nthird  line\nfourth", 80), "third line");
  EXPECT_EQ(text::line_excerpt(" \n\t ", 80), "");
  std::string hundred(100, 'a');
  std::string cut = text::line_excerpt(hundred, 80);
  EXPECT_EQ(cut, std::string(79, 'a') + "…");
  EXPECT_EQ(text::line_excerpt(std::string(80, 'b'), 80), std::string(80, 'b'));
}

TEST(Format, CompactCount) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{-5, "0"},     {999.4, "999"}, {999.5, "1000"}, {1000, "1k"},     {1500, "1.5k"},
               {999999, "1000k"}, {2500000, "2.5M"}, {1000000, "1M"}};
  for (const auto& c : cases) EXPECT_EQ(format::compact_count(c.v), c.text) << c.v;
}

TEST(Ui, TerminalFolderLabel) {
  api::FreeTerminal t;
  t.folder = "/home/u/project/";
  t.tool = "codex";
  EXPECT_EQ(ui::terminal_folder_label(t), "project · codex");
  t.folder = "/";
  t.tool.reset();
  EXPECT_EQ(ui::terminal_folder_label(t), "/");
  t.folder = "plain";
  EXPECT_EQ(ui::terminal_folder_label(t), "plain");
}

TEST(StepRows, MessagesAfterTheCurrentStep) {
  using step_rows::StepRow;
  std::vector<step_rows::Step> steps = {{"one", 1, 0}, {"two", 0, 1}, {"three", 0, 0}};
  std::vector<step_rows::Message> msgs = {{"m1", "late", std::nullopt, 5}, {"m2", "early", "Ann", 1},
                                          {"m3", "also late", "Bo", 5}};
  auto rows = step_rows::with_messages(steps, true, msgs);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].row, (StepRow{StepRow::Step{1, true}}.row));
  EXPECT_EQ(std::get<StepRow::Message>(rows[1].row).id, "m2");
  EXPECT_EQ(std::get<StepRow::Message>(rows[2].row).author, "An agent");
  const auto& last = std::get<StepRow::Message>(rows[3].row);
  EXPECT_EQ(last.id, "m3");  // equal times keep their order
  EXPECT_EQ(last.number, 3u);
  EXPECT_TRUE(last.last);
  EXPECT_EQ(rows[4].row, (StepRow{StepRow::Step{2, false}}.row));
  EXPECT_EQ(rows[5].row, (StepRow{StepRow::Done{{0}}}.row));

  auto unmarked = step_rows::with_messages(steps, false, msgs);
  EXPECT_TRUE(std::holds_alternative<StepRow::Message>(unmarked[0].row));
  EXPECT_EQ(step_rows::with_messages(steps, true, {}).size(), 3u);
}

TEST(Agents, PlaceName) {
  std::map<std::string, agents::PlaceRecord, std::less<>> records;
  api::Creator by_agent;
  by_agent.conversation_id = "c1";
  records["k1"] = {by_agent, std::nullopt};
  api::Creator by_shell;
  by_shell.pane_id = "p1";
  records["k2"] = {by_shell, std::nullopt};
  records["k3"] = {std::nullopt, std::string("parent")};
  std::map<std::string, std::string, std::less<>> fallback = {{"parent", "c9"}};
  std::set<std::string, std::less<>> visible = {"c1", "p1", "c9"};
  EXPECT_EQ(agents::place_name("me", std::string("k1"), records, fallback, visible), "c1");
  EXPECT_EQ(agents::place_name("me", std::string("k2"), records, fallback, visible), "p1");
  EXPECT_EQ(agents::place_name("me", std::string("k3"), records, fallback, visible), "c9");
  EXPECT_EQ(agents::place_name("c1", std::string("k1"), records, fallback, visible), std::nullopt);
  EXPECT_EQ(agents::place_name("me", std::string("k1"), records, fallback, {"p1"}), std::nullopt);
  EXPECT_EQ(agents::place_name("me", std::nullopt, records, fallback, visible), std::nullopt);
  EXPECT_EQ(agents::place_name("me", std::string("zz"), records, fallback, visible), std::nullopt);
}

TEST(Tables, AgentRowsAndIcons) {
  api::ConversationSummary a, b;
  a.id = "x";
  b.id = "x";
  b.title = "later";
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
  if (branch) {
    s.git.emplace();
    s.git->branch = branch;
  }
  return s;
}
}  // namespace

TEST(Spaces, RootsAndLabels) {
  api::SpaceSummary root = space("r", api::SpaceKind::Folder, "main");
  root.children.push_back(space("w", api::SpaceKind::Worktree, "feature"));
  std::vector<api::SpaceSummary> list = {root, space("w", api::SpaceKind::Worktree, "feature"),
                                         space("lonely", api::SpaceKind::Worktree)};
  auto w = spaces::find_with_root(list, "w");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->root->id, "r");
  EXPECT_EQ(w->space, &list[1]);
  EXPECT_EQ(w->branch, "feature");
  auto lonely = spaces::find_with_root(list, "lonely");
  EXPECT_EQ(lonely->root, lonely->space);
  EXPECT_FALSE(lonely->branch);
  EXPECT_FALSE(spaces::find_with_root(list, "nope"));

  std::vector<spaces::SpaceLabel> labels;
  spaces::flatten_labels(root, labels);
  EXPECT_EQ(labels, (std::vector<spaces::SpaceLabel>{{"r", "main", "main"}, {"w", "feature", "feature"}}));
}

TEST(Tree, FlattenVisible) {
  struct Node {
    std::string name;
  };
  std::map<std::string, std::vector<Node>, std::less<>> kids = {{"a", {{"b"}, {"c"}}}, {"b", {{"d"}}}};
  std::vector<tree::TreeRow<Node>> rows;
  Node top{"a"};
  tree::flatten_visible(top, "", 0, kids, {"a"}, rows, [](const Node& n) -> const std::string& { return n.name; });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, "/a");
  EXPECT_TRUE(rows[0].expanded);
  EXPECT_EQ(rows[1].path, "/a/b");
  EXPECT_EQ(rows[1].children, 1u);
  EXPECT_FALSE(rows[1].expanded);
  EXPECT_EQ(rows[2].depth, 1u);
}

TEST(Misc, ErrorsAndVault) {
  EXPECT_EQ(errors::prefixed("photo.png", corvex::Error("No such file")).message, "photo.png: No such file");
  api::VaultFolder folder{"notes", "Notes", {api::VaultFile{"notes/a.md", "a.md"}}};
  auto root = vault::tree_root("ws1", "Vault", {api::VaultEntry(folder), api::VaultEntry(api::VaultFile{"b.md", "b.md"})});
  EXPECT_EQ(root.key, "@ws1");
  ASSERT_EQ(root.children->size(), 2u);
  EXPECT_EQ((*root.children)[0].key, "@ws1/notes");
  EXPECT_EQ((*(*root.children)[0].children)[0].key, "@ws1/notes/a.md");
  EXPECT_FALSE((*root.children)[1].children);
}
