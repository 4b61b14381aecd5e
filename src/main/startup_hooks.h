#pragma once
// The start-up steps that belong to the theme, keymap, command, kit and host modules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/element.h"
#include "state/app/launch.h"

namespace gui {
class App;
class Window;
}  // namespace gui

namespace startup {

// The process-wide host registry for the app id; before any window opens.
void init_host_registry(const std::string& app_id);
// The keymap: the embedded command registry merged with the user's key overrides.
void load_keymap(const std::string& app_id);
// The command palette's usage, read from the palette file of the app id (empty on any failure).
void load_palette_usage(const std::string& app_id);
// The component kit, once, before the theme; the program's asset source stays the app's.
void init_component_kit(gui::App& app);
// The theme from the theme file and the system's appearance.
void init_theme(gui::App& app);
// The application's key bindings.
void install_key_bindings(gui::App& app);

// The root view of a window: the kit's root (dialogs, notifications) around the window's view.
gui::AnyView build_window_root(gui::Window& window, gui::App& app, const launch::LaunchOptions& options);

}  // namespace startup
