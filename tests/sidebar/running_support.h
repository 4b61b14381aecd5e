#pragma once
// The sidebar view's fixture (one demo hub per program, the sidebar in a 300 px column), showing
// the running tab, with what the running tests also ask: the window's update, the hub's requests
// of a method, the notices and the open dialogs.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view_support.h"

namespace running_test {

using sidebar_view_test::hub;

class RunningTest : public sidebar_view_test::SidebarViewTest {
 protected:
  // The sidebar on the demo hub, its first loads done, showing the running tab.
  void start();
  // Runs `f` inside an update of the sidebar in its window.
  void in_window(const std::function<void(sidebar::Sidebar&, gui::Window&, gui::Context<sidebar::Sidebar>&)>& f);
  void click(std::string_view id, gui::MouseButton button = gui::MouseButton::Left) {
    draw();
    window->simulate_click(id, button);
    t.run_until_parked();
  }
  // The requests the hub saw with this method, as their targets.
  std::vector<std::string> requests(const std::string& method, std::string_view prefix = "");
  std::vector<std::string> notices();
  std::size_t dialogs() { return root->read(t.app()).dialog_count(); }
};

}  // namespace running_test
