// The focused pane's record, step groups, file trees, file ranking and the primary pull request.
#include <gtest/gtest.h>

#include "state/context_panel/panel.h"
#include "state/context_panel/step_rows.h"

namespace {

using namespace context_panel;

// A given file string fills both fields of the reference; an omitted one leaves it unset. Each
// pane starts idle, which the waiting test needs before it switches one to Working.
api::PaneSummary pane(std::string id, std::optional<std::string> conversation, std::optional<std::string> file = std::nullopt) {
  api::PaneSummary p;
  p.id = std::move(id);
  p.label = "Pane " + p.id;
  p.conversation_id = std::move(conversation);
  if (file) p.file = api::PaneFileRef{*file, *file};
  p.activity = api::AgentActivity::Idle;
  return p;
}

api::ConversationSummary conv(std::string id, std::vector<std::string> written = {}) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.title = "T " + c.id;
  c.written_paths = std::move(written);
  return c;
}

// Owns by value what focused_pane_context takes by pointer. context() passes the members' current
// addresses on every call, so a test changes a field and asks again to see the effect.
struct Bench {
  std::optional<std::string> active = "t1", focused, remembered;
  std::vector<api::TabSummary> tabs;
  std::vector<api::ConversationSummary> conversations;
  api::SpaceSummary space;
  std::vector<Crumb> path;
  std::optional<PaneContext> context() {
    return focused_pane_context({&active, &focused, &remembered, &tabs, &conversations, &space, &path});
  }
};

Bench bench() {
  Bench b;
  api::TabSummary t1, t2;
  t1.id = "t1";
  t1.panes = {pane("p-agent", "c1"), pane("p-file", std::nullopt, "src/a.ts"), pane("p-other", "c2")};
  t2.id = "t2";
  t2.panes = {pane("p-shell", std::nullopt)};
  b.tabs = {t1, t2};
  // c1 stands twice with different written paths: the tests below change entry 0 and expect its
  // values, so the first entry of an id has to win.
  b.conversations = {conv("c1", {"src/a.ts"}), conv("c2"), conv("c1", {"x"})};
  b.space.id = "s1";
  b.space.name = "web";
  b.space.path = "/w/web";
  return b;
}

TEST(FocusedPane, NoContextWithoutAnActiveTabWithTheFocusedPane) {
  Bench b = bench();
  b.focused = "p-shell";  // a pane of another tab
  EXPECT_FALSE(b.context());
  b.focused = std::nullopt;
  EXPECT_FALSE(b.context());
  b.focused = "p-agent";
  b.tabs[0].panes.clear();
  EXPECT_FALSE(b.context());
}

// Checks the order of choice for a file pane: the remembered pane's conversation if it wrote the
// file, else the first writer in the list, else the remembered pane's conversation anyway, else
// none. The steps build on the state left by those before.
TEST(FocusedPane, AFilePaneFollowsTheAgentThatWroteIt) {
  Bench b = bench();
  b.focused = "p-file";
  EXPECT_EQ(b.context()->conversation_id, "c1");  // the first c1 of the list wrote it
  b.remembered = "p-other";                        // a remembered pane that did not write it loses
  EXPECT_EQ(b.context()->conversation_id, "c1");
  b.conversations[1].written_paths = {"src/a.ts"};  // once it wrote it too, it wins over the first writer
  EXPECT_EQ(b.context()->conversation_id, "c2");
  b.conversations[1].written_paths.clear();
  b.conversations[0].written_paths.clear();
  EXPECT_EQ(b.context()->conversation_id, "c2");  // nobody wrote it: the remembered pane
  b.remembered = std::nullopt;
  auto c = b.context();
  EXPECT_EQ(c->conversation_id, std::nullopt);  // the file pane itself
  EXPECT_EQ(c->heading, "Pane p-file");
}

TEST(FocusedPane, FieldsWaitingAndTheRowSpace) {
  Bench b = bench();
  b.focused = "p-agent";
  b.conversations[0].summary = "One line";
  b.conversations[0].waiting = api::AgentWaiting{api::WaitingKind::Queued, "make", 2, 99};
  auto c = b.context();
  EXPECT_EQ(c->summary, std::vector<std::string>{"One line"});
  EXPECT_EQ(c->waiting_command, "make");  // idle: the command is kept
  EXPECT_EQ(c->waiting_position, 2u);
  // The conversation's waiting record is untouched; a working agent only loses the command from
  // the context, while the kind stays Queued.
  b.tabs[0].panes[0].activity = api::AgentActivity::Working;
  c = b.context();
  EXPECT_EQ(c->waiting_command, std::nullopt);
  EXPECT_EQ(c->waiting_kind, api::WaitingKind::Queued);
  EXPECT_EQ(c->row_space_id, "s1");
  b.space.kind = api::SpaceKind::Worktree;
  EXPECT_EQ(b.context()->row_space_id, "s1");  // an empty path: its own row
  // The crumbs run from the repo to the worktree itself. With them the row is s0's, and its kind
  // is reported as Folder although the space is a Worktree.
  b.path = {{"s0", "repo"}, {"s1", "web"}};
  c = b.context();
  EXPECT_EQ(c->row_space_id, "s0");
  EXPECT_EQ(c->row_space_kind, api::SpaceKind::Folder);
}

TEST(FocusedPane, AgentChangeIsAboutTheConversationOnly) {
  PaneContext a, b;
  a.conversation_id = "c1";
  b.conversation_id = "c1";
  b.heading = "other pane";
  EXPECT_FALSE(agent_changed(a, b));
  b.conversation_id = "c2";
  EXPECT_TRUE(agent_changed(a, b));
  EXPECT_TRUE(agent_changed(a, std::nullopt));
  // Having no conversation and having no context count as the same, so moving between them is no
  // change.
  EXPECT_FALSE(agent_changed(PaneContext{}, std::nullopt));
}

TEST(StepRows, Groups) {
  using api::ConversationStep;
  using step_rows::StepGroupKind;
  // Each step is text, done, current, and a group holds indexes into this list. While the agent
  // works, a is in progress, b is to do and c is done, in that group order.
  std::vector<ConversationStep> steps = {{"a", false, true}, {"b", false, false}, {"c", true, false}};
  auto working = step_rows::build(steps, true);
  ASSERT_EQ(working.size(), 3u);
  EXPECT_EQ(working[0], (step_rows::StepGroup{StepGroupKind::InProgress, {0}}));
  EXPECT_EQ(working[1].steps, std::vector<std::size_t>{1});
  EXPECT_EQ(working[2].steps, std::vector<std::size_t>{2});
  auto idle = step_rows::build(steps, false);
  ASSERT_EQ(idle.size(), 2u);
  EXPECT_EQ(idle[0], (step_rows::StepGroup{StepGroupKind::Todo, {0, 1}}));
  // Two current steps: only the first is in progress; done and current counts as done.
  auto two = step_rows::build({{"a", true, true}, {"b", false, true}, {"c", false, true}}, true);
  EXPECT_EQ(two[0], (step_rows::StepGroup{StepGroupKind::InProgress, {1}}));
  EXPECT_EQ(two[1], (step_rows::StepGroup{StepGroupKind::Todo, {2}}));
  EXPECT_EQ(two[2], (step_rows::StepGroup{StepGroupKind::Done, {0}}));
  EXPECT_TRUE(step_rows::build({}, true).empty());
}

TEST(FileTree, FoldersFirstAndClosedFoldersHideTheirChildren) {
  std::vector<std::string> paths = {"src/b.ts", "README.md", "src/lib/a.ts", "src/a.ts"};
  auto rows = FileTree(paths).rows({"src"});
  // The argument names the open folders. src is open, so its children show; src/lib is not named,
  // so its a.ts stays hidden and the a.ts shown is src/a.ts.
  std::vector<std::string> shown;
  for (const auto& r : rows) shown.push_back(std::string(r.depth, ' ') + r.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"src", " lib", " a.ts", " b.ts", "README.md"}));
  // The index points into the unsorted input: row 2 is src/a.ts, which is paths[3].
  EXPECT_EQ(rows[2].index, 3u);
  EXPECT_EQ(rows[1].path, "src/lib");
  // Here the list names the folded folders instead, so an empty one opens everything: four files
  // plus src and src/lib make 6 rows.
  EXPECT_EQ(tree_rows_with_folded(paths, {}).size(), 6u);
}

TEST(FileMatches, RankedCappedAndTiesInByteOrder) {
  EXPECT_EQ(best_file_matches({"a/c", "a/b"}, "a", 200), (std::vector<std::string>{"a/b", "a/c"}));
  std::vector<std::string> many;
  for (int i = 0; i < 250; ++i) many.push_back("src/file" + std::to_string(i) + ".ts");
  EXPECT_EQ(best_file_matches(many, "file", 200).size(), 200u);
  EXPECT_TRUE(best_file_matches(many, "zzz", 200).empty());
  // Both trailing slashes of the folder go before a single one is put in.
  EXPECT_EQ(full_path("/r//", "s/m.c"), "/r/s/m.c");
  EXPECT_EQ(full_path("/r", "s/m.c"), "/r/s/m.c");
}

TEST(PullRequests, StateFromTheFeedAndLabel) {
  auto badge = [](std::uint32_t n, std::string state, std::string url = "") {
    if (url.empty()) url = "https://github.com/o/r/pull/" + std::to_string(n);
    return api::PullRequestBadge{n, url, std::move(state), false};
  };
  auto listed = [](std::uint32_t n, api::PullRequestStatus status) {
    api::PullRequestSummary s;
    s.number = n;
    s.url = "https://github.com/o/r/pull/" + std::to_string(n);
    s.status = status;
    return s;
  };
  api::ConversationSummary with, without;
  with.id = "c1";
  with.pull_requests = {{"https://github.com/o/r/pull/5", 5}, {"https://github.com/o/r/pull/7", 7}, {"https://github.com/o/r/pull/9", 9}};
  without.id = "c2";
  api::PullRequestGroup group;
  group.pull_requests = {listed(5, api::PullRequestStatus::Merged), listed(7, api::PullRequestStatus::Draft)};
  std::vector<api::PullRequestGroup> feed = {group};
  auto table = conversation_pull_requests({with, without}, &feed);
  ASSERT_EQ(table.size(), 1u);  // no entry for the conversation without any
  // The order is the conversation's own. Merged gives MERGED, a draft gives OPEN with the draft
  // flag set, and 9, absent from the feed, keeps its number and url with an empty state.
  EXPECT_EQ(table.at("c1"), (std::vector<api::PullRequestBadge>{
                                badge(5, "MERGED"), {7, "https://github.com/o/r/pull/7", "OPEN", true}, badge(9, "")}));
  // Before the feed has loaded the state is unknown, not open.
  EXPECT_EQ(conversation_pull_requests({with}, nullptr).at("c1")[0].state, "");
  // The url marks this one as a merge request and turns the label to MR; a mix names both in the
  // plural, and true as second argument gives Updates for that same mix.
  auto lab = badge(3, "OPEN", "https://gitlab.com/o/r/-/merge_requests/3");
  EXPECT_EQ(pull_request_label({lab}, false), "MR");
  EXPECT_EQ(pull_request_label({lab, badge(1, "OPEN")}, false), "PRs/MRs");
  EXPECT_EQ(pull_request_label({badge(1, "OPEN")}, false), "PR");
  EXPECT_EQ(pull_request_label({lab, badge(1, "OPEN")}, true), "Updates");
}

}  // namespace
