#pragma once
// The interface zoom of the process: one place sets it for the start, the zoom commands and a
// window's stored layout.
#include <cstdint>

namespace gui {
class App;
}

namespace app {

// The process-wide zoom (clamped to 50..150 %, steps of ten), the theme's sizes and the kit's.
void apply_zoom(gui::App& app, std::uint32_t percent);

}  // namespace app
