/*
 * Turns a cursor style into pixels from a cursor theme by trying the style's names in order until
 * libXcursor loads one, and reads the user's theme and size from the environment with fixed
 * fallbacks.
 */
#include "gui/platform_x11/cursor_theme.h"

#include <X11/Xcursor/Xcursor.h>

#include <cstdlib>

namespace gui::x11 {

std::vector<const char*> theme_cursor_names(CursorStyle style) {
  switch (style) {
    case CursorStyle::OpenHand: return {"grab", "openhand"};
    case CursorStyle::ClosedHand: return {"grabbing", "closedhand", "dnd-move"};
    case CursorStyle::DragCopy: return {"copy", "dnd-copy"};
    case CursorStyle::DragLink: return {"alias", "dnd-link", "link"};
    default: return {};
  }
}

std::optional<CursorImage> load_theme_cursor(CursorStyle style, const std::string& theme, int size) {
  for (const char* name : theme_cursor_names(style)) {
    XcursorImage* image = XcursorLibraryLoadImage(name, theme.empty() ? nullptr : theme.c_str(), size);
    if (!image) continue;
    CursorImage out;
    out.width = static_cast<int>(image->width);
    out.height = static_cast<int>(image->height);
    out.xhot = static_cast<int>(image->xhot);
    out.yhot = static_cast<int>(image->yhot);
    // The pixels are copied because the image is freed right after; the width is widened first so
    // that the product cannot wrap at 32 bits.
    out.argb.assign(image->pixels, image->pixels + std::size_t(image->width) * image->height);
    XcursorImageDestroy(image);
    if (out.width > 0 && out.height > 0) return out;
  }
  return std::nullopt;
}

std::string user_cursor_theme() {
  const char* t = std::getenv("XCURSOR_THEME");
  return t && *t ? t : "default";
}

int user_cursor_size() {
  if (const char* s = std::getenv("XCURSOR_SIZE")) {
    int n = std::atoi(s);
    // atoi gives 0 for text that is not a number, so "abc", "-5" and "600" all end at 24, while
    // "48" is taken.
    if (n > 0 && n <= 512) return n;
  }
  return 24;
}

}  // namespace gui::x11
