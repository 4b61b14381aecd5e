// The agents tab's count: the agents of the shown workspace's spaces that work or need the user,
// among the conversations whose terminal is open and the agents running in terminals.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "view_support.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using AgentsCount = SidebarViewTest;

api::ConversationSummary conversation(std::string id, std::string space, api::AgentActivity activity, bool open) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  c.title = "Agent " + c.id;
  c.activity = activity;
  c.terminal_open = open;
  return c;
}

api::ShellAgent shell(std::string pane, std::string space, api::AgentActivity activity) {
  api::ShellAgent a;
  a.pane_id = std::move(pane);
  a.space_id = std::move(space);
  a.tool = "claude";
  a.activity = activity;
  return a;
}

TEST_F(AgentsCount, OnlyTheShownSpacesOpenAgentsThatWorkOrNeedYouCount) {
  start();
  using A = api::AgentActivity;
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.conversations = {conversation("c-1", "s-web", A::Working, true), conversation("c-2", "s-api", A::Blocked, true),
                       conversation("c-3", "s-web", A::Idle, true),
                       // Not counted: a closed terminal, and spaces of no shown listing.
                       conversation("c-closed", "s-web", A::Working, false), conversation("c-far", "s-elsewhere", A::Working, true),
                       conversation("c-far2", "s-elsewhere", A::Blocked, true)};
    s.shell_agents = {shell("p-1", "s-api", A::Working), shell("p-far", "s-elsewhere", A::Blocked)};
  });
  draw();
  EXPECT_EQ(scene_text(*window, "tab-Agents"), "3");

  window->simulate_mouse_move({gui::px(900), gui::px(900)});
  t.advance_clock(std::chrono::seconds(1));
  window->simulate_hover("tab-Agents");
  t.advance_clock(std::chrono::seconds(1));
  window->window().refresh();
  draw();
  std::string tip = scene_text(*window, "tooltip");
  for (auto at = tip.find("\u00b7"); at != std::string::npos; at = tip.find("\u00b7")) tip.erase(at, 2);
  EXPECT_EQ(tip, no_spaces("Agents 1 needs you 2 working 1 idle"));

  // A new answer of the feeds is counted again, not added to the last count.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.conversations = {conversation("c-1", "s-web", A::Working, true)}; });
  draw();
  EXPECT_EQ(scene_text(*window, "tab-Agents"), "2");
}

}  // namespace
