#pragma once
// The app settings page in a window of its own over the fixture hub's demo data, with helpers to
// read what it drew and what the hub received.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "state/shell_prefs.h"
#include "state/workbench/titles.h"
#include "theme/gallery.h"
#include "theme/palette.h"
#include "theme/setting.h"
#include "views/settings/app_settings_page.h"

namespace views_app_settings_test {

using app_settings::AppSettingsPage;

inline corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Whether the painted text holds `needle`, lines run together.
inline bool has(std::string hay, const std::string& needle) {
  std::erase(hay, '\n');
  return hay.find(no_spaces(needle)) != std::string::npos;
}

class PageTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  TempFolder dir{"app-settings"};
  std::optional<gui::Entity<AppSettingsPage>> page;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<app::PageRequest> requests_out;
  gui::Subscription sub;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    state::zoom::set(100);
  }
  void TearDown() override { settle(); }

  // An answer that takes precedence over the demo data.
  void route(const std::string& json) { hub().add_route(json); }

  void open(state::AppSettingsSection section) {
    corvex::remote::Host h;
    h.id = "local";
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    api::ApiClient client(corvex::remote::Connection::create(h));
    // Tall enough that every section fits without scrolling.
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(2400)}};
    w.emplace(t.open_window(
        [&](gui::Window& win, gui::App& cx) {
          page = AppSettingsPage::make(cx, section, client, win.id());
          root = kit::Root::make(cx, gui::AnyView(*page));
          return gui::AnyView(*root);
        },
        options));
    sub = t.app().subscribe_entity<app::PageRequest>(page->id(), [this](gui::App&, const app::PageRequest& r) {
      requests_out.push_back(r);
    });
    w->draw();
  }
  // Runs `f` on the page without waiting for its background work (to see what is in flight).
  void now(const std::function<void(AppSettingsPage&, gui::Context<AppSettingsPage>&)>& f) {
    page->update(t.app(), f);
    w->draw();
  }
  void show(state::AppSettingsSection section) {
    page->update(t.app(), [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.show(section, c); });
    settle();
  }
  void settle() {
    if (!w) return;
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  void click(const std::string& id) {
    w->draw();
    ASSERT_TRUE(w->bounds_of(id)) << id;
    w->simulate_click(id);
    settle();
  }
  // Focuses the field, replaces its text and presses Enter.
  void type_into(const std::string& field, const std::string& text, const std::string& then = "enter") {
    click(field);
    w->simulate_keystrokes("ctrl-a");
    if (text.empty()) w->simulate_keystrokes("backspace");
    else w->simulate_input(text);
    settle();
    if (!then.empty()) w->simulate_keystrokes(then);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const AppSettingsPage& state() { return page->read(t.app()); }
  std::vector<std::string> notifications() {
    std::vector<std::string> out;
    for (const auto& n : root->read(t.app()).notifications()) out.emplace_back(n.view());
    return out;
  }
  // The bodies of the PATCH requests to the preferences, in order.
  static std::vector<std::string> patches() {
    std::vector<std::string> out;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == "PATCH" && e.find("path")->as_string() == "/api/preferences")
        out.push_back(e.find("body")->as_string());
    return out;
  }
  static std::size_t count(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == method && e.find("path")->as_string() == path) ++n;
    return n;
  }
};

}  // namespace views_app_settings_test
