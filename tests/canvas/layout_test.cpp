/*
 * Builds small card trees by hand and checks the exact coordinates, sizes and connector paths that
 * the grid, columns and tree layouts give them. A layout test fills an Input, hands its in() view
 * to a layout function and looks cards up by key with placed. Expected positions are mostly
 * written as sums of card sizes and gaps, so a changed spacing shows up in the sum that uses it.
 * Single card sizes and the target aspect are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/canvas/layout.h"

using namespace canvas;

namespace {

// Cards other than spaces get a pane id, which a tab needs for its large size in expert mode. A
// test that wants a tab without a pane must reset it.
CanvasCard card(std::string key, CardKind kind, CardState state = CardState::Idle) {
  CanvasCard c;
  c.key = std::move(key);
  c.kind = kind;
  c.state = state;
  if (kind != CardKind::Space) c.pane_id = "p-" + c.key;
  return c;
}

CanvasCard space_with(std::vector<CanvasCard> kids) {
  CanvasCard s = card("space:s", CardKind::Space);
  s.pane_id.reset();
  s.children = std::move(kids);
  return s;
}

// in() hands out pointers to these members, so the Input must outlive the call that reads them. A
// temporary, as in Input{}.in(), lives to the end of the full expression, which is enough for an
// empty layout.
struct Input {
  std::vector<CanvasCard> top;
  std::set<std::string> collapsed;
  SizeMap sizes;
  bool expert = false;
  float aspect = 16.f / 9.f;
  LayoutInput in() const { return {&top, expert, &collapsed, &sizes, aspect}; }
};

// The reference points into l.cards and must not be used once l is assigned again. A missing key
// records a failure without stopping the test, so the static default card gives the caller
// something valid to read.
const PlacedCard& placed(const CanvasLayout& l, std::string_view key) {
  for (const PlacedCard& p : l.cards)
    if (p.card->key == key) return p;
  static PlacedCard none;
  ADD_FAILURE() << "not placed: " << key;
  return none;
}

}  // namespace

TEST(CanvasLayout, CardSizes) {
  SizeMap sizes{{"tab:a", {500, 300}}};
  CanvasCard tab = card("tab:a", CardKind::Tab);
  CanvasCard group = card("tab:g", CardKind::Tab);
  group.pane_id.reset();
  group.children.push_back(card("pane:x", CardKind::Pane));
  CanvasCard file = card("tab:f", CardKind::Tab, CardState::File);
  CanvasCard bare = card("tab:b", CardKind::Tab);
  bare.pane_id.reset();
  CanvasCard fresh = card("tab:n", CardKind::Tab);
  const CanvasCard space = space_with({});
  // The large size counts only in expert mode, for a tab that has a pane and shows no file: the
  // stored size, or 880 by 540 when none is stored.
  struct Case {
    const CanvasCard* c;
    bool expert;
    std::pair<float, float> size;
  } cases[] = {
      {&space, false, {264, 68}}, {&space, true, {264, 68}},  {&tab, false, {264, 108}}, {&tab, true, {500, 300}},
      {&group, true, {264, 108}}, {&file, true, {264, 108}},  {&bare, true, {264, 108}}, {&fresh, true, {880, 540}},
  };
  for (const Case& c : cases) EXPECT_EQ(card_size(c.expert, sizes, *c.c), c.size) << c.c->key << " expert " << c.expert;
}

TEST(CanvasLayout, IslandCentresTheSpaceOverItsTabs) {
  Input r;
  r.expert = true;
  r.top = {space_with({card("tab:a", CardKind::Tab), card("tab:b", CardKind::Tab)})};
  CanvasLayout l = grid_layout(r.in());
  const PlacedCard& a = placed(l, "tab:a");
  const PlacedCard& b = placed(l, "tab:b");
  // The space is 68 high with a gap of 56 below it: 68 + 56 = 124.
  EXPECT_EQ(a.y, 124);
  EXPECT_EQ(a.w, 880);
  EXPECT_EQ(b.x - (a.x + a.w), 24);
  const PlacedCard& s = placed(l, "space:s");
  // From the left edge of the row the tabs' centres are at 440 and 904 + 440 = 1344, so the
  // space's is at 892.
  EXPECT_FLOAT_EQ(s.x + s.w / 2, (a.x + a.w / 2 + b.x + b.w / 2) / 2);
  // The connectors bend on the mid line y = 96.
  ASSERT_EQ(l.paths.size(), 2u);
  // Half of the 56 gap below the space: 68 + 28 = 96.
  EXPECT_EQ(l.paths[0][2].p2.y, 96);
  EXPECT_EQ(l.edges[1], (CardEdge{"space:s", "tab:b"}));
  EXPECT_EQ(l.size.x, 880 * 2 + 24);

  // One tab right under the space: a straight connector.
  r.top = {space_with({card("tab:a", CardKind::Tab)})};
  // This ends the old layout, and a, b and s with it.
  l = grid_layout(r.in());
  ASSERT_EQ(l.paths.size(), 1u);
  EXPECT_EQ(l.paths[0].size(), 2u);
  EXPECT_EQ(l.paths[0][1].tag, SegmentTag::Line);
}

TEST(CanvasLayout, CollapsedCardsHideWhatHangsUnderThem) {
  CanvasCard group = card("tab:g", CardKind::Tab);
  group.children = {card("pane:1", CardKind::Pane), card("pane:2", CardKind::Pane)};
  Input r;
  r.top = {space_with({group})};
  // The space, the group and its two panes. Folding the group below hides the panes; folding the
  // space leaves the space alone.
  EXPECT_EQ(grid_layout(r.in()).cards.size(), 4u);
  // Pane rows stand under their group card, indented by 40.
  CanvasLayout open = grid_layout(r.in());
  EXPECT_EQ(placed(open, "pane:1").x - placed(open, "tab:g").x, 40);
  // Space, gap, group card and a row gap of 16 add up to 248.
  EXPECT_EQ(placed(open, "pane:1").y, 68 + 56 + 108 + 16);
  r.collapsed = {"tab:g"};
  CanvasLayout folded = grid_layout(r.in());
  EXPECT_EQ(folded.cards.size(), 2u);
  r.collapsed = {"space:s"};
  EXPECT_EQ(grid_layout(r.in()).cards.size(), 1u);
}

TEST(CanvasLayout, GridPicksTheRowsThatFitTheAspect) {
  Input r;
  r.expert = true;
  for (const char* k : {"tab:1", "tab:2", "tab:3"}) {
    r.top.push_back(card(k, CardKind::Tab));
    r.sizes[k] = {400, 300};
  }
  CanvasLayout l = grid_layout(r.in());
  // Islands stand 64 apart across and 72 apart down. One row would be 1328 by 300, about 4.4, and
  // one column 400 by 1044, about 0.4. Two and one give 864 by 672, about 1.3, the nearest to
  // 16:9.
  ASSERT_EQ(l.bands.size(), 2u);
  EXPECT_EQ(l.bands[0].keys.size(), 2u);
  EXPECT_EQ(l.bands[1].top, 372);
  EXPECT_EQ(l.size, (Pt{864, 672}));
  EXPECT_EQ(grid_layout(Input{}.in()).size, (Pt{0, 0}));
  // Two islands fill their trial's limit exactly and so share one row.
  r.top.pop_back();
  CanvasLayout two = grid_layout(r.in());
  EXPECT_EQ(two.bands.size(), 1u);
  EXPECT_EQ(two.size, (Pt{864, 300}));
}

TEST(CanvasLayout, ColumnsByState) {
  Input r;
  std::vector<CanvasCard> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(card("tab:w" + std::to_string(i), CardKind::Tab, CardState::Working));
  for (int i = 0; i < 4; ++i) kids.push_back(card("tab:i" + std::to_string(i), CardKind::Tab, CardState::Idle));
  r.top = {space_with(kids)};
  CanvasLayout l = columns_layout(r.in());
  ASSERT_EQ(l.headers.size(), 3u);  // "Other" is left out when empty
  EXPECT_EQ(l.headers[0].label, "Needs you");
  // An empty state column keeps its header and full card width, so the next one still starts at
  // 360.
  EXPECT_EQ(l.headers[0].count, 0u);
  EXPECT_EQ(l.headers[0].width, 264);
  EXPECT_EQ(l.headers[1].x, 264 + 96);
  // Ten units: four cards a column, so the six working agents take two columns.
  EXPECT_EQ(l.headers[1].width, 264 * 2 + 24);
  // The fifth working card opens the second column at 360 + 264 + 24 = 648, while w3 ends the
  // first one at y = 44 + 3 * 124 = 416.
  EXPECT_EQ(placed(l, "tab:w4").x, 264 + 96 + 264 + 24);
  EXPECT_EQ(placed(l, "tab:w4").y, 44);
  EXPECT_EQ(placed(l, "tab:w3").y, 44 + 3 * (108 + 16));
  EXPECT_EQ(l.size.y, 44 + 4 * 108 + 3 * 16);
  EXPECT_TRUE(l.paths.empty());
  // Unlike the empty grid, no cards still leave three headers, 984 wide and 28 high.
  EXPECT_EQ(columns_layout(Input{}.in()).size, (Pt{264 * 3 + 96 * 2, 28}));

  // A small canvas still stacks four cards a column: five working agents make columns of 4 and 1.
  Input few;
  // The working cards come first in kids, so the five kept are w0 to w4.
  kids.resize(5);
  few.top = {space_with(kids)};
  CanvasLayout small = columns_layout(few.in());
  EXPECT_EQ(placed(small, "tab:w3").x, 264 + 96);
  EXPECT_EQ(placed(small, "tab:w3").y, 44 + 3 * (108 + 16));
  EXPECT_EQ(placed(small, "tab:w4").x, 264 + 96 + 264 + 24);
}

TEST(CanvasLayout, TreeRowsAndLeftRail) {
  Input r;
  std::vector<CanvasCard> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(card("tab:" + std::to_string(i), CardKind::Tab));
  r.top = {space_with(kids)};
  CanvasLayout l = tree_layout(r.in(), {});
  // Tabs stand two to a row: 0 and 1, 2 and 3, then 4 alone. Only the order of the rows is
  // checked, not their distance.
  EXPECT_EQ(placed(l, "tab:0").y, placed(l, "tab:1").y);
  EXPECT_GT(placed(l, "tab:2").y, placed(l, "tab:1").y);
  EXPECT_EQ(placed(l, "tab:2").y, placed(l, "tab:3").y);
  EXPECT_GT(placed(l, "tab:4").y, placed(l, "tab:3").y);
  EXPECT_EQ(l.cards.front().card->key, "space:s");  // parents draw first
  // A later row's connector runs along the rail 12 left of the subtree.
  ASSERT_EQ(l.paths.size(), 5u);
  bool rail = false;
  for (const auto& s : l.paths[4]) rail |= std::fabs(s.p1.x - -12) < 0.01f;
  EXPECT_TRUE(rail);
  EXPECT_TRUE(tree_layout(Input{}.in(), {}).cards.empty());
}

TEST(CanvasLayout, TreeCreatorLinks) {
  CanvasCard maker = card("tab:m", CardKind::Tab);
  maker.conversation_id = "cm";
  CanvasCard made = card("tab:x", CardKind::Tab);
  made.created_by = api::Creator{"cm", std::nullopt, std::nullopt, std::nullopt};
  maker.children = {made};
  Input r;
  r.top = {space_with({maker})};
  // The map leads from the made card to its maker, while the link's id names the maker first. That
  // edge becomes a link, so one of the two edges is left in paths.
  CanvasLayout l = tree_layout(r.in(), {{"tab:x", "tab:m"}});
  ASSERT_EQ(l.links.size(), 1u);
  EXPECT_EQ(l.links[0].id, "tab:m>tab:x");
  EXPECT_EQ(l.paths.size(), 1u);  // the space's connector stays a plain path
}

TEST(CanvasLayout, TargetAspect) {
  // A width of zero gives no usable ratio, so the default is 16:9.
  EXPECT_FLOAT_EQ(target_aspect(0, 500), 16.f / 9.f);
  // 1096 / 640 is about 1.71, so the 2.0 expected here is not the ratio of the raw sizes.
  EXPECT_FLOAT_EQ(target_aspect(1096, 640), 2.0f);
  // The result is held between 0.5 and 4; the plain ratios here would be 25 and 0.1.
  EXPECT_FLOAT_EQ(target_aspect(5000, 200), 4.0f);
  EXPECT_FLOAT_EQ(target_aspect(200, 2000), 0.5f);
}
