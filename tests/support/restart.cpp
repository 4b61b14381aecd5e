#include "restart.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "assets/assets.h"
#include "hosts/registry.h"
#include "main/startup_hooks.h"
#include "scene_text.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "theme/palette.h"

namespace test_support {

void RestartTest::SetUp() {
  ASSERT_TRUE(demo_hub().started());
  demo_hub().reset();
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  setenv("TMPDIR", dir.path().c_str(), 1);
  // This computer's hub is the demo hub; no hosts file is written, so every start selects it.
  setenv("CORVEX_URL", demo_hub().url().c_str(), 1);
}

void RestartTest::TearDown() {
  if (running()) stop();
  // The process-wide choices go back to a new process's, for the tests that follow.
  keymap::reset_for_tests();
  state::zoom::set(100);
  state::app_mode::set_current(api::AppMode::Dev);
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  unsetenv("TMPDIR");
}

void RestartTest::start(std::optional<std::string> session) {
  ASSERT_FALSE(running()) << "the program is already running";
  const std::string app_id = state::app_id();
  if (session) {
    std::filesystem::create_directories(state_folder());
    write_text(session_file(), *session);
  }
  // What a new process holds before the entry reads the state folder.
  state::zoom::set(100);
  startup::init_host_registry(app_id);
  keymap::reset_for_tests();
  startup::load_keymap(app_id);
  state::set_first_run(false);  // the user went through the onboarding long ago
  state::app_mode::set_current(state::app_mode::load(state::app_mode::file_path()));

  app_.emplace();
  gui::App& app = app_->app();
  app.set_asset_source(std::make_shared<assets::EmbeddedAssets>());
  startup::init_component_kit(app);
  startup::init_theme(app);
  startup::install_key_bindings(app);

  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1440), gui::px(900)}};
  options.app_id = app_id;
  window_.emplace(app_->open_window(
      [](gui::Window& w, gui::App& cx) { return startup::build_window_root(w, cx, launch::LaunchOptions{}); }, options));
  settle();
}

void RestartTest::stop() {
  ASSERT_TRUE(running());
  // Some time passes between the last click and the quit: delayed saves come due.
  wait(5000);
  window_->window().close();
  window_.reset();
  settle();
  app_.reset();  // shuts the application down and lets its background work end
}

void RestartTest::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    app_->run_until_parked();
    app_->advance_clock(std::chrono::milliseconds(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (window_) window_->draw();
}

void RestartTest::wait(int ms) {
  app_->advance_clock(std::chrono::milliseconds(ms));
  settle();
}

bool RestartTest::settle_until(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    settle(1);
  }
  return done();
}

bool RestartTest::shown(std::string_view id) {
  return settle_until([&] {
    window_->draw();
    return window_->bounds_of(std::string(id)).has_value();
  });
}

void RestartTest::click(std::string_view id) {
  ASSERT_TRUE(shown(id)) << "no element " << id;
  // Below the window's edge: the user scrolls the page under the pointer until it is in view.
  const float bottom = window_->window().viewport_size().height.value;
  for (int i = 0; i < 40 && window_->center_of(id).y.value > bottom - 10; ++i) {
    window_->dispatch_scroll_at({window_->center_of(id).x, gui::px(bottom / 2)}, gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-100)));
    settle();
  }
  window_->simulate_click(std::string(id));
  settle();
}

void RestartTest::keys(std::string_view keystrokes) {
  window_->simulate_keystrokes(std::string(keystrokes));
  settle();
}

void RestartTest::type_into(std::string_view field, std::string_view text, std::string_view then) {
  click(field);
  window_->simulate_keystrokes("ctrl-a");
  if (text.empty()) window_->simulate_keystrokes("backspace");
  else window_->simulate_input(std::string(text));
  settle();
  if (!then.empty()) keys(then);
}

std::string RestartTest::text(std::string_view id) {
  window_->draw();
  return no_spaces(scene_text(*window_, std::string(id)));
}

app::CorvexApp& RestartTest::root() {
  auto r = app::root_view_of(app_->app(), window_->id());
  if (!r) throw std::runtime_error("the window has no root view");
  return const_cast<app::CorvexApp&>(r->read(app_->app()));
}

sidebar::Sidebar& RestartTest::sidebar() { return const_cast<sidebar::Sidebar&>(root().sidebar.read(app_->app())); }

void RestartTest::with(const std::function<void(app::CorvexApp&, gui::Window&, gui::Context<app::CorvexApp>&)>& f) {
  auto r = app::root_view_of(app_->app(), window_->id());
  ASSERT_TRUE(r);
  ASSERT_TRUE(app::update_in_window(r->downgrade(), app_->app(), f));
}

std::filesystem::path RestartTest::state_folder() const { return state::state_path(state::app_id()).parent_path(); }

std::filesystem::path RestartTest::session_file() const { return state::state_path(state::app_id()); }

}  // namespace test_support
