#pragma once
// The interface zoom of the process: one place sets it for the start, the zoom commands and a
// window's stored layout.
#include <cstdint>

#include "gui/geometry.h"

namespace gui {
class App;
}

namespace app {

// The process-wide zoom (clamped to 50..150 %, steps of ten), the theme's sizes and the kit's, and
// every window's minimum size.
void apply_zoom(gui::App& app, std::uint32_t percent);

// The least window a page beside the sidebar at its narrowest still works in, at `percent` zoom.
gui::Size<gui::Pixels> min_window_size(std::uint32_t percent);

}  // namespace app
