/*
 * Checks how stored points and drags turn a computed layout into the scene, and the path geometry
 * used with it. World supplies one small grid layout and its parent map; scene() combines these
 * with a map of positions into a new layout. A drag can be computed in two ways, by
 * drag_positions() followed by a full scene(), or by drag_scene() and move_drag() patching a still
 * scene in place, and the tests hold both to the same result. Expected places are mostly given
 * relative to the layout, so they do not depend on its spacing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/canvas/layout.h"

using namespace canvas;

namespace {

CanvasCard card(std::string key, CardKind kind) {
  CanvasCard c;
  c.key = std::move(key);
  c.kind = kind;
  if (kind != CardKind::Space) c.pane_id = "p";
  return c;
}

// The tree is space:s with tab:a and tab:g, the latter holding pane:1 and pane:2. Placed cards
// refer to their cards by pointer, so top must stay unchanged while a layout of it is in use.
struct World {
  std::vector<CanvasCard> top;
  CanvasLayout layout;
  ParentMap parents;
  World() {
    CanvasCard group = card("tab:g", CardKind::Tab);
    // A tab that groups panes has no pane of its own, which also keeps it out of the sibling keys
    // tested below.
    group.pane_id.reset();
    group.children = {card("pane:1", CardKind::Pane), card("pane:2", CardKind::Pane)};
    // Cards are copied into their parents, so each level must be complete before it is added to
    // the next.
    CanvasCard space = card("space:s", CardKind::Space);
    space.children = {card("tab:a", CardKind::Tab), group};
    top = {space};
    std::set<std::string> none;
    SizeMap sizes;
    layout = grid_layout({&top, false, &none, &sizes, 16.f / 9.f});
    parents = parent_keys(top);
  }
  // An unknown key yields the first card, so a misspelt one shows up as wrong coordinates. The
  // layout must not be empty.
  const PlacedCard& at(const CanvasLayout& l, std::string_view key) const {
    for (const PlacedCard& p : l.cards)
      if (p.card->key == key) return p;
    return l.cards.front();
  }
};

}  // namespace

TEST(CanvasScene, WithoutPositionsTheSceneIsTheLayout) {
  World w;
  CanvasLayout s = scene(w.layout, w.parents, {});
  ASSERT_EQ(s.cards.size(), w.layout.cards.size());
  for (std::size_t i = 0; i < s.cards.size(); ++i) EXPECT_EQ(s.cards[i].x, w.layout.cards[i].x);
  EXPECT_EQ(s.paths, w.layout.paths);
  EXPECT_EQ(s.origin, (Pt{0, 0}));
  EXPECT_EQ(s.size, w.layout.size);
}

TEST(CanvasScene, StoredPointsMoveSubtreesAndReroute) {
  World w;
  const PlacedCard space = w.at(w.layout, "space:s");
  // A stored point is an absolute place, not an offset, hence the sum. Cards without a point of
  // their own keep their offset from the parent.
  CanvasLayout whole = scene(w.layout, w.parents, {{"space:s", {space.x + 100, space.y + 50}}});
  EXPECT_EQ(w.at(whole, "pane:2").x, w.at(w.layout, "pane:2").x + 100);
  EXPECT_EQ(w.at(whole, "pane:2").y, w.at(w.layout, "pane:2").y + 50);
  EXPECT_EQ(whole.paths[0][0].p1.x, w.layout.paths[0][0].p1.x + 100);  // moved, not re-routed
  EXPECT_EQ(whole.paths[0].size(), w.layout.paths[0].size());

  const PlacedCard g = w.at(w.layout, "tab:g");
  CanvasLayout one = scene(w.layout, w.parents, {{"tab:g", {g.x + 300, g.y}}});
  EXPECT_EQ(w.at(one, "pane:1").x, w.at(w.layout, "pane:1").x + 300);
  EXPECT_EQ(w.at(one, "tab:a").x, w.at(w.layout, "tab:a").x);
  // The space's connector to the moved tab is the two-curve path; inside the tab they move.
  ASSERT_EQ(one.edges[1].to, "tab:g");
  // The three segments are the starting move and the two curves; the last ends at the middle of
  // the tab's top edge.
  ASSERT_EQ(one.paths[1].size(), 3u);
  EXPECT_EQ(one.paths[1][2].p2, (Pt{g.x + 300 + g.w / 2, g.y}));
  EXPECT_EQ(one.paths[2][0].p1.x, w.layout.paths[2][0].p1.x + 300);

  // A stored point equal to the layout's own place does not count as a move, so the connectors
  // keep the layout's route.
  CanvasLayout same = scene(w.layout, w.parents, {{"tab:g", {g.x, g.y}}});
  EXPECT_EQ(same.paths, w.layout.paths);
}

TEST(CanvasScene, DragPositions) {
  World w;
  const auto present = present_keys(w.top);
  // One descendant of the dragged tab, one card that no longer exists and one unrelated card: the
  // first moves, the second is dropped, the third stays.
  PositionMap stored{{"pane:1", {5, 5}}, {"tab:gone", {1, 1}}, {"tab:a", {9, 9}}};
  PositionMap d = drag_positions(&stored, "tab:g", present, w.parents, {100, 200}, {10.4f, -3.6f});
  // Only the dragged card is rounded: 100 + 10.4 gives 110 and 200 - 3.6 gives 196, while pane:1
  // keeps its fraction.
  EXPECT_EQ(d.at("tab:g"), (Pt{110, 196}));
  EXPECT_NEAR(d.at("pane:1").x, 15.4, 1e-4);  // a descendant moves with it
  EXPECT_NEAR(d.at("pane:1").y, 1.4, 1e-4);
  EXPECT_EQ(d.at("tab:a"), (Pt{9, 9}));
  EXPECT_FALSE(d.contains("tab:gone"));
  // Null means no stored positions. Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes
  // -3.
  EXPECT_EQ(drag_positions(nullptr, "tab:a", present, w.parents, {0, 0}, {2.5f, -2.5f}).at("tab:a"), (Pt{3, -3}));
}

// Moving only the dragged cards over the still scene gives the scene of the whole drag, in the
// grid (every card placed by the layout) and among free positions.
TEST(CanvasScene, ADragMovesItsCardsAsTheWholeSceneWould) {
  World w;
  const auto present = present_keys(w.top);
  const PlacedCard g = w.at(w.layout, "tab:g");
  // pane:1 has no point here, so it follows tab:g, whereas pane:2 lies apart from its parent.
  const PositionMap free{{"tab:g", {g.x + 40, g.y + 8}}, {"pane:2", {3, 500}}, {"tab:a", {-200, 30}}};
  struct Case {
    const char* key;
    const PositionMap* stored;
    Pt delta;
  };
  for (const Case& c : {Case{"tab:g", nullptr, {10.4f, -3.6f}}, Case{"space:s", nullptr, {-70, 12.25f}}, Case{"pane:1", nullptr, {5, 5}},
                        Case{"tab:g", &free, {10.4f, -3.6f}}, Case{"pane:2", &free, {-1, 2}}, Case{"space:s", &free, {0.2f, 0.2f}},
                        Case{"pane:1", &free, {33, -9}}}) {
    SCOPED_TRACE(std::string(c.key) + (c.stored ? " free" : " grid"));
    const PositionMap still = c.stored ? *c.stored : PositionMap{};
    PositionMap all = still;
    // In the grid nothing is stored, so the full computation is given a point for every card;
    // drag_scene gets null and must reach the same places.
    if (!c.stored)
      for (const PlacedCard& p : w.layout.cards) all[p.card->key] = {p.x, p.y};
    // The start comes from the still scene, since a card such as pane:1 may have no stored point.
    const Pt start{w.at(scene(w.layout, w.parents, still), c.key).x, w.at(scene(w.layout, w.parents, still), c.key).y};
    const CanvasLayout whole = scene(w.layout, w.parents, drag_positions(&all, c.key, present, w.parents, start, c.delta));
    CanvasLayout moved = scene(w.layout, w.parents, still);
    const DragScene drag = drag_scene(w.layout, w.parents, c.stored, c.key, start);
    move_drag(drag, w.layout, w.parents, present, c.delta, moved);
    ASSERT_EQ(moved.cards.size(), whole.cards.size());
    for (std::size_t i = 0; i < whole.cards.size(); ++i) {
      // Compared exactly, so both ways must round and add alike.
      EXPECT_EQ(moved.cards[i].x, whole.cards[i].x) << whole.cards[i].card->key;
      EXPECT_EQ(moved.cards[i].y, whole.cards[i].y) << whole.cards[i].card->key;
    }
    EXPECT_EQ(moved.paths, whole.paths);
    EXPECT_EQ(moved.edges, whole.edges);
    EXPECT_EQ(moved.origin, whole.origin);
    EXPECT_EQ(moved.size, whole.size);
  }
}

TEST(CanvasScene, SiblingKeys) {
  World w;
  EXPECT_EQ(sibling_keys(w.top, "pane:1"), (std::vector<std::string>{"pane:1", "pane:2"}));
  EXPECT_EQ(sibling_keys(w.top, "space:s"), (std::vector<std::string>{"space:s"}));
  // Under the space: only the cards that take a size (the group tab does not).
  EXPECT_EQ(sibling_keys(w.top, "tab:a"), (std::vector<std::string>{"tab:a"}));
}

TEST(CanvasGeometry, FlattenDashAndDistance) {
  auto lines = flatten_path({{SegmentTag::Move, {0, 0}, {}}, {SegmentTag::Line, {10, 0}, {}}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 2u);
  auto curve = flatten_path({{SegmentTag::Line, {5, 5}, {}}, {SegmentTag::Move, {0, 0}, {}}, {SegmentTag::Quad, {10, 0}, {10, 10}}});
  ASSERT_EQ(curve.size(), 1u);  // a line before the first move joins nothing
  // The start and six points along the curve.
  ASSERT_EQ(curve[0].size(), 7u);
  EXPECT_EQ(curve[0].back(), (Pt{10, 10}));

  // With no paths the third argument comes back as the distance.
  EXPECT_EQ(distance_to_paths({}, {1, 1}, 7), 7);
  EXPECT_FLOAT_EQ(distance_to_paths(lines, {5, 3}, 100), 3);
  // The nearest point is the end at (10, 0), 3 across and 4 up, which gives 5.
  EXPECT_FLOAT_EQ(distance_to_paths(lines, {13, 4}, 100), 5);  // clamped to the end
  EXPECT_FLOAT_EQ(distance_to_paths({{{1, 1}}}, {4, 5}, 100), 5);
}

TEST(CanvasGeometry, RoundedPath) {
  // Close points merge and a straight run loses its middle corner.
  Path p = rounded_path({{0, 0}, {0.2f, 0.3f}, {0, 10}, {0, 20}, {20, 20}}, 6);
  // Left are (0, 0), (0, 20) and (20, 20): a move, a line to 6 before the corner (20 - 6 = 14), a
  // curve ending 6 past it, and a line.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].p1, (Pt{0, 0}));
  EXPECT_EQ(p[1].p1, (Pt{0, 14}));
  EXPECT_EQ(p[2].tag, SegmentTag::Quad);
  EXPECT_EQ(p[2].p2, (Pt{6, 20}));
  EXPECT_EQ(p[3].p1, (Pt{20, 20}));
  // A short leg shrinks the radius to half of it.
  Path tight = rounded_path({{0, 0}, {0, 10}, {4, 10}}, 6);
  // The second leg is 4 long, so the radius drops from 6 to 2 and the curve ends at x = 2.
  EXPECT_EQ(tight[2].p2, (Pt{2, 10}));
  Path one = rounded_path({{3, 3}}, 6);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1].p1, (Pt{3, 3}));
  EXPECT_TRUE(rounded_path({}, 6).empty());
}
