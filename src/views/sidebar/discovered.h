#pragma once
// The two actions on a repository the hub found on disk: open it (the hub makes it a space of
// the current workspace, which then opens) and hide it or show it again. Each reloads the
// discovery listing with a fresh scan; a refused request is a notice.
#include <string>

#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar::discovered {

// Nothing without a current workspace.
void open_repository(Sidebar& sidebar, const std::string& path, gui::Window& window, gui::Context<Sidebar>& cx);
// `hidden` is the flag to set: true hides, false shows again.
void hide_repository(Sidebar& sidebar, const std::string& path, bool hidden, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar::discovered
