// Which renderer draws a window on X11 once the GL driver is known: the program's own CPU renderer
// where GL rasterises on the CPU, GL elsewhere, and CX_RENDERER's choice over both.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "gui/platform_sdl/sdl_platform_impl.h"
#include "gui/tests/sdl_xvfb.h"
// Last: Xlib's macros (None, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui {
namespace {

TEST(RendererChoice, CpuRasterisersKeepTheCpuRendererUnlessChosen) {
  struct Case {
    const char* gl_renderer;
    const char* override_value;
    RendererPick pick;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, RendererPick::Cpu},
      {"softpipe", nullptr, RendererPick::Cpu},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", nullptr, RendererPick::Cpu},
      {"Google SwiftShader", "", RendererPick::Cpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr, RendererPick::Gl},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", nullptr, RendererPick::Gl},
      {"", nullptr, RendererPick::Gl},  // unknown: GL, as before
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "gl", RendererPick::Gl},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "cpu", RendererPick::Cpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "vulkan", RendererPick::Gl},  // not a choice: ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick_renderer(c.gl_renderer, c.override_value), c.pick)
        << c.gl_renderer << " / " << (c.override_value ? c.override_value : "(unset)");
}

unsigned long screen_pixel(Display* d, int x, int y) {
  XSync(d, False);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long v = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return v;
}

Scene filled(Rgba color) {
  Scene scene;
  Quad q;
  q.bounds = {{0, 0}, {400, 300}};
  q.content_mask = {{{0, 0}, {400, 300}}};
  q.background = Background::color(color);
  scene.insert(q);
  scene.finish();
  return scene;
}

// Under Xvfb GL is Mesa's llvmpipe: the frames after the driver has loaded are the CPU's unless GL
// is chosen, and they reach the screen either way.
TEST(RendererChoice, UnderXvfbTheChoiceDecidesWhoDrawsTheFramesAfterLoading) {
  for (const char* choice : {static_cast<const char*>(nullptr), "cpu", "gl"}) {
    SCOPED_TRACE(choice ? choice : "(unset)");
    test::Xvfb xvfb;
    if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    if (choice) setenv("CX_RENDERER", choice, 1);
    else unsetenv("CX_RENDERER");
    {
      auto platform = SdlPlatform::create(sdl_driver_options("x11"));
      if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
      auto& p = static_cast<SdlPlatformImpl&>(**platform);
      WindowOptions options;
      options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(400), px(300)}};
      auto window = p.open_window(options);
      ASSERT_TRUE(window) << window.error().message;
      (*window)->draw(filled({0.2f, 0.4f, 0.6f, 1}));  // the first frame, on the CPU; GL starts loading
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!p.gl_settled() && std::chrono::steady_clock::now() < deadline) {
        p.run_until_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(p.gl_settled());
      const bool gl = choice && std::string_view(choice) == "gl";
      if (gl && !p.draws_with_gl()) GTEST_SKIP() << "GL through EGL does not start here";
      EXPECT_EQ(p.draws_with_gl(), gl);

      (*window)->draw(filled({0.8f, 0.2f, 0.1f, 1}));
      Display* d = XOpenDisplay(xvfb.display().c_str());
      ASSERT_TRUE(d);
      const unsigned long shown = screen_pixel(d, 200, 150);
      EXPECT_NEAR(int(shown >> 16), 0xCC, 2) << std::hex << shown;
      EXPECT_NEAR(int(shown & 0xFF), 0x1A, 2) << std::hex << shown;
      XCloseDisplay(d);
      auto frame = (*window)->read_frame();
      ASSERT_TRUE(frame);
      EXPECT_NEAR(frame->rgba[(150 * 400 + 200) * 4], 0xCC, 2);
      window->reset();
    }
    unsetenv("CX_RENDERER");
    unsetenv("DISPLAY");
  }
}

}  // namespace
}  // namespace gui
