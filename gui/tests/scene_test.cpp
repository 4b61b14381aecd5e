#include "gui/scene.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using gui::DeviceBounds;

DeviceBounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

gui::Quad quad(DeviceBounds b) {
  gui::Quad q;
  q.bounds = b;
  q.content_mask.bounds = rect(0, 0, 1e6f, 1e6f);
  return q;
}
gui::MonochromeSprite glyph(DeviceBounds b) {
  gui::MonochromeSprite s;
  s.bounds = b;
  s.content_mask.bounds = rect(0, 0, 1e6f, 1e6f);
  return s;
}

// Where each quad and glyph is drawn: (batch number, place in the batch).
struct DrawPlace {
  std::size_t batch, index;
  bool operator<(const DrawPlace& o) const { return batch != o.batch ? batch < o.batch : index < o.index; }
};
template <class T>
DrawPlace place_of(const gui::Scene& s, const T* p) {
  auto batches = s.batches();
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if constexpr (std::is_same_v<T, gui::Quad>) {
      auto q = batches[i].quads;
      if (!q.empty() && p >= q.data() && p < q.data() + q.size()) return {i, std::size_t(p - q.data())};
    } else {
      auto m = batches[i].monochrome_sprites;
      if (!m.empty() && p >= m.data() && p < m.data() + m.size()) return {i, std::size_t(p - m.data())};
    }
  }
  ADD_FAILURE() << "not drawn";
  return {};
}
// Where the primitive of `list` at (x, y) is drawn: finishing sorts each kind, so primitives are
// found again by where they are.
template <class List>
DrawPlace place_at(const gui::Scene& s, const List& list, float x, float y) {
  for (const auto& p : list)
    if (p.bounds.left() == x && p.bounds.top() == y) return place_of(s, &p);
  ADD_FAILURE() << "nothing at " << x << "," << y;
  return DrawPlace{};
}

TEST(SceneBatching, RowsOfTextAndBoxesShareBatches) {
  // A 1440 × 900 frame: a window background, 37 rows of 24 px (not aligned to anything), each
  // with a hover box, a badge and 60 glyphs on it, and separators between the rows.
  gui::Scene s;
  s.insert(quad(rect(0, 0, 1440, 900)));
  for (int row = 0; row < 37; ++row) {
    float y = 3 + row * 24.0f;
    s.insert(quad(rect(0, y, 1440, 24)));
    s.insert(quad(rect(1380, y + 4, 40, 16)));
    for (int g = 0; g < 60; ++g) s.insert(glyph(rect(8 + g * 9.0f, y + 5, 8, 14)));
    gui::Underline sep;
    sep.bounds = rect(0, y + 23, 1440, 1);
    sep.content_mask.bounds = rect(0, 0, 1440, 900);
    s.insert(sep);
  }
  s.finish();
  EXPECT_LE(s.batches().size(), 6u);
}

TEST(SceneBatching, OverlappingPrimitivesKeepTheirPaintOrder) {
  gui::Scene s;
  s.insert(quad(rect(0, 0, 100, 100)));  // panel
  s.insert(glyph(rect(10, 10, 8, 14)));  // text on it
  s.insert(quad(rect(5, 5, 30, 30)));    // a popup over the text
  s.insert(glyph(rect(12, 12, 8, 14)));  // text on the popup
  s.insert(quad(rect(200, 0, 50, 50)));  // a box beside everything: no need to wait
  s.insert(glyph(rect(300, 0, 8, 14)));
  s.insert(glyph(rect(300, 4, 8, 14)));  // same kind overlapping: one batch, in paint order
  s.finish();
  auto at = [&](const auto& list, float x, float y) { return place_at(s, list, x, y); };
  const auto& q = s.quads();
  const auto& m = s.monochrome_sprites();
  auto panel = at(q, 0, 0), box_beside = at(q, 200, 0), popup = at(q, 5, 5);
  auto under = at(m, 10, 10), over = at(m, 12, 12);
  EXPECT_TRUE(panel < under);
  EXPECT_TRUE(under < popup);
  EXPECT_TRUE(popup < over);
  EXPECT_EQ(box_beside.batch, panel.batch);
  auto first = at(m, 300, 0), second = at(m, 300, 4);
  EXPECT_EQ(first.batch, under.batch);
  EXPECT_EQ(first.batch, second.batch);
  EXPECT_LT(first.index, second.index);
  EXPECT_LE(s.batches().size(), 4u);
}

TEST(SceneBatching, ClippedAndBlurredExtentsDecideOverlap) {
  gui::Scene s;
  // A glyph clipped by its scroll view does not overlap the box below the view.
  auto clipped = glyph(rect(10, 90, 8, 14));
  clipped.content_mask.bounds = rect(0, 0, 100, 95);
  s.insert(clipped);
  s.insert(quad(rect(0, 96, 100, 20)));
  // A shadow's blur reaches a box 6 px away: the box goes above it.
  gui::Shadow shadow;
  shadow.bounds = rect(200, 0, 50, 50);
  shadow.blur_radius = 8;
  shadow.content_mask.bounds = rect(0, 0, 1e6f, 1e6f);
  s.insert(shadow);
  s.insert(quad(rect(256, 0, 20, 20)));
  s.finish();
  EXPECT_EQ(s.quads()[0].order, 1u);
  EXPECT_GT(s.quads()[1].order, s.shadows()[0].order);
}

// Layers against the rule they follow, found the slow way: each primitive one above every earlier
// one of another kind that its visible part overlaps, and level with those of its own kind. Panels
// that cover cells whole, primitives reaching off the grid on every side and masks that clip are mixed in.
TEST(SceneBatching, LayersAreThoseOfEveryOverlapComparedPairByPair) {
  std::mt19937 rng(7);
  auto pick = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int round = 0; round < 20; ++round) {
    gui::Scene scene;
    struct Placed {
      bool quad;
      std::size_t ix;
      DeviceBounds visible;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 300; ++i) {
      // Every other round starts with the backgrounds of a window and of a view over all of it.
      if (i < 2 && round % 2 == 0) {
        scene.insert(quad(rect(0, 0, 1440, 900)));
        placed.push_back({true, scene.quads().size() - 1, rect(0, 0, 1440, 900)});
        continue;
      }
      const int shape = static_cast<int>(pick(0, 10));
      DeviceBounds b = shape == 0   ? rect(pick(-200, 600), pick(-200, 600), pick(300, 900), pick(300, 900))  // a panel
                       : shape == 1 ? rect(pick(-40000, -100), pick(-100, 500), pick(10, 300), pick(10, 40))  // off the grid
                       : shape == 2 ? rect(pick(32700, 32800), pick(0, 500), pick(10, 300), pick(10, 40))
                                    : rect(pick(-20, 700), pick(-20, 700), pick(1, 200), pick(1, 40));  // rows, glyphs
      DeviceBounds mask = pick(0, 1) < 0.3f ? rect(pick(0, 300), pick(0, 300), pick(50, 400), pick(50, 400)) : rect(-1e6f, -1e6f, 2e6f, 2e6f);
      const bool as_quad = pick(0, 1) < 0.5f;
      if (as_quad) {
        gui::Quad q = quad(b);
        q.content_mask.bounds = mask;
        scene.insert(q);
        placed.push_back({true, scene.quads().size() - 1, b.intersect(mask)});
      } else {
        gui::MonochromeSprite g = glyph(b);
        g.content_mask.bounds = mask;
        scene.insert(g);
        placed.push_back({false, scene.monochrome_sprites().size() - 1, b.intersect(mask)});
      }
    }
    auto order_of = [&](const Placed& p) {
      return p.quad ? scene.quads()[p.ix].order : scene.monochrome_sprites()[p.ix].order;
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
      uint32_t want = 1;
      const DeviceBounds& v = placed[i].visible;
      if (v.size.width > 0 && v.size.height > 0)
        for (std::size_t j = 0; j < i; ++j)
          if (placed[j].visible.size.width > 0 && placed[j].visible.size.height > 0 && placed[j].visible.intersects(v))
            want = std::max(want, order_of(placed[j]) + (placed[j].quad != placed[i].quad));
      ASSERT_EQ(order_of(placed[i]), want) << "round " << round << ", primitive " << i;
    }
  }
}

// A cell whose top layer holds two kinds lifts a primitive of either kind above the other, however
// many of one kind came last: a highlight over a label and the boxes beside it is drawn over the label.
TEST(SceneBatching, APrimitiveGoesAboveAnotherKindSharingTheTopLayer) {
  gui::Scene s;
  s.insert(glyph(rect(0, 0, 10, 10)));  // a label
  s.insert(quad(rect(20, 0, 10, 10)));  // boxes beside it, in the same layer
  s.insert(quad(rect(40, 0, 10, 10)));
  s.insert(quad(rect(60, 0, 10, 10)));
  s.insert(quad(rect(0, 0, 70, 10)));   // the highlight over all of them
  s.finish();
  const auto& q = s.quads();
  const auto& m = s.monochrome_sprites();
  EXPECT_TRUE(place_at(s, m, 0, 0) < place_at(s, q, 0, 0));
  EXPECT_EQ(place_at(s, q, 20, 0).batch, place_at(s, q, 60, 0).batch);
}

// A run of quads is one layer: above what it covers that was painted before it, below what is
// painted over any of its quads after it, and drawn in the order pushed where its quads overlap.
TEST(SceneBatching, AQuadRunKeepsPaintOrderWithWhatIsAroundIt) {
  gui::Scene s;
  s.insert(quad(rect(0, 0, 1000, 1000)));  // backdrop
  s.insert(glyph(rect(500, 500, 8, 14)));  // a label under one card of the run
  const std::size_t first = s.begin_quad_run();
  DeviceBounds joint;
  const DeviceBounds cards[] = {rect(10, 10, 40, 20), rect(30, 20, 40, 20), rect(490, 495, 40, 20), rect(900, 10, 40, 20)};
  for (std::size_t i = 0; i < std::size(cards); ++i) {
    s.push_run_quad(quad(cards[i]));
    joint = i == 0 ? cards[i] : joint.union_with(cards[i]);
  }
  s.end_quad_run(first, joint);
  s.insert(glyph(rect(905, 12, 8, 14)));  // text on the last card
  s.finish();
  auto at = [&](const auto& list, float x, float y) { return place_at(s, list, x, y); };
  const auto& q = s.quads();
  const auto& m = s.monochrome_sprites();
  const DrawPlace backdrop = at(q, 0, 0), label = at(m, 500, 500), text = at(m, 905, 12);
  const DrawPlace a = at(q, 10, 10), b = at(q, 30, 20), over_label = at(q, 490, 495), last = at(q, 900, 10);
  EXPECT_TRUE(backdrop < label);
  EXPECT_TRUE(label < over_label);
  EXPECT_TRUE(last < text);
  // One batch for the run, in the order pushed.
  EXPECT_EQ(a.batch, over_label.batch);
  EXPECT_EQ(a.batch, last.batch);
  EXPECT_LT(a.index, b.index);
  // An empty run orders nothing.
  gui::Scene e;
  e.end_quad_run(e.begin_quad_run(), {});
  EXPECT_EQ(e.size(), 0u);
}

}  // namespace
