// Queries over the sidebar's listings and the state it starts with, on the demo hub's workspace.
#include <gtest/gtest.h>

#include "state_support.h"
#include "views/sidebar/feeds.h"
#include "views/sidebar/queries.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

class Queries : public SidebarTest {};

TEST_F(Queries, ANewSidebarStartsEmptyAndAsksNothingWhileBuilt) {
  auto& entity = start(std::string("w-demo"), std::nullopt, false);
  const Sidebar& s = entity.read(t.app());
  // No listing and no error together mean that nothing has been answered yet, which differs from a
  // load that failed.
  EXPECT_FALSE(s.listing);
  EXPECT_FALSE(s.list_error);
  EXPECT_TRUE(s.pull_requests.not_loaded());
  EXPECT_TRUE(s.running.not_loaded());
  EXPECT_FALSE(s.documents_loaded || s.shell_agents_loaded);
  // The number is tied to the feeds the constructor sets up, so adding or removing one means
  // changing it here.
  EXPECT_EQ(s.tasks.size(), 14u);  // the fourteen feeds, beside the list load and the host watch
  // The hub's own request log is the proof: building the sidebar set up its feeds without sending
  // a request.
  EXPECT_EQ(hub().requests().as_array().size(), 0u);

  // The id "general" switches to the view across workspaces; an ordinary workspace id leaves the
  // flag off.
  EXPECT_TRUE(Sidebar(client(), std::string("general"), std::nullopt).all_workspaces);
  EXPECT_FALSE(Sidebar(client(), std::string("w-demo"), std::nullopt).all_workspaces);
}

TEST_F(Queries, WalkTheShownListings) {
  start();
  const Sidebar& s = read();
  std::vector<std::string> walk;
  for_each_space(s, [&](const api::SpaceSummary& space) { walk.push_back(space.id); });
  EXPECT_EQ(walk, (std::vector<std::string>{"s-web", "s-web-fix", "s-api", "s-notes"}));  // a space before its children

  // The path holds the ancestors and leaves out the space itself. A top-level space and an unknown
  // id therefore both give an empty path, and a caller can't tell them apart by it.
  EXPECT_EQ(path_to(s, "s-web-fix"), (NamePairs{{"s-web", "web"}}));
  EXPECT_TRUE(path_to(s, "s-web").empty());
  EXPECT_TRUE(path_to(s, "nowhere").empty());
  EXPECT_EQ(workspace_of_space(s, "anything"), "w-demo");  // outside the General view: the shown workspace
  std::vector<std::string> top;
  // Children are left out of this list: s-web-fix, which the walk above visits, is missing because
  // it stands below s-web.
  for (const auto& space : spaces_of_workspace(s, "w-demo")) top.push_back(space.id);
  EXPECT_EQ(top, (std::vector<std::string>{"s-web", "s-api", "s-notes"}));
  EXPECT_TRUE(spaces_of_workspace(s, "w-two").empty());
  // The search goes down from the given space into its children, but the tab must belong to the
  // space named first. The next call names the parent s-web for a tab of its child and finds
  // nothing.
  EXPECT_EQ(find_tab("s-web-fix", "t-fix-1", *find_space(s, "s-web")), (std::pair<std::string, std::string>{"s-web-fix", "t-fix-1"}));
  EXPECT_FALSE(find_tab("s-web", "t-fix-1", *find_space(s, "s-web")));
  EXPECT_EQ(shown_tabs(s).front().id, "t-web-1");

  // A space of a further workspace is found after the shown ones.
  EXPECT_FALSE(find_space(s, "s-far"));
  // The listing goes straight into the field that find_space searches last, so no request is
  // needed.
  with_sidebar([](Sidebar& me, gui::Window&, gui::Context<Sidebar>&) {
    api::SpaceSummary far;
    far.id = "s-far";
    api::SpaceListing listing;
    listing.ungrouped = {far};
    me.other_workspace_listings.push_back({"w-far", listing});
  });
  EXPECT_TRUE(find_space(read(), "s-far"));
}

TEST_F(Queries, GeneralViewWalksEveryWorkspace) {
  // Both answers have to be in place before start(), which loads the sidebar. The second workspace
  // repeats the id s-web under another name, so that the lookups below have a duplicate to decide
  // between.
  route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
                                               {"id": "w-two", "name": "Two", "spaceCount": 1}]})");
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [], "order": [], "ungrouped": [
      {"id": "s-web", "kind": "folder", "name": "web again", "path": "/p", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": []},
      {"id": "s-two", "kind": "folder", "name": "two", "path": "/p2", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": []}]}})");
  start(std::string("general"));
  const Sidebar& s = read();
  ASSERT_EQ(s.workspace_listings.size(), 2u);
  EXPECT_EQ(workspace_of_space(s, "s-two"), "w-two");
  EXPECT_EQ(workspace_of_space(s, "s-web"), "w-demo");  // the first place in the walk wins
  // The name shows which of the two was found: "web" is the one in w-demo, "web again" the one in
  // w-two.
  EXPECT_EQ(find_space(s, "s-web")->name, "web");
  // Unlike the view of a single workspace, where any id gives the shown workspace, the General
  // view looks the id up and returns nothing for an unknown one.
  EXPECT_FALSE(workspace_of_space(s, "nowhere"));
  EXPECT_EQ(spaces_of_workspace(s, "w-two").size(), 2u);
  EXPECT_TRUE(spaces_of_workspace(s, "w-three").empty());
  EXPECT_TRUE(feed_scope(s).general_pairs);
}

TEST(QueryRules, AgentBadgesCountPanesUnlessTheHubsCountsApply) {
  // The conversation id is what makes a pane an agent's here; a pane without it and without
  // activity must add nothing to the totals.
  auto pane = [](std::optional<api::AgentActivity> a, bool agent) {
    api::PaneSummary p;
    p.activity = a;
    if (agent) p.conversation_id = "c";
    return p;
  };
  api::TabSummary one_agent;
  one_agent.panes = {pane(api::AgentActivity::Idle, true)};
  api::TabSummary live;
  // Three agents in three different states give one count each, so a total taken from these panes
  // can't be mistaken for the hub's {0, 0, 0, 3}.
  live.panes = {pane(api::AgentActivity::Working, true), pane(api::AgentActivity::Blocked, true), pane(api::AgentActivity::Idle, true),
                pane(std::nullopt, false)};
  SpaceRow plain;
  plain.space.kind = api::SpaceKind::Folder;
  plain.space.tabs = {one_agent};
  plain.space.agents = {0, 0, 0, 3};
  plain.live_tabs = {live};
  // This builds a predicate that gives the same answer for every pane, so a test can switch the
  // done rule on or off as a whole.
  auto done_when = [](bool done) { return [done](const api::PaneSummary&) { return done; }; };
  // A plain space whose one tab holds one agent shows the hub's counts, whatever its live tabs say.
  EXPECT_EQ(space_activity_totals(plain, done_when(false)), (AgentTotals{0, 0, 0, 3}));

  SpaceRow branch = plain;
  branch.space.kind = api::SpaceKind::Worktree;  // a branch without git information counts its panes
  EXPECT_EQ(space_activity_totals(branch, done_when(false)), (AgentTotals{1, 1, 1, 0}));
  // The third argument is added to the panes' counts, so the first total becomes 1 + 1 = 2. With
  // the predicate true, one agent also moves from the second total to the last.
  EXPECT_EQ(space_activity_totals(branch, done_when(true), {1, 0, 0, 0}), (AgentTotals{2, 0, 1, 1}));
  branch.children = {plain};
  // Each row follows its own rule before the sums are joined: the branch counts its panes as {1,
  // 1, 1, 0} and the plain child brings the hub's 3.
  EXPECT_EQ(space_activity_totals(branch, done_when(false)), (AgentTotals{1, 1, 1, 3}));
  // With git information the branch takes the hub's counts too. Its 3 and the child's 3 make 6;
  // the child is held both as a row and inside the space, and counting it twice would give 9.
  branch.space.git = api::GitInfo{std::nullopt, "web", true, false, std::nullopt};
  branch.space.children = {plain.space};
  branch.hub_counts_with_children = true;
  EXPECT_EQ(space_activity_totals(branch, done_when(false)), (AgentTotals{0, 0, 0, 6}));
}

TEST_F(Queries, IssueChangesApplyInPlace) {
  start();
  // This is a copy of a loaded issue, so the change carries an id the list already knows and
  // replaces that entry. The second copy differs in its id alone and is added, while the third has
  // an archive time, which takes the entry out.
  api::IssueEntry issue = read().issues->at(0).issues.at(0);
  issue.title = "Renamed";
  api::IssueEntry fresh = issue;
  fresh.id = "i-new";
  api::IssueEntry removed = issue;
  removed.archived_at = 1;
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    apply_issue_change(s, issue, cx);
    apply_issue_change(s, fresh, cx);
    // One replacement and one addition raise the list by a single entry, and the renamed issue
    // keeps its place at the front.
    EXPECT_EQ(s.issues->at(0).issues.size(), 8u);
    EXPECT_EQ(s.issues->at(0).issues.at(0).title, "Renamed");
    apply_issue_change(s, removed, cx);
    apply_issue_change(s, removed, cx);  // again: nothing more
    EXPECT_EQ(s.issues->at(0).issues.size(), 7u);
    // The new issue was appended, so it is still last after the first one has been removed.
    EXPECT_EQ(s.issues->at(0).issues.back().id, "i-new");
    api::IssueEntry elsewhere = fresh;
    elsewhere.workspace_id = "w-other";
    apply_issue_change(s, elsewhere, cx);  // no group for its workspace: dropped
    EXPECT_EQ(s.issues->size(), 1u);
  });
}

TEST_F(Queries, AgentIndexHoldsTheBlockedAgentsOfTheWorkspace) {
  start();
  const AgentIndex& index = read().agent_index;
  ASSERT_TRUE(index.initialised);
  // The count is stored beside the entries and has to agree with them after each rebuild.
  EXPECT_EQ(index.count, index.entries.size());
  for (const auto& c : read().conversations) {
    // The comparison works both ways: a blocked conversation missing from the index fails, and so
    // does a listed one that is not blocked.
    bool listed = index.entries.count("conversation:" + c.id) > 0;
    EXPECT_EQ(listed, c.activity == api::AgentActivity::Blocked) << c.id;
  }
  // A blocked agent in a terminal is listed by its pane, under its tool when it has no title; one
  // in a space this workspace does not show is not.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    api::ShellAgent a;
    a.space_id = "s-api";
    a.pane_id = "p-9";
    a.location = "3.1";
    a.tool = "codex";
    a.activity = api::AgentActivity::Blocked;
    api::ShellAgent elsewhere = a;
    elsewhere.space_id = "s-other-workspace";
    elsewhere.pane_id = "p-10";
    // The agents are assigned directly, so the index has to be rebuilt by hand before it reflects
    // them.
    s.shell_agents = {a, elsewhere};
    refresh_agent_index(s);
  });
  auto it = read().agent_index.entries.find("pane:p-9");
  ASSERT_NE(it, read().agent_index.entries.end());
  EXPECT_EQ(it->second.title, "codex");
  EXPECT_EQ(it->second.detail, "In a terminal, tab 3.1");
  EXPECT_FALSE(read().agent_index.entries.count("pane:p-10"));
}

TEST_F(Queries, MenuClosures) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    open_agent_space(s, "s-api", "c-1", cx);
    open_agent_space(s, "s-removed", "c-2", cx);  // no longer shown: nothing
  });
  // One event for two calls shows that the removed space was dropped silently, and the fields
  // below show that the event came from the first call.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<OpenSpace>(events[0]).space_id, "s-api");
  EXPECT_EQ(std::get<OpenSpace>(events[0]).conversation_id, "c-1");
  copy_text(t.app(), "");
  EXPECT_EQ(t.platform().clipboard, "");
}

}  // namespace
