#pragma once
// The desktop's light or dark setting: the portal's colour scheme with its change signal, and the
// desktop's own setting when no portal answers.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "gui/platform.h"

namespace gui::dbus {

class Bus;

// What the desktop says when no portal answers; none when it states no preference.
using AppearanceProbe = std::function<std::optional<Appearance>()>;

// The GNOME-style settings: color-scheme "prefer-dark" / "prefer-light" decide; otherwise a
// theme name ending in "-dark" (GTK_THEME may also carry ":dark") means dark. Quotes from
// gsettings' output are allowed.
std::optional<Appearance> appearance_from_desktop_settings(std::string_view color_scheme,
                                                           std::string_view gtk_theme);
// GTK_THEME, then `gsettings`; both reads together are bounded to a second. Blocks: run it off
// the main thread.
std::optional<Appearance> desktop_setting_appearance();

// The desktop's appearance, asked without blocking: until the desktop answers, `current` is what
// the program saw last (`remember_in`), so the first frame need not wait for the bus.
class DesktopAppearance {
 public:
  // Asks the portal for the colour scheme (asynchronously) and follows its change signal. Without
  // a bus, or when no portal answers, the fallback is asked once on a background thread and no
  // change follows. Answers arrive on the main thread, through the dispatcher.
  static std::unique_ptr<DesktopAppearance> create(std::shared_ptr<Bus> bus,
                                                   std::shared_ptr<Dispatcher> dispatcher,
                                                   AppearanceProbe fallback = desktop_setting_appearance);
  ~DesktopAppearance();

  // Main thread. None: the desktop states no preference, or nothing is known yet.
  std::optional<Appearance> current() const;
  // Whether the desktop (or the fallback) has answered.
  bool answered() const;
  // Main thread: runs after each change of `current` (an answer that differs from what was
  // assumed included).
  void set_on_change(std::function<void(std::optional<Appearance>)> on_change);
  // Main thread, before the loop runs: reads the last answer from `file` (a word, "dark" or
  // "light"), assumes it until the desktop answers, and writes each answer there (on a
  // background thread).
  void remember_in(std::filesystem::path file);

  struct State;

 private:
  DesktopAppearance() = default;
  std::shared_ptr<State> state_;
  struct Link;
  std::unique_ptr<Link> link_;
};

}  // namespace gui::dbus
