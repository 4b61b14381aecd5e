// The brain spaces' agents listed apart from the tree, and the rows of agents found in plain
// terminal panes.
#include <gtest/gtest.h>

#include "kit/root.h"
#include "tree_support.h"
#include "views/sidebar/tree_brain.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"

using namespace sidebar;
using namespace tree_test;

namespace {

api::SpaceSummary brain(std::string id) { return space(std::move(id), "brain", {}, api::SpaceKind::Brain); }

// The pair is the tab number and the zero-based pane: {1, 2} gives tab "t1", third pane. Without
// it the conversation has no tab at all, which the ordering test relies on.
api::ConversationSummary conversation(std::string id, std::string space_id, std::optional<std::pair<std::uint32_t, std::uint32_t>> at) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space_id);
  if (at) c.tab = api::ConversationTab{"t" + std::to_string(at->first), at->first, "", api::LabelSource::Number, at->second};
  return c;
}

// The tab id is made from the number, as in "t2". Tests that click a row replace it with an id
// from the demo listing.
api::ShellAgent shell(std::string pane_id, std::string space_id, std::uint32_t tab, std::uint32_t pane) {
  api::ShellAgent a;
  a.pane_id = std::move(pane_id);
  a.space_id = std::move(space_id);
  a.tab_id = "t" + std::to_string(tab);
  a.tab_number = tab;
  a.pane = pane;
  a.tool = "claude";
  a.location = "/home/demo";
  return a;
}

TEST(BrainSpaceIndex, LabelsBrainSpacesWithTheirWorkspaceName) {
  api::SpaceListing one;
  one.ungrouped = {brain("b1"), space("s", "plain")};
  // A brain space inside a group is not indexed: "b-grouped" is missing from each expected result
  // below.
  one.groups = {group("g", "G", {brain("b-grouped")})};
  api::SpaceListing two;
  two.ungrouped = {brain("b2"), brain("b1")};
  std::vector<WorkspaceListing> listings = {{"w1", one}, {"w-unknown", two}};

  // Without workspace names the spaces are still indexed, just with no label.
  BrainSpaceIndex none;
  brain_space_index(listings, {}, none);
  EXPECT_EQ(none, (BrainSpaceIndex{{"b1", std::nullopt}, {"b2", std::nullopt}}));

  BrainSpaceIndex named;
  brain_space_index(listings, {{"w1", "One"}, {"w2", "Two"}}, named);
  // b1 is in both listings: the later one's (unknown) workspace gives it no label.
  EXPECT_EQ(named, (BrainSpaceIndex{{"b1", std::nullopt}, {"b2", std::nullopt}}));
  // With the second listing gone, b1 belongs to "w1" alone and takes its name. The map is cleared
  // first, so no earlier entry can pass for a result.
  listings.pop_back();
  named.clear();
  brain_space_index(listings, {{"w1", "One"}}, named);
  EXPECT_EQ(named, (BrainSpaceIndex{{"b1", std::string("One")}}));
}

class Brain : public TreeTest {};

TEST_F(Brain, AgentsInTabsComeFirstByTabAndPaneThenThoseWithoutATab) {
  show();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    api::SpaceListing l;
    l.ungrouped = {space("p", "project"), brain("b"), brain("b-second")};
    s.listing = l;
    // Limits the list to one workspace, which is why "other-brain" in the second brain space is
    // left out; "project" is left out because its space is no brain.
    s.all_workspaces = false;
    s.conversations = {conversation("tabless", "b", std::nullopt), conversation("tab2", "b", std::pair{2u, 0u}),
                       conversation("other-brain", "b-second", std::pair{1u, 0u}), conversation("project", "p", std::pair{1u, 0u}),
                       conversation("tab1-pane3", "b", std::pair{1u, 2u})};
    // Index 1 is "tab2", the one working agent; the blocked one is "shell-1-3". The other three
    // keep the default activity and count as idle.
    s.conversations[1].activity = api::AgentActivity::Working;
    s.shell_agents = {shell("shell-1-3", "b", 1, 2), shell("shell-1-1", "b", 1, 0)};
    s.shell_agents[0].activity = api::AgentActivity::Blocked;
  });
  BrainAgents agents = brain_agents(read());
  std::vector<std::string> order;
  // An entry holds either a conversation or a shell agent, so both kinds are flattened to ids to
  // compare one order. While one workspace is shown no entry needs a label.
  for (const auto& e : agents.entries) {
    if (const auto* c = std::get_if<api::ConversationSummary>(&e.item)) order.push_back(c->id);
    else order.push_back(std::get<api::ShellAgent>(e.item).pane_id);
    EXPECT_FALSE(e.label);
  }
  // Only the first brain space counts while one workspace is shown; equal places keep the
  // conversation first.
  EXPECT_EQ(order, (std::vector<std::string>{"shell-1-1", "tab1-pane3", "shell-1-3", "tab2", "tabless"}));
  EXPECT_EQ(agents.working, 1u);
  EXPECT_EQ(agents.blocked, 1u);
  EXPECT_EQ(agents.idle, 3u);
  EXPECT_EQ(agents.done, 0u);
}

TEST_F(Brain, AnIdleConversationWithAllStepsDoneIsDoneUntilSeen) {
  show();
  // Rebuilds the listing and the conversation on each call, so the two results differ by the seen
  // flag alone.
  auto done_count = [&](bool seen) {
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      api::SpaceListing l;
      l.ungrouped = {brain("b")};
      s.listing = l;
      auto c = conversation("c", "b", std::nullopt);
      // One step, already done, on a conversation with the default activity: unseen it counts as
      // done, and once seen it no longer does.
      c.steps = {{"a", true, false}};
      c.seen = seen;
      s.conversations = {c};
      s.shell_agents.clear();
    });
    return brain_agents(read()).done;
  };
  EXPECT_EQ(done_count(false), 1u);
  EXPECT_EQ(done_count(true), 0u);
}

TEST(ShellAgentTitle, TabNameThenTabNumberThenTitleThenTool) {
  auto a = shell("p", "s", 4, 2);
  a.numbered = true;
  EXPECT_EQ(shell_agent_title(a), "Tab 4 \u203a 3");
  // Pane 0 drops the suffix, where pane 2 above was shown as 3.
  a.pane = 0;
  EXPECT_EQ(shell_agent_title(a), "Tab 4");
  // The tab number is used only while the tab is numbered. Without it, and with no title yet, the
  // tool's label is left.
  a.numbered = false;
  EXPECT_EQ(shell_agent_title(a), "Claude");
  a.title = "Refactor";
  EXPECT_EQ(shell_agent_title(a), "Refactor");
  // A tab the user named gives its name, numbered or not.
  a.numbered = true;
  // Both the number and the title "Refactor" are still set here, so this shows the name winning
  // over the two.
  a.tab_name = "build";
  EXPECT_EQ(shell_agent_title(a), "build");
}

// Draws one shell agent's row.
struct ShellHost {
  gui::Entity<Sidebar> sidebar;
  api::ShellAgent agent;
  // The row is built in the Sidebar's context, not the host's, so it is made inside update() and
  // carried out through the optional. The callback must have run by the time the optional is read.
  gui::AnyElement render(gui::Window&, gui::Context<ShellHost>& cx) {
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) { out = render_shell_agent_row(s, agent, std::nullopt, c); });
    return gui::div().w(gui::px(280)).child(std::move(*out));
  }
};

TEST_F(Brain, AShellAgentRowOpensItsTabWhileItsSpaceIsShown) {
  start();
  auto a = shell("p-web-agent", "s-web", 2, 0);
  a.tab_id = "t-web-2";
  // Copies the entity handle, so the host draws from the same sidebar that read() and
  // with_sidebar() use.
  auto sb = *sidebar;
  auto host = t.app().new_entity<ShellHost>([&](auto&) { return ShellHost{sb, a}; });
  auto r = kit::Root::make(t.app(), gui::AnyView(host));
  // Replaces the window opened by start() with one that holds just this row, so clicks and bounds
  // below refer to the host's copy.
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  EXPECT_TRUE(window->bounds_of("context-menu-shell-agent.p-web-agent"));
  window->simulate_click("shell-agent.p-web-agent");
  t.run_until_parked();
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Space{"s-web"}));
  EXPECT_EQ(read().shown_tab_id, std::optional<std::string>("t-web-2"));
  // Selected while its tab is shown; another tab of the same space leaves it unselected.
  window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(900), gui::px(700)});
  // A selected row is filled with the hover colour, so the pointer must be away from it or
  // hovering would pass for selection. The host is notified because the state changes in the
  // sidebar while the host draws the row.
  auto selected = [&] {
    host.update(t.app(), [](ShellHost&, gui::Context<ShellHost>& c) { c.notify(); });
    window->draw();
    return views_test::has_fill_in(window->scene(), *window->bounds_of("shell-agent.p-web-agent"), ui::pal().hover);
  };
  EXPECT_TRUE(selected());
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.shown_tab_id = "t-web-1"; });
  EXPECT_FALSE(selected());

  // Its space gone from the listing, the click does nothing.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // Home is set as the target along with emptying the groups, so a click that still opened the
    // space would show up as a changed target.
    s.listing->groups.clear();
    s.open_target = state::page::Home{};
  });
  host.update(t.app(), [](ShellHost&, gui::Context<ShellHost>& c) { c.notify(); });
  window->draw();
  window->simulate_click("shell-agent.p-web-agent");
  t.run_until_parked();
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Home{}));
}

// The agents list, Home and the boards call a shell agent by its tool's short label; its row in
// the sidebar does the same, in the title and in the hover text.
TEST_F(Brain, AShellAgentRowNamesItsToolAsTheOtherAgentListsDo) {
  start();
  auto a = shell("p-web-agent", "s-web", 2, 0);
  a.tab_id = "t-web-2";
  // The location ends the hover text, so this value must come back as "started in terminal zsh".
  a.location = "zsh";
  auto sb = *sidebar;
  auto host = t.app().new_entity<ShellHost>([&](auto&) { return ShellHost{sb, a}; });
  auto r = kit::Root::make(t.app(), gui::AnyView(host));
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  EXPECT_EQ(scene_text(*window, "shell-agent.p-web-agent.title"), "Claude");
  // Starts with the pointer off the row, so that the move onto it counts as a fresh hover; the
  // clock then has to pass the tooltip's delay.
  window->simulate_mouse_move({gui::px(900), gui::px(700)});
  t.advance_clock(std::chrono::seconds(1));
  window->simulate_hover("shell-agent.p-web-agent");
  t.advance_clock(std::chrono::seconds(2));
  t.run_until_parked();
  window->draw();
  // Searches the text of the whole window, since the tooltip is drawn outside the row, and
  // compares without spaces because scene text has none.
  EXPECT_NE(scene_text(*window).find(no_spaces("Claude \u00b7 started in terminal zsh")), std::string::npos) << scene_text(*window);
}

}  // namespace
