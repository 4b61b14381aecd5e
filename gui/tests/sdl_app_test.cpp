// The framework end to end on the SDL platform, headless: a view is laid out, painted, drawn by
// the GLES renderer and read back; real SDL input reaches its listeners.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "gui/app.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
#include "gui/window.h"

namespace {

// The view under test. `log` is borrowed from the test and has to outlive the view; both listeners
// capture `this`, so they write through the entity's own state when an event arrives.
struct Root {
  std::vector<std::string>* log;
  gui::AnyElement render(gui::Window&, gui::Context<Root>&) {
    return gui::div()
        .size_full()
        .bg(gui::rgb(0x2050c0))
        .on_key_down([this](const gui::KeyDownEvent& e, gui::Window&, gui::App&) { log->push_back("key " + e.keystroke.key); })
        .child(gui::div()
                   .id("box")
                   .w(gui::px(80))
                   .h(gui::px(40))
                   .bg(gui::rgb(0xe0a020))
                   .on_mouse_down(gui::MouseButton::Left,
                                  [this](const gui::MouseDownEvent& e, gui::Window&, gui::App&) {
                                    log->push_back("down " + std::to_string(e.click_count));
                                  }))
        .child(gui::div().text_color(gui::rgb(0xffffff)).font_family("Inter").text_size(gui::px(20)).child("Hello"));
  }
};

TEST(SdlApp, ViewIsDrawnAndTakesInput) {
  auto made = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  if (!made) GTEST_SKIP() << made.error().message;
  // Ownership moves into the `App` below, so this plain pointer is how the test reaches the
  // platform afterwards; it is good only as long as `app` keeps the platform.
  gui::SdlPlatform* platform = made.value().get();
  // `Root` asks for "Inter" by name, so the font is added before a window draws.
  ASSERT_TRUE(platform->fonts().add_fonts(
      {std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kInterRegular))}));
  gui::App app(std::move(made.value()));
  std::vector<std::string> log;
  auto root = app.new_entity<Root>([&](gui::Context<Root>&) { return Root{&log}; });
  gui::WindowOptions options;
  options.title = "end to end";
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(200), gui::px(120)}};
  auto id = app.open_window(options, [&](gui::Window&, gui::App&) { return gui::AnyView(root); });
  ASSERT_TRUE(id.ok()) << id.error().message;
  platform->run_until_idle();

  gui::Window* window = app.window(*id);
  ASSERT_NE(window, nullptr);
  auto frame = window->platform_window().read_frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size, (gui::Size<int>{200, 120}));
  auto pixel = [&](int x, int y) {
    // Rows are packed, four bytes a pixel: (150, 100) starts at byte (100 * 200 + 150) * 4 =
    // 80600.
    const uint8_t* p = &frame->rgba[(size_t(y) * 200 + size_t(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(150, 100), (std::array<int, 3>{0x20, 0x50, 0xc0}));  // the root's background
  EXPECT_EQ(pixel(40, 20), (std::array<int, 3>{0xe0, 0xa0, 0x20}));    // the box
  // The text beside the box (a row by default) holds white glyph pixels.
  int bright = 0;
  // Green above 200 picks out the glyphs: the background has 0x50 (80) there and the box 0xa0
  // (160), so neither counts.
  for (int y = 0; y < 40; ++y)
    for (int x = 80; x < 200; ++x) bright += pixel(x, y)[1] > 200;
  EXPECT_GT(bright, 20);

  // Real SDL events: a double click on the box and a key.
  Uint32 wid = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetWindowFromID(1));
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = wid;
  down.button.button = SDL_BUTTON_LEFT;
  // A pushed event skips SDL's own click counting, so the count is set by hand; the listener logs
  // it as "down 2".
  down.button.clicks = 2;
  down.button.x = 10;
  down.button.y = 10;
  SDL_PushEvent(&down);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = wid;
  key.key.keysym.sym = SDLK_q;
  SDL_PushEvent(&key);
  platform->run_until_idle();
  // Searched for rather than compared whole, so other entries in the log do no harm.
  EXPECT_NE(std::find(log.begin(), log.end(), "down 2"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "key q"), log.end());
  // `log` and `root` are declared after `app` and so destroyed before it; the shutdown runs while
  // both still exist.
  app.shutdown();
}

}  // namespace
