#pragma once
// Cursors from the user's cursor theme (freedesktop names, read through libXcursor, which also
// serves Wayland: its themes are the same files). SDL's own cursors have no open or closed hand.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/input.h"

namespace gui::x11 {

// The theme's names for a style, best first; empty for styles SDL's system cursors cover.
std::vector<const char*> theme_cursor_names(CursorStyle style);

struct CursorImage {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<uint32_t> argb;  // premultiplied ARGB, row by row
};

// The style's image from `theme` (none: libXcursor's choice, from XCURSOR_THEME or "default") at
// about `size` pixels; none when the theme has none of its names.
std::optional<CursorImage> load_theme_cursor(CursorStyle style, const std::string& theme, int size);

// The theme and size the user set: XCURSOR_THEME / XCURSOR_SIZE, else "default" at 24 px.
std::string user_cursor_theme();
int user_cursor_size();

}  // namespace gui::x11
