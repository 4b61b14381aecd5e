/*
 * Checks the layout tree's functions on small hand-built trees, with no window or hub. The trees
 * come from three builders, and the results are compared as whole values or as an empty optional
 * where no answer exists.
 */
#include <gtest/gtest.h>

#include "state/workbench/pane_layout_tree.h"

using api::PaneLayout;
using api::SplitDirection;
using namespace pane_layout;

namespace {

PaneLayout leaf(const char* id) { return PaneLayout::pane(id); }
// The second child lies to the right of the first, and `r` is the first child's share of the
// width. `down` does the same with the height.
PaneLayout right(const char* id, float r, PaneLayout a, PaneLayout b) {
  return PaneLayout::split(id, SplitDirection::Right, r, std::move(a), std::move(b));
}
PaneLayout down(const char* id, float r, PaneLayout a, PaneLayout b) {
  return PaneLayout::split(id, SplitDirection::Down, r, std::move(a), std::move(b));
}

TEST(PaneLayoutTree, LaysOutPanesInTreeOrderAndSplitsAfterTheirChildren) {
  std::vector<PaneRect> panes;
  std::vector<SplitRect> splits;
  layout_rects(right("s1", 0.25f, leaf("A"), down("s2", 0.5f, leaf("B"), leaf("C"))), {0, 0, 1000, 600}, panes, splits);
  ASSERT_EQ(panes.size(), 3u);
  // 0.25 * 1000 = 250 for A; the remaining 750 x 600 is halved in height for B and C.
  EXPECT_EQ(panes[0], (PaneRect{"A", {0, 0, 250, 600}}));
  EXPECT_EQ(panes[1], (PaneRect{"B", {250, 0, 750, 300}}));
  EXPECT_EQ(panes[2], (PaneRect{"C", {250, 300, 750, 300}}));
  ASSERT_EQ(splits.size(), 2u);
  // The inner split comes first. Each rect is the whole area that the split divides, not the line
  // between its children.
  EXPECT_EQ(splits[0].id, "s2");
  EXPECT_EQ(splits[0].rect, (api::LayoutRect{250, 0, 750, 600}));
  EXPECT_EQ(splits[1].id, "s1");

  // Emptied so that the counts below speak of the second call alone.
  panes.clear();
  splits.clear();
  layout_rects(leaf("A"), {0, 0, 1, 1}, panes, splits);
  EXPECT_EQ(panes.size(), 1u);
  EXPECT_TRUE(splits.empty());
}

TEST(PaneLayoutTree, EnclosingSplitIsTheInnermostOfTheWantedDirection) {
  PaneLayout t = right("outer", 0.5f, leaf("A"), down("inner", 0.3f, leaf("B"), leaf("C")));
  // C sits directly in "inner", but that split runs down, so the search goes on outward to
  // "outer".
  EXPECT_EQ(enclosing_split(t, "C", SplitDirection::Right), (SplitRef{"outer", 0.5f}));
  EXPECT_EQ(enclosing_split(t, "C", SplitDirection::Down), (SplitRef{"inner", 0.3f}));
  EXPECT_EQ(enclosing_split(t, "A", SplitDirection::Down), std::nullopt);
  EXPECT_EQ(enclosing_split(t, "Z", SplitDirection::Right), std::nullopt);
}

TEST(PaneLayoutTree, WithRatioChangesOnlyThatSplit) {
  PaneLayout t = right("outer", 0.5f, leaf("A"), down("inner", 0.3f, leaf("B"), leaf("C")));
  PaneLayout changed = with_ratio(t, "inner", 0.7f);
  EXPECT_EQ(enclosing_split(changed, "B", SplitDirection::Down)->ratio, 0.7f);
  EXPECT_EQ(enclosing_split(changed, "B", SplitDirection::Right)->ratio, 0.5f);
  EXPECT_EQ(enclosing_split(t, "B", SplitDirection::Down)->ratio, 0.3f);  // the input stays
  // An unknown split id gives back an equal tree, not an error.
  EXPECT_EQ(with_ratio(t, "nope", 0.9f), t);
}

TEST(PaneLayoutTree, NeighbourIsTheFirstLeafOfTheSibling) {
  PaneLayout t = right("s1", 0.5f, leaf("A"), down("s2", 0.5f, leaf("B"), leaf("C")));
  EXPECT_EQ(neighbour_of(t, "A"), "B");
  EXPECT_EQ(neighbour_of(t, "B"), "C");
  EXPECT_EQ(neighbour_of(t, "C"), "B");
  // With the sibling on the left the answer is still its first leaf, B.
  EXPECT_EQ(neighbour_of(right("s", 0.5f, down("d", 0.5f, leaf("B"), leaf("C")), leaf("A")), "A"), "B");
  EXPECT_EQ(neighbour_of(leaf("A"), "A"), std::nullopt);
  EXPECT_EQ(neighbour_of(t, "Z"), std::nullopt);
}

TEST(PaneLayoutTree, RatioLimitsKeepEachSideAtItsLeastSize) {
  struct Case {
    float extent;
    SplitDirection direction;
    float low, high;
  } cases[] = {
      {300, SplitDirection::Right, 0.5f, 0.5f},
      {960, SplitDirection::Down, 0.1f, 0.9f},
      {800, SplitDirection::Right, 0.2f, 0.8f},
      {0, SplitDirection::Right, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    RatioLimits l = ratio_limits(c.extent, c.direction);
    EXPECT_FLOAT_EQ(l.low, c.low) << c.extent;
    EXPECT_FLOAT_EQ(l.high, c.high) << c.extent;
  }
  EXPECT_FLOAT_EQ(clamp_ratio(0.05f, ratio_limits(800, SplitDirection::Right)), 0.2f);
  // NaN compares false with everything, so ordinary bounds checks would let it through; it has to
  // end in the middle.
  EXPECT_FLOAT_EQ(clamp_ratio(std::numeric_limits<float>::quiet_NaN(), ratio_limits(800, SplitDirection::Right)), 0.5f);
}

}  // namespace
