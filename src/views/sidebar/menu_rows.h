#pragma once
// The menu of a whole space row, composed from the entry lists.
#include <optional>
#include <string>
#include <utility>

#include "views/sidebar/menus.h"

namespace sidebar {

using OpenTab = std::pair<api::TabSummary, api::PaneSummary>;

// A space row: its space entries, inside the tab section when the row stands for an open tab.
Entries space_row_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable, const std::optional<std::string>& group_id,
                          const std::optional<OpenTab>& open, const gui::WeakEntity<Sidebar>& sidebar);
}  // namespace sidebar
