#pragma once
// Small drawing helpers shared by the menus, the command palette and the icon picker: sizes at the
// interface zoom and the program's monochrome icons by name.
#include <string_view>

#include "gui/window.h"

namespace menu_draw {

// A size given at 100 % zoom, at the current interface zoom.
float zoomed(float px_at_100);
inline gui::Pixels zpx(float px_at_100) { return gui::px(zoomed(px_at_100)); }

// The asset "icons/{name}.svg" at `size` (already zoomed) in `color`, neither growing nor shrinking.
gui::AnyElement icon(std::string_view name, gui::Hsla color, gui::Pixels size);

}  // namespace menu_draw
