// What a folded space keeps in view (the tab shown, pinned tabs and the child spaces on the way to
// them) and the agents its marker counts as hidden.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_list.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class FoldedView : public TreeTest {
 protected:
  // a (t1 working, t2) with the children w (tw blocked) and x, whose child y has the tab ty.
  void SetUp() override {
    TreeTest::SetUp();
    show();
    auto y = space("y", "yew", {tab("ty", "y", 1, "why")}, api::SpaceKind::Worktree);
    auto x = space("x", "ex", {}, api::SpaceKind::Worktree);
    x.children = {y};
    auto w = space("w", "wye", {tab("tw", "w", 1, "double")}, api::SpaceKind::Worktree);
    w.tabs[0].panes[0].activity = api::AgentActivity::Blocked;
    w.agents = {0, 0, 1, 0};
    auto a = space("a", "alpha", {tab("t1", "a", 1, "one"), tab("t2", "a", 2, "two")});
    a.tabs[0].panes[0].activity = api::AgentActivity::Working;
    a.agents = {1, 0, 0, 0};
    a.children = {w, x};
    listing.ungrouped = {a};
    use_listing(listing);
  }
  // The revealed tab ids and child ids, as "tabs|children(...)".
  static std::string describe(const SpaceRowModel& v) {
    std::string out;
    for (const auto* t : v.tabs) out += t->id + " ";
    out += "|";
    for (const auto& c : v.children) out += c.space->id + "(" + describe(c) + ")";
    return out;
  }
  api::SpaceListing listing;
};

TEST_F(FoldedView, KeepsTheTabShownAndThePinsWithTheSpacesOnTheWay) {
  struct Case {
    const char* name;
    state::PageLocation page;
    std::optional<std::string> tab;
    std::vector<TabPin> pins;
    std::string view;
    api::AgentCounts hidden;
  };
  const Case cases[] = {
      {"nothing selected or pinned", state::page::Home{}, std::nullopt, {}, "|", {1, 0, 1, 0}},
      {"a tab of the space itself", state::page::Space{"a"}, "t1", {}, "t1 |", {0, 0, 1, 0}},
      {"a tab of a child worktree", state::page::Space{"w"}, "tw", {}, "|w(tw |)", {1, 0, 0, 0}},
      {"a pin on a grandchild keeps its parent", state::page::Home{}, std::nullopt, {TabPin{"y", "ty"}}, "|x(|y(ty |))",
       {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      s.open_target = c.page;
      s.shown_tab_id = c.tab;
      const auto& a = s.listing->ungrouped[0];
      SpaceRowModel view = folded_view(a, s, c.pins);
      EXPECT_EQ(describe(view), c.view);
      EXPECT_EQ(hidden_agent_counts(s, view), c.hidden);
    });
  }
}

TEST_F(FoldedView, AFoldedRowShowsWhatItKeepsAndMarksOnlyTheHiddenAgents) {
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.open_target = state::page::Space{"w"};
    s.shown_tab_id = "tw";
    fold_row(s, space_key("a"), cx);
  });
  EXPECT_TRUE(shown("row.w"));
  EXPECT_TRUE(shown("tab.tw"));
  EXPECT_FALSE(shown("tab.t1"));
  EXPECT_FALSE(shown("row.x"));
  // The folded row's marker counts the working agent of t1, not the blocked one shown below.
  auto lines = tree_lines(read(), *read().listing);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].hidden, (api::AgentCounts{1, 0, 0, 0}));
  // w, revealed under the fold, hides nothing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].hidden, (api::AgentCounts{0, 0, 0, 0}));
}

TEST_F(FoldedView, AnIdleAgentWithAllStepsDoneAndUnseenCountsAsDone) {
  // `a` holds one idle and one done agent by the hub's counts; its tab t1 shows one of them.
  auto hidden = [&](bool seen, std::optional<api::WaitingKind> waiting) {
    api::AgentCounts out;
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      auto& a = s.listing->ungrouped[0];
      a.agents = {0, 1, 0, 1};
      a.tabs[0].panes[0].activity = api::AgentActivity::Idle;
      a.tabs[0].panes[0].conversation_id = "c1";
      api::ConversationSummary c;
      c.id = "c1";
      c.activity = api::AgentActivity::Idle;
      c.seen = seen;
      c.steps.resize(2);
      for (auto& st : c.steps) st.done = true;
      if (waiting) c.waiting = api::AgentWaiting{*waiting, "", std::nullopt, 0};
      s.conversations = {c};
      s.open_target = state::page::Space{"a"};
      s.shown_tab_id = "t1";
      out = hidden_agent_counts(s, folded_view(a, s, {}));
    });
    return out;
  };
  EXPECT_EQ(hidden(false, std::nullopt), (api::AgentCounts{0, 1, 1, 0}));  // shown as done
  EXPECT_EQ(hidden(true, std::nullopt), (api::AgentCounts{0, 0, 1, 1}));   // seen: idle
  EXPECT_EQ(hidden(false, api::WaitingKind::Queued), (api::AgentCounts{0, 0, 1, 1}));
}

TEST_F(FoldedView, HiddenCountsNeverGoBelowZero) {
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    auto& a = s.listing->ungrouped[0];
    a.agents = {};
    a.children.clear();
    s.open_target = state::page::Space{"a"};
    s.shown_tab_id = "t1";
    EXPECT_EQ(hidden_agent_counts(s, folded_view(a, s, {})), (api::AgentCounts{0, 0, 0, 0}));
  });
}

}  // namespace

TEST_F(FoldedView, AFoldedGroupMarksOnlyTheAgentsItsKeptRowsDoNotShow) {
  // With `a` in a folded group, the group's marker counts what the kept row `a` and the rows
  // beneath it do not show, as `a`'s own marker would when `a` itself is folded.
  struct Case {
    const char* name;
    std::string space, tab, kept_row;
    bool idle_done;  // t1 runs an idle agent whose steps are all done and which nobody has seen
    std::string marker, not_marker;
  };
  const Case cases[] = {
      {"the tab shown is in a child worktree", "w", "tw", "tab.tw", false, "1 working", "1 needs you \u00b7 1 working"},
      {"the tab shown holds an agent that is done", "a", "t1", "row.a", true, "1 needs you \u00b7 1 idle",
       "1 needs you \u00b7 1 done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::SpaceListing grouped = listing;
    api::SpaceSummary a = grouped.ungrouped[0];
    if (c.idle_done) {
      a.agents = {0, 1, 0, 1};
      a.tabs[0].panes[0].activity = api::AgentActivity::Idle;
      a.tabs[0].panes[0].conversation_id = "c1";
    }
    grouped.ungrouped.clear();
    grouped.groups = {group("g", "gee", {a})};
    use_listing(grouped);
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      s.conversations.clear();
      if (c.idle_done) {
        api::ConversationSummary conv;
        conv.id = "c1";
        conv.activity = api::AgentActivity::Idle;
        conv.steps.resize(2);
        for (auto& st : conv.steps) st.done = true;
        s.conversations = {conv};
      }
      s.open_target = state::page::Space{c.space};
      s.shown_tab_id = c.tab;
      restore_folds(s, std::nullopt, cx);  // no pins left from the case before
      fold_row(s, group_key("g"), cx);
    });
    EXPECT_TRUE(shown(c.kept_row));
    EXPECT_TRUE(shown("agent-marker-" + c.marker));
    EXPECT_FALSE(shown("agent-marker-" + c.not_marker));
  }
}
