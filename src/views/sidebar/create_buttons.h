#pragma once
// The sidebar's small "+" buttons: each records where it was laid out and, when clicked, opens
// its create menu under those bounds.
#include <functional>
#include <string>

#include "api/records/space.h"
#include "gui/element.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

using CreateOpener = std::function<void(Sidebar&, const gui::Bounds<gui::Pixels>&, gui::Window&, gui::Context<Sidebar>&)>;

// Gives `button` a probe of its bounds and a click that runs `open` with the bounds of the last
// layout. With `stop`, the click ends at the button: the row under it does not fold or open.
gui::Div wire_create_button(gui::Div button, const gui::WeakEntity<Sidebar>& sidebar, CreateOpener open, bool stop);

// A section's or workspace header's round 24 px "+", shown while the header's hover group is hovered.
// Without `tooltip` (while a menu of the sidebar is open) it shows no "Create in {name}".
gui::Div header_create_button(std::string id, std::string_view hover_group, const std::string& name, bool tooltip = true);

// A tree row's 20 px "+" at its right end, shown while the row (hover group `group`) is hovered; the
// row takes `padding` px more on the right meanwhile so that nothing runs under the button. A click
// opens the space's create menu and does not reach the row.
gui::Div add_create_button(gui::Div row, const std::string& group, const std::string& button_id, const api::SpaceSummary& space,
                           const std::string& name, gui::Context<Sidebar>& cx, float padding);

}  // namespace sidebar
