/*
 * Pins down the arithmetic behind a zoomable diagram: fitting and clamping a camera in its
 * viewport, zooming about an anchor, choosing a raster factor, rescaling an SVG's size and picking
 * the inline height. The functions are called directly, without a window, so each expected value
 * can be worked out by hand. Fitting and zooming share the camera's adjusted flag: a zoom step
 * sets it, and a later fit then only clamps the pan.
 */
#include "state/graph/diagram_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace diagram_camera;

DiagramCamera in_viewport(float w, float h) {
  DiagramCamera c;
  *c.viewport = {0, 0, w, h};
  return c;
}

TEST(DiagramCamera, FitCentresWhatFitsAndShrinksWhatDoesNot) {
  auto small = in_viewport(600, 500);
  fit(small, 400, 300);
  EXPECT_EQ(small.zoom, 1.0f);
  // Centred: (600 - 400) / 2 = 100 and (500 - 300) / 2 = 100.
  EXPECT_EQ(small.pan, (Point{100, 100}));
  EXPECT_FALSE(overflows(small, small.zoom, 400, 300));

  auto big = in_viewport(800, 600);
  fit(big, 2000, 1000);
  // A 16 px margin on each side leaves 768 × 568; the width is the tighter limit, 768 / 2000 =
  // 0.384.
  EXPECT_NEAR(big.zoom, 0.384f, 1e-6);
  EXPECT_NEAR(big.pan.x, 16, 1e-3);
  EXPECT_NEAR(big.pan.y, 108, 1e-3);

  auto huge = in_viewport(800, 600);
  fit(huge, 100000, 100000);
  // 568 / 100000 is far below the minimum zoom, so 0.1 applies and the diagram still overflows;
  // the pan then starts at its top left corner.
  EXPECT_EQ(huge.zoom, 0.1f);
  EXPECT_EQ(huge.pan, (Point{0, 0}));

  // Unknown content size: natural size; an unmeasured viewport leaves the camera untouched.
  EXPECT_EQ(fit_zoom(800, 600, 0, 0), 1.0f);
  DiagramCamera unmeasured;
  unmeasured.zoom = 3;
  fit(unmeasured, 400, 300);
  EXPECT_EQ(unmeasured.zoom, 3);

  // An adjusted camera keeps its zoom and is only clamped.
  auto kept = in_viewport(600, 500);
  kept.adjusted = true;
  kept.zoom = 2;
  kept.pan = {500, -1000};
  fit(kept, 400, 300);
  EXPECT_EQ(kept.zoom, 2);
  // At zoom 2 the content is 800 × 600. The pan may leave at most a 16 px gap at an edge, so 500
  // drops to 16 and -1000 rises to -116.
  EXPECT_EQ(kept.pan, (Point{16, 500 - 600 - 16}));
}

TEST(DiagramCamera, ZoomStepsStayWithinBoundsAndKeepTheAnchor) {
  auto c = in_viewport(600, 500);
  fit(c, 400, 300);
  for (int i = 0; i < 5; ++i) zoom_by(c, {300, 250}, 1.25f, 400, 300);
  EXPECT_NEAR(c.zoom, 3.0517578f, 1e-5);
  EXPECT_TRUE(c.adjusted);
  // The diagram point under the anchor stays there (while the clamp leaves it alone).
  auto d = in_viewport(600, 500);
  d.zoom = 2;
  // The anchor lies over diagram x (300 + 200) / 2 = 250. At zoom 2.5 the pan becomes 300 - 625 =
  // -325, inside the clamp's range of -416 to 16.
  d.pan = {-200, -100};
  const Point anchor{300, 250};
  const float dx = (anchor.x - d.pan.x) / d.zoom;
  zoom_by(d, anchor, 1.25f, 400, 300);
  EXPECT_NEAR(d.pan.x + dx * d.zoom, anchor.x, 1e-3);
  c.zoom = 8;
  zoom_by(c, {300, 250}, 1.25f, 400, 300);
  EXPECT_EQ(c.zoom, 8.0f);
}

TEST(DiagramCamera, RasterFactorFollowsZoomWithinTheSizeLimit) {
  struct Case {
    float scale, zoom, w;
    std::uint32_t factor;
  };
  // Zoom 3 gives 4, not 3. The last case differs from the third only in its width, and 3000 brings
  // the factor down from 8 to 1.
  for (const Case& c : {Case{2, 1, 400, 1}, Case{2, 3, 400, 4}, Case{2, 8, 400, 8}, Case{1, 1, 400, 1}, Case{2, 8, 3000, 1}})
    EXPECT_EQ(raster_factor(c.scale, c.zoom, c.w, 300), c.factor) << c.scale << " " << c.zoom << " " << c.w;
}

TEST(DiagramCamera, ScalesOnlyTheOpeningTagsSizeAttributes) {
  const std::string svg = R"(<?xml?><svg width="100" height="50px" viewBox="0 0 100 50"><rect stroke-width="2" width="7"/></svg>)";
  // The px unit is dropped when a size is rewritten, while stroke-width and the rect's own width
  // stay as they are.
  EXPECT_EQ(scale_svg_size(svg, 2), R"(<?xml?><svg width="200" height="100" viewBox="0 0 100 50"><rect stroke-width="2" width="7"/></svg>)");
  EXPECT_EQ(scale_svg_size(svg, 1), svg);
  EXPECT_EQ(scale_svg_size(R"(<svg width="auto" stroke-width="3" height="12.5">)", 4), R"(<svg width="auto" stroke-width="3" height="50">)");
  EXPECT_EQ(scale_svg_size("no tag here", 2), "no tag here");
  // Without the closing bracket the opening tag is incomplete, and the text comes back unchanged.
  EXPECT_EQ(scale_svg_size("<svg width=\"3\"", 2), "<svg width=\"3\"");
}

TEST(DiagramCamera, InlineHeight) {
  EXPECT_EQ(inline_height(0, 400, 300), 96);
  EXPECT_EQ(inline_height(632, 400, 300), 332);
  // The width left inside the margins is 300, so the zoom is 0.5 and the height would be 1000 +
  // 32; the cap of 480 wins. The floor is 96, also used when the size is unknown.
  EXPECT_EQ(inline_height(332, 600, 2000), 480);
  EXPECT_EQ(inline_height(800, 0, 0), 96);
}

}  // namespace
