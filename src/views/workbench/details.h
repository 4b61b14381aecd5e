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
// The least width, at 100 %, the panes beside the details panel keep while it is shown, and the
// least the panel narrows to before it gives way altogether.
inline constexpr float kUsablePaneWidth = 240;
inline constexpr float kDetailsLeast = 200;
// The panel with its "details-resize" handle, while open, an agent is shown, a tab is on screen,
// the canvas is not, and the row leaves it its least beside panes of their usable width.
std::optional<gui::AnyElement> details_panel(Workbench& me, bool tab_shown, gui::Window& w, gui::Context<Workbench>& cx);
// The page's root takes the handle's drag: the width follows the pointer; the drop reports it.
void listen_for_details_drag(gui::Div& root, gui::Context<Workbench>& cx);

}  // namespace views::workbench
