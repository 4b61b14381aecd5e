// Both renderers keep the masks of their paths between frames: a frame that only recolours its
// paths (a hover that dims a graph's links) or moves them by whole pixels (a pan) strokes none of
// them again, and draws what a fresh renderer draws.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/render/path_raster.h"
#include "gui/render/gl_renderer.h"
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

struct Case {
  const char* what;
  float alpha;
  DevicePoint shift;
  std::size_t most, least;  // paths stroked again
};
// A few points may round across a 16th of a pixel on the way.
const Case kCases[] = {Case{"dimmed", 0.05f, {0, 0}, 0, 0}, Case{"panned by whole pixels", 0.6f, {7, -4}, 4, 0},
                       Case{"panned by half a pixel", 0.6f, {7.5f, -4}, 40, 40}};

TEST(SoftwarePathMasks, RecolouredOrMovedByWholePixelsPathsAreNotStrokedAgain) {
  FreeTypeTextSystem text;
  SoftwareRenderer kept(text);
  std::vector<uint32_t> pixels;
  kept.draw(links(0.6f, {0, 0}), {kW, kH}, {0, 0, 0, 1}, pixels);
  const std::size_t first = kept.paths_rasterized();
  EXPECT_EQ(first, 40u);

  for (const Case& c : kCases) {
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

// A path's pixels are its colour times its coverage over what lies below, for faint and opaque
// colours alike: each channel within a step of the exact blend, and never past its alpha.
TEST(SoftwarePathMasks, PixelsBlendTheColourByTheirCoverage) {
  FreeTypeTextSystem text;
  const Rgba below{0.2f, 0.4f, 0.6f, 1};
  for (const auto& [alpha, opacity] : {std::pair{1.0f, 1.0f}, {0.05f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.02f}}) {
    Scene scene;
    Path tri;
    tri.contours = {{{5.3f, 4}, {90, 10.6f}, {20, 60.2f}}};
    tri.content_mask = {{{0, 0}, {100, 70}}};
    tri.color = {0.9f, 0.3f, 0.1f, alpha};
    tri.opacity = opacity;
    const PathMask mask = rasterize_path(tri, tri.content_mask.bounds);
    scene.insert(tri);
    scene.finish();
    SoftwareRenderer r(text);
    std::vector<uint32_t> px;
    r.draw(scene, {100, 70}, below, px);
    int off = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 100; ++x) {
        const int mx = x - mask.bounds.origin.x, my = y - mask.bounds.origin.y;
        const bool in = mx >= 0 && my >= 0 && mx < mask.bounds.size.width && my < mask.bounds.size.height;
        const float k = in ? float(mask.coverage[size_t(my) * size_t(mask.bounds.size.width) + size_t(mx)]) / 255 * alpha * opacity : 0;
        const float want[4] = {0.9f * k + below.r * (1 - k), 0.3f * k + below.g * (1 - k), 0.1f * k + below.b * (1 - k), 1};
        const uint32_t got = px[size_t(y) * 100 + size_t(x)];
        const int channel[4] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF), int(got >> 24)};
        for (int c = 0; c < 4; ++c) off = std::max(off, std::abs(channel[c] - int(std::lround(want[c] * 255))));
      }
    EXPECT_LE(off, 2) << "alpha " << alpha << ", opacity " << opacity;
  }
}

// The same on GL, whose masks wait in its path atlas.
TEST(GlPathMasks, RecolouredOrMovedByWholePixelsPathsAreNotStrokedAgain) {
  auto platform = SdlPlatform::create(sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << "no offscreen video: " << platform.error().message;
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(kW), px(kH)}};
  auto window = (*platform)->open_window(options);
  ASSERT_TRUE(window) << window.error().message;
  auto kept = GlRenderer::create((*platform)->text_system());
  ASSERT_TRUE(kept) << kept.error().message;
  (*kept)->draw(links(0.6f, {0, 0}), {kW, kH}, {0, 0, 0, 1}, false, 1);
  EXPECT_EQ((*kept)->paths_rasterized(), 40u);
  auto bytes = [](const std::optional<RenderImage>& f) {
    std::vector<uint32_t> out;
    if (f)
      for (std::size_t i = 0; i + 3 < f->rgba.size(); i += 4)
        out.push_back(uint32_t(f->rgba[i]) | uint32_t(f->rgba[i + 1]) << 8 | uint32_t(f->rgba[i + 2]) << 16 | uint32_t(f->rgba[i + 3]) << 24);
    return out;
  };
  auto same_as_fresh = [&](const Scene& scene) {
    auto fresh = GlRenderer::create((*platform)->text_system());
    if (!fresh) return 255;
    (*fresh)->draw(scene, {kW, kH}, {0, 0, 0, 1}, false, 2);
    const auto got = bytes((*kept)->read_frame(1)), want = bytes((*fresh)->read_frame(2));
    return want.empty() ? 255 : worst(got, want);
  };
  for (const Case& c : kCases) {
    const std::size_t before = (*kept)->paths_rasterized();
    const Scene scene = links(c.alpha, c.shift);
    (*kept)->draw(scene, {kW, kH}, {0, 0, 0, 1}, false, 1);
    EXPECT_LE((*kept)->paths_rasterized() - before, c.most) << c.what;
    EXPECT_GE((*kept)->paths_rasterized() - before, c.least) << c.what;
    EXPECT_LE(same_as_fresh(scene), 8) << c.what;
  }
  // A zoom: new shapes every frame fill the atlas, whose masks then start afresh; the shapes of its
  // first frame, shown again, are drawn from masks of their own and not from what took their place.
  for (int frame = 1; frame <= 12; ++frame) {
    const Scene scene = links(0.6f, {float(frame) / 13, 0});
    (*kept)->draw(scene, {kW, kH}, {0, 0, 0, 1}, false, 1);
    if (frame % 3 == 0) {
      EXPECT_LE(same_as_fresh(scene), 8) << "zoom frame " << frame;
    }
  }
  const Scene first = links(0.6f, {1.0f / 13, 0});
  const std::size_t before = (*kept)->paths_rasterized();
  (*kept)->draw(first, {kW, kH}, {0, 0, 0, 1}, false, 1);
  EXPECT_EQ((*kept)->paths_rasterized() - before, 40u);
  EXPECT_LE(same_as_fresh(first), 8) << "the zoom's first frame again";
}

}  // namespace
}  // namespace gui
