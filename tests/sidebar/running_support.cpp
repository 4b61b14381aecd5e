
/*
 * Drives the sidebar's running tab for the tests and reads the outcome back from the hub's request
 * log and the root view's notifications.
 */
#include "running_support.h"

namespace running_test {

void RunningTest::start() {
  SidebarViewTest::start();
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.content_tab = 3; });
  draw();
}

void RunningTest::in_window(const std::function<void(sidebar::Sidebar&, gui::Window&, gui::Context<sidebar::Sidebar>&)>& f) {
  // Copies the handle, so the update does not depend on the fixture's `sidebar` member while `f`
  // runs.
  auto s = *sidebar;
  t.app().update_window(window->window().id(), [&](gui::Window& w, gui::App& a) {
    s.update(a, [&](sidebar::Sidebar& me, gui::Context<sidebar::Sidebar>& c) { f(me, w, c); });
  });
  t.run_until_parked();
}

std::vector<std::string> RunningTest::requests(const std::string& method, std::string_view prefix) {
  std::vector<std::string> out;
  json::Value log = hub().requests();
  for (const json::Value& e : log.as_array()) {
    std::string target = e.find("target")->as_string();
    // The method must match exactly, the target only at its start; the default empty prefix
    // accepts every target.
    if (e.find("method")->as_string() == method && target.starts_with(prefix)) out.push_back(target);
  }
  return out;
}

std::vector<std::string> RunningTest::notices() {
  std::vector<std::string> out;
  for (const auto& n : root->read(t.app()).notifications()) out.push_back(std::string(n.view()));
  return out;
}

}  // namespace running_test
