#pragma once
// The platform on SDL2: windows with an OpenGL ES 3 context (X11, Wayland, or SDL's offscreen
// driver for headless runs), keyboard, mouse and input-method events, clipboard and primary
// selection, cursors, file drops, URLs, and an event loop that sleeps until there is work.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/assets.h"
#include "gui/platform.h"

namespace gui {

class FreeTypeTextSystem;
namespace dbus {
class DesktopServices;
}

// Makes the desktop services for a platform, given its dispatcher and the application's name.
using DesktopServicesFactory =
    std::function<std::unique_ptr<dbus::DesktopServices>(std::shared_ptr<Dispatcher>, std::string app_name)>;
// The services on the user's session bus; without one they fall back or do nothing.
DesktopServicesFactory session_desktop_services();
// The services with no bus and no fallbacks (tests, benchmarks: the user's session and desktop
// are left alone): light, no prompts, no notifications; URLs still open.
DesktopServicesFactory busless_desktop_services();

struct SdlPlatformOptions {
  // SDL's video driver ("x11", "wayland", "offscreen"); none: SDL_VIDEODRIVER or SDL's choice.
  std::optional<std::string> video_driver;
  // Wait for the display's refresh when presenting (ignored where there is no display).
  bool vsync = true;
  // The application's id: the window class on X11 and the app id on Wayland. Windows may name
  // another one in their options (X11 honours it; Wayland keeps this one).
  std::optional<std::string> app_id;
  // Appearance, path prompts, notifications, opening URLs and revealing paths.
  DesktopServicesFactory desktop_services = session_desktop_services();
  // A small file where the desktop's appearance is remembered: the first frame is drawn in the
  // appearance seen last, and switches if the desktop's answer differs.
  std::optional<std::filesystem::path> appearance_memory;
  // X11: a folder where libX11 keeps the compose table it parses when SDL opens the input method,
  // so that later starts map it instead (about 20 ms of the start). Made owner-only, as libX11
  // requires; it writes nothing there when run as root. Children do not inherit the setting.
  std::optional<std::filesystem::path> compose_cache;
  // A file where the coverage of the icons drawn is kept between runs, so that the first frames
  // draw their icons without loading the SVG library; written after the first frame and at exit.
  std::optional<std::filesystem::path> icon_cache;
  // The first window's size in device pixels, when known before it opens: on X11 its first frame
  // is drawn on the CPU into memory that is made and paged in meanwhile.
  std::optional<Size<int>> first_window_pixels;
  // The program's fonts: registered on a thread of their own while the platform and the first
  // window start; the text system's first use waits for them, and opening a window fails with
  // their error.
  std::function<Result<void>(TextSystem&)> fonts;
};

// Options for a given video driver, without vsync (tests, benchmarks).
inline SdlPlatformOptions sdl_driver_options(std::string driver) {
  SdlPlatformOptions o;
  o.video_driver = std::move(driver);
  o.vsync = false;
  o.desktop_services = busless_desktop_services();
  return o;
}

class SdlPlatform : public Platform {
 public:
  // Starts SDL's video subsystem; the error says why it could not.
  static Result<std::unique_ptr<SdlPlatform>> create(SdlPlatformOptions options = {});
  ~SdlPlatform() override;

  // The fonts: register the program's own here (`add_fonts`) before the first window draws.
  virtual FreeTypeTextSystem& fonts() = 0;
  // The name of SDL's video driver in use.
  virtual std::string video_driver() const = 0;
  // Whether frames are drawn with GL yet. On X11 a window's first frames are drawn on the CPU
  // (unless CX_CPU_FIRST_FRAME is "0") while the GL driver loads on a thread; GL takes over once
  // it is up, on the same windows.
  virtual bool draws_with_gl() const = 0;

  // Synthesised input for `window`: queued behind the input already waiting and handled exactly
  // like it, a key down included (when the framework does not handle it, its `key_char` becomes
  // text for the focused input handler).
  virtual void simulate_input(PlatformWindow& window, PlatformInput input) = 0;
  // Synthesised input-method events: composing text (empty ends the composition) and committed text.
  virtual void simulate_composition(PlatformWindow& window, std::string text, std::size_t cursor_utf16) = 0;
  virtual void simulate_commit(PlatformWindow& window, std::string text) = 0;
  // Runs the loop until nothing is pending (no queued work, no input, no frame due); for tests.
  virtual void run_until_idle() = 0;
};

}  // namespace gui
