#pragma once
// Pill buttons in five looks, square icon buttons, chips, cards and the tab drop mark. Each returns
// a new element that the caller completes with its click handler or children.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/window.h"

namespace ui {

enum class ButtonStyle : uint8_t { Accent = 0, Filled = 1, Outlined = 2, Selected = 3, Ghost = 4 };
// A toggle drawn Outlined when off and Selected when on.
inline ButtonStyle toggle_style(bool on) { return on ? ButtonStyle::Selected : ButtonStyle::Outlined; }

// Where a dragged tab would land relative to this tab; any other value (255) is no mark.
enum class DropMark : uint8_t { Before = 0, After = 1, Onto = 2, None = 255 };

// A 28 px pill with an optional 14 px icon before the label. Never shrinks or cuts its label.
gui::Div button(gui::SharedString id, std::optional<std::string_view> icon, gui::SharedString label, ButtonStyle style);
// The same for owned, formatted labels ("Open {}").
gui::Div rect_button(gui::SharedString id, std::optional<std::string_view> icon, std::string label, ButtonStyle style);
// The same, for a row that may run out of room (a page header's actions): its label gives way,
// down to the icon.
gui::Div rect_button_giving_way(gui::SharedString id, std::string_view icon, std::string label, ButtonStyle style);
gui::Div icon_label(gui::SharedString id, std::optional<std::string_view> icon, gui::SharedString label, ButtonStyle style);
// A clickable button as a tab stop of its page: ringed while it has the keyboard focus; Enter or
// Space on it is a click. An inert button is left out of the walk.
gui::Div tab_stop(gui::Div button);

// A square button of `size` (already scaled) holding a 14 px icon in `fg_subtle`.
gui::Div icon_button(gui::SharedString id, std::string_view icon, float size);
gui::Div icon_button_sized(gui::SharedString id, std::string_view icon, float size);

// A 24 px non-interactive chip; its text is cut with "…" and it never grows past its parent.
gui::Div chip(gui::AnyElement leading, std::string text);
gui::Div chip_text(gui::AnyElement leading, gui::SharedString text);

// An empty clickable card; the caller sets its layout and children.
gui::Div card(gui::SharedString id);

// The tab with the drop mark applied. The tab must be positioned relatively.
gui::Div tab_chip(gui::Div tab, DropMark mark);

}  // namespace ui
