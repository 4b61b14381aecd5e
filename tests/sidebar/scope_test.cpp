// The sidebar's small operations: remembered scopes, the active tab, local renames, the resume
// command and host labels.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/tree_scope.h"

using namespace sidebar;
using namespace tree_test;

namespace {

// Adds nothing to TreeTest but the suite's name. gtest builds a new fixture object for every
// TEST_F, which is why each test below calls show() before it touches the sidebar.
class Scope : public TreeTest {};

TEST(HostLabel, KeepsTheHostAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://hub.example.org:8443/api/x", "hub.example.org"},
      {"http://[fe80::1]:7000/", "[fe80::1]"},
      {"127.0.0.1:7000", "localhost"},
      {"http://127.0.0.1", "localhost"},
      {"", "localhost"},
      {"box.lan:7000", "box.lan"},
  };
  for (auto [address, label] : cases) EXPECT_EQ(host_label(address), label) << address;
}

TEST_F(Scope, TheResumeCommandAsksHowTheHubLaunchesAgents) {
  show();
  api::ConversationSummary c;
  c.seat = "claude:work";
  c.agent_session_id = "abc";
  struct Case {
    const char* route;
    const char* copied;
  };
  const Case cases[] = {
      {R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentLauncher": "direct"}})", "claude --resume abc"},
      {R"({"method": "GET", "path": "/api/preferences", "status": 500, "body": {"error": "down"}})",
       "seats run claude:work --resume abc"},
  };
  // Both cases run on one sidebar, and the second expects another command after the first
  // succeeded, so the launcher must be asked for at each copy and not kept. A failed answer falls
  // back to "seats run" with the full seat name.
  for (const Case& k : cases) {
    route(k.route);
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { copy_resume_command(s, c, w, cx); });
    // The command depends on the hub's answer, so pending work has to finish first; otherwise the
    // second case could still read the first case's clipboard.
    t.run_until_parked();
    EXPECT_EQ(t.platform().clipboard, std::optional<std::string>(k.copied)) << k.route;
  }
}

TEST_F(Scope, RenamesShowAtOnceTrimmedInEveryPlaceTheIdIs) {
  show();
  api::SpaceListing l;
  auto child = space("w", "wt", {}, api::SpaceKind::Worktree);
  auto parent = space("a", "alpha");
  // The child goes in before the parent is copied into its group; a later change to this local
  // would not reach the listing.
  parent.children = {child};
  l.groups = {group("g", "Group", {parent})};
  use_listing(l);
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    // One call finds worktree children, spaces and groups alike by id. Here the name loses the
    // spaces and the line break around it.
    rename_locally(s, "w", "  renamed \n", cx);
    rename_locally(s, "g", "Team", cx);
    rename_locally(s, "a", "   ", cx);  // nothing but white space: unchanged
  });
  const auto& g = read().listing->groups[0];
  EXPECT_EQ(g.name, "Team");
  EXPECT_EQ(g.spaces[0].name, "alpha");
  EXPECT_EQ(g.spaces[0].children[0].name, "renamed");
}

TEST_F(Scope, TheActiveTabRedrawsOnlyWhenItChanges) {
  show();
  std::size_t redraws = 0;
  auto sub = t.app().observe_entity(sidebar->id(), [&](gui::App&) { ++redraws; });
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { set_active_tab(s, "t1", "p1", cx); });
  // The count after the first call is the baseline, so the test does not fix how many redraws one
  // change may cause.
  std::size_t after_first = redraws;
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { set_active_tab(s, "t1", "p1", cx); });
  EXPECT_EQ(redraws, after_first);
  // The tab stays "t1" and only the pane differs, which already counts as a change.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { set_active_tab(s, "t1", "p2", cx); });
  EXPECT_GT(redraws, after_first);
  EXPECT_EQ(read().shown_pane_id, std::optional<std::string>("p2"));
}

TEST_F(Scope, SwitchingRemembersEachWorkspaceOnceInTheOrderFirstShown) {
  show();
  auto docs = [](std::string workspace, std::string id) {
    api::DocumentEntry d;
    d.id = std::move(id);
    return WorkspaceDocuments{std::move(workspace), {d}};
  };
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.workspace_id = "A";
    s.listing = api::SpaceListing{};
    s.documents = {docs("A", "a1")};
    // Leaving A stores its listing with a1, then leaving B stores b1. The third switch leaves A
    // again and must put a2 in the first slot: appending would give A, B, A, and moving it to the
    // end B, A.
    s.switch_workspace("B", cx);
    s.listing = api::SpaceListing{};
    s.documents = {docs("B", "b1")};
    s.switch_workspace("A", cx);
    s.listing = api::SpaceListing{};
    s.documents = {docs("A", "a2")};
    s.switch_workspace("B", cx);
  });
  std::vector<std::string> ids;
  for (const auto& r : read().remembered_listings) ids.push_back(r.workspace_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "B"}));
  // The documents shown with each, the latest copy in the place first stored.
  EXPECT_EQ(read().remembered_documents, (std::vector<WorkspaceDocuments>{docs("A", "a2"), docs("B", "b1")}));
}

}  // namespace
