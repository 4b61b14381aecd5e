#include <gtest/gtest.h>

#include <cmath>

#include "gui/render/atlas.h"
#include "gui/render/path_raster.h"

namespace gui {
namespace {

const DeviceBounds kEverywhere{{-1000, -1000}, {4000, 4000}};

uint8_t at(const PathMask& m, int x, int y) {
  return m.coverage[size_t(y - m.bounds.origin.y) * size_t(m.bounds.size.width) + size_t(x - m.bounds.origin.x)];
}

TEST(PathRaster, FillCoversByArea) {
  Path square;
  square.contours = {{{2, 2}, {12, 2}, {12, 12}, {2, 12}}};
  PathMask m = rasterize_path(square, kEverywhere);
  EXPECT_EQ(m.bounds, (Bounds<int>{{2, 2}, {10, 10}}));
  EXPECT_EQ(at(m, 5, 5), 255);
  // Half a pixel: a square whose edge splits a column.
  Path half;
  half.contours = {{{0, 0}, {2.5f, 0}, {2.5f, 4}, {0, 4}}};
  PathMask h = rasterize_path(half, kEverywhere);
  EXPECT_NEAR(at(h, 2, 1), 128, 2);
  EXPECT_EQ(at(h, 1, 1), 255);
  // A triangle is half of its box.
  Path tri;
  tri.contours = {{{0, 0}, {20, 0}, {0, 20}}};
  PathMask t = rasterize_path(tri, kEverywhere);
  double sum = 0;
  for (uint8_t c : t.coverage) sum += c / 255.0;
  EXPECT_NEAR(sum, 200, 1);
  // Two overlapping contours of one winding stay fully covered (non-zero), not cancelled.
  Path both;
  both.contours = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {15, 0}, {15, 10}, {5, 10}}};
  PathMask b = rasterize_path(both, kEverywhere);
  EXPECT_EQ(at(b, 7, 5), 255);
  // The content mask cuts the mask.
  PathMask clipped = rasterize_path(square, {{0, 0}, {7, 100}});
  EXPECT_EQ(clipped.bounds, (Bounds<int>{{2, 2}, {5, 10}}));
  EXPECT_TRUE(rasterize_path(square, {{50, 50}, {10, 10}}).coverage.empty());
}

TEST(PathRaster, StrokesWithDashesAndJoins) {
  Path line;
  line.mode = Path::Mode::Stroke;
  line.stroke_width = 4;
  line.contours = {{{0, 10}, {40, 10}, {40, 40}}};
  PathMask m = rasterize_path(line, kEverywhere);
  EXPECT_EQ(at(m, 20, 10), 255);
  EXPECT_EQ(at(m, 20, 9), 255);
  EXPECT_EQ(at(m, 20, 14), 0);
  EXPECT_EQ(at(m, 40, 10), 255);  // the join is filled, not cancelled by the overlap
  EXPECT_EQ(at(m, 40, 25), 255);

  auto pieces = dash_polyline({{0, 0}, {30, 0}}, false, {5, 5}, 0);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_FLOAT_EQ(pieces[1].front().x, 10);
  EXPECT_FLOAT_EQ(pieces[1].back().x, 15);
  // An offset shifts the pattern; a dash may turn a corner.
  auto shifted = dash_polyline({{0, 0}, {30, 0}}, false, {5, 5}, 2);
  EXPECT_FLOAT_EQ(shifted[0].back().x, 3);
  auto corner = dash_polyline({{0, 0}, {4, 0}, {4, 10}}, false, {6, 100}, 0);
  ASSERT_EQ(corner.size(), 1u);
  EXPECT_EQ(corner[0].size(), 3u);
  EXPECT_FLOAT_EQ(corner[0].back().y, 2);
  // No pattern, or one of zeros: the whole line.
  EXPECT_EQ(dash_polyline({{0, 0}, {30, 0}}, false, {}, 0).size(), 1u);
  EXPECT_EQ(dash_polyline({{0, 0}, {30, 0}}, false, {0, 0}, 0).size(), 1u);

  Path dashed = line;
  dashed.dashes = {6, 6};
  PathMask d = rasterize_path(dashed, kEverywhere);
  EXPECT_EQ(at(d, 3, 10), 255);
  EXPECT_EQ(at(d, 9, 10), 0);
}

TEST(ShelfPacker, PacksWithoutOverlapAndFillsUp) {
  ShelfPacker packer(64);
  std::vector<Bounds<int>> placed;
  for (int i = 0; i < 200; ++i) {
    int w = 3 + i % 7, h = 4 + i % 5;
    auto p = packer.allocate(w, h);
    if (!p) break;
    Bounds<int> b{*p, {w, h}};
    EXPECT_LE(b.right(), 64);
    EXPECT_LE(b.bottom(), 64);
    for (const auto& o : placed) EXPECT_FALSE(b.intersects(o));
    placed.push_back(b);
  }
  EXPECT_GT(placed.size(), 40u);
  EXPECT_FALSE(packer.allocate(65, 2));
  packer.clear();
  EXPECT_TRUE(packer.allocate(60, 60));
}

}  // namespace
}  // namespace gui
