// The CPU renderer that draws a window's first frames on X11 while the GL driver loads: the same
// pictures as GL, and on X11 a window that shows its frame from its mapping on, then GL's frames.
#include <sstream>
#include <fstream>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "gui/image/image_decoder.h"
#include "gui/platform_sdl/sdl_platform.h"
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

auto open_900x600(SdlPlatform& p) {
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(900), px(600)}};
  return p.open_window(options);
}

TEST(X11FirstFrame, ShownFromTheCpuUntilGlDrawsOnTheSameWindow) {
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

  // Hidden and shown again before GL is up: the server paints the picture itself.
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
