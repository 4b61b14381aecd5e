// The agents section: its stable order with creators, the per-space trees, the labels, and the
// section as the user meets it on the demo hub.
#include <gtest/gtest.h>

#include "view_support.h"
#include "../support/scene_text.h"
#include "state/sidebar/agents_section.h"
#include "views/sidebar/agents_section.h"

namespace {

using agents_section::OrderItem;
using sidebar_view_test::hub;
using agents_section::Placement;

// Writes each placement as one '>' per depth level followed by the id, so an order and its nesting
// compare as plain strings: depth 1 of "same" gives ">same". A placement's item is an index, so
// items must be the list the rows were ordered from.
std::vector<std::string> ids(const std::vector<Placement>& rows, const std::vector<OrderItem>& items) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(std::string(r.depth, '>') + items[r.item].id);
  return out;
}

TEST(AgentOrder, BucketsTimesAndRememberedPlaces) {
  // The fields are id, creator, time and bucket; 0 is needs you, 1 working, 2 idle. By time, n2
  // (5) precedes n1 (30) in bucket 0, while w2 (20) precedes w1 (10) in bucket 1.
  std::vector<OrderItem> items = {{"w1", {}, 10, 1}, {"w2", {}, 20, 1}, {"n1", {}, 30, 0}, {"n2", {}, 5, 0}, {"i1", {}, 0, 2}};
  auto rows = agents_section::order(items, {}, false);
  // Needs you: oldest first; the others newest first.
  EXPECT_EQ(ids(rows, items), (std::vector<std::string>{"n2", "n1", "w2", "w1", "i1"}));
  // The result is fed back as memory. It is not refreshed below, so w3 and n3 count as new in both
  // later calls.
  auto memory = agents_section::remembered_order(rows, items);
  EXPECT_EQ(ids(agents_section::order(items, memory, false), items), ids(rows, items));

  // New agents: above the shown ones while working, below them while needing you.
  items.push_back({"w3", {}, 1, 1});
  // Time 1 would put n3 before n2 (5) and w3 after w1 (10) if times decided. The expected order
  // shows that remembered places win and newcomers go to the bucket's edge.
  items.push_back({"n3", {}, 1, 0});
  EXPECT_EQ(ids(agents_section::order(items, memory, false), items),
            (std::vector<std::string>{"n2", "n1", "n3", "w3", "w2", "w1", "i1"}));
  // An agent that changed bucket is new in its new bucket.
  items[0].bucket = 2;
  // w1 was last of the working agents and now comes first of the idle ones, above i1, so the ids
  // read exactly as before. The bucket of row 5 is what proves the move.
  auto moved = agents_section::order(items, memory, false);
  EXPECT_EQ(ids(moved, items), (std::vector<std::string>{"n2", "n1", "n3", "w3", "w2", "w1", "i1"}));
  EXPECT_EQ(moved[5].bucket, 2);
  EXPECT_TRUE(agents_section::remembered_order({}, {}).empty());
}

TEST(AgentOrder, CreatorsNestWithinABucketUnlessAcross) {
  // The second field names the creator. Besides plain nesting the list holds an agent that created
  // itself, one whose creator is not listed, and a and b, which created each other. None of these
  // may be lost or loop.
  std::vector<OrderItem> items = {{"boss", {}, 1, 0}, {"same", std::string("boss"), 2, 0}, {"idle", std::string("boss"), 3, 2},
                                  {"self", std::string("self"), 4, 2}, {"gone", std::string("nobody"), 5, 2},
                                  {"a", std::string("b"), 6, 1}, {"b", std::string("a"), 7, 1}, {"c", std::string("a"), 8, 1}};
  auto rows = agents_section::order(items, {}, false);
  // The cycle is cut by leaving both a and b at the top, newest first (7, then 6), and c still
  // nests under a. "gone" (5), "self" (4) and "idle" (3) stay at the top of bucket 2.
  EXPECT_EQ(ids(rows, items), (std::vector<std::string>{"boss", ">same", "b", "a", ">c", "gone", "self", "idle"}));
  for (const auto& r : rows) {
    // "boss" is in bucket 0 and "idle" in bucket 2, so the row cannot nest and points at its
    // creator's position, 0, instead. An unlisted creator or oneself sets nothing.
    if (items[r.item].id == "idle") EXPECT_EQ(r.creator_elsewhere, std::optional<std::size_t>(0));
    else EXPECT_EQ(r.creator_elsewhere, std::nullopt) << items[r.item].id;
  }
  // With nesting across buckets "idle" moves under "boss" behind "same", so no row has a creator
  // left to name.
  auto across = agents_section::order(items, {}, true);
  EXPECT_EQ(ids(across, items), (std::vector<std::string>{"boss", ">same", ">idle", "b", "a", ">c", "gone", "self"}));
  for (const auto& r : across) EXPECT_EQ(r.creator_elsewhere, std::nullopt);
}

TEST(AgentTree, SubSpacesAreLabelledOrGathered) {
  // Agents: A (sub), B (root), C (sub), D (other sub), E (a space of no group).
  std::vector<OrderItem> items = {{"A", {}, 5, 1}, {"B", {}, 4, 1}, {"C", {}, 3, 1}, {"D", {}, 2, 1}, {"E", {}, 1, 1}};
  // The times fall from 5 to 1 within one bucket, so the rows keep the order A to E and an index
  // below means the same agent in rows and items.
  auto rows = agents_section::order(items, {}, true);
  // "sub" is in both groups on purpose: the first group to hold it takes its agents and gives the
  // label "fix", not "dup".
  std::vector<agents_section::SpaceGroup> groups = {{"root", {{"root", "web"}, {"sub", "fix"}, {"sub2", "docs"}}},
                                                    {"root2", {{"root2", "api"}, {"sub", "dup"}}}};
  // The last argument gives each agent's space by position: A and C in "sub", B in "root", D in
  // "sub2", E in "nowhere".
  auto sections = agents_section::tree(rows, groups, {"sub", "root", "sub", "sub2", "nowhere"});
  // "root2" is left without agents and gets no section, and E, whose space is in no group, appears
  // nowhere.
  ASSERT_EQ(sections.size(), 1u);
  const auto& nodes = sections[0].nodes;
  ASSERT_EQ(nodes.size(), 3u);
  // Two agents of one sub-space gather in a branch at the place of the first, so C moves up past
  // B.
  EXPECT_TRUE(nodes[0].branch);
  EXPECT_EQ(nodes[0].key, "sub");
  EXPECT_EQ(nodes[0].label, std::optional<std::string>("fix"));
  ASSERT_EQ(nodes[0].children.size(), 2u);
  EXPECT_EQ(nodes[0].children[0].index, 0u);
  EXPECT_EQ(nodes[0].children[1].index, 2u);
  EXPECT_EQ(nodes[1].index, 1u);
  // An agent of the group's own root space carries no label, while D, alone in "sub2", stays a
  // plain node labelled "docs".
  EXPECT_EQ(nodes[1].label, std::nullopt);
  EXPECT_EQ(nodes[2].index, 3u);
  EXPECT_EQ(nodes[2].label, std::optional<std::string>("docs"));
  // Agents inside branches count and the branch itself does not: A and C, then B and D.
  EXPECT_EQ(agents_section::count_agents(nodes), 4u);
}

TEST(AgentTitles, ShellAgentsAndTabs) {
  api::ShellAgent a;
  struct Case {
    std::string tool;
    std::optional<std::string> title;
    std::string label;
  };
  // Without a title the tool's label is used, and an unknown tool shows its raw name. A title that
  // is set but empty still wins, so the last case gives "" and not "Claude".
  for (const Case& c : std::vector<Case>{{"commandcode", {}, "Command Code"}, {"claude", {}, "Claude"}, {"newtool", {}, "newtool"},
                                         {"", {}, ""}, {"claude", std::string(""), ""}}) {
    a.tool = c.tool;
    a.title = c.title;
    EXPECT_EQ(sidebar::agents::shell_agent_label(a), c.label) << c.tool;
  }
  a.numbered = true;
  a.tab_number = 3;
  // Panes count from zero and are shown from one, so pane 1 reads as 2. A tab name replaces the
  // whole text, number and pane included.
  a.pane = 1;
  EXPECT_EQ(sidebar::agents::shell_agent_title(a), "Tab 3 \u203a 2");
  a.tab_name = "build";
  EXPECT_EQ(sidebar::agents::shell_agent_title(a), "build");

  api::ConversationSummary conv;
  conv.title = "Fix it";
  conv.tab = api::ConversationTab{};
  conv.tab->label_source = api::LabelSource::Number;
  conv.tab->number = 3;
  // The first pane adds no suffix, hence "Tab 3" alone. With the label source Agent the
  // conversation's own title is used and the number is ignored.
  conv.tab->pane = 0;
  EXPECT_EQ(sidebar::agents::conversation_title(conv), "Tab 3");
  conv.tab->label_source = api::LabelSource::Agent;
  EXPECT_EQ(sidebar::agents::conversation_title(conv), "Fix it");
}

class AgentsSection : public sidebar_view_test::SidebarViewTest {
 protected:
  // Switches to the agents tab by setting the state directly. Call it after start(); the draw is
  // what gives the rows bounds to find and click.
  void open_tab() {
    with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.content_tab = 1; });
    draw();
  }
  std::string text(std::string_view id) { return scene_text(*window, id); }
};

TEST_F(AgentsSection, ByStateThenBySpaceOnTheDemoHub) {
  start();
  open_tab();
  // The pair holds the conversations first and the shell agents second; the tab's page shows the
  // sum of both.
  const auto listed = sidebar::agents::workspace_agents(read());
  ASSERT_FALSE(listed.first.empty());
  for (const auto& c : listed.first) EXPECT_TRUE(c.terminal_open);
  const std::size_t total = listed.first.size() + listed.second.size();
  EXPECT_NE(text("tab-page-Agents").find(std::to_string(total)), std::string::npos);
  ASSERT_TRUE(shown("agents.state.Needs you"));
  ASSERT_TRUE(shown("agents.state.Working"));
  // Groups in bucket order.
  EXPECT_LT(window->bounds_of("agents.state.Needs you")->origin.y.value, window->bounds_of("agents.state.Working")->origin.y.value);
  // Drawing the section stores its order in the sidebar, one entry for each listed agent.
  EXPECT_EQ(read().agents_order.size(), total);
  click("agents.state.Working");
  EXPECT_TRUE(read().folded.count("agents.state.Working"));

  click("agents-sort-by-space");
  EXPECT_TRUE(read().agents_by_space);
  ASSERT_TRUE(shown("agents.group.s-web"));
  EXPECT_FALSE(shown("agents.state.Needs you"));
  // The caret folds; the space part opens the space.
  click("caret.agents.group.s-web");
  EXPECT_TRUE(read().folded.count("agents.group.s-web"));
  // Drops what the earlier clicks emitted, so the one OpenSpace found below must come from this
  // click.
  events.clear();
  click("agents.group.open.s-web");
  auto opened = events_of<sidebar::OpenSpace>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].space_id, "s-web");
  EXPECT_TRUE(read().folded.count("agents.group.s-web"));  // opening does not fold
}

TEST_F(AgentsSection, NoAgentsShowsTheNote) {
  // Both answers are replaced before start(), so the demo's own agents are not what gets loaded.
  hub().add_route(R"({"method": "GET", "path": "/api/conversations", "body": []})");
  hub().add_route(R"({"method": "GET", "path": "/api/shell-agents", "body": []})");
  start();
  open_tab();
  if (!sidebar::agents::workspace_agents(read()).second.empty()) GTEST_SKIP() << "the demo's shell agents come from another route";
  EXPECT_TRUE(shown("agents-empty"));
  EXPECT_FALSE(shown("agents.state.Idle"));
  EXPECT_TRUE(read().agents_order.empty());
  // With no agents the tab shows its bare name, without a zero.
  EXPECT_EQ(text("tab-page-Agents"), "Agents");
}

}  // namespace

namespace {

// Builds an open conversation in "s-web". The tab id links it to a tab of the listing, and the
// label source Agent makes its row show the title given here.
api::ConversationSummary agent(std::string id, std::string title, api::AgentActivity activity, std::string tab) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.space_id = "s-web";
  c.activity = activity;
  c.terminal_open = true;
  c.tab = api::ConversationTab{};
  c.tab->id = std::move(tab);
  c.tab->label_source = api::LabelSource::Agent;
  return c;
}

TEST_F(AgentsSection, CreatedAgentsNestOrNameTheirCreator) {
  start();
  open_tab();
  // "Boss" (needs you) created "Helper" (needs you, tab 2) and "Runner" (working, tab 3).
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    // The demo's shell agents would add to the group's count, which must be exactly 2 for Boss and
    // Helper.
    s.shell_agents.clear();
    s.conversations = {agent("c-boss", "Boss", api::AgentActivity::Blocked, "t-web-1"),
                       agent("c-helper", "Helper", api::AgentActivity::Blocked, "t-web-2"),
                       agent("c-runner", "Runner", api::AgentActivity::Working, "t-web-3")};
    // The creator is recorded on the tab, not on the conversation, so it is set in the listing on
    // the tabs that Helper and Runner run in.
    for (auto& g : s.listing->groups)
      for (auto& sp : g.spaces)
        for (auto& t : sp.tabs)
          if (t.id == "t-web-2" || t.id == "t-web-3") t.created_by = api::Creator{std::string("c-boss"), {}, {}, {}};
  });
  draw();
  // The same state nests under the creator; another state names it.
  EXPECT_EQ(scene_text(*window, "agents.state.Needs you"), "Needsyou2");
  const auto boss = window->bounds_of("conversation.c-boss");
  const auto helper = window->bounds_of("conversation.c-helper");
  ASSERT_TRUE(boss && helper);
  EXPECT_GT(helper->origin.x.value, boss->origin.x.value);  // indented below it
  // The scene text has no spaces: this is the creator's title followed by "web".
  EXPECT_NE(scene_text(*window, "conversation.c-runner").find("Bossweb"), std::string::npos);

  // By space, both nest under their creator whatever their state, and no row names a creator.
  click("agents-sort-by-space");
  const auto runner = window->bounds_of("conversation.c-runner");
  ASSERT_TRUE(runner);
  EXPECT_GT(runner->origin.x.value, window->bounds_of("conversation.c-boss")->origin.x.value);
  EXPECT_EQ(scene_text(*window, "conversation.c-runner").find("Bossweb"), std::string::npos);
}

// An agents list the hub sends but the sidebar cannot read is said so, not worded as no agents.
TEST_F(AgentsSection, AnUnreadableAgentsListIsNotShownAsNoAgents) {
  // An entry with nothing but an id cannot be read as a conversation, so the load fails although
  // the hub answered.
  hub().add_route(R"({"method": "GET", "path": "/api/conversations", "body": [{"id": "c-x"}]})");
  hub().add_route(R"({"method": "GET", "path": "/api/shell-agents", "body": []})");
  start();
  open_tab();
  if (!sidebar::agents::workspace_agents(read()).second.empty()) GTEST_SKIP() << "the demo's shell agents come from another route";
  EXPECT_FALSE(shown("agents-empty"));
  ASSERT_TRUE(shown("agents-failed"));
  std::string said = text("agents-failed");
  std::erase(said, '\n');  // the note wraps
  EXPECT_EQ(said, no_spaces("Could not load the agents: the server's answer could not be read."));
}

}  // namespace
