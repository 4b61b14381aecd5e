#pragma once
// The tree's fold state: which rows are closed, which closed-by-default rows were opened, and the
// tabs kept visible under a folded row. Rows read it at every render; nothing here draws.
//
//   sidebar::fold_row(s, "space." + id, cx);          // every caret and header toggles through this
//   session.folds[key] = sidebar::fold_snapshot(s);   // on FoldsChanged
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/client.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/state.h"
#include "views/ui/entity_icons.h"

namespace sidebar {

using FoldState = state::Folds;

// Row keys.
std::string group_key(std::string_view id);   // "group.{id}": fold key of a group header
std::string space_key(std::string_view id);   // "space.{id}"
std::string branch_key(std::string_view id);  // "branch.{id}"
std::string tab_key(std::string_view id);     // "tab.{id}": open-folders key of a split tab
std::string workspace_section_key(std::string_view id);  // "section.workspace.{id}"
inline constexpr std::string_view kSpacesSectionKey = "section.spaces";

// Opens or closes a row that is closed by default.
void toggle_open_folder(Sidebar& sidebar, const std::string& key, gui::Context<Sidebar>& cx);
bool is_folded(const Sidebar& sidebar, std::string_view key);

// Folding, snapshots and restoring are the sidebar's own (`fold_row`, `fold_snapshot`,
// `restore_folds` in folds.h).

// Row images: the one kept under `key`, else that of the nearest enclosing space that has one.
const api::Image* row_image(const Sidebar& sidebar, std::string_view key);
// The same picture, shared with the sidebar (none when no row on the way has one).
const std::shared_ptr<const api::Image>& row_picture(const Sidebar& sidebar, std::string_view key);
const api::Image* workspace_image(const Sidebar& sidebar, std::string_view workspace_id);

// The icon of a group as the listings the sidebar shows describe it.
entity_icon::EntityIcon group_icon(const Sidebar& sidebar, std::string_view group_id, std::string_view group_name);

}  // namespace sidebar
