#pragma once
// The sidebar's two uses of the branch picker, from a space's menu: "Create worktree" and "Switch".
#include <string>

#include "api/records/space.h"
#include "gui/window.h"

namespace sidebar {

class Sidebar;

// "New worktree from {space}": creates a worktree of the space from the chosen branch.
void open_worktree_picker(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx);
// "Switch {space} to another branch": switches the space's checkout to the chosen branch.
void open_switch_picker(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx);
// After either: the sidebar reloads; nothing once it is gone.
void after_branch_change(const gui::WeakEntity<Sidebar>& sidebar, gui::App& cx);

}  // namespace sidebar
