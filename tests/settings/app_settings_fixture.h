#pragma once
// The app settings page in a window of its own over the fixture hub's demo data, with helpers to
// read what it drew and what the hub received.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/hub_page.h"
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

inline corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

// Whether the painted text holds `needle`, lines run together.
inline bool has(std::string hay, const std::string& needle) {
  std::erase(hay, '\n');
  return hay.find(no_spaces(needle)) != std::string::npos;
}

class PageTest : public test_support::HubPageTest {
 protected:
  std::optional<gui::Entity<AppSettingsPage>> page;
  std::vector<app::PageRequest>& requests_out = seen;

  void TearDown() override {
    settle(4);
    HubPageTest::TearDown();
  }

  void open(state::AppSettingsSection section) {
    api::ApiClient client = test_support::demo_client();
    // Tall enough that every section fits without scrolling.
    page = open_page<AppSettingsPage>(
        [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, section, client, win.id()); }, 1200, 2400);
  }
  // Runs `f` on the page without waiting for its background work (to see what is in flight).
  void now(const std::function<void(AppSettingsPage&, gui::Context<AppSettingsPage>&)>& f) {
    page->update(t.app(), f);
    w->draw();
  }
  void show(state::AppSettingsSection section) {
    page->update(t.app(), [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.show(section, c); });
    settle(4);
  }
  // The settings page's tests read the painted text with its spaces.
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const AppSettingsPage& state() { return page->read(t.app()); }
  // The bodies of the PATCH requests to the preferences, in order.
  static std::vector<std::string> patches() {
    std::vector<std::string> out;
    for (const auto& r : test_support::hub_requests("PATCH", "/api/preferences")) out.push_back(r.body);
    return out;
  }
  static std::size_t count(const std::string& method, const std::string& path) {
    return test_support::hub_requests(method, path).size();
  }
};

}  // namespace views_app_settings_test
