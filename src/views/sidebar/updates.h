#pragma once
// What the sidebar's update card does when clicked: install and follow a release, restart the
// hub into an installed one, open the release page, copy a waiting command, or restart this app.
#include <string>

#include "gui/entity.h"
#include "state/sidebar/update_notice.h"

namespace gui {
class App;
class Window;
}  // namespace gui

namespace sidebar {
class Sidebar;
}

namespace sidebar::updates {

// The card for the sidebar's feed, this program's version and whether its hub is this computer's.
std::optional<UpdateNotice> notice_for(const Sidebar& s);

void on_update_clicked(const UpdateNotice& notice, Sidebar& s, gui::Window& window, gui::Context<Sidebar>& cx);

// Installs `version`, then follows the hub's status (once a second, 1,800 times at most) until it
// runs that version or reports a failure.
void install_and_follow(Sidebar& s, std::string version, gui::Window& window, gui::Context<Sidebar>& cx);
// Restarts the hub, then waits (once a second, 30 times at most) until it no longer asks for one.
void restart_hub_and_follow(Sidebar& s, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar::updates

namespace updates {

// Starts a child that runs the newest installed copy of this program once this process has
// ended, then quits; a failure is a notice in `window` and the app keeps running.
void restart_app(gui::Window& window, gui::App& cx);

}  // namespace updates
