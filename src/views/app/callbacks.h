#pragma once
// What the sidebar's flows hold to finish in the root view, and the drag preview that shows
// nothing (resize handles).
#include <functional>
#include <string>

#include "gui/app.h"
#include "gui/element.h"

namespace app {

class CorvexApp;
}  // namespace app
namespace sidebar {
class Sidebar;
}
namespace app {

// Hands the sidebar its record back, then reveals the space at the tab and conversation.
struct RevealCallback {
  gui::WeakEntity<CorvexApp> root;
  std::function<void(sidebar::Sidebar&)> record;
  std::string space, tab, conversation;
  void operator()(gui::Window& window, gui::App& cx) const;
};

// Hands the sidebar its record back; opens the issue when the sidebar says so.
struct IssueOpenCallback {
  gui::WeakEntity<CorvexApp> root;
  std::function<bool(sidebar::Sidebar&)> record;  // true: open the issue
  std::string issue;
  void operator()(gui::Window& window, gui::App& cx) const;
};

struct NoGhost {
  gui::AnyElement render(gui::Window&, gui::Context<NoGhost>&) { return gui::div(); }
};

}  // namespace app
