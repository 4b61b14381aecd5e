#pragma once
// The live view a pane shows: a terminal or a chat from the shared pool, or, where no live view
// exists, the pane's kind and title.
#include <string>
#include <vector>

#include "api/records/tab.h"
#include "gui/window.h"

namespace views::workbench {

class Workbench;

// Looks the pane's view up in the pool (creating it when missing), binds a terminal to the pane
// and, for the focused pane with a focus pending, moves the keyboard there after this update.
gui::AnyElement pane_view(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w,
                          gui::Context<Workbench>& cx);
// The pool keys the frame shows: the active tab's non-file panes, none while the canvas is shown.
std::vector<std::string> wanted_view_keys(const Workbench& me, const api::TabSummary* tab);

}  // namespace views::workbench
