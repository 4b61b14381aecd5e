#pragma once
// The desktop's light or dark setting: the portal's colour scheme with its change signal, and the
// desktop's own setting when no portal answers.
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
// GTK_THEME, then `gsettings`; both reads together are bounded to a second (it runs at start-up).
std::optional<Appearance> desktop_setting_appearance();

class DesktopAppearance {
 public:
  // Reads the colour scheme once (bounded by the call time-out) and follows its change signal.
  // Without a bus, or when no portal answers, the fallback is asked once and no change follows.
  static std::unique_ptr<DesktopAppearance> create(std::shared_ptr<Bus> bus,
                                                   std::shared_ptr<Dispatcher> dispatcher,
                                                   AppearanceProbe fallback = desktop_setting_appearance);
  ~DesktopAppearance();

  // Main thread. None: the desktop states no preference, or nothing could be asked.
  std::optional<Appearance> current() const;
  // Main thread: runs after each change of `current`.
  void set_on_change(std::function<void(std::optional<Appearance>)> on_change);

  struct State;

 private:
  DesktopAppearance() = default;
  std::shared_ptr<State> state_;
  struct Link;
  std::unique_ptr<Link> link_;
};

}  // namespace gui::dbus
