#pragma once
// The workbench's window actions with their default chords, and the anchor of an inbox badge's
// popover. The listener bodies themselves are methods of Workbench.
#include <optional>
#include <utility>
#include <vector>

#include "gui/action.h"
#include "gui/geometry.h"
#include "gui/keymap.h"

namespace gui {
class App;
}

namespace views::workbench {

GUI_ACTION(workbench, ResizePaneLeft);
GUI_ACTION(workbench, ResizePaneRight);
GUI_ACTION(workbench, ResizePaneUp);
GUI_ACTION(workbench, ResizePaneDown);

// Registers the four resize actions under their names.
void register_actions(gui::App& app);
// "ctrl-alt-shift-super-{left,right,up,down}" with no key context; the shell installs them.
std::vector<gui::KeyBinding> resize_bindings();

// Where an inbox badge's popover opens: below the right edge of its recorded bounds, else at the
// click (for a keyboard click, the badge's bottom-left corner).
gui::Point<gui::Pixels> badge_anchor(const std::optional<gui::Bounds<gui::Pixels>>& recorded,
                                     gui::Point<gui::Pixels> click, float zoom_percent);

// Where the agent menu opens: under the new-tab button, 4 px below it; 240 px wide.
struct MenuPlacement {
  gui::Point<gui::Pixels> at;
  gui::Pixels width;
};
MenuPlacement agent_menu_placement(const gui::Bounds<gui::Pixels>& new_tab_button, float zoom_percent);
// Where the linked-documents menu opens: under the button's left edge, 4 px below it.
gui::Point<gui::Pixels> linked_documents_anchor(const gui::Bounds<gui::Pixels>& button, float zoom_percent);

}  // namespace views::workbench
