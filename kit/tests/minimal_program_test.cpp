// The minimal program of kit/README.md, run headless: it draws its window, and closing the last
// window ends `run`.
#include <gtest/gtest.h>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
#include "kit/kit.h"

namespace {

struct Hello {
  gui::AnyElement render(gui::Window&, gui::Context<Hello>& cx) {
    const kit::Theme& t = kit::theme(cx.app());
    return gui::div().size_full().flex_col().gap(gui::px(8)).p(gui::px(16)).bg(t.background)
        .text_color(t.foreground).text_size(t.font_size).font_family(t.font_family)
        .child("Hello")
        .child(kit::Button("quit", "Quit").on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.close(); }).build(cx.app()));
  }
};

TEST(MinimalProgram, DrawsAndEndsWhenItsLastWindowCloses) {
  auto platform = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  if (!platform) GTEST_SKIP() << platform.error().message;
  // The kit's default font is the system's sans-serif: register the program's own and name it.
  ASSERT_TRUE(platform.value()->fonts().add_fonts(
      {std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kInterRegular))}));
  gui::App app(std::move(platform.value()));
  kit::init(app);
  kit::Theme theme = kit::Theme::dark();
  theme.font_family = "Inter";
  kit::set_theme(app, theme);

  uint64_t frames = 0;
  app.platform().run([&] {
    auto view = app.new_entity<Hello>([](auto&) { return Hello{}; });
    auto root = kit::Root::make(app, gui::AnyView(view));
    auto id = app.open_window({}, [root](gui::Window&, gui::App&) { return gui::AnyView(root); });
    ASSERT_TRUE(id.ok()) << id.error().message;
    // What a click on "Quit" does, once the first frame is drawn; a stuck loop fails instead.
    app.platform().dispatcher()->dispatch_after(std::chrono::milliseconds(200), [&app, id = *id, &frames] {
      if (gui::Window* w = app.window(id)) {
        frames = w->frame_count();
        w->close();
      }
    });
    app.platform().dispatcher()->dispatch_after(std::chrono::seconds(20), [&app] {
      ADD_FAILURE() << "the loop did not end with the last window";
      app.quit();
    });
  });
  EXPECT_GE(frames, 1u);
  EXPECT_TRUE(app.windows().empty());
  app.shutdown();
}

}  // namespace
