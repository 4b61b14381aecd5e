/*
 * Reads trees of panes and splits from JSON and checks how an area is divided among the panes.
 * from_json takes text and from_value takes an already parsed value, and both must give the same
 * tree or the same error. place then walks the tree and hands the id and rectangle of each pane to
 * a callback. The ratio of a split is stored as received and is only held within bounds during
 * placing, so reading and placing are tested apart.
 */
#include "api/records/pane_layout.h"

#include <cmath>
#include <limits>
#include <map>

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// The ratio is uneven so that swapped children would show up in the sizes, and 0.25 is exact in
// binary, which lets the tests compare floats with plain equality.
const char* kDownSplit = R"({"kind": "split", "id": "s1", "direction": "down", "ratio": 0.25,
    "first": {"kind": "pane", "paneId": "a"}, "second": {"kind": "pane", "paneId": "b"}})";

// Collects the rectangles by pane id. The map drops the order of the calls, and a repeated id
// would overwrite the earlier rectangle, so the test of order calls place directly.
std::map<std::string, LayoutRect> placed(const PaneLayout& layout, LayoutRect area) {
  std::map<std::string, LayoutRect> out;
  layout.place(area, [&](const std::string& id, LayoutRect r) { out[id] = r; });
  return out;
}

TEST(PaneLayout, LeafInEitherKeyOrder) {
  // The tag may follow the fields it governs. In the array form it comes first, with the fields
  // after it in order. A key that a pane doesn't have, here `direction`, is ignored.
  for (const char* text : {R"({"kind": "pane", "paneId": "p1"})", R"({"paneId": "p1", "kind": "pane"})",
                           R"(["pane", "p1"])", R"({"kind": "pane", "paneId": "p1", "direction": "x"})"}) {
    auto l = PaneLayout::from_json(text);
    ASSERT_TRUE(l) << text << ": " << l.error().message;
    ASSERT_TRUE(l->is_pane());
    EXPECT_EQ(l->as_pane()->pane_id, "p1");
  }
}

TEST(PaneLayout, SplitReadsAndPlaces) {
  auto l = PaneLayout::from_json(kDownSplit);
  ASSERT_TRUE(l) << l.error().message;
  ASSERT_TRUE(l->is_split());
  EXPECT_EQ(l->as_split()->id, "s1");
  EXPECT_EQ(l->as_split()->ratio, 0.25f);
  // Down cuts the height: the first child gets 600 * 0.25 = 150, and the second starts at y 150
  // with the remaining 450.
  auto down = placed(*l, {0, 0, 800, 600});
  EXPECT_EQ(down["a"], (LayoutRect{0, 0, 800, 150}));
  EXPECT_EQ(down["b"], (LayoutRect{0, 150, 800, 450}));

  // as_split() gives access to the tree itself, so this turns the same split around without
  // reading it again. Right cuts the width instead: 800 * 0.25 = 200.
  l->as_split()->direction = SplitDirection::Right;
  auto right = placed(*l, {0, 0, 800, 600});
  EXPECT_EQ(right["a"], (LayoutRect{0, 0, 200, 600}));
  EXPECT_EQ(right["b"], (LayoutRect{200, 0, 600, 600}));
}

TEST(PaneLayout, NestedSplitsPlaceInOrder) {
  // Array and object forms may be mixed within one tree, as the last pane shows.
  auto l = PaneLayout::from_json(R"(["split", "s1", "right", 0.5, ["pane", "a"],
      ["split", "s2", "down", 0.5, ["pane", "b"], {"kind": "pane", "paneId": "c"}]])");
  ASSERT_TRUE(l) << l.error().message;
  std::vector<std::string> order;
  std::vector<LayoutRect> rects;
  // The first child is placed completely before the second, so the callback sees the panes depth
  // first.
  l->place({10, 20, 400, 200}, [&](const std::string& id, LayoutRect r) {
    order.push_back(id);
    rects.push_back(r);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(rects[0], (LayoutRect{10, 20, 200, 200}));
  // The outer split leaves the right half, starting at x 10 + 200 = 210. The inner one halves its
  // height of 200, so `c` starts at y 20 + 100 = 120. The origin of the area must be carried down
  // through both levels.
  EXPECT_EQ(rects[1], (LayoutRect{210, 20, 200, 100}));
  EXPECT_EQ(rects[2], (LayoutRect{210, 120, 200, 100}));
}

TEST(PaneLayout, RatioKeepsWhatTheHubSent) {
  struct Row {
    const char* ratio;
    float expect;
  };
  // Values outside 0..1 are kept, and an integer is accepted as a float. 1e39 fits a double but
  // exceeds the largest float, about 3.4e38, so it becomes infinity rather than an error.
  for (Row row : {Row{"1", 1.0f}, Row{"0.5", 0.5f}, Row{"1.7", 1.7f}, Row{"-0.2", -0.2f},
                  Row{"1e39", std::numeric_limits<float>::infinity()},
                  Row{"-1e39", -std::numeric_limits<float>::infinity()}}) {
    std::string text = std::string(R"(["split", "s", "right", )") + row.ratio + R"(, ["pane", "a"], ["pane", "b"]])";
    auto l = PaneLayout::from_json(text);
    ASSERT_TRUE(l) << row.ratio << ": " << l.error().message;
    EXPECT_EQ(l->as_split()->ratio, row.expect) << row.ratio;
    // The same text goes through the parser and from_value, since narrowing to float must end
    // alike on both roads.
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed);
    auto v = PaneLayout::from_value(*parsed);
    ASSERT_TRUE(v) << row.ratio << ": " << v.error().message;
    EXPECT_EQ(v->as_split()->ratio, row.expect) << row.ratio;
  }
}

// A ratio outside 0..1 (or not finite) must never give a pane of negative or infinite size.
TEST(PaneLayout, LayoutHoldsWildRatiosWithinTheArea) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float ratio;
    float first_w;
  };
  // Ratios above 1 give the first pane the full width and those below 0 give it nothing. NaN needs
  // its own treatment because comparisons with it are false, so a plain clamp would let it
  // through; it splits evenly, 400 of 800.
  for (Row row : {Row{1.7f, 800}, Row{-0.5f, 0}, Row{inf, 800}, Row{-inf, 0},
                  Row{std::numeric_limits<float>::quiet_NaN(), 400}, Row{0.25f, 200}}) {
    auto l = PaneLayout::split("s", SplitDirection::Right, row.ratio, PaneLayout::pane("a"),
                               PaneLayout::pane("b"));
    auto r = placed(l, {0, 0, 800, 600});
    EXPECT_EQ(r["a"].w, row.first_w) << row.ratio;
    EXPECT_EQ(r["b"].w, 800 - row.first_w) << row.ratio;
    // The second pane must begin exactly where the first ends, leaving no gap or overlap.
    EXPECT_EQ(r["b"].x, row.first_w) << row.ratio;
    EXPECT_TRUE(std::isfinite(r["a"].w) && std::isfinite(r["b"].w));
  }
}

TEST(PaneLayout, Failures) {
  const char* split_ab = R"("first": {"kind": "pane", "paneId": "a"}, "second": {"kind": "pane", "paneId": "b"})";
  // Puts the given members in front of two valid children, so a failure can only come from those
  // members.
  auto split_with = [&](const std::string& members) {
    return std::string(R"({"kind": "split", )") + members + ", " + split_ab + "}";
  };
  // A length in an array error leaves out the tag: the split with one child has four fields after
  // `split`. When several fields are missing, the first in field order is named, so `id` is
  // reported before `second`. Two panes with the same id are accepted. The strings behind c_str()
  // are temporaries that live until this whole call ends, so the list must not be moved into a
  // variable.
  records_test::expect_both_roads<PaneLayout>({
      {R"({"paneId": "p1"})", "missing field `kind`"},
      {R"([])", "missing field `kind`"},
      {R"({"kind": "Pane", "paneId": "p1"})", "unknown variant `Pane`, expected `pane` or `split`"},
      {R"({"kind": "row", "paneId": "p1"})", "unknown variant `row`, expected `pane` or `split`"},
      {R"({"kind": 1, "paneId": "p1"})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind": "pane"})", "missing field `paneId`"},
      {R"({"kind": "pane", "paneId": 7})", "invalid type: integer `7`, expected a string"},
      {R"(null)", "invalid type: null, expected internally tagged enum PaneLayout"},
      {R"("pane")", "invalid type: string \"pane\", expected internally tagged enum PaneLayout"},
      {R"(["split", "s1", "right", 0.5, ["pane", "a"]])",
       "invalid length 4, expected struct variant PaneLayout::Split with 5 elements"},
      {R"(["pane"])", "invalid length 0, expected struct variant PaneLayout::Pane with 1 element"},
      {R"({"kind": "split", "direction": "down", "first": {"kind": "pane", "paneId": "a"}})",
       "missing field `id`"},
      {R"({"kind": "split", "id": "s", "direction": "down", "ratio": 0.5, "first": {"kind": "pane", "paneId": "a"}})",
       "missing field `second`"},
      {split_with(R"("id": "s", "direction": "left", "ratio": 0.5)").c_str(),
       "unknown variant `left`, expected `right` or `down`"},
      {split_with(R"("id": "s", "direction": "down", "ratio": "0.5")").c_str(),
       "invalid type: string \"0.5\", expected f32"},
      {split_with(R"("id": "s", "direction": "down", "ratio": null)").c_str(),
       "invalid type: null, expected f32"},
      {split_with(R"("id": "s", "direction": "down", "ratio": 0.5, "size": 3)").c_str(), "ok"},
      {R"(["split", "s", "down", 0.5, ["pane", "a"], ["pane", "a"]])", "ok"},
  });
}

TEST(PaneLayout, KindGivenTwiceFails) {
  EXPECT_EQ(error_of(PaneLayout::from_json(R"({"kind": "pane", "kind": "pane", "paneId": "a"})")),
            "duplicate field `kind`");
}

TEST(PaneLayout, CopiesAreDeep) {
  auto l = PaneLayout::from_json(kDownSplit);
  ASSERT_TRUE(l);
  PaneLayout copy = *l;
  EXPECT_EQ(copy, *l);
  // Writes through the copy's child. If the copy shared its children with the original, the next
  // check would find `z` there.
  std::get<PaneLeaf>(*copy.as_split()->first).pane_id = "z";
  EXPECT_EQ(l->as_split()->first->as_pane()->pane_id, "a");
  EXPECT_FALSE(copy == *l);
}

// The recursion limit bounds the tree: a deep chain of splits in a tab listing still reads.
TEST(PaneLayout, DeepTreeWithinTheReaderLimit) {
  std::string text;
  const int depth = 120;
  // Each round opens a split whose first child is a finished pane and whose second child is the
  // next split, so only one branch grows deep.
  for (int i = 0; i < depth; ++i) text += R"({"kind": "split", "id": "s", "direction": "right", "ratio": 0.5, "first": {"kind": "pane", "paneId": "a"}, "second": )";
  text += R"({"kind": "pane", "paneId": "z"})";
  // One closing brace for each split opened above.
  text += std::string(depth, '}');
  auto l = PaneLayout::from_json(text);
  ASSERT_TRUE(l) << l.error().message;
  int count = 0;
  l->place({0, 0, 100, 100}, [&](const std::string&, LayoutRect) { ++count; });
  // Each of the 120 splits contributes one pane, and the innermost leaf makes 121.
  EXPECT_EQ(count, depth + 1);
}

TEST(PaneLayout, TooDeepIsTheReadersLimit) {
  std::string text;
  // The text is never closed. The reader has to stop at its depth limit before it reaches the end,
  // or the error would be about the input ending early.
  for (int i = 0; i < 130; ++i) text += R"({"kind": "split", "id": "s", "direction": "right", "ratio": 0.5, "first": )";
  EXPECT_EQ(error_of(PaneLayout::from_json(text)), "recursion limit exceeded");
}

}  // namespace
