#pragma once
// One demo fixture hub per test program and a window showing the sidebar in a 300 px column on
// its running tab.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../remote/hub_process.h"
#include "gui/test_platform.h"
#include "kit/root.h"
#include "views/sidebar/state.h"

namespace running_test {

corvex::test::HubProcess& hub();

class RunningTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sidebar on the demo hub, its first loads done, showing the running tab.
  void start();
  void with_sidebar(const std::function<void(sidebar::Sidebar&, gui::Context<sidebar::Sidebar>&)>& f);
  // Runs `f` inside an update of the sidebar in its window.
  void in_window(const std::function<void(sidebar::Sidebar&, gui::Window&, gui::Context<sidebar::Sidebar>&)>& f);
  const sidebar::Sidebar& read() { return sidebar->read(t.app()); }
  void draw() {
    t.run_until_parked();
    window->draw();
  }
  void click(std::string_view id, gui::MouseButton button = gui::MouseButton::Left) {
    draw();
    window->simulate_click(id, button);
    t.run_until_parked();
  }
  bool shown(std::string_view id) {
    draw();
    return window->bounds_of(id).has_value();
  }
  // The requests the hub saw with this method, as their targets.
  std::vector<std::string> requests(const std::string& method, std::string_view prefix = "");
  std::vector<std::string> notices();
  std::size_t dialogs() { return root->read(t.app()).dialog_count(); }

  gui::TestApp t;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> window;
  std::optional<gui::Entity<sidebar::Sidebar>> sidebar;
  std::vector<sidebar::SidebarEvent> events;
  std::vector<gui::Subscription> subscriptions;
};

}  // namespace running_test
