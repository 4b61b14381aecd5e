// The SDL platform's loop wakes for work posted from another thread at once, whether it waits
// through SDL (no window yet) or on the X connection and its own wake (with windows on X11).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "gui/platform_sdl/sdl_platform_impl.h"
#include "gui/tests/sdl_xvfb.h"

namespace gui {
namespace {

using namespace std::chrono_literals;

// Runs the loop until a thread's post, `posts` times in turn, each 30 ms after the loop went to
// sleep; the longest wait from a post to its run (none: the loop had to be ended by the watchdog).
std::optional<double> slowest_wake(SdlPlatformImpl& p, int posts) {
  double slowest = 0;
  for (int i = 0; i < posts; ++i) {
    bool ran = false;
    Clock::time_point posted{};
    std::thread poster;
    auto watchdog = p.dispatcher();
    watchdog->dispatch_after(5s, [&] { p.quit(); });
    p.run([&] {
      poster = std::thread([&, d = p.dispatcher()] {
        std::this_thread::sleep_for(30ms);
        posted = Clock::now();
        d->dispatch_on_main([&] {
          ran = true;
          slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
          p.quit();
        });
      });
    });
    poster.join();
    if (!ran) return std::nullopt;
  }
  return slowest;
}

TEST(LoopWake, APostFromAnotherThreadRunsAtOnceWithAndWithoutWindows) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("CX_RENDERER", "cpu", 1);
  {
    auto platform = SdlPlatform::create(sdl_driver_options("x11"));
    if (!platform) GTEST_SKIP() << "no X11 video: " << platform.error().message;
    auto& p = static_cast<SdlPlatformImpl&>(**platform);
    auto none = slowest_wake(p, 2);
    ASSERT_TRUE(none) << "no window: the loop slept through the post";
    EXPECT_LT(*none, 1000);

    WindowOptions options;
    options.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(200), px(100)}};
    auto window = p.open_window(options);
    ASSERT_TRUE(window) << window.error().message;
    // The first wait with a window switches to the X connection and the wake; later ones use them.
    auto with = slowest_wake(p, 3);
    ASSERT_TRUE(with) << "with a window: the loop slept through the post";
    EXPECT_LT(*with, 1000);
    window->reset();
    // The window gone, the loop still waits on the connection and wakes.
    auto after = slowest_wake(p, 1);
    ASSERT_TRUE(after) << "after the window: the loop slept through the post";
  }
  unsetenv("CX_RENDERER");
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace gui
