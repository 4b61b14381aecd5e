#pragma once
// Small shared builders and helpers: the "more" button, the growing text input, the embedded-view
// block, issue state icons, person avatars, the selected-row background and the row tooltip that
// gives way to menus. (The guard against a click right after a menu closed is menu::is_repeat_click.)
#include <optional>
#include <string_view>

#include "api/records/issue.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "views/ui/icons.h"

namespace ui {

// A 24 px round button with the "more" icon; its probe writes the button's bounds to `anchor`.
gui::Div more_button(gui::SharedString id, bool active, BoundsCell anchor);

// A text input that grows from 1 to 12 rows.
gui::Entity<kit::TextEditor> new_input(gui::SharedString placeholder, gui::App& cx);

gui::Svg issue_state_icon(api::IssueStatus status, float size);

// A round 16 px avatar of a person or bot: the picture, or the first letter (without "app/").
gui::AnyElement avatar(std::string_view name, std::shared_ptr<const gui::RenderImage> image);
std::string avatar_letter(std::string_view name);


// A row's plain tooltip, or nothing while a menu is open or the pointer is over an agent glyph.
std::function<gui::AnyView(gui::Window&, gui::App&)> sidebar_tooltip(gui::SharedString text);

}  // namespace ui
