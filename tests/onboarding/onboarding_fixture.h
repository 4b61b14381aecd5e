#pragma once
// The onboarding over a root view on the fixture hub's demo data: launching it, reading it,
// walking its stages, and the bodies the hub received.
#include <string>
#include <vector>

#include "../app/root_fixture.h"
#include "json/json.h"
#include "kit/text_editor.h"
#include "views/onboarding/launcher.h"

class OnboardingTest : public RootTest {
 protected:
  void launch() {
    with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
    settle();
    window_->draw();
  }
  // Opens the root view (no onboarding of its own) and the onboarding over it.
  void start() {
    open();
    clear_log();
    launch();
  }
  const onboarding::Onboarding& view() { return root().onboarding->read(t_.app()); }
  void update(const std::function<void(onboarding::Onboarding&, gui::Context<onboarding::Onboarding>&)>& f) {
    root().onboarding->update(t_.app(), f);
    settle();
    window_->draw();
  }
  // Moves to the stage and, unless told not to, lets its entrance play out.
  void go_to(onboarding::Stage s, bool settle_in = true) {
    update([s](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) { o.set_stage(s, c); });
    if (settle_in) in_view();
  }
  void in_view() { wait(std::chrono::milliseconds(800)); }
  // Scrolls the stage until the element's middle is in view, as a user would before clicking.
  void reach(const std::string& id) {
    float direction = -1;
    for (int i = 0; i < 30; ++i) {
      window_->draw();
      auto b = window_->bounds_of(id);
      auto st = window_->bounds_of("onboarding-stage");
      if (!b || !st) return;
      float cy = b->origin.y.value + b->size.height.value / 2;
      float top = st->origin.y.value, bottom = top + st->size.height.value;
      if (cy >= top + 4 && cy <= bottom - 4) return;
      const bool up = cy > bottom;  // the element has to move up
      float step = up ? cy - bottom + 40 : top - cy + 40;
      window_->simulate_scroll("onboarding-stage", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(direction * step)));
      window_->draw();
      auto after = window_->bounds_of(id);
      if (!after) return;
      float moved = after->origin.y.value - b->origin.y.value;
      if ((up && moved > 0.5f) || (!up && moved < -0.5f)) direction = -direction;
    }
  }
  void click(const std::string& id) {
    reach(id);
    window_->simulate_click(id);
    settle();
    window_->draw();
  }
  void keys(const std::string& k) {
    window_->simulate_keystrokes(k);
    settle();
    window_->draw();
  }
  void wait(std::chrono::milliseconds d) {
    t_.advance_clock(d);
    settle();
    window_->draw();
  }
  void type_into(const gui::Entity<kit::TextEditor>& input, const std::string& text) {
    input.update(t_.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
    settle();
    window_->draw();
  }
  bool shown(const std::string& id) { return window_->bounds_of(id).has_value(); }
  // The bodies of the requests with this method and target, oldest first.
  std::vector<std::string> bodies(const std::string& method, const std::string& target) {
    std::vector<std::string> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return out;
    auto log = json::parse(answer->body);
    if (!log || !log->is_array()) return out;
    for (const json::Value& e : log->as_array()) {
      if (e.find("method")->as_string() != method || e.find("target")->as_string() != target) continue;
      const json::Value* b = e.find("body");
      out.push_back(b && b->is_string() ? b->as_string() : "");
    }
    return out;
  }
  std::size_t count(const std::string& method, const std::string& target) { return bodies(method, target).size(); }
  std::size_t count_prefix(const std::string& line) {
    std::size_t n = 0;
    for (const auto& r : requests()) n += r.rfind(line, 0) == 0 ? 1 : 0;
    return n;
  }
};
