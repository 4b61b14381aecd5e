// The CPU renderer that draws a window's first frames on X11 while the GL driver loads: the same
// pictures as GL, and on X11 a window that shows its frame from its mapping on, then GL's frames.
#include <sstream>
#include <fstream>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "gui/image/image_decoder.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/render/damage.h"
#include "gui/render/software_renderer.h"
#include "gui/tests/render_reference_scene.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
// Last: Xlib's macros (None, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui {
namespace {

const std::filesystem::path kData = GUI_TEST_DATA;

struct Diff {
  double mean = 0;       // per channel, 0..255
  double share_off = 0;  // pixels with a channel off by more than 32
};
Diff compare(const RenderImage& a, const RenderImage& b) {
  Diff d;
  const size_t n = std::min(a.rgba.size(), b.rgba.size()) / 4;
  size_t off = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) {
      const int v = std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
      sum += v;
      worst = std::max(worst, v);
    }
    if (worst > 32) ++off;
  }
  d.mean = sum / double(n * 4);
  d.share_off = double(off) / double(n);
  return d;
}

std::shared_ptr<MemoryAssetSource> test_assets() {
  auto assets = std::make_shared<MemoryAssetSource>();
  std::string svg = test::kTestSvg;
  assets->insert("icons/test.svg", std::make_shared<const std::vector<uint8_t>>(svg.begin(), svg.end()));
  return assets;
}

SvgRasterizer svg_from(std::shared_ptr<MemoryAssetSource> assets) {
  return [assets](const SvgKey& key) -> std::optional<std::vector<uint8_t>> {
    auto bytes = assets->load(key.path.view());
    if (!bytes || !*bytes) return std::nullopt;
    auto cov = render_svg_coverage(**bytes, key.size, key.quarter_turns);
    if (!cov) return std::nullopt;
    return std::move(cov.value());
  };
}

void add_test_font(TextSystem& ts) {
  ASSERT_TRUE(ts.add_fonts({std::make_shared<const std::vector<uint8_t>>(test::read_file(test::kInterRegular))}));
}

// A window-sized scene whose primitives cross the bands of rows the CPU renderer draws apart.
Scene large_scene(TextSystem& ts, Rgba accent) {
  Scene scene;
  const ContentMask all{{{0, 0}, {900, 600}}};
  Quad bg;
  bg.bounds = {{0, 0}, {900, 600}};
  bg.content_mask = all;
  bg.background = Background::color({0.12f, 0.12f, 0.14f, 1});
  scene.insert(bg);
  Shadow shadow;
  shadow.bounds = {{100, 120}, {500, 300}};
  shadow.corner_radii = Corners<float>::all(12);
  shadow.content_mask = all;
  shadow.color = {0, 0, 0, 0.6f};
  shadow.blur_radius = 24;
  scene.insert(shadow);
  Quad panel;
  panel.bounds = {{100.5f, 120.25f}, {500, 300}};
  panel.content_mask = all;
  panel.background = Background::color(accent);
  panel.border_widths = Edges<float>::all(1.5f);
  panel.border_colors = Edges<Rgba>::all({0.9f, 0.9f, 0.9f, 1});
  panel.corner_radii = {12, 4, 30, 0};
  scene.insert(panel);
  Quad band;  // a gradient, half transparent, clipped on the right
  band.bounds = {{620, 20}, {260, 560}};
  band.content_mask = {{{0, 0}, {800, 600}}};
  band.background.kind = Background::Kind::LinearGradient;
  band.background.angle = 180;
  band.background.stop_count = 3;
  band.background.stops[0] = {{1, 0.2f, 0.2f, 0.8f}, 0};
  band.background.stops[1] = {{0.2f, 1, 0.2f, 0.8f}, 0.5f};
  band.background.stops[2] = {{0.2f, 0.2f, 1, 0.8f}, 1};
  band.corner_radii = Corners<float>::all(8);
  scene.insert(band);
  FontId inter = ts.resolve_font({"Inter"});
  std::string text = "The first frame, drawn where GL will draw the next";
  FontRun run{text.size(), inter};
  auto line = ts.shape_line(SharedString(text), px(20), std::span(&run, 1));
  test::paint_line(scene, ts, *line, {120, 152}, {0.95f, 0.95f, 0.95f, 1}, all);
  PolychromeSprite image;  // scaled up: sampled between texels
  image.bounds = {{130, 200}, {120, 120}};
  image.content_mask = all;
  image.corner_radii = Corners<float>::all(20);
  image.source = test::checker_image();
  scene.insert(image);
  MonochromeSprite icon;
  icon.bounds = {{300, 290}, {24, 24}};
  icon.content_mask = all;
  icon.color = {1, 1, 1, 1};
  icon.source = SvgKey{"icons/test.svg", {24, 24}};
  scene.insert(icon);
  Path ring;
  ring.mode = Path::Mode::Stroke;
  ring.closed = true;
  ring.contours = {{{400, 130}, {580, 300}, {400, 470}, {220, 300}}};
  ring.stroke_width = 4;
  ring.content_mask = all;
  ring.color = {1, 0.8f, 0.2f, 0.9f};
  scene.insert(ring);
  Underline wavy;
  wavy.bounds = {{120, 160}, {300, 2}};
  wavy.content_mask = all;
  wavy.color = {1, 0.3f, 0.3f, 1};
  wavy.wavy = true;
  scene.insert(wavy);
  scene.finish();
  return scene;
}

// The large scene with a turning mark and a blinking dot: what an animation frame changes.
Scene animated_scene(TextSystem& ts, float turn) {
  Scene scene = large_scene(ts, {0.25f, 0.35f, 0.6f, 1});
  const ContentMask all{{{0, 0}, {900, 600}}};
  Path arc;
  arc.mode = Path::Mode::Stroke;
  arc.stroke_width = 1.5f;
  arc.content_mask = all;
  arc.color = {0.9f, 0.9f, 0.95f, 1};
  std::vector<DevicePoint> pts;
  for (int i = 0; i <= 24; ++i) {
    const float a = 6.2831853f * (turn + float(i) / 32.0f);
    pts.push_back({760 + 4.5f * std::cos(a), 540 + 4.5f * std::sin(a)});
  }
  arc.contours = {pts};
  scene.insert(arc);
  Quad dot;
  dot.bounds = {{40, 560}, {8, 8}};
  dot.content_mask = all;
  dot.corner_radii = Corners<float>::all(4);
  dot.background = Background::color({0.3f, 0.9f, 0.4f, 0.2f + 0.8f * std::fabs(std::sin(turn * 6.2831853f))});
  scene.insert(dot);
  scene.finish();
  return scene;
}

TEST(SoftwareRenderer, DamagedRegionsEndAsAWholeRedraw) {
  FreeTypeTextSystem ts;
  add_test_font(ts);
  SoftwareRenderer renderer(ts);
  renderer.set_svg_rasterizer(svg_from(test_assets()));
  const Size<int> size{900, 600};
  std::vector<uint32_t> kept(size_t(900) * 600), whole(size_t(900) * 600);
  render::DamageTracker tracker;
  EXPECT_TRUE(renderer.draw(animated_scene(ts, 0), size, {0, 0, 0, 1}, kept.data(), tracker).full) << "nothing to compare with";
  for (float turn : {0.1f, 0.35f, 0.8f}) {
    const Scene scene = animated_scene(ts, turn);
    const render::Damage d = renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker);
    ASSERT_FALSE(d.full);
    ASSERT_FALSE(d.none());
    EXPECT_LT(d.area(size), 900 * 600 / 100) << "the mark and the dot, not the window";
    renderer.draw(scene, size, {0, 0, 0, 1}, whole.data());
    EXPECT_TRUE(kept == whole) << "turn " << turn;
  }
  // Nothing changed: nothing is drawn.
  std::fill(kept.begin(), kept.begin() + 10, 0u);
  EXPECT_TRUE(renderer.draw(animated_scene(ts, 0.8f), size, {0, 0, 0, 1}, kept.data(), tracker).none());
  EXPECT_EQ(kept[0], 0u);
  tracker.forget();
  EXPECT_TRUE(renderer.draw(animated_scene(ts, 0.8f), size, {0, 0, 0, 1}, kept.data(), tracker).full);
  EXPECT_TRUE(kept == whole);
}

// A band replaced by itself (an animation drawn alone): the tracker takes what it changed from
// the scene, and each frame, the band's and the whole frames after them, shows what a whole
// redraw shows.
TEST(SoftwareRenderer, ABandReplacedAloneRedrawsWhatItChanged) {
  FreeTypeTextSystem ts;
  add_test_font(ts);
  SoftwareRenderer renderer(ts);
  renderer.set_svg_rasterizer(svg_from(test_assets()));
  const Size<int> size{900, 600};
  const ContentMask all{{{0, 0}, {900, 600}}};
  const DeviceBounds region{{740, 520}, {40, 40}};
  auto mark = [&](int step) {
    Path arc;
    arc.mode = Path::Mode::Stroke;
    arc.stroke_width = 2;
    arc.content_mask = all;
    arc.color = {0.9f, 0.9f, 0.95f, 1};
    std::vector<DevicePoint> pts;
    for (int i = 0; i <= 16; ++i) {
      const float a = 6.2831853f * (float(step) / 12 + float(i) / 24.0f);
      pts.push_back({760 + 12 * std::cos(a), 540 + 12 * std::sin(a)});
    }
    arc.contours = {pts};
    return arc;
  };
  // Under the band a backdrop, over it a half-clear box reaching into it.
  uint32_t base = 0;
  auto whole_scene = [&](int step) {
    Scene scene = large_scene(ts, {0.25f, 0.35f, 0.6f, 1});
    base = scene.open_band(region);
    scene.insert(mark(step));
    scene.close_band(region, base);
    Quad over;
    over.bounds = {{770, 530}, {60, 20}};
    over.content_mask = all;
    over.background = Background::color({0.9f, 0.2f, 0.2f, 0.5f});
    scene.insert(over);
    scene.finish();
    return scene;
  };
  std::vector<uint32_t> kept(size_t(900) * 600), whole(size_t(900) * 600);
  render::DamageTracker tracker;
  Scene scene = whole_scene(0);
  EXPECT_TRUE(renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker).full);
  for (int step : {1, 2, 3, -1}) {
    Scene fresh;
    if (step >= 0) fresh.insert(mark(step));  // -1: the band empties
    ASSERT_TRUE(scene.replace_band(region, base, fresh));
    const render::Damage d = renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker);
    ASSERT_FALSE(d.full);
    ASSERT_EQ(d.rects.size(), 1u);
    EXPECT_TRUE(d.rects[0] == (render::PixelRect{736, 512, 32 * 2, 32 * 2})) << "the tiles the mark touches, step " << step;
    renderer.draw(scene, size, {0, 0, 0, 1}, whole.data());
    EXPECT_TRUE(kept == whole) << "step " << step;
  }
  // Unchanged since: nothing to draw.
  EXPECT_TRUE(renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker).none());
  // A whole frame painted anew, the band's tiles redrawn with what changed elsewhere.
  for (int step : {3, 3}) {
    Scene again = whole_scene(step);
    renderer.draw(again, size, {0, 0, 0, 1}, kept.data(), tracker);
    renderer.draw(again, size, {0, 0, 0, 1}, whole.data());
    EXPECT_TRUE(kept == whole) << "whole frame";
  }
  EXPECT_TRUE(renderer.draw(whole_scene(3), size, {0, 0, 0, 1}, kept.data(), tracker).none());
  // A band the scene no longer knows the start of (painted since): the whole comparison.
  Scene fresh;
  fresh.insert(mark(5));
  Scene other = whole_scene(4);
  ASSERT_TRUE(other.replace_band(region, base, fresh));
  renderer.draw(other, size, {0, 0, 0, 1}, kept.data(), tracker);
  renderer.draw(other, size, {0, 0, 0, 1}, whole.data());
  EXPECT_TRUE(kept == whole) << "a scene patched from a version the tracker never drew";
}

// A large band painted again whole (a terminal's grid after a key): only the primitives that
// differ from the last ones, by look and layer, are redrawn, not the band's whole region.
TEST(SoftwareRenderer, ABandPaintedAgainRedrawsOnlyWhatDiffers) {
  FreeTypeTextSystem ts;
  add_test_font(ts);
  SoftwareRenderer renderer(ts);
  const Size<int> size{900, 600};
  const ContentMask all{{{0, 0}, {900, 600}}};
  const DeviceBounds region{{100, 100}, {640, 200}};
  // A row of cells, one of them in another colour; `lit` -1: none.
  auto cells = [&](Scene& into, int lit) {
    for (int i = 0; i < 40; ++i) {
      Quad q;
      q.bounds = {{104 + 16.0f * float(i), 200}, {12, 16}};
      q.content_mask = all;
      q.background = Background::color(i == lit ? Rgba{1, 1, 1, 1} : Rgba{0.5f, 0.5f, 0.5f, 1});
      into.insert(q);
    }
  };
  Scene scene = large_scene(ts, {0.25f, 0.35f, 0.6f, 1});
  const uint32_t base = scene.open_band(region);
  cells(scene, -1);
  scene.close_band(region, base);
  scene.finish();
  std::vector<uint32_t> kept(size_t(900) * 600), whole(size_t(900) * 600);
  render::DamageTracker tracker;
  EXPECT_TRUE(renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker).full);
  for (int lit : {7, 30, -1}) {
    Scene fresh;
    cells(fresh, lit);
    ASSERT_TRUE(scene.replace_band(region, base, fresh));
    const render::Damage d = renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker);
    ASSERT_FALSE(d.full);
    EXPECT_LE(d.area(size), 2 * 32 * 32 * 2) << "a cell's tiles (the one lit before and now), lit " << lit;
    renderer.draw(scene, size, {0, 0, 0, 1}, whole.data());
    EXPECT_TRUE(kept == whole) << "lit " << lit;
  }
  // Painted again the same: nothing to redraw.
  Scene same;
  cells(same, -1);
  ASSERT_TRUE(scene.replace_band(region, base, same));
  EXPECT_TRUE(renderer.draw(scene, size, {0, 0, 0, 1}, kept.data(), tracker).none());
}

TEST(DamageTracker, SeesWhatMovedAppearedOrChangedOrder) {
  auto quad = [](float x, Rgba c) {
    Quad q;
    q.bounds = {{x, 100}, {50, 50}};
    q.content_mask = {{{0, 0}, {400, 300}}};
    q.background = Background::color(c);
    return q;
  };
  auto scene_of = [](std::vector<Quad> quads) {
    Scene s;
    for (auto& q : quads) s.insert(q);
    s.finish();
    return s;
  };
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
  render::DamageTracker t;
  const Size<int> size{400, 300};
  EXPECT_TRUE(t.next(scene_of({quad(10, red), quad(200, blue)}), size).full);
  EXPECT_TRUE(t.next(scene_of({quad(10, red), quad(200, blue)}), size).none());
  // Moved: where it was and where it is, tile-aligned.
  render::Damage moved = t.next(scene_of({quad(10, red), quad(260, blue)}), size);
  ASSERT_FALSE(moved.none());
  ASSERT_FALSE(moved.full);
  int left = 400, right = 0;
  for (auto& r : moved.rects) left = std::min(left, r.x), right = std::max(right, r.x + r.width);
  EXPECT_LE(left, 199);
  EXPECT_GE(right, 311);
  for (auto& r : moved.rects) EXPECT_GE(r.x, 160) << "the red quad did not change";
  // Overlapping, the other way round.
  t.next(scene_of({quad(10, red), quad(30, blue)}), size);
  EXPECT_FALSE(t.next(scene_of({quad(30, blue), quad(10, red)}), size).none());
  // Gone, and another size.
  EXPECT_FALSE(t.next(scene_of({quad(10, red)}), size).none());
  EXPECT_TRUE(t.next(scene_of({quad(10, red)}), {401, 300}).full);
  // Over a background that covers the frame: only what moved on it, and all of it when the
  // background changes.
  auto background = [](Rgba c) {
    Quad q;
    q.bounds = {{0, 0}, {400, 300}};
    q.content_mask = {{{0, 0}, {400, 300}}};
    q.background = Background::color(c);
    return q;
  };
  const Rgba white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
  t.next(scene_of({background(white), quad(10, red)}), size);
  render::Damage on_background = t.next(scene_of({background(white), quad(100, red)}), size);
  ASSERT_FALSE(on_background.none());
  ASSERT_FALSE(on_background.full);
  for (auto& r : on_background.rects) EXPECT_LE(r.x + r.width, 160) << "nothing changed right of the quad";
  EXPECT_TRUE(t.next(scene_of({background(grey), quad(100, red)}), size).full);
  // Two backgrounds over the frame (a window's and a full-window view's): the upper one changing,
  // or the two trading places, is the whole frame; what moves on them is only where it moved.
  t.next(scene_of({background(white), background(grey), quad(10, red)}), size);
  EXPECT_TRUE(t.next(scene_of({background(white), background(grey), quad(10, red)}), size).none());
  EXPECT_TRUE(t.next(scene_of({background(white), background(red), quad(10, red)}), size).full);
  EXPECT_TRUE(t.next(scene_of({background(red), background(white), quad(10, red)}), size).full);
  render::Damage on_two = t.next(scene_of({background(red), background(white), quad(100, red)}), size);
  ASSERT_FALSE(on_two.full);
  ASSERT_FALSE(on_two.none());
  for (auto& r : on_two.rects) EXPECT_LE(r.x + r.width, 160) << "nothing changed right of the quad";
  // Only backgrounds, then a quad on them: only the quad's tiles.
  t.next(scene_of({background(white), background(grey)}), size);
  render::Damage appeared = t.next(scene_of({background(white), background(grey), quad(200, red)}), size);
  ASSERT_FALSE(appeared.full);
  ASSERT_FALSE(appeared.none());
  for (auto& r : appeared.rects) EXPECT_GE(r.x, 160) << "nothing changed left of the quad";
}

TEST(SoftwareRenderer, DrawsTheReferenceSceneAsGlDoes) {
  FreeTypeTextSystem ts;
  add_test_font(ts);
  SoftwareRenderer renderer(ts);
  renderer.set_svg_rasterizer(svg_from(test_assets()));
  std::vector<uint32_t> pixels;
  renderer.draw(test::reference_scene(ts), {320, 200}, {0, 0, 0, 1}, pixels);
  RenderImage frame = SoftwareRenderer::to_image(pixels, {320, 200});

  auto expected = decode_image(test::read_file((kData / "render_reference.png").string()));
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_EQ((*expected)->size, frame.size);
  Diff d = compare(frame, **expected);
  EXPECT_LT(d.mean, 1.5);
  EXPECT_LT(d.share_off, 0.005);
}

TEST(SoftwareRenderer, WindowSizedFramesMatchGlAcrossItsBands) {
  auto platform = SdlPlatform::create(sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << "no offscreen video: " << platform.error().message;
  SdlPlatform& p = **platform;
  add_test_font(p.fonts());
  auto assets = test_assets();
  p.set_asset_source(assets);
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(900), px(600)}};
  auto window = p.open_window(options);
  ASSERT_TRUE(window) << window.error().message;
  Scene scene = large_scene(p.text_system(), {0.25f, 0.35f, 0.6f, 1});
  (*window)->draw(scene);
  auto gl = (*window)->read_frame();
  ASSERT_TRUE(gl);

  SoftwareRenderer renderer(p.text_system());
  renderer.set_svg_rasterizer(svg_from(assets));
  std::vector<uint32_t> pixels;
  renderer.draw(scene, {900, 600}, {0, 0, 0, 1}, pixels);
  Diff d = compare(SoftwareRenderer::to_image(pixels, {900, 600}), *gl);
  EXPECT_LT(d.mean, 1.0);
  EXPECT_LT(d.share_off, 0.002);
}

// An image handed over premultiplied (made so off the main thread) draws as its straight-alpha
// twin does, on the CPU and on GL: neither multiplies its colours by alpha a second time.
TEST(SoftwareRenderer, APremultipliedImageDrawsAsItsStraightTwin) {
  constexpr int kSide = 16;
  auto straight = std::make_shared<RenderImage>(), twin = std::make_shared<RenderImage>();
  straight->id = next_image_id(), twin->id = next_image_id();
  straight->size = twin->size = {kSide, kSide};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint8_t r = uint8_t(40 + 13 * x), g = uint8_t(200 - 9 * y), b = 180, a = uint8_t(x * y % 3 == 0 ? 255 : 16 * (x + y) % 256);
      straight->rgba.insert(straight->rgba.end(), {r, g, b, a});
      auto times = [a](uint8_t c) { return uint8_t((c * unsigned(a) + 127) / 255); };
      twin->rgba.insert(twin->rgba.end(), {times(r), times(g), times(b), a});
    }
  twin->premultiplied = true;
  const ContentMask all{{{0, 0}, {2 * kSide, kSide}}};
  Scene scene;
  Quad bg;
  bg.bounds = all.bounds;
  bg.content_mask = all;
  bg.background = Background::color({0.2f, 0.5f, 0.3f, 1});
  scene.insert(bg);
  for (int i = 0; i < 2; ++i) {
    PolychromeSprite s;
    s.bounds = {{float(i * kSide), 0}, {float(kSide), float(kSide)}};
    s.content_mask = all;
    s.source = std::shared_ptr<const RenderImage>(i ? twin : straight);
    scene.insert(s);
  }
  scene.finish();
  auto worst_between_halves = [](const RenderImage& frame) {
    int worst = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 0; c < 4; ++c) {
          const auto at = [&](int px) { return int(frame.rgba[(size_t(y) * size_t(frame.size.width) + size_t(px)) * 4 + size_t(c)]); };
          worst = std::max(worst, std::abs(at(x) - at(x + kSide)));
        }
    return worst;
  };

  FreeTypeTextSystem ts;
  SoftwareRenderer renderer(ts);
  std::vector<uint32_t> pixels;
  renderer.draw(scene, {2 * kSide, kSide}, {0, 0, 0, 1}, pixels);
  EXPECT_LE(worst_between_halves(SoftwareRenderer::to_image(pixels, {2 * kSide, kSide})), 1);

  auto platform = SdlPlatform::create(sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << "no offscreen video: " << platform.error().message;
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(2 * kSide), px(kSide)}};
  auto window = (*platform)->open_window(options);
  ASSERT_TRUE(window) << window.error().message;
  (*window)->draw(scene);
  auto gl = (*window)->read_frame();
  ASSERT_TRUE(gl);
  EXPECT_LE(worst_between_halves(*gl), 1);
}

// A border on some sides only, its bounds off the pixel grid (a 1 px border at 110 %): the sides
// without one are drawn as the fill there, never as a faint border.
TEST(SoftwareRenderer, ABorderOnSomeSidesDrawsNoOthersOffThePixelGrid) {
  FreeTypeTextSystem ts;
  SoftwareRenderer renderer(ts);
  for (float radius : {0.0f, 6.6f}) {
    SCOPED_TRACE(radius);
    Quad elbow;  // a tree's elbow: a left and a bottom border, no fill
    elbow.bounds = {{10.45f, 10.3f}, {11, 15.95f}};
    elbow.content_mask = {{{0, 0}, {40, 40}}};
    elbow.background = Background::color({0, 0, 0, 0});
    elbow.border_widths = {0, 0, 1.1f, 1.1f};
    elbow.border_colors = Edges<Rgba>::all({1, 1, 1, 1});
    elbow.corner_radii = {0, 0, 0, radius};
    Scene scene;
    scene.insert(elbow);
    scene.finish();
    std::vector<uint32_t> px;
    renderer.draw(scene, {40, 40}, {0, 0, 0, 1}, px);
    auto white = [&](int x, int y) { return int(px[size_t(y * 40 + x)] & 0xFF); };
    for (int x = 12; x <= 21; ++x) EXPECT_LE(white(x, 10), 4) << "the top, at x " << x;
    for (int y = 10; y <= 24; ++y) EXPECT_LE(white(21, y), 4) << "the right, at y " << y;
    EXPECT_GE(white(10, 14), 100) << "the left border";
    EXPECT_GE(white(16, 25), 100) << "the bottom border";
  }
}

TEST(SoftwareRenderer, AFullWindowOpaqueQuadHidesWhatCameBefore) {
  FreeTypeTextSystem ts;
  SoftwareRenderer renderer(ts);
  auto quad = [](DeviceBounds b, Rgba c, float radius = 0) {
    Quad q;
    q.bounds = b;
    q.content_mask = {{{0, 0}, {40, 30}}};
    q.background = Background::color(c);
    q.corner_radii = Corners<float>::all(radius);
    return q;
  };
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  struct Case {
    const char* what;
    Quad cover;
    uint32_t at_corner, at_far_corner;  // the pixels at 0,0 and 39,29 afterwards
  } cases[] = {
      {"opaque and square: the cover", quad({{0, 0}, {40, 30}}, blue), 0xFF0000FFu, 0xFF0000FFu},
      {"rounded: the red shows in its corners", quad({{0, 0}, {40, 30}}, blue, 10), 0xFFFF0000u, 0xFFFF0000u},
      {"half transparent: blended over the red", quad({{0, 0}, {40, 30}}, {0, 0, 1, 0.5f}), 0xFF7F0080u, 0xFF7F0080u},
      {"short of the right edge: not a cover", quad({{0, 0}, {39, 30}}, blue), 0xFF0000FFu, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.insert(quad({{0, 0}, {40, 30}}, red));
    scene.insert(c.cover);
    scene.insert(quad({{10, 10}, {5, 5}}, green));
    scene.finish();
    std::vector<uint32_t> px;
    renderer.draw(scene, {40, 30}, {0, 0, 0, 1}, px);
    EXPECT_EQ(px[0], c.at_corner) << c.what;
    EXPECT_EQ(px[12 * 40 + 12], 0xFF00FF00u) << c.what << ": what comes after shows";
    EXPECT_EQ(px[29 * 40 + 39], c.at_far_corner) << c.what;
  }
}

// Reads one pixel of the screen (what is shown, whoever drew it).
struct Screen {
  Display* d = nullptr;
  explicit Screen(const std::string& name) : d(XOpenDisplay(name.c_str())) {}
  ~Screen() {
    if (d) XCloseDisplay(d);
  }
  unsigned long pixel(int x, int y) {
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long v = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return v;
  }
};

bool near(unsigned long pixel, Rgba c) {
  const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
  return std::abs(r - int(c.r * 255)) <= 3 && std::abs(g - int(c.g * 255)) <= 3 && std::abs(b - int(c.b * 255)) <= 3;
}

// The shared memory segments of `bytes` this process made (from /proc/sysvipc/shm).
int own_segments_of(size_t bytes) {
  std::ifstream in("/proc/sysvipc/shm");
  std::string line;
  std::getline(in, line);  // the heading
  int n = 0;
  for (long key, id, perms, size, cpid; std::getline(in, line);) {
    std::istringstream fields(line);
    if (fields >> key >> id >> perms >> size >> cpid && size_t(size) == bytes && cpid == long(getpid())) ++n;
  }
  return n;
}

// SDL's X11 video on the test's display, the first window's pixels made ahead for `first`, with
// the test font and assets.
auto x11_platform(Size<int> first) {
  SdlPlatformOptions o = sdl_driver_options("x11");
  o.first_window_pixels = first;
  auto platform = SdlPlatform::create(o);
  if (platform) {
    add_test_font((*platform)->fonts());
    (*platform)->set_asset_source(test_assets());
  }
  return platform;
}

// GL takes over even where its driver rasterises on the CPU (as under Xvfb), which would keep
// the CPU's frames otherwise.
struct GlChosen {
  GlChosen() { setenv("CX_RENDERER", "gl", 1); }
  ~GlChosen() { unsetenv("CX_RENDERER"); }
};

auto open_900x600(SdlPlatform& p) {
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(900), px(600)}};
  return p.open_window(options);
}

TEST(X11FirstFrame, ShownFromTheCpuUntilGlDrawsOnTheSameWindow) {
  GlChosen gl_chosen;
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  // The first frame goes into memory made while SDL started.
  auto platform = x11_platform(Size<int>{900, 600});
  if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
  SdlPlatform& p = **platform;
  auto window = open_900x600(p);
  ASSERT_TRUE(window) << window.error().message;
  EXPECT_FALSE(p.draws_with_gl());

  const Rgba first{0.25f, 0.35f, 0.6f, 1}, second{0.6f, 0.3f, 0.2f, 1};
  (*window)->draw(large_scene(p.text_system(), first));
  Screen screen(xvfb.display());
  ASSERT_TRUE(screen.d);
  // Mapped with its frame: the panel shows at once, from the CPU's picture.
  EXPECT_TRUE(near(screen.pixel(350, 400), first)) << std::hex << screen.pixel(350, 400);
  auto cpu = (*window)->read_frame();
  ASSERT_TRUE(cpu);
  EXPECT_EQ(cpu->size, (Size<int>{900, 600}));
  EXPECT_EQ(own_segments_of(900 * 600 * 4), 1) << "the window's pixels are not the memory made ahead";

  // Hidden and shown again before GL is up: the server paints the picture itself. The window was
  // made on the platform's own connection while SDL's video started; the loop hands it to SDL.
  p.run_until_idle();
  EXPECT_TRUE(near(screen.pixel(350, 400), first)) << std::hex << screen.pixel(350, 400);
  SDL_Window* sdl_window = nullptr;
  for (Uint32 id = 1; id < 16 && !sdl_window; ++id) sdl_window = SDL_GetWindowFromID(id);
  ASSERT_TRUE(sdl_window);
  SDL_HideWindow(sdl_window);
  SDL_ShowWindow(sdl_window);
  EXPECT_TRUE(near(screen.pixel(350, 400), first)) << std::hex << screen.pixel(350, 400);

  // The driver loads on a thread meanwhile; then GL draws the next frames on the same window.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!p.draws_with_gl() && std::chrono::steady_clock::now() < deadline) {
    p.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(p.draws_with_gl());
  (*window)->draw(large_scene(p.text_system(), second));
  auto gl = (*window)->read_frame();
  ASSERT_TRUE(gl);
  const uint8_t* px = &gl->rgba[(size_t(400) * 900 + 350) * 4];
  EXPECT_NEAR(px[0], int(second.r * 255), 3);
  EXPECT_TRUE(near(screen.pixel(350, 400), second)) << std::hex << screen.pixel(350, 400);
  window->reset();
  platform->reset();
  unsetenv("DISPLAY");
}

// The window's pixels on the screen (no window manager: it is at the screen's corner), as RGB.
std::vector<uint32_t> screen_pixels(Screen& screen, int width, int height) {
  XSync(screen.d, False);
  std::vector<uint32_t> out;
  XImage* img = XGetImage(screen.d, DefaultRootWindow(screen.d), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(uint32_t(XGetPixel(img, x, y) & 0xFFFFFF));
  XDestroyImage(img);
  return out;
}
// The first `width` columns of a frame as RGB.
std::vector<uint32_t> rgb_of(const RenderImage& frame, int width) {
  std::vector<uint32_t> out;
  for (int y = 0; y < frame.size.height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.size.width) + size_t(x)) * 4];
      out.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return out;
}
// GL's swaps reach the server on the driver's own connection, which the test's XSync does not
// wait for: the screen is read until it shows `want` (or a few seconds have gone).
std::vector<uint32_t> screen_once_shown(Screen& screen, int width, int height, const std::vector<uint32_t>& want) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<uint32_t> px = screen_pixels(screen, width, height);
  while (px != want && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    px = screen_pixels(screen, width, height);
  }
  return px;
}
std::vector<uint32_t> columns(const std::vector<uint32_t>& px, int stride, int width) {
  std::vector<uint32_t> out;
  for (size_t row = 0; row + size_t(stride) <= px.size(); row += size_t(stride)) out.insert(out.end(), px.begin() + long(row), px.begin() + long(row) + width);
  return out;
}

// Animation frames redraw their damage alone, on the CPU while GL loads and then with GL (into
// its buffer and, where the window keeps its frames, onto the window): what reaches the screen
// is what a whole redraw gives.
TEST(X11FirstFrame, DamagedFramesReachTheScreenAsWholeOnes) {
  GlChosen gl_chosen;
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  auto platform = x11_platform(Size<int>{900, 600});
  if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
  SdlPlatform& p = **platform;
  auto window = open_900x600(p);
  ASSERT_TRUE(window) << window.error().message;
  Screen screen(xvfb.display());
  ASSERT_TRUE(screen.d);
  SoftwareRenderer whole(p.text_system());
  whole.set_svg_rasterizer(svg_from(test_assets()));
  auto whole_rgb = [&](float turn) {
    std::vector<uint32_t> px;
    whole.draw(animated_scene(p.text_system(), turn), {900, 600}, {0, 0, 0, 1}, px);
    for (auto& v : px) v &= 0xFFFFFF;
    return px;
  };
  ASSERT_FALSE(p.draws_with_gl());
  (*window)->draw(animated_scene(p.text_system(), 0));
  (*window)->draw(animated_scene(p.text_system(), 0.3f));
  // The test's screen is 800 pixels wide: the window's part of it.
  EXPECT_TRUE(screen_pixels(screen, 800, 600) == columns(whole_rgb(0.3f), 900, 800)) << "the CPU's damaged frame";

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!p.draws_with_gl() && std::chrono::steady_clock::now() < deadline) {
    p.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(p.draws_with_gl());
  (*window)->draw(animated_scene(p.text_system(), 0.3f));  // GL's first frame: whole
  (*window)->draw(animated_scene(p.text_system(), 0.6f));
  (*window)->draw(animated_scene(p.text_system(), 0.9f));
  auto kept = (*window)->read_frame();
  ASSERT_TRUE(kept);
  const std::vector<uint32_t> shown = screen_once_shown(screen, 800, 600, rgb_of(*kept, 800));
  // A window of its own draws the same frame whole.
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(900), px(600)}};
  auto fresh = p.open_window(options);
  ASSERT_TRUE(fresh) << fresh.error().message;
  (*fresh)->draw(animated_scene(p.text_system(), 0.9f));
  auto redrawn = (*fresh)->read_frame();
  ASSERT_TRUE(redrawn);
  EXPECT_TRUE(kept->rgba == redrawn->rgba) << "GL's damaged frame";
  EXPECT_TRUE(shown == rgb_of(*redrawn, 800)) << "the window shows it";
  fresh->reset();
  window->reset();
  platform->reset();
  unsetenv("DISPLAY");
}

// Memory made for a first window of another size is not used, and goes once a frame is shown.
TEST(X11FirstFrame, PixelsMadeForAnotherSizeAreFreed) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  auto platform = x11_platform(Size<int>{640, 480});
  if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
  SdlPlatform& p = **platform;
  auto window = open_900x600(p);
  ASSERT_TRUE(window) << window.error().message;
  (*window)->draw(large_scene(p.text_system(), Rgba{0.25f, 0.35f, 0.6f, 1}));
  EXPECT_EQ(own_segments_of(640 * 480 * 4), 0);
  EXPECT_EQ(own_segments_of(900 * 600 * 4), 1);
  window->reset();
  platform->reset();
  // The server lets go of its attachment when it has seen the connection close.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (own_segments_of(900 * 600 * 4) > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(own_segments_of(900 * 600 * 4), 0);
  unsetenv("DISPLAY");
}

TEST(X11Start, TheComposeCacheFolderIsOwnerOnlyAndNotPassedOn) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  unsetenv("XCOMPOSECACHE");
  const auto folder = std::filesystem::temp_directory_path() / ("compose-test-" + std::to_string(getpid())) / "compose";
  std::filesystem::remove_all(folder.parent_path());
  auto options = sdl_driver_options("x11");
  options.compose_cache = folder;
  auto platform = SdlPlatform::create(options);
  if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
  // libX11 takes no folder that others may write to.
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // Terminals and tools the program starts do not inherit it.
  EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
  platform->reset();
  std::filesystem::remove_all(folder.parent_path());
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace gui
