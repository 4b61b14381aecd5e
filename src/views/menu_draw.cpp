#include "views/menu_draw.h"

#include <string>

#include "state/shell_prefs.h"

namespace menu_draw {

float zoomed(float px_at_100) { return px_at_100 * static_cast<float>(state::zoom::current()) / 100.0f; }

gui::AnyElement icon(std::string_view name, gui::Hsla color, gui::Pixels size) {
  std::string path = "icons/";
  path += name;
  path += ".svg";
  return gui::svg(gui::SharedString(std::move(path))).size(size).flex_none().text_color(color);
}

}  // namespace menu_draw
