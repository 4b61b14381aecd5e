/*
 * Feeds made-up tabs, panes and conversations to sync_with_tabs and checks the space card it
 * returns, with the cards nested under it. A pane finds its agent by conversation id and a tab its
 * parent by tab id, so a test must use the same id on both sides. States rise from the panes
 * through their tab to the space card, which also counts agents and tabs.
 */
#include <gtest/gtest.h>

#include "state/canvas/model.h"

using namespace canvas;

namespace {

// Without conv the pane has no agent, and with no file either its card is a bare terminal.
api::PaneSummary pane(std::string id, std::string label, std::optional<std::string> conv = std::nullopt) {
  api::PaneSummary p;
  p.id = std::move(id);
  p.label = std::move(label);
  p.conversation_id = std::move(conv);
  return p;
}

// The number shows in captions, as in "Tab 1". The parent is only an id and need not be in the
// list.
api::TabSummary tab(std::string id, std::uint32_t number, std::vector<api::PaneSummary> panes,
                    std::optional<std::string> parent = std::nullopt) {
  api::TabSummary t;
  t.id = std::move(id);
  t.number = number;
  t.label = "tab " + t.id;
  t.panes = std::move(panes);
  t.parent_tab_id = std::move(parent);
  return t;
}

// The part of the seat before the colon becomes the card's tool. With open false the agent shows
// as stopped, even when its activity is Working.
api::ConversationSummary conv(std::string id, api::AgentActivity activity, bool open = true) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.seat = "claude:opus";
  c.activity = activity;
  c.terminal_open = open;
  return c;
}

CanvasSource source() {
  CanvasSource s;
  s.space_id = "s1";
  s.space_name = "Web";
  return s;
}

}  // namespace

TEST(CanvasModel, SpaceCardCountsAgentsAndTabs) {
  CanvasCard empty = sync_with_tabs(source(), {}, {});
  EXPECT_EQ(empty.key, "space:s1");
  EXPECT_TRUE(empty.children.empty());
  // With no agent to take a state from, the space falls back to Terminal.
  EXPECT_EQ(empty.state, CardState::Terminal);
  EXPECT_EQ(empty.detail, "0 agents · 0 tabs");

  CanvasCard one = sync_with_tabs(source(), {tab("t1", 1, {pane("p1", "1", "c1")})}, {conv("c1", api::AgentActivity::Idle)});
  EXPECT_EQ(one.detail, "1 agent · 1 tab");
  EXPECT_EQ(one.state, CardState::Idle);
  ASSERT_EQ(one.children.size(), 1u);
  const CanvasCard& t = one.children[0];
  EXPECT_EQ(t.key, "tab:t1");
  EXPECT_EQ(t.kind, CardKind::Tab);
  EXPECT_EQ(t.caption, "Tab 1 · claude:opus");
  EXPECT_EQ(t.tool, "claude");
  // A tab of one pane stands for that pane: it carries the pane's id and gets no pane card under
  // it.
  EXPECT_EQ(t.pane_id, "p1");
}

TEST(CanvasModel, GroupCardsOfSeveralOrNoPanes) {
  auto a = pane("pa", "1", "ca");
  auto b = pane("pb", "2", "cb");
  CanvasCard space = sync_with_tabs(source(), {tab("t2", 2, {a, b}), tab("t3", 3, {})},
                                    {conv("ca", api::AgentActivity::Idle), conv("cb", api::AgentActivity::Blocked)});
  ASSERT_EQ(space.children.size(), 2u);
  const CanvasCard& group = space.children[0];
  EXPECT_EQ(group.caption, "Tab 2 · 2 panes");
  // The idle pane is listed first, so this shows that Blocked outranks Idle and that the first
  // pane does not decide.
  EXPECT_EQ(group.state, CardState::Blocked);
  // No single pane stands for this tab, so the id stays empty and each pane gets a card of its
  // own.
  EXPECT_FALSE(group.pane_id);
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(group.children[0].key, "pane:pa");
  EXPECT_EQ(group.children[0].caption, "Tab 2 › 1 · claude:opus");
  EXPECT_EQ(space.children[1].caption, "Tab 3 · 0 panes");
  EXPECT_EQ(space.children[1].state, CardState::Terminal);
  // Agents are counted by pane: both sit in t2, while t3 adds a tab and no agent.
  EXPECT_EQ(space.detail, "2 agents · 2 tabs");
  EXPECT_EQ(space.state, CardState::Blocked);
}

TEST(CanvasModel, ParentsNestTabsAndLoopsBreak) {
  auto p = [](std::string id) { return pane("p" + id, "1"); };
  // b names a and c names b, so the three tabs form one chain. Their single panes add no cards,
  // which leaves the child tab as the only child at each level.
  CanvasCard chain = sync_with_tabs(source(), {tab("a", 1, {p("a")}), tab("b", 2, {p("b")}, "a"), tab("c", 3, {p("c")}, "b")}, {});
  ASSERT_EQ(chain.children.size(), 1u);
  ASSERT_EQ(chain.children[0].children.size(), 1u);
  EXPECT_EQ(chain.children[0].children[0].key, "tab:b");
  ASSERT_EQ(chain.children[0].children[0].children.size(), 1u);
  EXPECT_EQ(chain.children[0].children[0].children[0].key, "tab:c");

  // Two tabs naming each other, one naming itself and one naming a tab not listed: all roots.
  CanvasCard roots = sync_with_tabs(
      source(), {tab("x", 1, {p("x")}, "y"), tab("y", 2, {p("y")}, "x"), tab("z", 3, {p("z")}, "z"), tab("w", 4, {p("w")}, "gone")}, {});
  // If x and y both kept their parent, no root would lead to them and their cards would be lost.
  // Roots keep the order of the list, so x is first and w last.
  ASSERT_EQ(roots.children.size(), 4u);
  EXPECT_EQ(roots.children[0].key, "tab:x");
  EXPECT_EQ(roots.children[3].key, "tab:w");

  // A group tab keeps its panes first and gets its child tabs after them.
  CanvasCard mixed = sync_with_tabs(source(), {tab("g", 1, {p("1"), p("2")}), tab("k", 2, {p("k")}, "g")}, {});
  ASSERT_EQ(mixed.children[0].children.size(), 3u);
  EXPECT_EQ(mixed.children[0].children[2].key, "tab:k");
}

TEST(CanvasModel, LeafStatesCaptionsAndDetails) {
  auto tool_pane = pane("pt", "1");
  tool_pane.tool = "codex";
  auto file_pane = pane("pf", "1");
  file_pane.file = api::PaneFileRef{"src/main.cpp", "main.cpp"};
  // The activity says Working but the terminal is closed; the closed terminal decides, and the
  // card is Stopped.
  auto closed = conv("cc", api::AgentActivity::Working, false);
  closed.seat = "aider";
  closed.last_action = "Ran tests";
  // Steps a and c are done, so the card reads 2 of 3.
  closed.steps = {{"a", true, false}, {"b", false, false}, {"c", true, false}};
  CanvasCard space = sync_with_tabs(source(), {tab("t4", 4, {tool_pane}), tab("t5", 5, {file_pane}), tab("t6", 6, {pane("pc", "1", "cc")})},
                                    {closed});
  const CanvasCard& by_hand = space.children[0];
  // There is no conversation and so no seat to name: the caption says so, and the tool comes from
  // the pane itself.
  EXPECT_EQ(by_hand.caption, "Tab 4 · started by hand");
  EXPECT_EQ(by_hand.tool, "codex");
  EXPECT_EQ(by_hand.state, CardState::Terminal);
  const CanvasCard& file = space.children[1];
  EXPECT_EQ(file.state, CardState::File);
  // The detail is the file's path, not its short name.
  EXPECT_EQ(file.detail, "src/main.cpp");
  const CanvasCard& stopped = space.children[2];
  EXPECT_EQ(stopped.state, CardState::Stopped);
  EXPECT_EQ(stopped.tool, "aider");  // a seat without a colon is the tool
  EXPECT_EQ(stopped.detail, "Ran tests");
  EXPECT_TRUE(stopped.detail_is_last_action);
  EXPECT_EQ(stopped.steps_done, 2u);
  EXPECT_EQ(stopped.steps_total, 3u);
  // The stopped agent counts; the file and the bare terminal do not.
  EXPECT_EQ(space.detail, "1 agent · 3 tabs");
  // Stopped outranks Terminal and File, although its tab is the last of the three.
  EXPECT_EQ(space.state, CardState::Stopped);
  // A card without steps leaves the count unset, which differs from zero steps done.
  EXPECT_FALSE(space.children[0].steps_done);
}

TEST(CanvasModel, WaitingOnlyForOpenIdleAgents) {
  auto queued = conv("c1", api::AgentActivity::Idle);
  queued.waiting = api::AgentWaiting{api::WaitingKind::Queued, "make", std::nullopt, 0};
  auto other = conv("c2", api::AgentActivity::Idle);
  other.waiting = api::AgentWaiting{api::WaitingKind::Other, "x", std::nullopt, 0};
  auto busy = conv("c3", api::AgentActivity::Working);
  // The same waiting as the queued agent, so it is the Working activity that keeps it off the
  // card.
  busy.waiting = queued.waiting;
  CanvasCard space = sync_with_tabs(source(), {tab("a", 1, {pane("p1", "1", "c1")}), tab("b", 2, {pane("p2", "1", "c2")}),
                                               tab("c", 3, {pane("p3", "1", "c3")})},
                                    {queued, other, busy});
  EXPECT_EQ(space.children[0].waiting, WaitingKind::Queued);
  // Waiting of kind Other is not shown, even for an open idle agent.
  EXPECT_FALSE(space.children[1].waiting);
  EXPECT_FALSE(space.children[2].waiting);
}
