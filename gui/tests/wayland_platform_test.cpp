// The SDL platform on Wayland, under weston inside Xvfb: windows draw and read back, the cursor
// theme's hands are set, and the clipboard answers by type (its text, on Wayland).
#include <gtest/gtest.h>

#include <thread>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/weston.h"

namespace gui {
namespace {

using namespace std::chrono_literals;

TEST(Wayland, WindowsDrawCursorsAndClipboardUnderWeston) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  test::Weston weston;
  if (!weston.start(xvfb.display())) GTEST_SKIP() << "weston (x11 back end) could not start here";
  unsetenv("DISPLAY");  // nothing may fall back to X11
  setenv("XDG_RUNTIME_DIR", weston.runtime_dir().c_str(), 1);
  setenv("WAYLAND_DISPLAY", weston.socket().c_str(), 1);
  auto made = SdlPlatform::create(sdl_driver_options("wayland"));
  ASSERT_TRUE(made) << made.error().message;
  auto& platform = *made.value();
  EXPECT_EQ(platform.video_driver(), "wayland");
  WindowOptions wo;
  wo.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(200), px(100)}};
  auto window = platform.open_window(wo);
  ASSERT_TRUE(window) << window.error().message;

  Scene scene;
  Path bar;
  bar.contours = {{{10, 10}, {190, 10}, {190, 30}, {10, 30}}};
  bar.content_mask = {{{0, 0}, {200, 100}}};
  bar.color = {1, 1, 1, 1};
  scene.insert(bar);
  scene.finish();
  (*window)->draw(scene);
  auto frame = (*window)->read_frame();
  ASSERT_TRUE(frame);
  const int width = static_cast<int>(frame->size.width);
  auto at = [&](int x, int y) { return frame->rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
  EXPECT_EQ(at(100, 20), 255);
  EXPECT_EQ(at(100, 60), 0);

  for (CursorStyle s : {CursorStyle::OpenHand, CursorStyle::ClosedHand, CursorStyle::DragCopy, CursorStyle::Arrow})
    platform.set_cursor_style(s);

  platform.write_to_clipboard("wayland text");
  std::optional<std::optional<ClipboardItem>> answer;
  platform.read_clipboard_item(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> i) { answer = std::move(i); });
  for (int i = 0; i < 300 && !answer; ++i) {
    platform.run_until_idle();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, ClipboardItem::of_text("wayland text"));
  window->reset();
}

}  // namespace
}  // namespace gui
