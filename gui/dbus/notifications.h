#pragma once
// Desktop notifications through org.freedesktop.Notifications: shown under the application's own
// ids, replaced and withdrawn by those ids; action invocations and closes come back on the main
// thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/platform.h"

namespace gui::dbus {

class Bus;

// Bodies are plain text: a server that reads markup gets "&", "<" and ">" escaped, so a message
// that contains tags (links, images) is shown as written.
std::string escape_markup(std::string_view text);

using gui::NotificationAction;
using gui::NotificationCloseReason;
using gui::NotificationContent;

class DesktopNotifications {
 public:
  // `bus` may be null: nothing is shown. `app_name` is what the server shows as the sender.
  DesktopNotifications(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, std::string app_name);
  ~DesktopNotifications();

  // Main thread. Showing an id that is on screen replaces that notification. Calls go out in
  // order on a worker thread; a server that fails or does not answer is absorbed.
  void show(const std::string& id, NotificationContent content);
  void withdraw(const std::string& id);

  // Main thread: an action button (its id) or a plain click on the body (no action).
  void set_on_action(std::function<void(const std::string& id, std::optional<std::string> action)> f);
  // Main thread: the server closed a notification (it expired or the user dismissed it). Not
  // called for `withdraw` nor for a replacement.
  void set_on_closed(std::function<void(const std::string& id, NotificationCloseReason)> f);

  // Blocks until the calls queued so far have gone out (tests, shutdown).
  void flush();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gui::dbus
