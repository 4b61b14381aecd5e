#pragma once
// The sidebar's fold state: folded rows, open folders and the tabs pinned under folded rows. The
// application keeps one snapshot per workspace key in the session file and hands it back when
// the sidebar shows that workspace again.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/sidebar/state.h"

namespace sidebar {

using TabPins = std::map<std::string, std::vector<state::Pin>>;

// "project.{id}" keys of older sessions became "group.{id}".
std::string group_id_from_project(std::string_view key);

// Replaces the whole fold state with the stored one (none: nothing folded, opened or pinned).
void restore_folds(Sidebar& sidebar, const std::optional<state::Folds>& folds, gui::Context<Sidebar>& cx);
// What the session keeps of the fold state now.
state::Folds fold_snapshot(const Sidebar& sidebar);

// Folds an open row or unfolds a folded one (its pins go), then emits FoldsChanged.
void fold_row(Sidebar& sidebar, const std::string& key, gui::Context<Sidebar>& cx);

// The pins every folded key holds now: the recorded pairs whose tab still exists under the key,
// then the tab the main area shows when its space lies under the key.
TabPins compute_tab_pins(const Sidebar& sidebar);
// Stores the recomputed pins and emits FoldsChanged when they differ from the stored ones.
void refresh_tab_pins(Sidebar& sidebar, gui::Context<Sidebar>& cx);

}  // namespace sidebar
