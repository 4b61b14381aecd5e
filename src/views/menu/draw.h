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

#include <memory>
#include <optional>
#include <string>

#include "api/records/icon.h"
#include "views/ui/entity_icons.h"

namespace menu_draw {

// The kind of thing an entity icon stands for; it decides the default icon.
using EntityKind = entity_icon::EntityIconKind;

// A colour text of six hexadecimal digits after any leading "#", white space trimmed.
std::optional<gui::Hsla> parse_color(std::string_view text);

// The icon of a workspace, group, space, branch or host from the hub's appearance (none: the
// kind's default), `size` already zoomed; the shared entity icon.
gui::AnyElement entity_icon(const std::optional<api::IconAppearance>& appearance, std::string_view name,
                            const std::shared_ptr<const gui::RenderImage>& image, EntityKind kind, gui::Pixels size);

}  // namespace menu_draw
