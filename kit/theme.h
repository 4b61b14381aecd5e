#pragma once
// The kit's theme: light or dark, fonts and sizes, and the colour tokens every component draws
// with. The program fills it from its palette (`set_theme`); until then a default dark theme holds.
#include <optional>

#include "gui/app.h"
#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/shared_string.h"

namespace kit {

enum class ThemeMode : uint8_t { Dark, Light };

struct Theme {
  ThemeMode mode = ThemeMode::Dark;
  gui::SharedString font_family = "sans-serif";
  gui::SharedString mono_font_family = "monospace";
  // The interface text size, which the kit root also makes its window's rem size.
  gui::Pixels font_size = gui::px(14);
  gui::Pixels mono_font_size = gui::px(13);
  // The corner radius at scale 1.
  gui::Pixels radius = gui::px(6);
  // The interface scale: every size the kit draws at (heights, paddings, its own text sizes, icons,
  // corners) is its size at 1 times this. `font_size` and `mono_font_size` above are taken as set,
  // already at the program's scale. Sizes a caller passes (an editor's height, a dialog's width)
  // are the caller's and stay as given.
  float scale = 1.0f;

  gui::Hsla background, foreground, muted, muted_foreground, border, input, ring;
  gui::Hsla primary, primary_foreground, danger, danger_foreground;
  gui::Hsla accent, accent_foreground, popover, popover_foreground;
  gui::Hsla selection, caret, placeholder, line_number, line_number_active, scrollbar_thumb;
  // The shadow under menus, popovers, dialogs, toasts and tooltips.
  gui::Hsla shadow = gui::rgba(0x00000059);
  // Unset, these follow `border`, `primary` and `danger`.
  std::optional<gui::Hsla> popover_border, primary_hover, danger_hover;

  // A kit size, given at scale 1, at this theme's scale.
  gui::Pixels px(float v) const { return gui::px(v * scale); }
  gui::Pixels corner() const { return radius * scale; }

  gui::Hsla overlay_border() const { return popover_border.value_or(border); }
  // The outline of a control (a field, a checkbox, a switch off, an outlined button): `input`,
  // made to stand at least 3:1 against the background, so that the control can be seen.
  gui::Hsla control_border() const { return gui::with_min_contrast(input, background, 3.0f); }
  gui::Hsla primary_hover_color() const { return primary_hover.value_or(primary.opacity(0.85f)); }
  gui::Hsla danger_hover_color() const { return danger_hover.value_or(danger.opacity(0.85f)); }

  static Theme dark();
  static Theme light();
};

// The app's kit theme (the dark default when none was set).
const Theme& theme(gui::App& cx);
void set_theme(gui::App& cx, Theme theme);

}  // namespace kit
