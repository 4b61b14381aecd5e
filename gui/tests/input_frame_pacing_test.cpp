// A window's frames keep a minimum interval, except a small frame soon after a key: a typed
// character's echo shows at once even when another frame was drawn just before it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "gui/platform_sdl/sdl_platform_impl.h"
#include "gui/tests/sdl_xvfb.h"

namespace gui {
namespace {

using namespace std::chrono_literals;

TEST(InputFramePacing, OnlySmallFramesSoonAfterInputSkipTheInterval) {
  const Clock::time_point last{std::chrono::seconds(100)};
  const Clock::time_point never{};
  struct Case {
    Duration since_frame;
    Clock::time_point input_at;
    bool small;
    bool waits;
  };
  const Case cases[] = {
      {5ms, never, true, true},                 // no input: the interval holds
      {5ms, last + 3ms, true, false},           // a key after a small frame: at once
      {5ms, last - 50ms, true, false},          // the key came before that frame, within the grace
      {5ms, last - 200ms, true, true},          // too long ago
      {5ms, last + 3ms, false, true},           // the last frame was large: the pace holds
      {17ms, never, false, false},              // the interval has passed
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame_waits(last + c.since_frame, last, c.input_at, c.small), c.waits)
        << std::chrono::duration<double, std::milli>(c.since_frame).count() << " ms after the frame, small " << c.small;

  const Size<int> frame{800, 600};
  render::Damage none;
  none.full = false;
  render::Damage cell = none, half = none;
  cell.rects = {{10, 10, 8, 18}};
  half.rects = {{0, 0, 800, 300}};
  EXPECT_TRUE(small_damage(none, frame));
  EXPECT_TRUE(small_damage(cell, frame));
  EXPECT_FALSE(small_damage(half, frame));
  EXPECT_FALSE(small_damage(render::Damage{}, frame)) << "a whole frame";
}

// A scene of the whole window in `ground` with a cell-sized mark in `mark`.
Scene marked(Rgba ground, Rgba mark) {
  Scene scene;
  const ContentMask all{{{0, 0}, {400, 300}}};
  Quad bg;
  bg.bounds = {{0, 0}, {400, 300}};
  bg.content_mask = all;
  bg.background = Background::color(ground);
  scene.insert(bg);
  Quad cell;
  cell.bounds = {{20, 20}, {8, 18}};
  cell.content_mask = all;
  cell.background = Background::color(mark);
  scene.insert(cell);
  scene.finish();
  return scene;
}

// Frames on a real window and loop: a frame, then another 30 ms later (small, or the whole window),
// then one asked for 2 ms after that, with or without a key typed into the window meanwhile. The
// milliseconds between the last two frames.
double gap_after(bool key, bool large_before) {
  auto platform = SdlPlatform::create(sdl_driver_options("x11"));
  if (!platform) return -1;
  auto& p = static_cast<SdlPlatformImpl&>(**platform);
  WindowOptions options;
  options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(400), px(300)}};
  auto window = p.open_window(options);
  if (!window) return -1;
  PlatformWindow& w = **window;
  std::vector<Clock::time_point> frames;
  const Rgba dark{0.1f, 0.1f, 0.1f, 1}, light{0.9f, 0.9f, 0.9f, 1}, red{0.9f, 0.1f, 0.1f, 1};
  PlatformWindowCallbacks cb;
  cb.on_request_frame = [&] {
    frames.push_back(Clock::now());
    if (frames.size() == 1) {
      w.draw(marked(dark, dark));
      p.dispatcher()->dispatch_after(30ms, [&] { w.request_frame(); });
    } else if (frames.size() == 2) {
      w.draw(large_before ? marked(light, dark) : marked(dark, light));
      p.dispatcher()->dispatch_after(2ms, [&] {
        if (key) {
          SDL_Event e{};
          e.type = SDL_KEYDOWN;
          for (Uint32 id = 1; id < 16; ++id)
            if (SDL_GetWindowFromID(id)) e.key.windowID = id;  // the test's one window
          e.key.keysym.sym = SDLK_a;
          e.key.keysym.scancode = SDL_SCANCODE_A;
          SDL_PushEvent(&e);
        }
        w.request_frame();
      });
    } else {
      w.draw(marked(large_before ? light : dark, red));
      p.quit();
    }
  };
  w.set_callbacks(std::move(cb));
  p.dispatcher()->dispatch_after(5s, [&] { p.quit(); });  // a stuck loop ends the test
  p.run([&] { w.request_frame(); });
  window->reset();
  if (frames.size() < 3) return -1;
  return std::chrono::duration<double, std::milli>(frames[2] - frames[1]).count();
}

TEST(InputFramePacing, AnEchoAfterAFrameIsDrawnAtOnceOnAWindow) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("CX_RENDERER", "cpu", 1);
  const double interval = std::chrono::duration<double, std::milli>(kMinFrameInterval).count();
  const double echo = gap_after(true, false);
  if (echo < 0) GTEST_SKIP() << "no X11 window here";
  EXPECT_LT(echo, interval) << "a small frame after a key waits for nothing";
  EXPECT_GE(gap_after(false, false), interval - 0.1) << "without input the interval holds";
  EXPECT_GE(gap_after(true, true), interval - 0.1) << "after a large frame the interval holds";
  unsetenv("CX_RENDERER");
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace gui
