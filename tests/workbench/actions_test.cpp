/*
 * Drives the workbench's close, move, resize and drag actions and checks the model as well as the
 * requests the hub logged. A test lists the tabs, opens the space, makes reloads fail, and then
 * routes the answer to the write it is about to cause. That order matters: with reloads failing
 * before the tabs are loaded there would be nothing to act on, and with reloads still working a
 * fresh list could hide what the action itself did. Most actions go through `act`, which waits for
 * the hub, so a state that exists only before the answer is checked inside the callback or without
 * `act`.
 */
#include <gtest/gtest.h>

#include "bench.h"
#include "records.h"

using namespace wb_test;
using gui::px;
using views::workbench::Confirmation;

namespace {

using Act = std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)>;

// Keeps the model's order, so a comparison covers positions as well as presence.
std::vector<std::string> ids(const Workbench& m) {
  std::vector<std::string> out;
  for (const auto& t : m.tabs()) out.push_back(t.id);
  return out;
}

// Lists these tabs for every reload of the test.
void list_tabs(const std::vector<std::string>& tabs) {
  std::string body = "[";
  // The comma goes before every element but the first: two tabs x and y give "[x,y", and the route
  // call adds the closing bracket.
  for (std::size_t i = 0; i < tabs.size(); ++i) body += (i ? "," : "") + tabs[i];
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + body + "]", 100);
}
// Reloads fail from now on, so that what the workbench did itself stays visible.
void no_reloads() { Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{}", 100); }

// Both fragments begin with a comma because they are appended to the fields of a pane object.
const std::string kWorking = ",\"activity\":\"working\",\"conversationId\":\"c-a\"";
const std::string kBlocked = ",\"activity\":\"blocked\",\"conversationId\":\"c-b\"";

// Two panes side by side: A (working agent) and B (blocked agent), and an idle shell C below B.
std::string three_pane_tab(const std::string& tab_extra = "") {
  // A lies in the right split s-r alone, while B and C lie in s-d inside s-r. A therefore has no
  // up or down divider, which the resize test relies on.
  return tab_json("t-3", 1, pane_json("A", kWorking) + "," + pane_json("B", kBlocked) + "," + pane_json("C"),
                  split_json("s-r", "right", 0.5, leaf_json("A"), split_json("s-d", "down", 0.5, leaf_json("B"), leaf_json("C"))),
                  tab_extra);
}

// `drafts` maps a pane to whether its draft is changed. An empty `asked` means the close must go
// out without a question.
struct CloseCase {
  const char* name;
  std::map<std::string, bool> drafts;
  std::string pane;
  std::optional<Confirmation> asked;
};

class ClosePane : public WorkbenchTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePane, AsksAtMostOneQuestionAndClosesThroughTheHub) {
  const CloseCase& c = GetParam();
  list_tabs({three_pane_tab(), single_tab_json("t-2", 2)});
  b.open_web("t-3", "C");
  b.set_drafts(c.drafts);
  no_reloads();
  // The answer is a one-pane tab whichever pane the row closes, so the test looks at the question,
  // the request and the draft, not at the layout that results.
  Bench::route("DELETE", "/api/tabs/t-3/panes/" + c.pane, "\"body\":{\"tab\":" + single_tab_json("t-3", 1) + "}");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_pane("t-3", c.pane, w, cx); });
  if (c.asked) {
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked[0], *c.asked);
    EXPECT_TRUE(Bench::writes().empty());  // nothing before the answer
    b.confirm();
    b.settle();
  } else {
    EXPECT_TRUE(b.asked.empty());
  }
  // Comparing the whole list also shows that the close was sent once and with no body.
  EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"DELETE", "/api/tabs/t-3/panes/" + c.pane, "", 200}}));
  EXPECT_FALSE(b.has_draft(c.pane));  // the closed pane's draft went with it
}

// The third row tests the priority: A has a working agent and a changed draft, yet only the
// draft's question is asked. The row names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Workbench, ClosePane,
    ::testing::Values(
        CloseCase{"AnIdlePaneClosesAtOnce", {}, "C", std::nullopt},
        CloseCase{"ADraftThatIsNotChangedAsksNothing", {{"C", false}}, "C", std::nullopt},
        CloseCase{"UnsavedBeatsAWorkingAgent", {{"A", true}}, "A",
                  Confirmation{"Close pane A?", "A file in it has changes that are not saved. Closing the pane discards them.",
                               "Discard changes"}},
        CloseCase{"ABlockedAgent", {}, "B",
                  Confirmation{"Close pane B?", "Its agent is blocked. Closing the pane stops the agent and archives the conversation.",
                               "Close pane"}}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST_F(WorkbenchTest, ClosingAPaneThatIsNotFocusedKeepsTheFocus) {
  list_tabs({three_pane_tab()});
  b.open_web("t-3", "C");
  no_reloads();
  // With A gone its split s-r goes too, so the answered tab has s-d at its root with B and C in
  // it.
  Bench::route("DELETE", "/api/tabs/t-3/panes/A",
               "\"body\":{\"tab\":" + tab_json("t-3", 1, pane_json("B") + "," + pane_json("C"),
                                               split_json("s-d", "down", 0.5, leaf_json("B"), leaf_json("C"))) + "}");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_pane("t-3", "A", w, cx); });
  b.confirm();  // A's agent is working
  b.settle();
  EXPECT_EQ(b.model().focused_pane(), "C");
}

// A tab cannot outlive its last pane, so close_pane asks about the tab here: the title names t-1,
// not t-1-p.
TEST_F(WorkbenchTest, ClosingTheOnlyPaneAsksTheTabsQuestions) {
  list_tabs({single_tab_json("t-1", 1, kBlocked, ",\"activity\":\"working\""), single_tab_json("t-2", 2)});
  b.open_web("t-1");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_pane("t-1", "t-1-p", w, cx); });
  ASSERT_EQ(b.asked.size(), 1u);
  // The word comes from the panes: the only busy one is blocked, whatever the tab's own activity.
  EXPECT_EQ(b.asked[0], (Confirmation{"Close tab t-1?", "An agent in it is blocked. Closing the tab stops its agents and archives their conversations.",
                                      "Close tab"}));
  // The first question was never confirmed, so the tab is still open. The changed draft now
  // outranks the blocked agent.
  b.set_drafts({{"t-1-p", true}});
  // Emptied so that index 0 below is the second question.
  b.asked.clear();
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_pane("t-1", "t-1-p", w, cx); });
  EXPECT_EQ(b.asked.at(0).confirm_label, "Discard changes");
  EXPECT_EQ(b.asked.at(0).title, "Close tab t-1?");
}

// Closing the active t-2 shows the tab after it, t-3. Closing the active t-3, the last in the row,
// falls back to t-2. Closing t-2 while t-1 is active changes nothing in view.
TEST_F(WorkbenchTest, ClosingATabShowsItsNeighbour) {
  struct Case {
    std::string active, closed, shown;
  } cases[] = {{"t-2", "t-2", "t-3"}, {"t-3", "t-3", "t-2"}, {"t-1", "t-2", "t-1"}};
  for (const Case& c : cases) {
    // A bench of its own per case, so no tabs, drafts or events carry over; `b` stays unopened
    // until the last part.
    Bench b2;
    // The hub is shared by all cases, and the check of the writes below compares the whole log.
    hub().reset();
    list_tabs({single_tab_json("t-1", 1), single_tab_json("t-2", 2), single_tab_json("t-3", 3)});
    b2.open_web(c.active);
    no_reloads();
    Bench::route("DELETE", "/api/tabs/" + c.closed, "\"status\":204,\"empty\":true");
    b2.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_tab(c.closed, w, cx); });
    EXPECT_EQ(b2.model().active_tab(), c.shown) << c.closed;
    // The helper names a tab's single pane after the tab plus "-p", so showing t-3 must focus
    // t-3-p.
    EXPECT_EQ(b2.model().focused_pane(), c.shown + "-p");
    EXPECT_EQ(b2.model().tabs().size(), 2u);
    EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"DELETE", "/api/tabs/" + c.closed, "", 204}}));
  }
  // The last tab may be closed as well, which leaves no active tab. The app tabs differ: they
  // refuse to close their last one.
  hub().reset();
  list_tabs({single_tab_json("t-1", 1)});
  b.open_web();
  no_reloads();
  Bench::route("DELETE", "/api/tabs/t-1", "\"status\":204,\"empty\":true");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_active_tab(w, cx); });
  EXPECT_EQ(b.model().active_tab(), std::nullopt);
}

TEST_F(WorkbenchTest, ARefusedCloseBringsTheTabBackAndKeepsItsDrafts) {
  // The focus is on f2 and the changed draft is in f1, so the test can tell whether the focused
  // pane and the draft of another pane both come back.
  list_tabs({single_tab_json("t-1", 1), tab_json("t-2", 2, pane_json("f1") + "," + pane_json("f2"),
                                                  split_json("s", "right", 0.5, leaf_json("f1"), leaf_json("f2")))});
  b.open_web("t-2", "f2");
  b.set_drafts({{"f1", true}});
  no_reloads();
  Bench::route("DELETE", "/api/tabs/t-2", "\"status\":409,\"body\":{\"error\":\"The tab is being moved\"}");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_tab("t-2", w, cx); });
  b.confirm();  // "Discard changes"
  b.t.app().update([](gui::App&) {});
  b.settle();
  // The text after "Not saved: " is the `error` field of the hub's 409 answer.
  EXPECT_EQ(b.notices(), (std::vector<std::string>{"Not saved: The tab is being moved"}));
  // The tab returns to its old place in the row, not merely to the list.
  EXPECT_EQ(ids(b.model()), (std::vector<std::string>{"t-1", "t-2"}));
  EXPECT_EQ(b.model().active_tab(), "t-2");
  EXPECT_EQ(b.model().focused_pane(), "f2");
  EXPECT_TRUE(b.has_draft("f1"));  // the user's edits survive the failed close

  // The same for a pane.
  Bench::route("DELETE", "/api/tabs/t-2/panes/f1", "\"status\":500,\"body\":{}");
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.close_pane("t-2", "f1", w, cx); });
  b.confirm();
  b.settle();
  EXPECT_TRUE(b.has_draft("f1"));
  // An answer of 500 with an empty object has no `error` to quote, so a fixed sentence takes its
  // place.
  EXPECT_EQ(b.notices().back(), "Not saved: the server did not answer.");
}

TEST_F(WorkbenchTest, MoveTabMovesAtOnceAndARefusalPutsItBack) {
  list_tabs({single_tab_json("t-1", 1), single_tab_json("t-2", 2), single_tab_json("t-3", 3), single_tab_json("t-4", 4)});
  b.open_web();
  no_reloads();
  // The delay holds the refusal back long enough for the moved order to be read first.
  Bench::route("PATCH", "/api/tabs/t-1/position", "\"delayMs\":100,\"status\":400,\"body\":{\"error\":\"Pinned tabs stay first\"}");
  // Does not use `act`, which would settle and let the refusal undo the move before the first
  // check.
  b.t.app().update([&](gui::App& cx) {
    b.wb->update(cx, [&](Workbench& me, gui::Context<Workbench>& c) { me.move_tab("t-1", 99, b.w->window(), c); });
  });
  // Index 99 is past the end, so t-1 lands in the last place.
  EXPECT_EQ(ids(b.model()), (std::vector<std::string>{"t-2", "t-3", "t-4", "t-1"}));
  b.settle();
  // The request carries the index as it was asked for, 99, and not the place the tab took.
  EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"PATCH", "/api/tabs/t-1/position", R"({"index":99})", 400}}));
  EXPECT_EQ(ids(b.model()), (std::vector<std::string>{"t-1", "t-2", "t-3", "t-4"}));
  EXPECT_EQ(b.notices(), (std::vector<std::string>{"Not saved: Pinned tabs stay first"}));
}

gui::Bounds<gui::Pixels> grid(float w, float h) { return {{px(0), px(0)}, {px(w), px(h)}}; }

// Lays the shown layout out in a unit square just to collect its splits, then picks one by id.
// Gives -1, which no real ratio can be, when the split is not there. A tab must be open, as the
// layout is dereferenced.
float ratio_of(const Workbench& m, const std::string& split) {
  std::vector<pane_layout::PaneRect> panes;
  std::vector<pane_layout::SplitRect> splits;
  pane_layout::layout_rects(*m.shown_layout(), {0, 0, 1, 1}, panes, splits);
  for (const auto& s : splits) {
    if (s.id == split) return s.ratio;
  }
  return -1;
}

TEST_F(WorkbenchTest, KeyboardResizeMovesTheNearestSplitByAHundredPixels) {
  list_tabs({three_pane_tab()});
  b.open_web("t-3", "A");
  no_reloads();
  // The answer still has the ratio 0.5; only the request is checked here.
  Bench::route("PATCH", "/api/tabs/t-3/layout", "\"body\":" + three_pane_tab(), 10);
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.set_grid_bounds(grid(1000, 600));
    // The first flag picks the axis (true for up and down), the second the direction (true for
    // right or down).
    me.resize_focused_pane(false, true, w, cx);  // right
  });
  // 0.5 + 100 / 1000 is 0.6. The ratio is a float written out as a double, hence the long digits
  // in the body.
  EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"PATCH", "/api/tabs/t-3/layout", R"({"splitId":"s-r","ratio":0.6000000238418579})", 200}}));

  // Empties the log so that the check below sees only the requests of the next two attempts.
  hub().control("DELETE", "/__fixture/requests");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.resize_focused_pane(true, false, w, cx);  // up: A has no down split around it
    me.set_grid_bounds(grid(300, 600));
    me.resize_focused_pane(false, true, w, cx);  // too narrow to move from 0.5
  });
  EXPECT_TRUE(Bench::writes().empty());
}

TEST_F(WorkbenchTest, KeyboardResizeInsideTwoSideBySideSplitsMovesTheInnerDivider) {
  // A | (B | C): C sits inside two splits of the same direction; its nearest divider is the inner.
  const std::string tab = tab_json("t-3", 3, pane_json("A") + "," + pane_json("B") + "," + pane_json("C"),
                                   split_json("s-outer", "right", 0.5, leaf_json("A"),
                                              split_json("s-inner", "right", 0.5, leaf_json("B"), leaf_json("C"))));
  list_tabs({tab});
  b.open_web("t-3", "C");
  no_reloads();
  Bench::route("PATCH", "/api/tabs/t-3/layout", "\"body\":" + tab, 10);
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.set_grid_bounds(grid(1000, 600));
    me.resize_focused_pane(false, false, w, cx);  // left
  });
  auto writes = Bench::writes();
  // Stops the test here if nothing was sent, since the next line reads the first element.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NE(writes[0].body.find("\"splitId\":\"s-inner\""), std::string::npos) << writes[0].body;
}

TEST_F(WorkbenchTest, ARefusedResizeGoesBackToItsRatio) {
  list_tabs({three_pane_tab()});
  b.open_web("t-3", "B");
  no_reloads();
  Bench::route("PATCH", "/api/tabs/t-3/layout", "\"status\":422,\"body\":{\"error\":\"No such split\"}");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    // s-d spans the full height of the grid, so 100 px of 960 move it from 0.5 to about 0.604.
    me.set_grid_bounds(grid(1000, 960));
    me.resize_focused_pane(true, true, w, cx);
    // Checked inside the callback because `act` settles afterwards, and by then the refusal has
    // put the ratio back.
    EXPECT_NEAR(ratio_of(me, "s-d"), 0.5f + 100.0f / 960.0f, 1e-6);  // shown at once
  });
  EXPECT_FLOAT_EQ(ratio_of(b.model(), "s-d"), 0.5f);
  EXPECT_EQ(b.notices(), (std::vector<std::string>{"Not saved: No such split"}));
}

TEST_F(WorkbenchTest, DividerDragFollowsThePointerWithinItsLimits) {
  list_tabs({three_pane_tab()});
  b.open_web("t-3", "A");
  no_reloads();
  Bench::route("PATCH", "/api/tabs/t-3/layout", "\"body\":" + three_pane_tab(), 10);
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // The split starts at x = 100 and is 800 px wide. The pointer at 150 is 50 px into it, a ratio
    // of 0.0625, which is below the limit and so becomes 0.2.
    me.start_divider_drag("s-r", api::SplitDirection::Right, 0.5f, {{px(100), px(0)}, {px(800), px(600)}}, cx);
    me.update_divider_drag({px(150), px(10)}, true, cx);
  });
  EXPECT_FLOAT_EQ(ratio_of(b.model(), "s-r"), 0.2f);  // held at 160 / 800
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.finish_divider_drag(w, cx); });
  // The whole drag leaves a single PATCH, with the limited ratio and not the pointer's.
  EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"PATCH", "/api/tabs/t-3/layout", R"({"splitId":"s-r","ratio":0.20000000298023224})", 200}}));

  // A move without the left button ends the drag unsent.
  hub().control("DELETE", "/__fixture/requests");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.start_divider_drag("s-d", api::SplitDirection::Down, 0.5f, {{px(0), px(0)}, {px(0), px(0)}}, cx);
    // A split without a size gets an extent of 1, so dividing by it still gives a finite ratio.
    EXPECT_EQ(me.divider_drag()->extent, 1.0f);
    me.update_divider_drag({px(5), px(5)}, false, cx);
    // The move above already ended the drag, so finishing finds nothing to send.
    me.finish_divider_drag(w, cx);
  });
  EXPECT_FALSE(b.model().divider_drag());
  EXPECT_FLOAT_EQ(ratio_of(b.model(), "s-d"), 0.5f);
  EXPECT_TRUE(Bench::writes().empty());
}

TEST_F(WorkbenchTest, DetailsPanelWidthAndItsEvents) {
  b.open_web();
  namespace ev = views::workbench::event;
  // Drops the events of opening, so that the indexes below count from the first drag.
  b.events.clear();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // The width is the distance from the pointer to the right edge, divided by the zoom: 1000 -
    // 800 = 200 at 100 %. It is held between 264 and 560, and below 200 the panel closes.
    me.drag_details_width(1000, 800, 100, cx);  // 200: open, held at 264
    me.drag_details_width(1000, 801, 100, cx);  // 199: closes, keeps the width
  });
  EXPECT_FALSE(b.model().details_open());
  EXPECT_EQ(b.model().details_width(), 264);
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.drag_details_width(1000, 300, 100, cx);  // 700: open at 560
    me.drop_details_width(cx);
    me.reset_details_width(cx);
    // 1000 - 400 is 600, and at 200 % zoom that makes 300.
    me.drag_details_width(1000, 400, 200, cx);  // 300 at 200 % zoom
  });
  EXPECT_EQ(b.model().details_width(), 300);
  // Five calls give four events. The first drag gives none, as the panel was already open, and
  // neither does the last, as a drag that changes only the width is not announced. The four are
  // the closing, the opening, the drop at 560 and the reset.
  ASSERT_EQ(b.events.size(), 4u);
  EXPECT_FALSE(std::get<ev::DetailsOpen>(b.events[0]).open);
  EXPECT_TRUE(std::get<ev::DetailsOpen>(b.events[1]).open);
  EXPECT_TRUE(std::get<ev::DetailsWidth>(b.events[2]).custom);
  EXPECT_EQ(std::get<ev::DetailsWidth>(b.events[2]).width, 560);
  EXPECT_FALSE(std::get<ev::DetailsWidth>(b.events[3]).custom);
}

}  // namespace
