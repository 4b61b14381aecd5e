// The program's entry: reads the environment and the command line, prepares the process-wide
// state, keeps to one primary instance per app id, and runs the application.
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <span>

#include "assets/assets.h"
#include "gui/image/lazy_image_libraries.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/platform_sdl/startup_trace.h"
#include "kit/kit.h"
#include "main/app_start.h"
#include "main/heap_trim.h"
#include "state/app/instance.h"
#include "state/app/launch.h"
#include "main/lazy_libraries.h"
#include "main/log.h"
#include "main/single_instance.h"
#include "main/startup_hooks.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace {
// `$XDG_CACHE_HOME/corvex` (or `~/.cache/corvex`): libX11's parsed compose table ("compose") and
// the icons drawn ("icons").
std::optional<std::filesystem::path> cache_folder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "corvex";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".cache" / "corvex";
  return std::nullopt;
}

// A write to a peer that went away (the X server, a hub, a pipe) fails with EPIPE, which its caller
// handles (Xlib, for one, ends the program with its reason), rather than killing the program. A
// handler, unlike ignoring the signal, is not inherited by the programs this one starts.
void on_broken_pipe(int) {}
void handle_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

// A cache with icons in it (more than its 8-byte header).
bool has_icons(const std::optional<std::filesystem::path>& file) {
  std::error_code ec;
  return file && std::filesystem::file_size(*file, ec) > 8 && !ec;
}
}  // namespace

// The first code of the program's own to run: every library's initialisers ran before it.
__attribute__((constructor(101))) static void mark_loaded() { gui::startup_trace::mark("loaded"); }

int main(int argc, char** argv) {
  gui::startup_trace::mark("main");
  handle_broken_pipes();
  // Libraries loaded on first use wait for the first frame (app_start releases them).
  lazy_libraries::hold();
  const auto start = std::chrono::steady_clock::now();
  logging::init();
  heap_trim::start();
  launch::LaunchOptions options = launch::read_launch_options(start);
  const bool primary = launch::is_primary_instance();
  auto [sender, receiver] = gui::channel<instance::InstanceMessage>();
  const std::string app_id = state::app_id();

  startup::init_host_registry(app_id);
  startup::load_keymap(app_id);
  startup::load_palette_usage(app_id);

  state::set_first_run(state::detect_first_run(app_id));
  state::app_mode::set_current(state::app_mode::load(state::app_mode::file_path()));

  auto deep_link = launch::find_deep_link(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));

  if (primary) {
    auto outcome = single_instance::hand_off(app_id, instance::request_line(deep_link), sender);
    if (outcome == single_instance::Outcome::HandedOver) return 0;
  }
  if (deep_link) (void)pending_links::sender().send(*deep_link);

  gui::startup_trace::mark("settings-read");
  gui::SdlPlatformOptions platform_options;
  platform_options.app_id = app_id;
  platform_options.appearance_memory = state::sibling(state::state_path(app_id), "appearance");
  const auto cache = cache_folder();
  if (cache) {
    platform_options.compose_cache = *cache / "compose";
    platform_options.icon_cache = *cache / "icons";
  }
  {
    // The first window's CPU-drawn frame goes into memory made while SDL starts (SDL's X11 windows
    // are as many device pixels as logical ones).
    const gui::Size<gui::Pixels> size = app_start::first_window_size();
    platform_options.first_window_pixels = gui::Size<int>{static_cast<int>(std::lround(size.width.value)),
                                                          static_cast<int>(std::lround(size.height.value))};
  }
  platform_options.fonts = [](gui::TextSystem& text) {
    auto added = assets::register_fonts(text);
    if (!added) return gui::Result<void>(gui::Error{"embedded fonts load: " + added.error().message});
    return added;
  };
  auto platform = gui::SdlPlatform::create(platform_options);
  if (!platform) {
    std::fprintf(stderr, "the window system starts: %s\n", platform.error().message.c_str());
    return 1;
  }
  // The kit's own icons answer the paths the program does not know.
  auto asset_source = std::make_shared<assets::EmbeddedAssets>(std::make_shared<kit::KitAssets>(nullptr));
  // The first frame's icons come from the icon cache; without icons there they are drawn with
  // librsvg, which then loads while the first window and view are made (not sooner: SDL's own
  // start loads libraries too, and the loader does one load at a time). A first start's welcome
  // draws no SVG in its first frame, and a load beside it would hold every library lookup of the
  // window's making: there, as with a filled cache, librsvg loads after the first frame (an icon
  // the cache lacks loads it at once).
  if (!state::first_run() && !has_icons(platform_options.icon_cache)) gui::preload_svg_library();
  gui::SdlPlatform* sdl = platform.value().get();
  sdl->set_asset_source(asset_source);
  gui::App app(std::move(platform.value()));
  app.set_asset_source(asset_source);
  app.on_reopen([options](gui::App& cx) { app_start::show_or_open_window(cx, options); });

  app_start::StartArgs args{options, std::move(sender), std::move(receiver), primary, true};
  sdl->run([&app, &args] { app_start::start(app, std::move(args)); });
  app.shutdown();
  // Background work still running must not load libraries while the process exits.
  lazy_libraries::close();
  return 0;
}
