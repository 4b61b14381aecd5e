#pragma once
// Dragging a pane by any part of it whose view does not take the press itself (its header, the
// margins round its view, its footer): a left press there arms the drag, a move of more than 3 px
// with the button held starts it, a release disarms it. One pointer, so at most one armed drag.
// Main thread only.
#include <string>

#include "gui/window.h"

namespace views::workbench::pane_drag {

// A left press inside a pane's view, heard before the pane's frame hears the same press.
void press_in_view();
// The frame's left press: arms the drag unless the press began in the view.
void arm(std::string tab, std::string pane, std::string label, gui::Point<gui::Pixels> at);
void move(const gui::MouseMoveEvent& e, gui::Window& w, gui::App& app);
void disarm();

}  // namespace views::workbench::pane_drag
