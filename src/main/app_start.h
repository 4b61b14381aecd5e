#pragma once
// The application's start callback, and opening and showing the program's window.
#include <memory>

#include "gui/app.h"
#include "state/app/instance.h"
#include "state/app/launch.h"
#include "main/tray.h"

namespace app_start {

struct StartArgs {
  launch::LaunchOptions options;
  instance::InstanceSender sender;
  instance::InstanceReceiver receiver;
  bool primary = true;
  // The program's fonts were registered already (while the platform started).
  bool fonts_registered = false;
};

// Runs once the event loop is up: fonts, kit, theme, motion, bindings, application actions,
// tray and instance task, the first window, the test driver.
void start(gui::App& app, StartArgs args);

// Opens a window sized by the zoom in force, around the root view built for `options`.
// The size a window opens at (the zoom scales it).
gui::Size<gui::Pixels> first_window_size();
gui::WindowId open_window(gui::App& app, const launch::LaunchOptions& options);
// Brings the first window to the front, or opens one on the entry's workspace.
void show_or_open_window(gui::App& app, const launch::LaunchOptions& options);

// Consumes the instance channel on the main thread: show, pair, quit. Runs in every primary
// instance; `tray` holds the tray once it started, off the main thread (empty when it did not:
// no quit then comes).
gui::Task<void> instance_task(gui::AsyncApp cx, instance::InstanceReceiver receiver, launch::LaunchOptions options,
                              std::shared_ptr<tray::TrayHandle> tray);

// Runs "gsettings get org.gnome.desktop.interface enable-animations": true when it printed false.
bool animations_disabled();
// Whether the desktop query's output means that animations are off.
bool animations_off_answer(std::string_view output);

}  // namespace app_start
