#pragma once
// The rows of a discovered repository's further checkouts (git worktrees): a click opens the
// checkout as a space; the right-click menu opens it or copies its path.
#include <functional>
#include <string>
#include <string_view>

#include "api/records/discovery.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The branch when known, else the last part of the folder (a trailing "/" does not count), else
// the whole path.
std::string worktree_label(const api::DiscoveredWorktree& worktree);

// The row "discovered.{path}"; `open` runs with the checkout's folder.
using OpenFolder = std::function<void(const std::string& path, gui::Window&, gui::App&)>;
gui::AnyElement render_discovered_row(const api::DiscoveredWorktree& worktree, OpenFolder open, gui::Context<Sidebar>& cx);

}  // namespace sidebar
