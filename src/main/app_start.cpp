#include "main/app_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "driver/driver.h"
#include "gui/image/lazy_image_libraries.h"
#include "gui/platform_sdl/startup_trace.h"
#include "gui/window.h"
#include "main/lazy_libraries.h"
#include "state/app/quit_action.h"
#include "main/startup_hooks.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "views/app/zoom.h"
#include "views/notices/notifications.h"

extern char** environ;

namespace app_start {

namespace {

[[noreturn]] void die(const std::string& what, const std::string& error) {
  std::string line = what + ": " + error + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

// Runs a command without a shell and gives its standard output, or none when it could not run or
// did not exit with success.
std::optional<std::string> run_command(std::vector<std::string> argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[512];
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

void register_fonts(gui::App& app) {
  if (auto added = assets::register_fonts(app.text_system()); !added) die("embedded fonts load", added.error().message);
}

}  // namespace

bool animations_off_answer(std::string_view output) { return unicode_text::trim(output) == "false"; }

bool animations_disabled() {
  auto out = run_command({"gsettings", "get", "org.gnome.desktop.interface", "enable-animations"});
  return out && animations_off_answer(*out);
}

gui::Size<gui::Pixels> first_window_size() {
  const float scale = static_cast<float>(state::zoom::current()) / 100.0f;
  return {gui::px(1440.0f * scale), gui::px(900.0f * scale)};
}

gui::WindowId open_window(gui::App& app, const launch::LaunchOptions& options) {
  gui::Size<gui::Pixels> size = first_window_size();
  gui::Point<gui::Pixels> origin{};
  if (auto display = app.platform().primary_display_bounds()) {
    origin = {display->origin.x + (display->size.width - size.width) / 2.0f,
              display->origin.y + (display->size.height - size.height) / 2.0f};
  }
  gui::WindowOptions window;
  window.title = "corvex";
  window.bounds = gui::Bounds<gui::Pixels>{origin, size};
  // The root view sets it again when it applies its stored zoom, as every zoom change does.
  window.min_size = app::min_window_size(state::zoom::current());
  window.app_id = state::app_id();
  auto id = app.open_window(window, [options](gui::Window& w, gui::App& cx) {
    return startup::build_window_root(w, cx, options);
  });
  if (!id) die("the window opens", id.error().message);
  return *id;
}

void show_or_open_window(gui::App& app, const launch::LaunchOptions& options) {
  auto windows = app.windows();
  if (!windows.empty()) {
    app.update_window(windows.front(), [](gui::Window& w, gui::App&) { w.activate(); });
    return;
  }
  launch::LaunchOptions later;
  later.workspace = options.workspace;
  open_window(app, later);
}

gui::Task<void> instance_task(gui::AsyncApp cx, instance::InstanceReceiver receiver, launch::LaunchOptions options,
                              std::shared_ptr<tray::TrayHandle> tray) {
  for (;;) {
    std::optional<instance::InstanceMessage> message = co_await receiver.recv();
    if (!message) {
      if (tray) tray->reset();
      co_return;
    }
    if (!cx.alive()) co_return;
    if (std::holds_alternative<instance::Quit>(*message)) {
      if (tray) tray->reset();
      cx.update([](gui::App& app) { app.quit(); });
      co_return;
    }
    if (auto* pair = std::get_if<instance::Pair>(&*message)) (void)pending_links::sender().send(pair->link);
    cx.update([&](gui::App& app) { show_or_open_window(app, options); });
  }
}

void start(gui::App& app, StartArgs args) {
  gui::startup_trace::mark("start");
  if (!args.fonts_registered) register_fonts(app);
  gui::startup_trace::mark("fonts");
  startup::init_component_kit(app);
  startup::init_theme(app);
  gui::startup_trace::mark("theme");
  // The desktop's animation setting is a process to run: asked off the main thread, so that
  // the first frame does not wait for it.
  app.spawn([](gui::AsyncApp cx) -> gui::Task<void> {
       bool off = co_await cx.background_spawn([] { return animations_disabled(); });
       if (off) cx.update([](gui::App& a) { a.set_reduced_motion(true); });
     }).detach();
  startup::install_key_bindings(app);

  app.actions().add<corvex::Quit>();
  app.actions().add<corvex::ShowWindow>();
  app.on_action<corvex::Quit>([](const corvex::Quit&, gui::App& cx) { cx.quit(); });
  launch::LaunchOptions options = args.options;
  app.on_action<corvex::ShowWindow>([options](const corvex::ShowWindow&, gui::App& cx) { show_or_open_window(cx, options); });

  // A click on one of the program's notifications: the notifications service takes it, or the
  // window comes to the front.
  notifications::install_handlers(app, [options](gui::App& cx) { show_or_open_window(cx, options); });

  if (args.primary) {
    // The socket listener hands a second start's line to this instance with or without a tray:
    // a pairing link opened from a browser must not be dropped on a desktop without a tray host.
    // Only the tray keeps the program alive after its last window closes. It starts off the main
    // thread: a desktop's watcher that never answers must not hold the first window back.
    auto tray_slot = std::make_shared<tray::TrayHandle>();
    tray::start_in_background(app, args.sender, [tray_slot](gui::App& cx, std::optional<tray::TrayHandle> started) {
      if (!started) return;
      *tray_slot = std::move(*started);
      cx.set_quit_when_last_window_closes(false);
    });
    app.spawn([rx = std::move(args.receiver), options, tray_slot](gui::AsyncApp cx) mutable {
         return instance_task(cx, std::move(rx), options, tray_slot);
       }).detach();
  } else {
    // A free-standing instance has no listener: nothing consumes the channel.
    instance::InstanceReceiver dropped = std::move(args.receiver);
  }
  // The listener and the tray hold senders of their own.
  args.sender.close();

  gui::startup_trace::mark("open-window");
  gui::WindowId first = open_window(app, args.options);
  gui::startup_trace::mark("root-built");
  app.update_window(first, [](gui::Window& w, gui::App&) {
    w.after_frame([](gui::Window&, gui::App&) {
      lazy_libraries::release();
      // Icons drawn later (menus, other pages) need librsvg: it loads now, off the main thread.
      gui::preload_svg_library();
    });
  });

  if (auto script = launch::env_text("CX_DRIVER")) driver::start(app, *script, first);
}

}  // namespace app_start
