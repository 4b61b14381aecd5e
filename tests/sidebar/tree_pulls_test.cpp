// The pull-request chip of a space row and the row's overview button.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_pulls.h"

using namespace sidebar;
using namespace tree_test;

namespace {

api::PullRequestBadge badge(std::uint32_t number, std::string state, bool draft = false) {
  return api::PullRequestBadge{number, "https://github.com/o/r/pull/" + std::to_string(number), std::move(state), draft};
}

TEST(RankedPullRequests, DropEarlierDuplicatesAndPutOpenOnesFirst) {
  auto merged = badge(1, "MERGED");
  auto closed = badge(2, "CLOSED");
  auto open = badge(3, "OPEN");
  auto again = badge(1, "OPEN");  // the same url again: it replaces the merged one, in its own place
  std::vector<std::uint32_t> order;
  for (const auto& b : ranked_pull_requests({merged, closed, open, again})) order.push_back(b.number);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(pull_request_rank(merged), 3u);
  EXPECT_EQ(pull_request_rank(closed), 4u);
  EXPECT_EQ(pull_request_rank(badge(4, "OPEN", true)), 1u);  // not in the card cache
}

class SpaceRow : public TreeTest {};

TEST_F(SpaceRow, ItsChipOpensThePullRequestAndItsOverviewButtonTheOverview) {
  show();
  api::SpaceListing l;
  auto a = space("a", "alpha");
  a.git = api::GitInfo{std::string("feature"), "alpha", true, false, badge(7, "OPEN")};
  l.ungrouped = {a};
  use_listing(l);
  EXPECT_EQ(text("row.a.branch"), "feature");
  std::string chip = "prs-a-https://github.com/o/r/pull/7";
  ASSERT_TRUE(shown(chip));
  // The row keeps room for its buttons while hovered: the chip is clicked where it is then.
  window->simulate_hover("row.a");
  window->draw();
  events.clear();
  window->simulate_click(chip);
  t.run_until_parked();
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::PullRequest{"a", 7}));
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<OpenSpace>(e));  // the row is not opened

  window->simulate_hover("row.a");
  window->draw();
  window->simulate_click("space-overview.a");
  t.run_until_parked();
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Overview{"a"}));

  // A middle press on the button opens the overview in a new tab, once: the row beneath, which
  // opens its space in a new tab, never hears it.
  events.clear();
  auto at = window->center_of("space-overview.a");
  window->simulate_mouse_down(at, gui::MouseButton::Middle);
  window->simulate_mouse_up(at, gui::MouseButton::Middle);
  t.run_until_parked();
  ASSERT_EQ(events.size(), 1u);
  const auto* again = std::get_if<OpenTargetAgain>(&events[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->target, SidebarTarget(state::page::Overview{"a"}));
}

}  // namespace

namespace {

TEST_F(SpaceRow, AWorktreeWithOneAgentShowsTheAgentInItsOwnRow) {
  show();
  auto agent = space("w", "wt", {tab("tw", "w", 1, "Fix the redirect")}, api::SpaceKind::Worktree);
  agent.tabs[0].panes[0].conversation_id = "c1";
  agent.tabs[0].panes[0].tool = "claude";
  agent.git = api::GitInfo{std::string("fix/login"), "web", false, true, std::nullopt};
  auto shell = space("v", "shell", {tab("tv", "v", 1, "zsh")}, api::SpaceKind::Worktree);  // no agent: not flattened
  auto parent = space("a", "alpha");
  parent.children = {agent, shell};
  api::SpaceListing l;
  l.ungrouped = {parent};
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    api::ConversationSummary c;
    c.id = "c1";
    c.space_id = "w";
    c.steps = {{"a", true, false}, {"b", true, false}, {"c", true, false}, {"d", false, true}, {"e", false, false}};
    s.conversations = {c};
  });
  use_listing(l);
  EXPECT_NE(text("row.w").find(no_spaces("Fix the redirect")), std::string::npos);
  EXPECT_NE(text("row.w").find("fix/login"), std::string::npos);
  EXPECT_EQ(text("progress.tw-p1"), "3/5");
  EXPECT_FALSE(shown("tab.tw"));
  EXPECT_FALSE(shown("caret.space.w"));
  EXPECT_TRUE(shown("tab.tv"));
  EXPECT_TRUE(shown("caret.space.v"));
  // Resting on it shows the agent's card.
  window->simulate_hover("row.w");
  t.advance_clock(std::chrono::milliseconds(600));
  t.run_until_parked();
  EXPECT_TRUE(shown("agent-card.row.w"));
  events.clear();
  window->simulate_click("row.w");
  t.run_until_parked();
  ASSERT_FALSE(events.empty());
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->space_id, "w");
  EXPECT_EQ(open->tab_id, std::optional<std::string>("tw"));
  EXPECT_EQ(open->conversation_id, std::optional<std::string>("c1"));
}

TEST_F(SpaceRow, RowsWithoutAListedAgentGetATooltip) {
  show();
  auto t1 = tab("t", "s", 1, "zsh");
  t1.panes[0].tool = "codex";
  auto& pane = t1.panes[0];
  auto hover = [&](const api::TabSummary* tab, const api::PaneSummary* p, std::optional<std::string> label) {
    RowHover h = row_hover(read(), tab, p, label, "/home/demo/src/web");
    return std::holds_alternative<std::string>(h) ? std::get<std::string>(h) : std::string("card");
  };
  EXPECT_EQ(hover(nullptr, nullptr, std::nullopt), "/home/demo/src/web");
  EXPECT_EQ(hover(nullptr, nullptr, std::string("main")), "main \u00b7 /home/demo/src/web");
  EXPECT_EQ(hover(&t1, &pane, std::string("main")), "codex \u00b7 started in terminal zsh\nmain \u00b7 ~/src/web");
  // A plain terminal is named by its tab, or the folder for a tab named by its number.
  pane.tool.reset();
  t1.label_source = api::LabelSource::Name;
  EXPECT_EQ(hover(&t1, &pane, std::string("main")), "zsh\nmain \u00b7 ~/src/web");
  t1.label_source = api::LabelSource::Number;
  EXPECT_EQ(hover(&t1, &pane, std::nullopt), "/home/demo/src/web\n~/src/web");
  pane.conversation_id = "not-listed";
  EXPECT_EQ(hover(&t1, &pane, std::string("main")), "main \u00b7 /home/demo/src/web");
}

}  // namespace
