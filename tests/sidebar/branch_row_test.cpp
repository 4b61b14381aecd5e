// A repository's branch row folded: the marker counts the agents of the tabs it hides.
#include <gtest/gtest.h>

#include <algorithm>

#include "tree_support.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class BranchRow : public TreeTest {};

TEST_F(BranchRow, FoldedItsMarkerCountsTheAgentsItHides) {
  show();
  auto repo = space("r", "repo", {tab("t1", "r", 1, "build"), tab("t2", "r", 2, "review"), tab("t3", "r", 3, "docs")});
  repo.tabs[0].panes[0].activity = api::AgentActivity::Working;
  repo.tabs[1].panes[0].activity = api::AgentActivity::Blocked;
  repo.tabs[2].panes[0].activity = api::AgentActivity::Idle;
  repo.tabs[2].panes[0].conversation_id = "c-docs";
  repo.agents = {1, 0, 1, 1};  // working, idle, blocked, done
  repo.git = api::GitInfo{std::string("main"), "repo", true, false, std::nullopt};
  repo.children = {space("w", "repo: fix", {}, api::SpaceKind::Worktree)};
  api::SpaceListing listing;
  listing.ungrouped = {repo};
  // The idle agent of t3 has done all its steps, unseen: it counts as done.
  api::ConversationSummary docs;
  docs.id = "c-docs";
  docs.space_id = "r";
  docs.activity = api::AgentActivity::Idle;
  docs.steps = {{"Write it", true, false}};
  auto select = [&](std::optional<std::string> tab, bool seen) {
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      docs.seen = seen;
      s.conversations = {docs};
      s.tab_pins.clear();  // only the selection keeps a tab in view
      if (tab) {
        s.open_target = state::page::Space{"r"};
        s.shown_tab_id = tab;
      } else {
        s.open_target = state::page::Home{};
        s.shown_tab_id.reset();
      }
      cx.notify();
    });
    use_listing(listing);
  };
  select(std::nullopt, false);
  ASSERT_TRUE(shown("branch-row-r"));
  EXPECT_FALSE(shown("agent-marker-1 needs you \u00b7 1 working \u00b7 1 done"));  // open: every tab in view
  window->simulate_click("branch-row-r");
  t.run_until_parked();
  EXPECT_TRUE(read().folded.count("branch.r"));
  struct Case {
    std::optional<std::string> selected;
    bool seen;
    std::string marker;
  };
  const Case cases[] = {
      {std::nullopt, false, "1 needs you \u00b7 1 working \u00b7 1 done"},  // all hidden
      {"t3", false, "1 needs you \u00b7 1 working"},                        // the done agent stays in view
      {"t3", true, "1 needs you \u00b7 1 working \u00b7 1 done"},           // seen: it is idle, and none is idle
      {"t1", false, "1 needs you \u00b7 1 done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    select(c.selected, c.seen);
    EXPECT_TRUE(shown("agent-marker-" + c.marker));
    if (c.selected) {
      EXPECT_TRUE(shown("tab." + *c.selected + ".label"));  // kept in view under the fold
    }
  }
}

template <class E>
std::size_t count_of(const std::vector<SidebarEvent>& events) {
  auto is = [](const SidebarEvent& e) { return std::holds_alternative<E>(e); };
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), is));
}

// Ctrl+click opens the checkout in a new tab, as its space row does; it does not fold the row.
TEST_F(BranchRow, CtrlClickOpensTheCheckoutInANewTabAndAPlainClickFolds) {
  show();
  auto repo = space("r", "repo", {tab("t1", "r", 1, "build"), tab("t2", "r", 2, "review")});
  repo.git = api::GitInfo{std::string("main"), "repo", true, false, std::nullopt};
  repo.children = {space("w", "repo: fix", {}, api::SpaceKind::Worktree)};
  api::SpaceListing listing;
  listing.ungrouped = {repo};
  use_listing(listing);
  ASSERT_TRUE(shown("branch-row-r"));
  events.clear();
  window->simulate_click("branch-row-r", gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  t.run_until_parked();
  ASSERT_EQ(count_of<OpenSpaceAgain>(events), 1u);
  EXPECT_EQ(std::get<OpenSpaceAgain>(events.back()).space_id, "r");
  EXPECT_FALSE(read().folded.count("branch.r"));
  EXPECT_TRUE(shown("tab.t1"));
  events.clear();
  t.advance_clock(std::chrono::seconds(2));
  window->simulate_click("branch-row-r");
  t.run_until_parked();
  EXPECT_TRUE(read().folded.count("branch.r"));
  EXPECT_EQ(count_of<OpenSpaceAgain>(events), 0u);
  EXPECT_EQ(count_of<OpenSpace>(events), 0u);
}

}  // namespace
