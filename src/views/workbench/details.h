#pragma once
// The agent details panel beside the panes and its toggle in the tab bar.
#include <optional>

#include "gui/window.h"

namespace views::workbench {

class Workbench;

// The workbench has a context panel, and it shows an agent.
bool details_agent_shown(const Workbench& me, gui::App& cx);
// "toggle-details", at the tab bar's far end; none without a context panel.
std::optional<gui::AnyElement> details_toggle(Workbench& me, gui::Context<Workbench>& cx);
// The panel with its "details-resize" handle, while open, an agent is shown, a tab is on screen
// and the canvas is not.
std::optional<gui::AnyElement> details_panel(Workbench& me, bool tab_shown, gui::Window& w, gui::Context<Workbench>& cx);
// The page's root takes the handle's drag: the width follows the pointer; the drop reports it.
void listen_for_details_drag(gui::Div& root, gui::Context<Workbench>& cx);

}  // namespace views::workbench
