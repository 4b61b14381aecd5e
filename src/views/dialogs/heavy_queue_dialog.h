#pragma once
// The heavy queue dialog: what the hub's heavy queue runs and what waits, drawn from the
// sidebar's heavy feed on every render; it redraws once a second while it is open.
//
//   sidebar::heavy::open_queue_dialog(sidebar, window, cx);   // the footer button's click
#include <set>
#include <string>

#include "gui/app.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

class HeavyQueueDialog {
 public:
  explicit HeavyQueueDialog(gui::WeakEntity<Sidebar> sidebar) : sidebar(std::move(sidebar)) {}

  gui::WeakEntity<Sidebar> sidebar;
  std::set<std::string> expanded;  // the command ids whose rows are folded out

  gui::AnyElement render(gui::Window& window, gui::Context<HeavyQueueDialog>& cx);
};

namespace heavy {

// "Running" with "{n} of {slots} slot{s}"; "Waiting" with the count.
std::string running_count_text(std::size_t running, std::uint32_t slots);
// Opens the dialog over the window and starts its once-a-second redraw.
void open_queue_dialog(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace heavy
}  // namespace sidebar
