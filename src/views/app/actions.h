#pragma once
// The program's window-level actions (namespace corvex::), who handles each, and the key bindings
// installed at start and again after the user edits shortcuts.
#include <string_view>

#include "gui/action.h"
#include "state/app/quit_action.h"
#include "views/ui/pr_actions.h"

namespace gui {
class App;
}

namespace corvex {
GUI_ACTION(corvex, ToggleFullScreen);
GUI_ACTION(corvex, ShowAll);
GUI_ACTION(corvex, OpenReleases);
GUI_ACTION(corvex, About);
GUI_ACTION(corvex, Minimize);
GUI_ACTION(corvex, Zoom);
GUI_ACTION(corvex, Hide);
GUI_ACTION(corvex, HideOthers);
GUI_ACTION(corvex, LeaveSettings);
GUI_ACTION(corvex, NewTerminal);
GUI_ACTION(corvex, CloseTab);
GUI_ACTION(corvex, ToggleSidebar);
GUI_ACTION(corvex, ToggleContextPanel);
GUI_ACTION(corvex, NewIssue);
GUI_ACTION(corvex, OpenAppSettings);
}  // namespace corvex

namespace views {

// The product's download page, opened by corvex::OpenReleases.
inline constexpr std::string_view kReleasesUrl = "https://corvex.dev/download";
// Where Escape leaves the settings pages: not while typing, in a terminal, a dialog or a menu.
inline constexpr std::string_view kLeaveSettingsContext =
    "CorvexWindow && !Input && !RichField && !Terminal && !Dialog && !PopupMenu && !ShortcutRecorder";

// Registers every corvex:: action (in their order) that is not registered yet.
void register_actions(gui::App& app);
// The start-up bindings: the pane resize chords, Escape, the registry's commands.
void install_bindings(gui::App& app);

}  // namespace views

namespace app {
// After a shortcut edit: the registry's bindings again with the user's new overrides, the others
// kept in their order.
void install_key_bindings(gui::App& app);
}  // namespace app
