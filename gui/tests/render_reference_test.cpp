// The renderer on a real GL context: the reference scene drawn headless (SDL's offscreen driver on
// llvmpipe) and under Xvfb, read back and compared with a stored image.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/image/image_decoder.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/render_reference_scene.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"

namespace gui {
namespace {

const std::filesystem::path kData = GUI_TEST_DATA;

struct Probe {
  int x, y;
  uint8_t r, g, b;
};


void expect_pixel(const RenderImage& img, const Probe& p, int tolerance = 12) {
  const uint8_t* px = &img.rgba[(size_t(p.y) * size_t(img.size.width) + size_t(p.x)) * 4];
  EXPECT_NEAR(px[0], p.r, tolerance) << "red at " << p.x << "," << p.y;
  EXPECT_NEAR(px[1], p.g, tolerance) << "green at " << p.x << "," << p.y;
  EXPECT_NEAR(px[2], p.b, tolerance) << "blue at " << p.x << "," << p.y;
}

// Mean and worst per-channel difference over the image, and the share of pixels off by more than 32.
struct Diff {
  double mean = 0;
  double share_off = 0;
};
Diff compare(const RenderImage& a, const RenderImage& b) {
  Diff d;
  size_t n = a.rgba.size() / 4, off = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) {
      int v = std::abs(int(a.rgba[i * 4 + size_t(c)]) - int(b.rgba[i * 4 + size_t(c)]));
      sum += v;
      worst = std::max(worst, v);
    }
    if (worst > 32) ++off;
  }
  d.mean = sum / double(n * 4);
  d.share_off = double(off) / double(n);
  return d;
}

// Draws the reference scene in a new window (left in `window_out`) and checks the frame.
void check_frame(SdlPlatform& platform, std::unique_ptr<PlatformWindow>& window_out) {
  EXPECT_TRUE(platform.fonts().add_fonts({std::make_shared<const std::vector<uint8_t>>(test::read_file(test::kInterRegular))}));
  auto assets = std::make_shared<MemoryAssetSource>();
  std::string svg = test::kTestSvg;
  assets->insert("icons/test.svg", std::make_shared<const std::vector<uint8_t>>(svg.begin(), svg.end()));
  platform.set_asset_source(assets);

  WindowOptions options;
  options.title = "reference";
  options.app_id = "corvex-test";
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(320), px(200)}};
  auto window = platform.open_window(options);
  ASSERT_TRUE(window) << window.error().message;
  window_out = std::move(window.value());
  PlatformWindow* w = window_out.get();
  Scene scene = test::reference_scene(platform.text_system());
  w->draw(scene);
  auto frame = w->read_frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size.width, 320);
  ASSERT_EQ(frame->size.height, 200);

  // Spot checks that hold whatever the reference says.
  expect_pixel(*frame, {5, 195, 245, 245, 240});   // background
  expect_pixel(*frame, {200, 40, 230, 153, 26});    // inside the content mask
  expect_pixel(*frame, {240, 40, 245, 245, 240});   // the same quad, clipped away
  expect_pixel(*frame, {140, 37, 136, 186, 147});   // half-opaque green over the background
  expect_pixel(*frame, {13, 13, 245, 245, 240}, 40);  // outside the top-left radius
  expect_pixel(*frame, {60, 175, 51, 128, 230});    // inside the filled triangle
  expect_pixel(*frame, {254, 88, 30, 60, 200}, 30);   // the image, a dark square

  std::filesystem::path ref = kData / "render_reference.png";
  if (std::getenv("CORVEX_UPDATE_REFERENCE")) {
    auto png = encode_png(*frame);
    ASSERT_TRUE(png);
    std::filesystem::create_directories(kData);
    std::ofstream(ref, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  auto bytes = test::read_file(ref.string());
  ASSERT_FALSE(bytes.empty()) << "no reference image at " << ref;
  auto expected = decode_image(bytes);
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_EQ((*expected)->size, frame->size);
  Diff d = compare(*frame, **expected);
  EXPECT_LT(d.mean, 1.5);
  EXPECT_LT(d.share_off, 0.005);
  if (d.mean >= 1.5 || d.share_off >= 0.005) {
    auto png = encode_png(*frame);
    if (png) {
      auto out = std::filesystem::temp_directory_path() / "render_reference_actual.png";
      std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
      ADD_FAILURE() << "frame written to " << out;
    }
  }
}

// Draws the reference scene in a new window and checks it; returns the window, still open.
std::unique_ptr<PlatformWindow> render_and_check(SdlPlatform& platform) {
  std::unique_ptr<PlatformWindow> window;
  check_frame(platform, window);
  return window;
}

TEST(RenderReference, HeadlessOnLlvmpipe) {
  auto platform = SdlPlatform::create(sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << "no offscreen video: " << platform.error().message;
  EXPECT_EQ((*platform)->video_driver(), "offscreen");
  render_and_check(**platform);
}

TEST(RenderReference, PathWiderThanAnAtlasPage) {
  auto platform = SdlPlatform::create(sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << platform.error().message;
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(2200), px(40)}};
  auto window = (*platform)->open_window(options);
  ASSERT_TRUE(window) << window.error().message;
  Scene scene;
  Path bar;
  bar.contours = {{{10, 10}, {2190, 10}, {2190, 30}, {10, 30}}};
  bar.content_mask = {{{0, 0}, {2200, 40}}};
  bar.color = {1, 1, 1, 1};
  scene.insert(bar);
  scene.finish();
  (*window)->draw(scene);
  auto frame = (*window)->read_frame();
  ASSERT_TRUE(frame);
  auto at = [&](int x, int y) { return frame->rgba[(size_t(y) * 2200 + size_t(x)) * 4]; };
  EXPECT_EQ(at(2150, 20), 255);
  EXPECT_EQ(at(20, 20), 255);
  EXPECT_EQ(at(2195, 20), 0);
  EXPECT_EQ(at(1000, 35), 0);
}

TEST(RenderReference, UnderXvfb) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  auto platform = SdlPlatform::create(sdl_driver_options("x11"));
  if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
  auto window = render_and_check(**platform);
  ASSERT_TRUE(window);
  // The app id is the window's class (xprop is part of the X11 tools; skip the check without it).
  if (std::system("command -v xprop >/dev/null 2>&1") == 0) {
    std::string cmd = "xprop -display " + xvfb.display() + " -name reference WM_CLASS 2>&1";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    EXPECT_NE(out.find("\"corvex-test\""), std::string::npos) << out;
  }
  // The X11 clipboard and primary selection round-trip within the process.
  (*platform)->write_to_clipboard("copied text");
  EXPECT_EQ((*platform)->read_from_clipboard(), "copied text");
  (*platform)->write_to_primary("selected text");
  EXPECT_EQ((*platform)->read_from_primary(), "selected text");
}

}  // namespace
}  // namespace gui
