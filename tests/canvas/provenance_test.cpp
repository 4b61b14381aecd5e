#include <gtest/gtest.h>

#include <cmath>

#include "state/canvas/model.h"
#include "state/canvas/provenance.h"

using namespace canvas;
using namespace canvas_provenance;

namespace {

api::Creator by_conv(std::string id) { return api::Creator{std::move(id), std::nullopt, std::nullopt, std::nullopt}; }
api::Creator by_pane(std::string id) { return api::Creator{std::nullopt, std::nullopt, std::move(id), std::nullopt}; }

CanvasCard space(std::string id, std::vector<CanvasCard> kids = {}, std::optional<api::Creator> creator = std::nullopt) {
  CanvasCard c;
  c.key = "space:" + id;
  c.kind = CardKind::Space;
  c.children = std::move(kids);
  c.created_by = std::move(creator);
  return c;
}

CanvasCard agent(std::string id, std::optional<std::string> conv, std::optional<api::Creator> creator = std::nullopt) {
  CanvasCard c;
  c.key = "tab:" + id;
  c.kind = CardKind::Tab;
  c.pane_id = "p" + id;
  c.conversation_id = std::move(conv);
  c.created_by = std::move(creator);
  return c;
}

std::vector<std::string> keys(const std::vector<CanvasCard>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(c.key);
  return out;
}

}  // namespace

TEST(CanvasProvenance, CreatorLookupByConversationOrBarePane) {
  CanvasCard with = agent("a", "ca");
  CanvasCard bare = agent("b", std::nullopt);
  CanvasCard s = space("s");
  std::vector<PlacedCard> cards{{&s, 0, 0, 1, 1, 0}, {&with, 0, 0, 1, 1, 0}, {&bare, 0, 0, 1, 1, 0}};
  EXPECT_EQ(creator_of(by_conv("ca"), cards), &cards[1]);
  EXPECT_EQ(creator_of(by_pane("pb"), cards), &cards[2]);
  EXPECT_EQ(creator_of(by_pane("pa"), cards), nullptr);  // a card with a conversation is found only by it
  EXPECT_TRUE(same_creator(by_pane("x"), by_pane("x")));
  EXPECT_FALSE(same_creator(by_conv("x"), by_pane("x")));
  EXPECT_FALSE(same_creator(std::nullopt, std::nullopt));
}

TEST(CanvasProvenance, CreatorFirstOrder) {
  // c was made by a; x and y made each other; a is a root.
  std::vector<CanvasCard> items{space("x", {agent("x1", "cx")}, by_conv("cy")), space("c", {}, by_conv("ca")),
                                space("a", {agent("a1", "ca")}), space("y", {agent("y1", "cy")}, by_conv("cx"))};
  EXPECT_EQ(keys(order_by_creator(items)), (std::vector<std::string>{"space:a", "space:c", "space:x", "space:y"}));
}

TEST(CanvasProvenance, CreatorForestMovesDeepestFirst) {
  CanvasCard a_pane = agent("a2", "ca");
  a_pane.kind = CardKind::Pane;
  a_pane.key = "pane:a2";
  CanvasCard a_group = agent("a1", std::nullopt);
  a_group.children = {a_pane};
  std::vector<CanvasCard> items{space("c", {agent("c1", "cc")}, by_conv("cb")), space("a", {a_group}),
                                space("b", {agent("b1", "cb")}, by_conv("ca")), space("loop", {agent("l1", "cl")}, by_conv("cl"))};
  auto [roots, created] = creator_forest(items);
  EXPECT_EQ(keys(roots), (std::vector<std::string>{"space:a", "space:loop"}));
  EXPECT_EQ(created.at("space:b"), "pane:a2");  // under the pane card, not its tab
  EXPECT_EQ(created.at("space:c"), "tab:b1");
  const CanvasCard* pane = find_card(roots, "pane:a2");
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->children.size(), 1u);
  EXPECT_EQ(pane->children[0].key, "space:b");
  EXPECT_NE(find_card(pane->children, "space:c"), nullptr);
}

TEST(CanvasProvenance, LinksBetweenIslandsAndNotWithinOne) {
  // b's space was created by a's agent; inside a, a2 was made by a1 (same top card: no link).
  std::vector<CanvasCard> items{space("a", {agent("a1", "ca"), agent("a2", "cz", by_conv("ca"))}), space("b", {agent("b1", "cb", by_conv("ca"))}, by_conv("ca"))};
  std::vector<PlacedCard> placed;
  placed.push_back({&items[0], 0, 0, 264, 68, 0});
  placed.push_back({&items[0].children[0], 0, 124, 264, 108, 1});
  placed.push_back({&items[0].children[1], 300, 124, 264, 108, 1});
  placed.push_back({&items[1], 700, 0, 264, 68, 0});
  placed.push_back({&items[1].children[0], 700, 124, 264, 108, 1});
  auto ls = links(items, placed, {{"space:a"}, {"space:b"}});
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0].id, "tab:a1>space:b");
  EXPECT_EQ(ls[0].members, (std::vector<std::string>{"tab:b1"}));
  EXPECT_EQ(lit_keys(ls[0]), (std::set<std::string>{"space:b", "tab:a1", "tab:b1"}));
  EXPECT_EQ(member_targets(ls[0]).at("tab:b1"), "space:b");
  // It leaves the creator's right edge 20 below its top and enters the space card at mid height.
  ASSERT_FALSE(ls[0].path.empty());
  EXPECT_EQ(ls[0].path.front().p1, (Pt{264, 144}));
  EXPECT_EQ(ls[0].path.back().p1, (Pt{700, 34}));
  EXPECT_LT(distance_to_link(ls[0].path, {264, 144}), 0.01f);
  EXPECT_EQ(distance_to_link({}, {0, 0}), std::numeric_limits<float>::infinity());
  // Between islands it drops 36 below the creator's island, goes out to the left lane (12 left
  // of everything) and up to 36 above the created card's island.
  float x0 = 1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& s : ls[0].path) x0 = std::min(x0, s.p1.x), y0 = std::min(y0, s.p1.y), y1 = std::max(y1, s.p1.y);
  EXPECT_EQ(x0, -12);
  EXPECT_EQ(y0, -36);
  EXPECT_EQ(y1, 232 + 36);

  // Without islands the line runs along the bottom lane, 28 below the lowest card.
  auto bottom = links(items, placed, {});
  float lowest = 0;
  for (const auto& s : bottom[0].path) lowest = std::max(lowest, std::max(s.p1.y, s.p2.y));
  EXPECT_EQ(lowest, 232 + 28);

  // A tab made by an agent of another space, its space card made by nobody: the line runs to the
  // tab itself and stands for it alone. A tab made by an agent of its own space gets none.
  std::vector<CanvasCard> across{space("a", {agent("a1", "ca")}), space("b", {agent("b1", "cb", by_conv("ca")), agent("b2", "cc", by_conv("cb"))})};
  std::vector<PlacedCard> at;
  at.push_back({&across[0], 0, 0, 264, 68, 0});
  at.push_back({&across[0].children[0], 0, 124, 264, 108, 1});
  at.push_back({&across[1], 700, 0, 264, 68, 0});
  at.push_back({&across[1].children[0], 700, 124, 264, 108, 1});
  at.push_back({&across[1].children[1], 1000, 124, 264, 108, 1});
  auto tab_links = links(across, at, {{"space:a"}, {"space:b"}});
  ASSERT_EQ(tab_links.size(), 1u);
  EXPECT_EQ(tab_links[0].id, "tab:a1>tab:b1");
  EXPECT_TRUE(tab_links[0].members.empty());
  ASSERT_FALSE(tab_links[0].path.empty());
  EXPECT_EQ(tab_links[0].path.back().p1, (Pt{700, 144}));  // into the tab from the left, 20 below its top
}

TEST(CanvasProvenance, CreatorsChainsAndDistances) {
  CanvasCard spc = space("s");
  spc.conversation_id = "cx";  // a space card is never a creator, whatever it holds
  CanvasCard with = agent("a", "cx");
  CanvasCard twin = agent("t", "cx");
  CanvasCard bare = agent("b", std::nullopt);
  CanvasCard conv_pane = agent("c", "cc");
  conv_pane.pane_id = "pb";
  const std::vector<PlacedCard> cands{{&spc, 0, 0, 1, 1, 0}, {&with, 0, 0, 1, 1, 0}, {&twin, 0, 0, 1, 1, 0},
                                      {&conv_pane, 0, 0, 1, 1, 0}, {&bare, 0, 0, 1, 1, 0}};
  // A named conversation that no card shows: no fall-back to the pane.
  EXPECT_EQ(creator_of(api::Creator{"gone", std::nullopt, std::string("pb"), std::nullopt}, cands), nullptr);
  EXPECT_EQ(creator_of(by_pane("pb"), cands), &cands[4]);  // the pane's card without a conversation
  EXPECT_EQ(creator_of(by_conv("cx"), cands), &cands[1]);  // the first of two with that conversation

  using L = std::vector<std::optional<std::size_t>>;
  using D = std::vector<std::pair<bool, std::size_t>>;
  EXPECT_EQ(chain_depths(L{std::nullopt, 0, 1}, 0, 3), (D{{true, 0}, {true, 1}, {true, 2}}));
  EXPECT_EQ(chain_depths(L{1, 0}, 0, 2), (D{{false, 1}, {false, 1}}));

  // A link's distance: a zero-length stretch measures to its start; an empty path is never near.
  canvas::Path zero{canvas::PathSegment{canvas::SegmentTag::Move, {0, 0}, {}},
                    canvas::PathSegment{canvas::SegmentTag::Line, {0, 0}, {}}};
  EXPECT_FLOAT_EQ(distance_to_link(zero, {3, 4}), 5);
  EXPECT_TRUE(std::isinf(distance_to_link({}, {3, 4})));
}
