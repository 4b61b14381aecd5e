#include "views/menu/draw.h"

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

#include "views/ui/entity_icons.h"

namespace menu_draw {

std::optional<gui::Hsla> parse_color(std::string_view text) { return entity_icon::parse_color(text); }

gui::AnyElement entity_icon(const std::optional<api::IconAppearance>& appearance, std::string_view name,
                            const std::shared_ptr<const gui::RenderImage>& image, EntityKind kind, gui::Pixels size) {
  // A missing appearance draws like one whose shape is the default: the picture, else the kind's icon.
  return entity_icon::icon_element({appearance.value_or(api::IconAppearance{}), std::string(name), image, kind},
                                   size.value);
}

}  // namespace menu_draw
