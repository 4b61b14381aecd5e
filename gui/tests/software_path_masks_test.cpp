// The CPU renderer keeps the masks of its paths between frames: a frame that only recolours its
// paths (a hover that dims a graph's links) or moves them by whole pixels (a pan) strokes none of
// them again, and draws what a fresh renderer draws.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/render/software_renderer.h"
#include "gui/text/freetype_text_system.h"

namespace gui {
namespace {

constexpr int kW = 400, kH = 520;

// Long curves across the frame, some dashed: boxes far larger than what they cover. All inside
// the frame: a path the frame cuts is stroked again when it moves.
Scene links(float alpha, DevicePoint shift) {
  Scene scene;
  const ContentMask all{{{0, 0}, {float(kW), float(kH)}}};
  for (int i = 0; i < 40; ++i) {
    Path p;
    p.mode = Path::Mode::Stroke;
    p.stroke_width = 1.5f + float(i % 3);
    if (i % 4 == 0) p.dashes = {4, 3};
    std::vector<DevicePoint> c;
    for (int k = 0; k <= 20; ++k) {
      const float t = float(k) / 20;
      c.push_back({10 + 370 * t + shift.x, 40 + 6.5f * float(i) + (60 + 3 * float(i)) * std::sin(3.14159f * t) * (i % 2 ? 1 : -0.4f) + shift.y});
    }
    p.contours = {std::move(c)};
    p.content_mask = all;
    p.color = {0.9f, 0.8f, 0.3f, alpha};
    scene.insert(std::move(p));
  }
  scene.finish();
  return scene;
}

// The largest difference of a channel between two frames (a mask reused across a pan was made at
// points up to a 32nd of a pixel away from the new ones).
int worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int out = a.size() == b.size() ? 0 : 255;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int s = 0; s < 32; s += 8) out = std::max(out, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
  return out;
}

TEST(SoftwarePathMasks, RecolouredOrMovedByWholePixelsPathsAreNotStrokedAgain) {
  FreeTypeTextSystem text;
  SoftwareRenderer kept(text);
  std::vector<uint32_t> pixels;
  kept.draw(links(0.6f, {0, 0}), {kW, kH}, {0, 0, 0, 1}, pixels);
  const std::size_t first = kept.paths_rasterized();
  EXPECT_EQ(first, 40u);

  struct Case {
    const char* what;
    float alpha;
    DevicePoint shift;
    std::size_t most, least;  // paths stroked again
  };
  for (const Case& c : {Case{"dimmed", 0.05f, {0, 0}, 0, 0},
                        // A few points may round across a 16th of a pixel on the way.
                        Case{"panned by whole pixels", 0.6f, {7, -4}, 4, 0}, Case{"panned by half a pixel", 0.6f, {7.5f, -4}, 40, 40}}) {
    const std::size_t before = kept.paths_rasterized();
    const Scene scene = links(c.alpha, c.shift);
    kept.draw(scene, {kW, kH}, {0, 0, 0, 1}, pixels);
    EXPECT_LE(kept.paths_rasterized() - before, c.most) << c.what;
    EXPECT_GE(kept.paths_rasterized() - before, c.least) << c.what;
    SoftwareRenderer fresh(text);
    std::vector<uint32_t> expected;
    fresh.draw(scene, {kW, kH}, {0, 0, 0, 1}, expected);
    EXPECT_LE(worst(pixels, expected), 8) << c.what;
  }
}

}  // namespace
}  // namespace gui
