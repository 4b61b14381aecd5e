/*
 * Draws real workbench windows and checks where panes, dividers, borders and hover controls land,
 * and which layout requests a drag causes. The tests open a tab, often from a listing routed
 * beforehand, draw, and read element bounds by id. Drags are simulated as press, moves and
 * release, then checked against the drawn bounds, the requests in `sent()` and the model's drag
 * state. A redraw must come between a change and a reading of the scene, since bounds and quads
 * describe the last frame.
 */
#include "../support/ui_fixture.h"
#include "theme/palette.h"
#include "view.h"

using namespace wbv_test;
using gui::px;

namespace {

// Expected bounds of one element in window pixels. It stays a plain aggregate so that the tests
// can list boxes as brace initializers.
struct Box {
  const char* id;
  float x, y, w, h;
};

// Checks the boxes in order. The ASSERT needs a void function and leaves only this helper: after a
// missing id the remaining boxes go unchecked, but the calling test runs on.
void expect_boxes(ViewTest& t, gui::TestWindow& w, const std::vector<Box>& boxes) {
  (void)t;
  for (const Box& b : boxes) {
    auto r = w.bounds_of(b.id);
    ASSERT_TRUE(r) << b.id;
    EXPECT_FLOAT_EQ(r->origin.x.value, b.x) << b.id;
    EXPECT_FLOAT_EQ(r->origin.y.value, b.y) << b.id;
    EXPECT_FLOAT_EQ(r->size.width.value, b.w) << b.id;
    EXPECT_FLOAT_EQ(r->size.height.value, b.h) << b.id;
  }
}

// The quad drawn for an element's own box.
const gui::Quad* quad_of(gui::TestWindow& w, const std::string& id) {
  // Matches by exact equality of all four values, so a quad that is inset or rounded differently
  // is not found. Null means that the element is absent or that no quad has its exact box. The
  // result points at a quad of the current scene: use it before the next draw.
  auto b = w.bounds_of(id);
  if (!b) return nullptr;
  for (const auto& q : w.scene().quads())
    if (q.bounds.origin.x == b->origin.x.value && q.bounds.origin.y == b->origin.y.value &&
        q.bounds.size.width == b->size.width.value && q.bounds.size.height == b->size.height.value)
      return &q;
  return nullptr;
}

// Four panes: a | (b / (c | d)), three splits.
std::string four_pane_listing() {
  const std::string panes = pane_json("a") + "," + pane_json("b") + "," + pane_json("c") + "," + pane_json("d");
  // In a 1280 x 710 grid this gives a 640 x 710, b 640 x 355, and c and d 320 x 355 each.
  const std::string layout =
      split_json("s1", "right", 0.5, leaf_json("a"), split_json("s2", "down", 0.5, leaf_json("b"), split_json("s3", "right", 0.5, leaf_json("c"), leaf_json("d"))));
  return "[" + tab_json("t-four", 1, panes, layout) + "]";
}

}  // namespace

TEST_F(ViewTest, TheActiveTabIsLaidOutFromItsTreeWithDividersOnTheBoundaries) {
  // The divider's 7 px hit area begins 3 px before the boundary: 0.6 * 1280 = 768, so it starts at
  // 765.
  open_split();
  // 1280 x 800 window: header 45, tab bar 45, grid from y 90; the split gives 60 % to the left.
  expect_boxes(*this, win(), {{"pane-grid", 0, 90, 1280, 710},
                              {"pane.p-web-review", 0, 90, 768, 710},
                              {"pane.p-web-tests", 768, 90, 512, 710},
                              {"divider.split-web-3", 765, 90, 7, 710},
                              {"pane-header-p-web-review", 0, 90, 768, 28}});
  // Only the inner edge is drawn, once: on the right pane's left side.
  const gui::Quad* right = quad_of(win(), "pane.p-web-tests");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->border_widths.left, 1);
  EXPECT_EQ(right->border_widths.top, 0);
  const gui::Quad* left = quad_of(win(), "pane.p-web-review");
  // A pane without a visible box may have no quad at all, which counts as having no border too.
  EXPECT_TRUE(!left || left->border_widths.left == 0);
}

TEST_F(ViewTest, ThreeSplitsGiveThreeDividersAndMissingPanesLeaveAHole) {
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + four_pane_listing(), 100);
  // The listing names pane "d" in the tree only: drop it from the panes.
  b.open_web("t-four", "a");
  win().draw();
  // Each divider starts 3 px before its boundary and spans only its own split: s1 at 640 - 3 = 637
  // over the full height, s2 at 445 - 3 = 442 across the right half, s3 at 960 - 3 = 957 in the
  // lower half.
  expect_boxes(*this, win(), {{"pane.a", 0, 90, 640, 710},
                              {"pane.b", 640, 90, 640, 355},
                              {"pane.c", 640, 445, 320, 355},
                              {"divider.s1", 637, 90, 7, 710},
                              {"divider.s2", 640, 442, 640, 7},
                              {"divider.s3", 957, 445, 7, 355}});
  // Inner edges: b has a left border, c a left and a top border.
  EXPECT_EQ(quad_of(win(), "pane.c")->border_widths.top, 1);
  EXPECT_EQ(quad_of(win(), "pane.c")->border_widths.left, 1);
  // b touches the top of the grid, so that edge is an outer one and gets no border.
  EXPECT_EQ(quad_of(win(), "pane.b")->border_widths.top, 0);

  hub().reset();
  // Three panes are listed, while the tree below still has a fourth leaf, "gone".
  const std::string three = pane_json("a") + "," + pane_json("b") + "," + pane_json("c");
  const std::string layout =
      split_json("s1", "right", 0.5, leaf_json("a"), split_json("s2", "down", 0.5, leaf_json("b"), split_json("s3", "right", 0.5, leaf_json("c"), leaf_json("gone"))));
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":[" + tab_json("t-four", 1, three, layout) + "]", 100);
  // The tab is already open, so the model has to be told to fetch the changed listing.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  win().draw();
  EXPECT_FALSE(shown("pane.gone"));
  // c keeps its 320 px and does not grow to 640 over the missing sibling's place: the tree alone
  // decides the sizes.
  expect_boxes(*this, win(), {{"pane.c", 640, 445, 320, 355}});
}

TEST_F(ViewTest, ARatioAtOrPastTheEndsFromTheHubKeepsBothPanesShownAndTheDividerDraggable) {
  const std::string panes = pane_json("a") + "," + pane_json("b");
  // The grid is 710 px tall from y 90; a stacked side keeps at least 96 px.
  for (double ratio : {1.7, 1.0, 0.0, -1.0}) {
    // Each pass starts with no recorded requests, so the list compared at its end holds this
    // ratio's PATCH alone.
    hub().reset();
    const std::string layout = split_json("s1", "down", ratio, leaf_json("a"), leaf_json("b"));
    Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":[" + tab_json("t-two", 1, panes, layout) + "]", 100);
    b.open_web("t-two", "a");
    win().draw();
    // Ratios 1.7 and 1.0 leave the first pane 614 px and the second 96; 0.0 and -1.0 give the
    // reverse.
    const float first = ratio > 0.5 ? 710 - 96 : 96;
    expect_boxes(*this, win(), {{"pane.a", 0, 90, 1280, first}, {"pane.b", 0, 90 + first, 1280, 710 - first}});
    // The divider sits on the drawn boundary and a drag moves it back.
    const auto d = bounds("divider.s1");
    EXPECT_FLOAT_EQ(d.origin.y.value + 3, 90 + first) << ratio;
    const gui::Point<gui::Pixels> from = at(d, 0.5f, 0.5f);
    win().simulate_mouse_move(from);
    win().simulate_mouse_down(from);
    // 445 is the middle of the grid: (445 - 90) / 710 = 0.5, whichever end the divider was stuck
    // at.
    win().simulate_mouse_move({from.x, px(445)}, gui::MouseButton::Left);
    win().simulate_mouse_up({from.x, px(445)});
    b.settle();
    EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-two/layout {\"splitId\":\"s1\",\"ratio\":0.5}"}) << ratio;
  }
}

TEST_F(ViewTest, DividersScaleWithTheZoom) {
  open_split();
  theme::set_zoom_percent(150);
  // Setting the zoom involves neither the window nor the view, so the view is notified by hand to
  // be laid out again at the new scale.
  b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
  win().draw();
  const auto d = bounds("divider.split-web-3");
  // The zoom is global. It goes back to 100 before the checks, so that later tests in the same
  // process are not laid out at 150 %.
  theme::set_zoom_percent(100);
  EXPECT_FLOAT_EQ(d.size.width.value, 10.5f);
  // The hit area scales, 7 * 1.5 = 10.5 wide and 3 * 1.5 = 4.5 before the boundary, but the
  // boundary stays at 768 because it is a share of the unscaled window width.
  EXPECT_FLOAT_EQ(d.origin.x.value, 768 - 4.5f);
}

TEST_F(ViewTest, DraggingADividerMovesThePanesAndSendsTheRatioOnRelease) {
  open_split();
  const auto d = bounds("divider.split-web-3");
  const gui::Point<gui::Pixels> from = at(d, 0.5f, 0.5f);
  // The line shows only while hovered or dragged.
  win().simulate_mouse_move(from);
  win().simulate_mouse_down(from);
  win().simulate_mouse_move({px(640), from.y}, gui::MouseButton::Left);
  win().draw();
  EXPECT_FLOAT_EQ(bounds("pane.p-web-review").size.width.value, 640);
  EXPECT_TRUE(sent().empty()) << "nothing is sent while the divider moves";
  // Far beyond the limit: each side keeps at least 160 px.
  win().simulate_mouse_move({px(40), from.y}, gui::MouseButton::Left);
  win().draw();
  EXPECT_FLOAT_EQ(bounds("pane.p-web-review").size.width.value, 160);
  // Coming back from beyond the limit, the divider follows the pointer again: 640 / 1280 = 0.5 is
  // sent, not the clamped 160 / 1280.
  win().simulate_mouse_move({px(640), from.y}, gui::MouseButton::Left);
  win().simulate_mouse_up({px(640), from.y});
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-3/layout {\"splitId\":\"split-web-3\",\"ratio\":0.5}"});
  EXPECT_FALSE(b.model().divider_drag());
}

TEST_F(ViewTest, ADividersLineShowsOnlyWhileHoveredOrDragged) {
  open_split();
  const auto d = bounds("divider.split-web-3");
  const gui::Point<gui::Pixels> from = at(d, 0.5f, 0.5f);
  // The line is an accent quad inside the hit area; hidden, it is drawn at opacity 0.
  auto line_shown = [&] {
    // Hover and drag show up in the scene only after a new frame, so every query draws first.
    win().draw();
    // Read anew on each call, because the divider moves during the drag.
    const auto area = bounds("divider.split-web-3");
    for (const auto& q : win().scene().quads()) {
      const bool inside = q.bounds.origin.x >= area.origin.x.value && q.bounds.origin.y >= area.origin.y.value &&
                          q.bounds.origin.x + q.bounds.size.width <= area.origin.x.value + area.size.width.value &&
                          q.bounds.origin.y + q.bounds.size.height <= area.origin.y.value + area.size.height.value;
      // Opacity has to be tested as well as colour, since the hidden line is still among the
      // quads.
      if (inside && q.opacity > 0 && views_test::same_color(q.background.solid, theme::palette().accent)) return true;
    }
    return false;
  };
  win().simulate_mouse_move(at(bounds("pane.p-web-review"), 0.5f, 0.5f));
  EXPECT_FALSE(line_shown()) << "at rest the boundary is the pane's own 1 px border";
  win().simulate_mouse_move(from);
  EXPECT_TRUE(line_shown());
  win().simulate_mouse_down(from);
  // Dragged past its limit, the divider stops while the pointer runs on: its line stays.
  win().simulate_mouse_move({px(300), from.y}, gui::MouseButton::Left);
  win().simulate_mouse_move({px(40), from.y}, gui::MouseButton::Left);
  // The first pane stops at 160 px, which puts the hit area at 157 to 164. The pointer at 40 is
  // far outside it, so only the running drag can keep the line visible.
  EXPECT_TRUE(line_shown());
  win().simulate_mouse_up({px(40), from.y});
  win().simulate_mouse_move(at(bounds("pane.p-web-tests"), 0.5f, 0.5f));
  EXPECT_FALSE(line_shown());
}

TEST_F(ViewTest, ADividerReleasedOutsideTheGridStillSendsItsRatio) {
  open_split();
  const gui::Point<gui::Pixels> from = at(bounds("divider.split-web-3"), 0.5f, 0.5f);
  win().simulate_mouse_move(from);
  win().simulate_mouse_down(from);
  win().simulate_mouse_move({px(640), from.y}, gui::MouseButton::Left);
  // The button comes up over the header, above the grid.
  win().simulate_mouse_move({px(640), px(10)}, gui::MouseButton::Left);
  win().simulate_mouse_up({px(640), px(10)});
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-3/layout {\"splitId\":\"split-web-3\",\"ratio\":0.5}"});
  // The drag must end here too; a state left behind would outlive the released button.
  EXPECT_FALSE(b.model().divider_drag());
}

TEST_F(ViewTest, OnePaneTabShowsItsCornerControlsOnlyWhileHovered) {
  b.open_web("t-web-1");
  win().draw();
  // A tab with a single pane has no header bar; its buttons sit in a corner that exists only
  // during hover.
  EXPECT_FALSE(shown("pane-header-p-web-shell"));
  EXPECT_FALSE(shown("pane-corner-p-web-shell"));
  win().simulate_hover("pane.p-web-shell");
  win().draw();
  EXPECT_TRUE(shown("pane-corner-p-web-shell"));
  EXPECT_TRUE(shown("close-pane-p-web-shell"));
  // 0.25 rem above the grid, 0.5 rem above the view.
  const float quarter = bounds("pane-grid").origin.y.value - 90;
  // Without this check the next one would also pass with both gaps at zero.
  EXPECT_GT(quarter, 0);
  EXPECT_FLOAT_EQ(bounds("pane-view-p-web-shell").origin.y.value - bounds("pane-grid").origin.y.value, 2 * quarter);
}

TEST_F(ViewTest, HoverFollowsThePointerWhicheverOrderEnterAndLeaveArrive) {
  open_split();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.hover_pane("p-web-review", true, cx);
    me.hover_pane("p-web-tests", true, cx);
    me.hover_pane("p-web-review", false, cx);  // A's leave after B's enter
  });
  // A leave clears the hover only if it names the pane that is hovered now, so the late leave of
  // the first pane does not wipe out the second.
  EXPECT_EQ(b.model().hovered_pane(), "p-web-tests");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.hover_pane("p-web-tests", false, cx); });
  EXPECT_FALSE(b.model().hovered_pane());
}

TEST_F(ViewTest, PressingAnotherPaneFocusesIt) {
  open_split();
  // The right pane has the focus from the start, so the click below has to move it.
  EXPECT_TRUE(shown("pane-focus-p-web-tests"));
  win().simulate_click_at(at(bounds("pane-view-p-web-review"), 0.5f, 0.5f));
  b.settle();
  win().draw();
  EXPECT_EQ(b.model().focused_pane(), "p-web-review");
  EXPECT_TRUE(shown("pane-focus-p-web-review"));
  EXPECT_FALSE(shown("pane-focus-p-web-tests"));
}
