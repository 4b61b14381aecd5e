#pragma once
// One demo fixture hub per test program and a test window that shows the sidebar in a 300 px
// column, as the window frame does.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../remote/hub_process.h"
#include "gui/test_platform.h"
#include "kit/root.h"
#include "views/sidebar/state.h"

namespace sidebar_view_test {

corvex::test::HubProcess& hub();

class SidebarViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the sidebar on the demo hub, shows it and lets its first loads finish.
  void start(std::optional<std::string> workspace = std::string("w-demo"));
  // Runs `f` in an update of the sidebar, which then redraws.
  void with_sidebar(const std::function<void(sidebar::Sidebar&, gui::Context<sidebar::Sidebar>&)>& f);
  const sidebar::Sidebar& read() { return sidebar->read(t.app()); }
  void draw() {
    t.run_until_parked();
    window->draw();
  }
  void click(std::string_view id) {
    draw();
    window->simulate_click(id);
    t.run_until_parked();
  }
  bool shown(std::string_view id) {
    draw();
    return window->bounds_of(id).has_value();
  }
  // The window's notices, oldest first.
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : root->read(t.app()).notifications()) out.emplace_back(n.str());
    return out;
  }
  template <class E>
  std::vector<E> events_of() const {
    std::vector<E> out;
    for (const auto& e : events)
      if (const E* v = std::get_if<E>(&e)) out.push_back(*v);
    return out;
  }

  gui::TestApp t;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> window;
  std::optional<gui::Entity<sidebar::Sidebar>> sidebar;
  // The sidebar's column is 300 px wide, as the window frame sizes it, unless set otherwise.
  void set_column_width(float width) {
    column_width = width;
    relayout_column();
  }
  float column_width = 300;
  std::function<void()> relayout_column;
  std::vector<sidebar::SidebarEvent> events;
  std::vector<gui::Subscription> subscriptions;
};

}  // namespace sidebar_view_test
