#pragma once
// The rows of a discovered repository's further checkouts (git worktrees): a click opens the
// checkout as a space; the right-click menu opens it or copies its path.
#include <string>
#include <string_view>

#include "api/records/discovery.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The branch when known, else the last part of the folder (a trailing "/" does not count), else
// the whole path.
std::string worktree_label(const api::DiscoveredWorktree& worktree);

// The row "discovered.{path}": a click opens the checkout as a space of the shown workspace; its
// menu opens it or copies its path.
gui::AnyElement render_discovered_row(Sidebar& sidebar, const api::DiscoveredWorktree& worktree, gui::Context<Sidebar>& cx);

}  // namespace sidebar
