#pragma once
// What every shared builder needs: the zoom factor, the palette and colour arithmetic.
#include "gui/color.h"
#include "gui/geometry.h"
#include "theme/palette.h"

namespace ui {

// The interface zoom as a factor (the zoom percentage divided by 100).
float zoom();
// A size given at 100 % zoom, scaled by the interface zoom.
inline gui::Pixels zpx(float v) { return gui::px(v * zoom()); }
// The palette the builders draw with (the dark default before any theme is applied).
inline const theme::ThemePalette& pal() { return theme::palette(); }
// The colour with its alpha multiplied.
inline gui::Hsla with_alpha(gui::Hsla c, float factor) {
  c.a *= factor;
  return c;
}

}  // namespace ui
