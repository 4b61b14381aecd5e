#include "gui/scene.h"

#include <gtest/gtest.h>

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
  // Finishing sorts each kind: find the primitives again by where they are.
  auto at = [&](const auto& list, float x, float y) {
    for (const auto& p : list)
      if (p.bounds.left() == x && p.bounds.top() == y) return place_of(s, &p);
    ADD_FAILURE() << "nothing at " << x << "," << y;
    return DrawPlace{};
  };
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

}  // namespace
