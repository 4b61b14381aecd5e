#pragma once
// The foldable groups of the grouped sidebar sections (agents, pull requests, running): a generic
// group with a free leading mark, and the group of one space whose header also opens the space.
// Both read the sidebar's folded set (a present key means folded) and keep nothing themselves.
//
//   rows.push_back(sidebar::section_group(s, "agents.state.Idle", dot, "Idle", {}, count, {}, std::move(items), cx));
//   rows.push_back(sidebar::space_group_header(s, "agents", space, {}, marker, std::move(items), cx));
#include <optional>
#include <string>
#include <vector>

#include "api/records/space.h"
#include "gui/element.h"
#include "views/sidebar/state.h"

namespace sidebar {

// A group whose header row (element id `key`) folds and unfolds it on a click anywhere. The row
// holds the leading element, the title, the caret, a spacer, then `trailing`, or while folded
// `folded_only`. The rows show only while the group is open.
gui::AnyElement section_group(const Sidebar& sidebar, const std::string& key, gui::AnyElement leading, const std::string& title,
                              std::optional<std::string> tooltip, std::optional<gui::AnyElement> trailing,
                              std::optional<gui::AnyElement> folded_only, std::vector<gui::AnyElement> rows,
                              gui::Context<Sidebar>& cx);

// The same header with the open state and the toggled key given by the caller (the pull-request
// groups, whose keys may start closed). The header row's id is `id`.
gui::AnyElement section_group_as(const std::string& id, const std::string& toggle_key, bool open, gui::AnyElement leading,
                                 const std::string& title, std::optional<std::string> tooltip,
                                 std::optional<gui::AnyElement> trailing, std::optional<gui::AnyElement> folded_only,
                                 std::vector<gui::AnyElement> rows, gui::Context<Sidebar>& cx);

// The group "{prefix}.group.{space id}": the space part ("{prefix}.group.open.{id}", icon and
// name, the path as tooltip) opens the space; only the caret ("caret.{key}") folds the group.
// The row ends with `trailing` when given, else while folded with `folded_only`.
gui::AnyElement space_group_header(const Sidebar& sidebar, const std::string& prefix, const api::SpaceSummary& space,
                                   std::optional<gui::AnyElement> trailing, std::optional<gui::AnyElement> folded_only, std::vector<gui::AnyElement> rows,
                                   gui::Context<Sidebar>& cx);

// The space's 14 px icon: its own appearance once its picture is loaded, else "brain", "space"
// or "branch" by its kind, in the muted colour.
gui::AnyElement space_icon(const Sidebar& sidebar, const api::SpaceSummary& space);

// Selects the space and emits OpenSpace for it alone (no second-open rule: every click opens).
void open_space_header(Sidebar& sidebar, const api::SpaceSummary& space, gui::Context<Sidebar>& cx);

// A count as 12 px muted text; none for 0.
std::optional<gui::AnyElement> count_label(std::size_t count);

}  // namespace sidebar
