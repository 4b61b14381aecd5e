#pragma once
// The runners settings page in a window of its own over the fixture hub's demo data, with helpers
// to act as the user does and to read what it drew and what the hub received.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "theme/gallery.h"
#include "theme/palette.h"
#include "views/settings/runners_settings.h"

namespace views_runners_settings_test {

using runners_settings::RunnersSettings;

inline corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

struct Request {
  std::string method, target, body;
};

class RunnersTest : public test_support::HubPageTest {
 protected:
  std::optional<gui::Entity<RunnersSettings>> page;

  void TearDown() override {
    settle(4);
    HubPageTest::TearDown();
  }

  static api::ApiClient client() { return test_support::demo_client(); }

  // Opens the page and waits for its first load (unless told not to).
  void open(bool wait = true) {
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1100), gui::px(2400)}};
    w.emplace(t.open_window(
        [&](gui::Window& win, gui::App& cx) {
          page = RunnersSettings::make(cx, client(), win.id());
          root = kit::Root::make(cx, gui::AnyView(*page));
          return gui::AnyView(*root);
        },
        options));
    w->draw();
    if (wait) wait_loads(1);
  }
  // Waits until the page has applied `n` loads, moving the clock so that the waits between them end.
  void wait_loads(std::uint32_t n) {
    for (int i = 0; i < 400 && state().loads < n; ++i) {
      t.run_until_parked();
      if (state().loads >= n) break;
      t.advance_clock(std::chrono::milliseconds(250));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(state().loads, n);
    w->draw();
  }
  // Runs `f` on the page without waiting for its background work (to see what is in flight);
  // a click would wait for it.
  void now(const std::function<void(RunnersSettings&, gui::Context<RunnersSettings>&)>& f) {
    page->update(t.app(), f);
    w->draw();
  }
  // A copy of a runner of the overview.
  api::RunnerSummary runner(const std::string& host, const std::string& name) {
    for (const auto& h : state().overview->hosts)
      for (const auto& r : h.runners)
        if (r.host_id == host && r.name == name) return r;
    ADD_FAILURE() << "no runner " << host << "/" << name;
    return {};
  }
  api::RunnerHostSummary host(const std::string& id) {
    for (const auto& h : state().overview->hosts)
      if (h.host.id == id) return h;
    ADD_FAILURE() << "no host " << id;
    return {};
  }
  // Focuses the field and replaces its text.
  void type_into(const std::string& field, const std::string& text) { HubPageTest::type_into(field, text, ""); }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  // Whether the painted text (spaces left out) holds `needle`.
  bool says(const std::string& needle, const std::string& id = {}) {
    std::string hay = text(id);
    std::erase(hay, '\n');
    return hay.find(no_spaces(needle)) != std::string::npos;
  }
  // The border colour of the element's own box.
  std::optional<gui::Rgba> border_of(const std::string& id) {
    w->draw();
    auto b = w->bounds_of(id);
    if (!b) return std::nullopt;
    for (const auto& q : w->scene().quads())
      if (std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f && std::abs(q.bounds.origin.y - b->origin.y.value) < 0.5f &&
          std::abs(q.bounds.size.width - b->size.width.value) < 0.5f && q.border_widths.top > 0)
        return q.border_colors.top;
    return std::nullopt;
  }
  bool danger_border(const std::string& id) {
    auto c = border_of(id);
    return c && *c == theme::palette().danger.to_rgba();
  }
  const RunnersSettings& state() { return page->read(t.app()); }
  // The hub's log of writes to the runners (loads left out).
  static std::vector<Request> writes() {
    std::vector<Request> out;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array()) {
      std::string method = e.find("method")->as_string();
      std::string target = e.find("target")->as_string();
      if (method == "GET" || target.rfind("/api/runners", 0) != 0) continue;
      const json::Value* body = e.find("body");
      out.push_back({method, target, body && body->is_string() ? body->as_string() : std::string()});
    }
    return out;
  }
  static std::size_t loads_seen() {
    std::size_t n = 0;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == "GET" && e.find("target")->as_string() == "/api/runners") ++n;
    return n;
  }
};

}  // namespace views_runners_settings_test
