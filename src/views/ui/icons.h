#pragma once
// Small pictures at a fixed size: interface icons, the fold caret, tool logos, badged icons, the
// accent bar, avatars and the bounds probe. Sizes passed in are already scaled by the zoom.
#include <memory>
#include <optional>
#include <string_view>

#include "gui/window.h"

namespace ui {

// "icons/{name}.svg" at `size` by `size`, tinted with `color`; neither grows nor shrinks.
gui::Svg icon(std::string_view name, gui::Hsla color, float size);
// The fold marker: "caret" at 10 px in `fg_faint`. Closed carets point right.
gui::AnyElement caret(bool expanded);
// The agent tool's logo; a generic glyph (12 px) for tools without one.
gui::AnyElement tool_logo(std::string_view tool_id, float size);

struct BadgeHover {
  gui::SharedString group;
  gui::Hsla color;
};
// An SVG asset drawn as an image in its own colours (multi-coloured logos).
gui::AnyElement tool_logo_picture(std::string_view asset, float size);
// A 14 × s px box holding `main`, with `badge` in a round holder that sticks out at its lower
// right, filled with `badge_bg` (the surface behind, so it cuts a ring out of the icon).
gui::AnyElement badged_icon(gui::AnyElement main, gui::AnyElement badge, gui::Hsla badge_bg,
                            std::optional<BadgeHover> hover = std::nullopt, float scale = 1.0f);
// The accent bar along a tab's edge: 2 px wide, 4 px from top and bottom; the caller places it.
gui::Div pill();

// A shared cell that a probe fills with its element's bounds after each layout.
using BoundsCell = std::shared_ptr<gui::Bounds<gui::Pixels>>;
gui::Canvas bounds_probe(BoundsCell cell);

}  // namespace ui

namespace entity_icon {

// The first character of the trimmed name, upper-cased ("W" for a blank name).
std::string initial(std::string_view name);
// The picture at `size` with corner radius size / 4, or the initial on an accent tile.
gui::AnyElement avatar(std::string_view name, std::shared_ptr<const gui::RenderImage> picture, float size, float font_size);

}  // namespace entity_icon
