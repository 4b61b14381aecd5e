#pragma once
// Loading placeholders that keep a page's shape while it loads, and the empty-state panel.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/window.h"

namespace ui {

// The fill of blocks set into a surface (loading blocks, code boxes): `control`, or
// `control-active` where `control` hardly differs from that surface; the panels by default.
gui::Hsla inset_fill(gui::Hsla surface);
gui::Hsla inset_fill();
// A rounded block in that fill; the height is at 100 % zoom, the width any length.
gui::Div skeleton_block(gui::Length width, float height);
// The same with a pixel width; both sizes at 100 % zoom.
gui::Div placeholder_block(float width, float height);
// A bar as high as 3/4 of a text line of `font_size` (scaled), in `color`, inside a box exactly one
// line high, so a column of these is as tall as the text it stands for.
gui::AnyElement placeholder_line(gui::Length width, float font_size, gui::Hsla color);
gui::AnyElement placeholder_line(float font_size, float width, gui::Hsla color);
// The bar's height at 100 % zoom for a scaled font size.
float placeholder_bar_height(float font_size);

// The panel of a page with nothing to show: the ring with the icon, the title, the lines and,
// when there are any, the actions.
gui::Div empty_state(std::string_view icon, gui::SharedString title, std::span<const std::string_view> lines,
                     std::vector<gui::AnyElement> actions);
inline gui::Div empty_state(std::string_view icon, gui::SharedString title, std::initializer_list<std::string_view> lines,
                            std::vector<gui::AnyElement> actions = {}) {
  return empty_state(icon, std::move(title), std::span<const std::string_view>(lines.begin(), lines.size()), std::move(actions));
}
gui::Div empty_state_with_actions(std::string_view icon, std::string title, std::span<const std::string_view> lines,
                                  std::vector<gui::AnyElement> actions);

}  // namespace ui
