#pragma once
// The desktop services a platform offers the framework, in one place: appearance and its change,
// path prompts, notifications, open and reveal. A platform keeps one and forwards its
// `appearance`, `open_url` and `reveal_path` here. Without a session bus every service falls
// back (desktop setting, chooser program, xdg-open) or does nothing (notifications).
#include <memory>
#include <string>

#include "gui/dbus/appearance.h"
#include "gui/dbus/notifications.h"
#include "gui/dbus/opener.h"
#include "gui/dbus/path_prompt.h"

namespace gui::dbus {

class DesktopServices {
 public:
  // Main thread, at start-up: connects to the session bus and asks for the appearance, without
  // waiting for the answer.
  static std::unique_ptr<DesktopServices> connect(std::shared_ptr<Dispatcher> dispatcher, std::string app_name);
  // The same on a given bus (may be null).
  DesktopServices(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, std::string app_name);
  // With the fallbacks used when no portal answers (none: the appearance is unknown, prompts fail).
  DesktopServices(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, std::string app_name,
                  AppearanceProbe appearance_fallback, PathPromptFallback prompt_fallback);
  ~DesktopServices();

  // Light when the desktop states no preference.
  Appearance appearance() const { return appearance_->current().value_or(Appearance::Light); }
  void set_on_appearance_change(std::function<void(Appearance)> f);
  // Assume the appearance last seen (kept in `file`) until the desktop answers.
  void remember_appearance_in(std::filesystem::path file) { appearance_->remember_in(std::move(file)); }

  void open_url(std::string_view url_or_path) { opener_.open(url_or_path); }
  void reveal_path(const std::filesystem::path& path) { opener_.reveal(path); }
  void prompt_for_paths(PathPromptOptions options, PathPromptDone done) {
    prompts_.prompt_for_paths(std::move(options), std::move(done));
  }
  DesktopNotifications& notifications() { return notifications_; }

 private:
  std::shared_ptr<Bus> bus_;
  std::unique_ptr<DesktopAppearance> appearance_;
  PathPrompts prompts_;
  DesktopNotifications notifications_;
  DesktopOpener opener_;
};

}  // namespace gui::dbus
