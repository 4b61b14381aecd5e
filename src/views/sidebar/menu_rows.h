#pragma once
// The menus of whole rows, composed from the entry lists: what a space row, a tab row and a pane
// row show, ready for `context_menu_host` or `row_menu_host`.
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "views/sidebar/menus.h"

namespace sidebar {

using OpenTab = std::pair<api::TabSummary, api::PaneSummary>;

// A space row: its space entries, inside the tab section when the row stands for an open tab.
Entries space_row_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable, const std::optional<std::string>& group_id,
                          const std::optional<OpenTab>& open, const gui::WeakEntity<Sidebar>& sidebar);
// A tab row (no pane) or a pane row: the conversation's menu when the pane holds a conversation the
// sidebar lists, else the tab's; a pane row adds "Close pane".
Entries tab_row_entries(const Sidebar& s, const api::TabSummary& tab, const api::PaneSummary* pane, const std::set<std::string>& muted,
                        const gui::WeakEntity<Sidebar>& sidebar);

// `context_menu_host` for builders that read the application too (the muted conversations).
using AppRowEntries = std::function<Entries(const Sidebar&, const gui::WeakEntity<Sidebar>&, gui::App&)>;
gui::AnyElement row_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                              AppRowEntries entries, std::optional<OpenRequest> request = std::nullopt);
// The conversations whose notifications are muted now.
const std::set<std::string>& muted_conversations(gui::App& cx);

}  // namespace sidebar
