#include "state/workbench/drops.h"
#include "view.h"

#include "../support/ui_fixture.h"
#include "theme/palette.h"

using namespace wbv_test;
using gui::px;
using Side = api::MoveSide;
using workbench_drops::TabDropHint;

namespace {

TEST(DropRules, SideOfAPaneUnderThePointer) {
  struct Case {
    float x, y;  // in a 400 x 300 pane
    Side pane, tab;
  };
  const Case cases[] = {
      {200, 150, Side::Center, Side::Left},  // the middle; a tab never lands there
      {90, 150, Side::Left, Side::Left},     // rx = 0.225
      {310, 150, Side::Right, Side::Right},
      {200, 20, Side::Top, Side::Top},
      {200, 280, Side::Bottom, Side::Bottom},
      {100, 75, Side::Center, Side::Left},   // exactly a quarter in on both axes
      {10, 10, Side::Left, Side::Left},      // top-left corner, nearer the left edge
      {20, 5, Side::Top, Side::Top},         // nearer the top edge
      {395, 298, Side::Bottom, Side::Bottom},
      {200, 60, Side::Top, Side::Top},       // ry = 0.2
  };
  for (const Case& c : cases) {
    const auto r = workbench_drops::relative(0, 0, 400, 300, c.x, c.y);
    ASSERT_TRUE(r.inside);
    EXPECT_EQ(workbench_drops::pane_side(r.rx, r.ry), c.pane) << c.x << "," << c.y;
    EXPECT_EQ(workbench_drops::tab_side(r.rx, r.ry), c.tab) << c.x << "," << c.y;
  }
  EXPECT_FALSE(workbench_drops::relative(0, 0, 400, 300, 400, 10).inside);  // the right edge is outside
  EXPECT_TRUE(workbench_drops::relative(0, 0, 400, 300, 0, 0).inside);
}

TEST(DropRules, TabStripHintsGapsAndMerges) {
  // Five chips of 100 px from x 10, 4 px apart; the new-tab button at 530.
  std::vector<workbench_drops::Chip> chips;
  for (int i = 0; i < 5; ++i) chips.push_back({10.0f + 104 * i, 100, false});
  auto insert = [](std::size_t i) { return std::optional(TabDropHint{TabDropHint::Kind::InsertAt, i}); };
  auto onto = [](std::size_t i) { return std::optional(TabDropHint{TabDropHint::Kind::OnTab, i}); };
  struct Case {
    std::size_t dragged;
    float x;
    std::optional<TabDropHint> hint;
  };
  const Case cases[] = {
      {2, 5, insert(0)},        // before the first chip
      {2, 70, onto(0)},         // the middle half of chip 0
      {2, 30, insert(0)},       // the outer quarter of chip 0, left of its middle
      {2, 100, insert(1)},      // right of chip 0's middle
      {2, 180, onto(1)},
      {2, 200, std::nullopt},   // gap 2: just left of its own chip
      {2, 250, std::nullopt},   // its own chip's middle is not a merge
      {2, 330, std::nullopt},   // gap 3: just right of it
      {2, 360, onto(3)},
      {2, 400, insert(4)},      // the outer quarter of chip 3
      {2, 520, insert(5)},      // past the last chip's middle
      {2, 540, insert(5)},      // on the new-tab button
      {4, 540, std::nullopt},   // the last tab stays the last
      {0, 360, onto(3)},
  };
  for (const Case& c : cases) EXPECT_EQ(workbench_drops::tab_drop_hint_at(c.dragged, chips, c.x, 530.0f), c.hint) << c.dragged << " @" << c.x;
  EXPECT_EQ(workbench_drops::tab_drop_hint_at(std::nullopt, chips, 70, 530.0f), std::nullopt) << "an unlisted tab";
  // Previews never merge, whichever side they are on; the gap rule applies instead.
  chips[0].preview = true;
  EXPECT_EQ(workbench_drops::tab_drop_hint_at(2, chips, 70, 530.0f), insert(1));
  EXPECT_EQ(workbench_drops::tab_drop_hint_at(0, chips, 400, 530.0f), insert(4));
  // Before the button is laid out the gap rule alone decides.
  EXPECT_EQ(workbench_drops::tab_drop_hint_at(2, chips, 520, std::nullopt), insert(5));
  EXPECT_EQ(workbench_drops::tab_drop_hint_at(0, {}, 10, std::nullopt), std::nullopt);

  EXPECT_EQ(workbench_drops::moved_position(1, 4), 3u);
  EXPECT_EQ(workbench_drops::moved_position(3, 1), 1u);
}

}  // namespace

TEST_F(ViewTest, APaneDraggedByItsHeaderLandsOnTheSideItIsDroppedOn) {
  open_split();
  const auto from = at(bounds("pane-header-p-web-tests"), 0.2f, 0.5f);
  const auto review = bounds("pane.p-web-review");
  // Over its own pane: nothing lights up.
  win().simulate_drag_to(from, at(bounds("pane.p-web-tests"), 0.1f, 0.5f), /*release=*/false);
  win().draw();
  ASSERT_TRUE(win().window().has_active_drag());
  EXPECT_FLOAT_EQ(bounds("tab-ghost").size.height.value, 28) << "the ghost shows the pane's label";
  EXPECT_TRUE(views_test::has_fill_in(win().scene(), bounds("tab-ghost"), theme::palette().menu)) << "drawn as a menu is";
  EXPECT_TRUE(shown("pane-drop-p-web-review"));
  EXPECT_FALSE(shown("pane-drop-highlight"));
  // Into the left quarter of the other pane: the left half is highlighted.
  win().simulate_mouse_move(at(review, 0.1f, 0.5f), gui::MouseButton::Left);
  win().draw();
  const auto h = bounds("pane-drop-highlight");
  EXPECT_FLOAT_EQ(h.origin.x.value, review.origin.x.value);
  EXPECT_FLOAT_EQ(h.size.width.value, review.size.width.value / 2);
  EXPECT_FLOAT_EQ(h.size.height.value, review.size.height.value);
  win().simulate_mouse_up(at(review, 0.1f, 0.5f));
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "POST /api/tabs/t-web-3/panes/p-web-tests/move {\"targetPaneId\":\"p-web-review\",\"side\":\"left\"}"});
  win().draw();
  EXPECT_FALSE(shown("pane-drop-p-web-review")) << "no zones without a drag";
}

TEST_F(ViewTest, APaneDroppedOnItselfDoesNothing) {
  open_split();
  const auto tests = bounds("pane.p-web-tests");
  win().simulate_drag_to(at(bounds("pane-header-p-web-tests"), 0.2f, 0.5f), at(tests, 0.5f, 0.6f));
  EXPECT_TRUE(sent().empty());
}

TEST_F(ViewTest, ATabDroppedOnASideOfAPaneMergesIntoThatTab) {
  open_split();
  Bench::route("POST", "/api/tabs/t-web-1/merge", "\"body\":" + tab_json("t-web-3", 3,
      pane_json("p-web-review") + "," + pane_json("p-web-tests") + "," + pane_json("p-web-shell"),
      split_json("x", "right", 0.5, leaf_json("p-web-review"), split_json("y", "right", 0.5, leaf_json("p-web-tests"), leaf_json("p-web-shell")))));
  const auto review = bounds("pane.p-web-review");
  win().simulate_drag_to(win().center_of("tab.t-web-1"), at(review, 0.9f, 0.5f), /*release=*/false);
  win().draw();
  const auto h = bounds("pane-drop-highlight");
  EXPECT_FLOAT_EQ(h.origin.x.value, review.origin.x.value + review.size.width.value / 2);
  win().simulate_mouse_up(at(review, 0.9f, 0.5f));
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "POST /api/tabs/t-web-1/merge {\"tabId\":\"t-web-3\"}",
                        "POST /api/tabs/t-web-3/panes/p-web-shell/move {\"targetPaneId\":\"p-web-review\",\"side\":\"right\"}"}));
}

TEST_F(ViewTest, TabsDraggedInTheStripMergeMoveOrComeBack) {
  open_split();
  // Onto the middle of another chip: merge.
  win().simulate_drag_to(win().center_of("tab.t-web-1"), win().center_of("tab.t-web-3"), false);
  win().draw();
  EXPECT_TRUE(b.model().tab_drop_hint());
  win().simulate_mouse_up(win().center_of("tab.t-web-3"));
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-web-1/merge {\"tabId\":\"t-web-3\"}"});

  // Past the last chip: the insertion bar shows on its right, and the tab moves to the end.
  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  const auto button = bounds("open-tab");
  win().simulate_drag_to(win().center_of("tab.t-web-1"), at(button, 0.5f, 0.5f), false);
  win().draw();
  EXPECT_TRUE(shown("tab-insert-after-t-web-3"));
  EXPECT_FALSE(shown("tab-insert-before-t-web-3"));
  win().simulate_mouse_up(at(button, 0.5f, 0.5f));
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-1/position {\"index\":2}"});

  // Back on its own chip: selected, nothing sent.
  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  const auto own = bounds("tab.t-web-2");
  win().simulate_drag_to(at(own, 0.3f, 0.5f), at(own, 0.6f, 0.5f));
  b.settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(b.model().active_tab(), "t-web-2");
}

TEST_F(ViewTest, APaneDraggedToTheStripMovesToAChipOrLeavesForATabOfItsOwn) {
  open_split();
  const auto header = at(bounds("pane-header-p-web-tests"), 0.2f, 0.5f);
  // Over its own tab's chip nothing lights up; over another chip that chip is the target.
  win().simulate_drag_to(header, win().center_of("tab.t-web-3"), false);
  win().draw();
  EXPECT_FALSE(b.model().tab_drop_target());
  win().simulate_mouse_move(win().center_of("tab.t-web-1"), gui::MouseButton::Left);
  win().draw();
  EXPECT_EQ(b.model().tab_drop_target(), "t-web-1");
  win().simulate_mouse_up(win().center_of("tab.t-web-1"));
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-web-3/panes/p-web-tests/to-tab {\"tabId\":\"t-web-1\"}"});

  // Over the bar away from every chip: the bar lights up, and the drop detaches the pane.
  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  const auto bar = bounds("tab-bar");
  const gui::Point<gui::Pixels> empty{px(900), bar.origin.y + bar.size.height / 2};
  win().simulate_drag_to(at(bounds("pane-header-p-web-tests"), 0.2f, 0.5f), empty, false);
  win().draw();
  EXPECT_TRUE(b.model().strip_detach_hover());
  win().simulate_mouse_up(empty);
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-web-3/panes/p-web-tests/detach"});
}

// With more tabs than the strip shows, the chips cut off at its end reach on under the new-tab
// button: a drop there means the end of the strip (or a pane of its own), never a tab out of sight.
TEST_F(ViewTest, AnOverflowingStripTakesDropsOnlyOnTheChipsItShows) {
  std::string listing = "[" + tab_json("t-a", 1, pane_json("a1") + "," + pane_json("a2"),
                                       split_json("s", "right", 0.5, leaf_json("a1"), leaf_json("a2")));
  for (int i = 2; i <= 10; ++i) listing += "," + single_tab_json("t-" + std::to_string(i) + "-a-long-tab-label", i);
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing + "]", 100);
  Bench::route("PATCH", "/api/tabs/t-a/position", "\"status\":204,\"empty\":true");
  Bench::route("POST", "/api/tabs/t-a/panes/a2/detach", "\"status\":204,\"empty\":true");
  b.open_web("t-a", "a1");
  win().draw();
  // A window just so wide that the new-tab button lies over the middle of the cut-off fourth chip.
  const std::string cut = "tab.t-4-a-long-tab-label";
  const auto chip = bounds(cut);
  const float delta = chip.origin.x.value + chip.size.width.value / 2 - win().center_of("open-tab").x.value;
  const auto size = win().window().viewport_size();
  b.t.platform().windows.back()->resize({size.width + gui::px(delta), size.height});
  win().draw();
  const auto plus = win().center_of("open-tab");
  ASSERT_LT(bounds(cut).origin.x.value + bounds(cut).size.width.value * 0.25f, plus.x.value);
  ASSERT_GT(bounds(cut).origin.x.value + bounds(cut).size.width.value * 0.75f, plus.x.value);
  ASSERT_LT(bounds("tabs").origin.x.value + bounds("tabs").size.width.value, plus.x.value);
  hub().control("DELETE", "/__fixture/requests");

  win().simulate_drag_to(win().center_of("tab.t-a"), plus, false);
  win().draw();
  EXPECT_EQ(b.model().tab_drop_hint(), (TabDropHint{TabDropHint::Kind::InsertAt, 10}));
  win().simulate_mouse_up(plus);
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-a/position {\"index\":9}"});

  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  win().simulate_drag_to(at(bounds("pane-header-a2"), 0.2f, 0.5f), plus, false);
  win().draw();
  EXPECT_FALSE(b.model().tab_drop_target());
  EXPECT_TRUE(b.model().strip_detach_hover());
  win().simulate_mouse_up(plus);
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-a/panes/a2/detach"});
}

// A full strip scrolls to the tab that becomes active however it was chosen, and to its end while a
// dragged tab would land there, so that the insertion marker shows.
TEST_F(ViewTest, AFullStripScrollsToTheActiveTabAndToTheDropMarkerAtItsEnd) {
  std::string listing = "[" + single_tab_json("t-a", 1);
  for (int i = 2; i <= 10; ++i) listing += "," + single_tab_json("t-" + std::to_string(i) + "-a-long-tab-label", i);
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing + "]", 100);
  b.open_web("t-a", "t-a-p");
  b.t.platform().windows.back()->resize({px(760), win().window().viewport_size().height});
  win().draw();
  const auto strip = [&] { return bounds("tabs"); };
  auto in_view = [&](const std::string& id) {
    const auto c = bounds(id);
    return c.origin.x.value >= strip().origin.x.value - 0.5f &&
           c.origin.x.value + c.size.width.value <= strip().origin.x.value + strip().size.width.value + 0.5f;
  };
  const std::string last = "t-10-a-long-tab-label";
  ASSERT_FALSE(in_view("tab." + last)) << "the strip must overflow";

  for (const std::string& tab : {last, std::string("t-5-a-long-tab-label"), std::string("t-a")}) {
    b.act([tab](Workbench& me, gui::Window&, gui::Context<Workbench>& c) { me.select_tab(tab, std::nullopt, c); });
    win().draw();
    EXPECT_TRUE(in_view("tab." + tab)) << tab;
  }

  win().simulate_drag_to(win().center_of("tab.t-a"), win().center_of("open-tab"), false);
  win().draw();
  ASSERT_EQ(b.model().tab_drop_hint(), (TabDropHint{TabDropHint::Kind::InsertAt, 10}));
  ASSERT_TRUE(shown("tab-insert-after-" + last));
  EXPECT_TRUE(in_view("tab-insert-after-" + last));
}

// A preview tab takes part in no drop: dragged onto the grid it targets no pane, and a pane dragged
// onto its chip does not make it the drop tab, while the same moves with a kept tab do.
TEST_F(ViewTest, APreviewTabIsNoDropTargetAndItsChipTakesNoPane) {
  const std::string listing = "[" +
      tab_json("t-a", 1, pane_json("a1") + "," + pane_json("a2"), split_json("s", "right", 0.5, leaf_json("a1"), leaf_json("a2"))) + "," +
      tab_json("t-b", 2, pane_json("b1"), leaf_json("b1")) + "," +
      tab_json("t-prev", 3, pane_json("c1"), leaf_json("c1"), ",\"preview\":true") + "]";
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing, 100);
  b.open_web("t-a", "a1");
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  const auto pane = bounds("pane.a2");

  for (const char* chip : {"tab.t-b", "tab.t-prev"}) {
    SCOPED_TRACE(chip);
    const bool kept = std::string(chip) == "tab.t-b";
    win().simulate_drag_to(win().center_of(chip), at(pane, 0.9f, 0.5f), /*release=*/false);
    win().draw();
    EXPECT_EQ(b.model().pane_drop_target().has_value(), kept);
    win().simulate_mouse_up(at(pane, 0.9f, 0.5f));
    b.settle();
    win().draw();
  }
  hub().control("DELETE", "/__fixture/requests");

  const auto header = at(bounds("pane-header-a1"), 0.2f, 0.5f);
  win().simulate_drag_to(header, win().center_of("tab.t-prev"), /*release=*/false);
  win().draw();
  EXPECT_FALSE(b.model().tab_drop_target()) << "a preview tab's chip takes no pane";
  win().simulate_mouse_move(win().center_of("tab.t-b"), gui::MouseButton::Left);
  win().draw();
  EXPECT_EQ(b.model().tab_drop_target(), "t-b");
}
