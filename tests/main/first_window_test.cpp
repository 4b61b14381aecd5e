// The start callback on the real platform, headless: the first window's frame is read back and a
// key press goes through the window as the test driver sends it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assets/assets.h"
#include "driver/driver.h"
#include "gui/app.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/kit.h"
#include "main/app_start.h"
#include "main/startup_hooks.h"
#include "views/app/zoom.h"
#include "state/icon_catalogue.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "theme/palette.h"
#include "theme/setting.h"

namespace {

namespace fs = std::filesystem;

class FirstWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvex-first-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    setenv("CX_APP_ID", "corvex-first-window", 1);
    setenv("CORVEX_URL", "http://127.0.0.1:9", 1);
    startup::init_host_registry(state::app_id());
  }
  void TearDown() override {
    keymap::reset_for_tests();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

std::array<int, 3> rgb_of(gui::Hsla c) {
  gui::Rgba r = c.to_rgba();
  return {static_cast<int>(std::lround(r.r * 255)), static_cast<int>(std::lround(r.g * 255)),
          static_cast<int>(std::lround(r.b * 255))};
}

TEST_F(FirstWindow, DrawsTheThemeColourAndRunsKeymapChords) {
  const std::string app_id = state::app_id();
  // A light theme on file, so that the colour read back is the file's and not a default.
  theme::ThemeSetting light;
  light.mode.kind = theme::ThemeMode::Kind::Light;
  ASSERT_TRUE(theme::write_theme_file(light, theme::file_path(app_id)));
  // The user moved one command to another chord.
  {
    std::ofstream keys(state::sibling(state::state_path(app_id), "keys.json"));
    keys << keymap::key_file_text({{"view.zoom-in", {"ctrl+alt+y"}}});
  }

  startup::load_keymap(app_id);
  auto made = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  if (!made) GTEST_SKIP() << made.error().message;
  gui::SdlPlatform* sdl = made.value().get();
  auto assets = std::make_shared<assets::EmbeddedAssets>(std::make_shared<kit::KitAssets>(nullptr));
  sdl->set_asset_source(assets);
  gui::App app(std::move(made.value()));
  app.set_asset_source(assets);

  auto [sender, receiver] = gui::channel<instance::InstanceMessage>();
  app_start::start(app, app_start::StartArgs{{}, std::move(sender), std::move(receiver), false});
  std::vector<std::string> ran;
  app.on_action<corvex::RunCommand>([&](const corvex::RunCommand& c, gui::App&) { ran.push_back(c.id); });
  sdl->run_until_idle();

  // The program's asset source stays in place, with the kit's icons behind it.
  EXPECT_EQ(app.asset_source(), assets);
  EXPECT_TRUE(app.asset_source()->load("kit/icons/check.svg"));
  EXPECT_TRUE(app.asset_source()->load("glyphs/" + icon_catalog::catalog().glyphs.front().id + ".svg"));
  // The kit follows the theme.
  EXPECT_EQ(kit::theme(app).mode, kit::ThemeMode::Light);
  EXPECT_EQ(kit::theme(app).background, theme::palette().panel);

  ASSERT_EQ(app.windows().size(), 1u);
  gui::Window* window = app.window(app.windows().front());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(kit::root_of(*window));
  auto frame = window->platform_window().read_frame();
  ASSERT_TRUE(frame);
  ASSERT_GT(frame->size.width, 0);
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &frame->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(frame->size.width) +
                                          static_cast<std::size_t>(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The root view's page lies on the panel surface, the sidebar column on the window's own.
  ASSERT_NE(rgb_of(theme::palette().panel),
            rgb_of(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt).panel));
  for (auto [x, y, expected] : {std::tuple{frame->size.width / 2, frame->size.height / 2, rgb_of(theme::palette().panel)},
                                std::tuple{5, 5, rgb_of(theme::palette().app)}}) {
    auto got = pixel(x, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1) << x << "," << y;
  }

  // A registry chord and an overridden one reach the root view's commands; the old chord is gone.
  // The root carries the zoom commands out itself, so the zoom tells what ran.
  for (auto [stroke, zoom] : {std::pair{"ctrl-alt-y", 110u}, std::pair{"ctrl-=", 110u}, std::pair{"ctrl-0", 100u}}) {
    driver::apply_step(*window, driver::step::Keystroke{stroke});
    sdl->run_until_idle();
    EXPECT_EQ(state::zoom::current(), zoom) << stroke;
  }
  EXPECT_TRUE(ran.empty());

  app.quit();
  app.shutdown();
}

TEST_F(FirstWindow, KitFollowsTheDesktopAppearanceAndTheZoom) {
  gui::TestApp t;
  startup::init_component_kit(t.app());
  startup::init_theme(t.app());  // no theme file: the system's appearance, dark here
  EXPECT_EQ(kit::theme(t.app()).mode, kit::ThemeMode::Dark);
  EXPECT_EQ(kit::theme(t.app()).font_size, gui::px(16));

  t.app().set_appearance(gui::Appearance::Light);
  t.run_until_parked();
  EXPECT_EQ(kit::theme(t.app()).mode, kit::ThemeMode::Light);
  EXPECT_FALSE(theme::palette().is_dark);
  EXPECT_EQ(kit::theme(t.app()).foreground, theme::palette().fg);

  app::apply_zoom(t.app(), 150);
  EXPECT_EQ(state::zoom::current(), 150u);
  EXPECT_EQ(kit::theme(t.app()).font_size, gui::px(24));
  EXPECT_EQ(kit::theme(t.app()).mono_font_size, gui::px(18));
  EXPECT_EQ(kit::theme(t.app()).mode, kit::ThemeMode::Light);  // a zoom keeps the colours
  app::apply_zoom(t.app(), 100);
}

}  // namespace
