// A text input in a real SDL window, headless: real SDL text and key events edit it and the
// typed text is drawn.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "kit/theme.h"

namespace {

struct Host {
  gui::AnyView field;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().p(gui::px(10)).bg(gui::rgb(0x000000)).child(field);
  }
};

TEST(SdlTextInput, RealEventsTypeIntoTheField) {
  auto made = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  // If the offscreen platform cannot be created, the test is skipped, not failed.
  if (!made) GTEST_SKIP() << made.error().message;
  // The raw pointer is taken before the platform is moved into the app, because the test still has
  // to run its event loop; the move passes ownership on but leaves the object where it is.
  gui::SdlPlatform* platform = made.value().get();
  ASSERT_TRUE(platform->fonts().add_fonts(
      {std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kInterRegular))}));
  gui::App app(std::move(made.value()));
  kit::init_text_input(app);
  kit::Theme theme = kit::Theme::dark();
  theme.font_family = "Inter";
  // White on black, so that bright pixels in the frame can be taken for text.
  theme.background = gui::rgb(0x000000);
  theme.foreground = gui::rgb(0xffffff);
  kit::set_theme(app, theme);
  auto field = kit::TextEditor::make(app, kit::EditorOptions::input("Type here"));
  auto host = app.new_entity<Host>([&](auto&) { return Host{gui::AnyView(field)}; });
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(240), gui::px(60)}};
  auto id = app.open_window(options, [&](gui::Window&, gui::App&) { return gui::AnyView(host); });
  ASSERT_TRUE(id.ok()) << id.error().message;
  platform->run_until_idle();
  gui::Window* window = app.window(*id);
  ASSERT_NE(window, nullptr);
  window->focus(field.read(app).focus_handle());
  platform->run_until_idle();

  // The events name a window by id; if no window has keyboard focus, the one with SDL id 1 is
  // used.
  Uint32 wid = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetWindowFromID(1));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = wid;
  std::strcpy(text.text.text, "Hello!");
  SDL_PushEvent(&text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = wid;
  key.key.keysym.sym = SDLK_BACKSPACE;
  key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
  // SDL keeps its queue in order, so the text arrives first and the backspace then takes off the
  // "!".
  SDL_PushEvent(&key);
  platform->run_until_idle();
  EXPECT_EQ(field.read(app).text(), "Hello");

  auto frame = window->platform_window().read_frame();
  ASSERT_TRUE(frame);
  // Four bytes a pixel, with offset 1 the green channel. The loops look at 110 by 40 pixels inside
  // the 10 px padding and count those above 160; more than 20 must be lit.
  int bright = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 120; ++x) bright += frame->rgba[(std::size_t(y) * std::size_t(frame->size.width) + std::size_t(x)) * 4 + 1] > 160;
  EXPECT_GT(bright, 20);
  app.shutdown();
}

}  // namespace
