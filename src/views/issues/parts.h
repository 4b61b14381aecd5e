#pragma once
// The small builders issue rows, cards, the issue page and the issue dialogs share.
#include "api/records/issue.h"
#include "api/records/issue_label.h"
#include "gui/element.h"

namespace ui {
// The priority's icon in its colour: "fg-subtle" for none, its own red for urgent, orange else.
gui::Svg issue_priority_icon(api::IssuePriority priority, float size);
gui::Hsla issue_priority_color(api::IssuePriority priority);
// The label's colour from its hex text; "fg-subtle" when it does not read.
gui::Hsla issue_label_color(const api::IssueLabel& label);
gui::AnyElement issue_label_chip(const api::IssueLabel& label);
}  // namespace ui

namespace issues {
// A 28 px round button holding `icon`.
gui::Div round_icon_button(gui::SharedString id, gui::AnyElement icon, gui::SharedString tooltip);
}  // namespace issues

#include <functional>
#include <optional>
#include <vector>

#include "views/menu/menu.h"

namespace issue_menu {
// One item per status or priority of the list, in its order, the current one checked; each icon in
// its own colour.
std::vector<menu::MenuEntry> status_items(const std::vector<api::IssueStatus>& list, std::optional<api::IssueStatus> current,
                                          std::function<void(api::IssueStatus, gui::Window&, gui::App&)> pick);
std::vector<menu::MenuEntry> priority_items(const std::vector<api::IssuePriority>& list, std::optional<api::IssuePriority> current,
                                            std::function<void(api::IssuePriority, gui::Window&, gui::App&)> pick);
// The status's glyph in its colour, as a menu item's icon.
menu::MenuIcon status_icon(api::IssueStatus status);
// Backlog to canceled; none to low.
const std::vector<api::IssueStatus>& all_statuses();
const std::vector<api::IssuePriority>& all_priorities();
}  // namespace issue_menu
