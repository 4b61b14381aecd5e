#pragma once
// A context panel in a window on the test platform, talking to the demo fixture hub.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "../remote/hub_process.h"
#include "../support/test_files.h"
#include "../support/ui_fixture.h"
#include "remote/connection.h"
#include "views/context_panel/panel.h"

namespace ctx_test {

corvex::test::HubProcess& hub();

struct Seen {
  std::string method, target;
};

struct PanelFixture {
  TempFolder state{"ctx-state"};
  std::optional<views_test::Fixture> f;
  std::optional<gui::Entity<context_panel::ContextPanel>> panel;
  std::vector<context_panel::Event> events;
  std::optional<gui::Subscription> sub;

  explicit PanelFixture(context_panel::ContextPanel::Options o = {}) {
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    hub().reset();
    o.api = client();
    f.emplace([this](gui::Window&, gui::App&) {
      return panel ? gui::AnyElement(gui::div().w(gui::px(320)).h(gui::px(760)).flex().flex_col().child(gui::AnyView(*panel)))
                   : gui::AnyElement(gui::div());
    });
    f->t.app().update([&](gui::App& cx) {
      panel = context_panel::ContextPanel::make(cx, o);
      sub = cx.subscribe_entity<context_panel::Event>(panel->id(), [this](gui::App&, const context_panel::Event& e) { events.push_back(e); });
    });
    settle();
  }
  ~PanelFixture() {
    sub.reset();
    panel.reset();
    settle();
    unsetenv("XDG_STATE_HOME");
  }
  static api::ApiClient client() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Demo";
    h.urls = {hub().url()};
    h.token = hub().token();
    return api::ApiClient(corvex::remote::Connection::create(h));
  }
  // Runs the app until `done` or about two seconds pass, drawing after each step.
  template <class F>
  bool settle(F done) {
    for (int i = 0; i < 400; ++i) {
      f->redraw();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      f->redraw();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  context_panel::ContextPanel& me() { return const_cast<context_panel::ContextPanel&>(panel->read(f->t.app())); }
  void update(std::function<void(context_panel::ContextPanel&, gui::Context<context_panel::ContextPanel>&)> fn) {
    f->t.app().update([&](gui::App& cx) { panel->update(cx, [&](auto& p, auto& c) { fn(p, c); }); });
    f->redraw();
  }
  void focus(std::optional<context_panel::PaneContext> pane) {
    update([&](auto& p, auto& c) { p.set_focus(std::move(pane), c); });
  }
  std::vector<Seen> requests(std::string_view prefix) {
    std::vector<Seen> out;
    json::Value log = hub().requests();
    if (!log.is_array()) return out;
    for (const json::Value& e : log.as_array()) {
      Seen s{e.find("method")->as_string(), e.find("target")->as_string()};
      if (s.target.starts_with(prefix)) out.push_back(std::move(s));
    }
    return out;
  }
  // Changes the panel `ms` milliseconds from now while the app runs on with its hub calls in
  // flight, then draws: what the user does while an answer is on its way. Start it before the
  // step that waits (`settle`).
  void meanwhile(int ms, std::function<void(context_panel::ContextPanel&, gui::Context<context_panel::ContextPanel>&)> fn) {
    auto& app = f->t.app();
    auto wait = app.background_spawn([ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    auto job = std::make_shared<decltype(wait)>(std::move(wait));
    app.spawn([job, fn = std::move(fn), this](gui::AsyncApp acx) -> gui::Task<void> {
         auto pending = job;
         co_await std::move(*pending);
         acx.update([&](gui::App& cx) { panel->update(cx, [&](auto& me, auto& c) { fn(me, c); }); });
         f->w->window().refresh();
         f->w->draw();
       }).detach();
  }
  // Focuses `pane` and draws once, without waiting for what the draw asks the hub.
  void focus_only(std::optional<context_panel::PaneContext> pane) {
    f->t.app().update([&](gui::App& cx) { panel->update(cx, [&](auto& p, auto& c) { p.set_focus(std::move(pane), c); }); });
    f->w->window().refresh();
    f->w->draw();
  }
  bool shows(std::string_view id) { return f->w->bounds_of(id).has_value(); }
  // How far in from the row's left edge the first thing it paints (an icon, a glyph) begins.
  float painted_inset(std::string_view id) {
    const auto row = f->bounds(id);
    float left = 1e9f;
    for (const auto& s : f->w->scene().monochrome_sprites()) {
      const float cx = s.bounds.origin.x + s.bounds.size.width / 2, cy = s.bounds.origin.y + s.bounds.size.height / 2;
      if (cx >= row.origin.x.value && cx < (row.origin.x + row.size.width).value && cy >= row.origin.y.value &&
          cy < (row.origin.y + row.size.height).value)
        left = std::min(left, s.bounds.origin.x);
    }
    return left - row.origin.x.value;
  }
  std::string text() { return views_test::all_text(f->w->scene()); }
  std::string text_of(std::string_view id) { return views_test::text_in(f->w->scene(), f->bounds(id)); }
};

// The agent pane of the demo's api space.
inline context_panel::PaneContext rate_pane() {
  context_panel::PaneContext p;
  p.heading = "Add rate limits";
  p.space_name = "api";
  p.space_id = "s-api";
  p.space_path = "/home/demo/src/api";
  p.conversation_id = "c-rate";
  p.tool = "claude";
  p.activity = api::AgentActivity::Working;
  return p;
}

}  // namespace ctx_test
