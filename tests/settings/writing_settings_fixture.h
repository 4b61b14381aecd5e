#pragma once
// The writing settings page in a window of its own over the fixture hub's demo data, with helpers
// to drive its fields and read what it drew and what the hub received.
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
#include "theme/palette.h"
#include "views/settings/writing_settings.h"

namespace views_writing_settings_test {

using writing_settings::WritingSettings;

inline corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

// Whether the painted text holds `needle`, lines run together.
inline bool has(std::string hay, const std::string& needle) {
  std::erase(hay, '\n');
  return hay.find(no_spaces(needle)) != std::string::npos;
}

// A status answer of GET /api/writing with these settings (a JSON object's members) and more
// members of the status.
inline std::string status_json(const std::string& settings, const std::string& more = "") {
  return R"({"settings":{)" + settings + R"(},"usage":{"month":"2026-12","spentUsd":0.42,"requests":3,"recent":[]})" +
         (more.empty() ? "" : "," + more) + "}";
}
inline std::string route_json(const std::string& method, const std::string& path, const std::string& body,
                              const std::string& extra = "") {
  return R"({"method":")" + method + R"(","path":")" + path + R"(","body":)" + body + (extra.empty() ? "" : "," + extra) + "}";
}

class WritingPageTest : public test_support::HubPageTest {
 protected:
  std::optional<gui::Entity<WritingSettings>> page;

  void TearDown() override {
    settle(4);
    HubPageTest::TearDown();
  }

  // GET /api/writing answers this status.
  void serve(const std::string& status) { route(route_json("GET", "/api/writing", status)); }

  // `wait`: until the page's load has answered.
  void open(bool wait = true) {
    api::ApiClient client = test_support::demo_client();
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(900), gui::px(1600)}};
    // Made by hand rather than with open_page: a test that does not wait sees the load in flight.
    w.emplace(t.open_window(
        [&](gui::Window&, gui::App& cx) {
          page = WritingSettings::make(cx, client);
          root = kit::Root::make(cx, gui::AnyView(*page));
          return gui::AnyView(*root);
        },
        options));
    if (wait) settle();
    else w->draw();
  }
  // Runs `f` on the page without waiting for its background work.
  void now(const std::function<void(WritingSettings&, gui::Context<WritingSettings>&)>& f) {
    page->update(t.app(), f);
    w->draw();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const WritingSettings& state() { return page->read(t.app()); }
  std::string field_text(const std::string& key) { return state().field_inputs.at(key).input.read(t.app()).text(); }
  std::string key_text(const std::string& provider) { return state().key_inputs.at(provider).input.read(t.app()).text(); }
  std::string placeholder(const gui::Entity<kit::TextEditor>& input) {
    return std::string(input.read(t.app()).options().placeholder.view());
  }
  // The bodies the hub received for `method` `path`, in order.
  static std::vector<std::string> bodies(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : test_support::hub_requests(method, path)) out.push_back(r.body);
    return out;
  }
  static std::vector<std::string> patches() { return bodies("PATCH", "/api/writing"); }
  static std::vector<std::string> puts() { return bodies("PUT", "/api/writing/key"); }
  // The border colour of the box drawn at element `id`.
  std::optional<gui::Rgba> border_of(const std::string& id) {
    auto b = w->bounds_of(id);
    if (!b) return std::nullopt;
    for (const auto& q : w->scene().quads())
      if (q.border_widths.top > 0 && std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f &&
          std::abs(q.bounds.origin.y - b->origin.y.value) < 0.5f && std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return q.border_colors.top;
    return std::nullopt;
  }
  // Whether a quad inside element `id` is filled with `color`.
  bool filled_in(const std::string& id, gui::Hsla color) {
    auto b = w->bounds_of(id);
    if (!b) return false;
    gui::Rgba c = color.to_rgba();
    for (const auto& q : w->scene().quads()) {
      if (q.background.is_transparent()) continue;
      float x = q.bounds.origin.x + q.bounds.size.width / 2, y = q.bounds.origin.y + q.bounds.size.height / 2;
      if (!b->contains(gui::Point<gui::Pixels>{gui::px(x), gui::px(y)})) continue;
      const gui::Rgba& f = q.background.solid;
      if (std::abs(f.r - c.r) < 0.01f && std::abs(f.g - c.g) < 0.01f && std::abs(f.b - c.b) < 0.01f && std::abs(f.a - c.a) < 0.01f)
        return true;
    }
    return false;
  }
  static bool same(std::optional<gui::Rgba> a, gui::Hsla b) {
    if (!a) return false;
    gui::Rgba c = b.to_rgba();
    return std::abs(a->r - c.r) < 0.01f && std::abs(a->g - c.g) < 0.01f && std::abs(a->b - c.b) < 0.01f;
  }
};

}  // namespace views_writing_settings_test
