#pragma once
// Notification preferences (which alerts raise anything, and how many notice cards show) and the
// application-wide desktop notifications: raising and withdrawing them, and answering an agent's
// permission request from a notification's Approve and Deny buttons.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "api/client.h"
#include "gui/app.h"
#include "state/newest_write.h"

namespace notifications {

enum class AlertKind { NeedsYou, Finished, PullReady, ChecksFailed, OwnerGate };

struct NotifyPrefs {
  bool on = true;
  bool cards = true;
  std::size_t cards_on_screen = 3;
  bool needs_you = true;
  bool finished = true;
  bool pull_ready = true;
  bool checks_failed = true;
  bool owner_gate = true;
  bool operator==(const NotifyPrefs&) const = default;

  bool kind_on(AlertKind kind) const;
};

std::filesystem::path file_path();
// A missing, unreadable or invalid file gives the defaults.
NotifyPrefs load(const std::filesystem::path& path);
NotifyPrefs parse(std::string_view text);
std::string to_text(const NotifyPrefs& prefs);
void save(const NotifyPrefs& prefs, const std::filesystem::path& path);
// The slider's level: rounded half away from zero, clamped to 1..10; not finite gives 3.
std::size_t cards_level(double level);

struct DesktopAlert {
  std::string key;  // "corvex:{kind}:{subject}" or "corvex:{kind}:group"
  std::string title;
  std::string body;
  std::optional<std::string> target;   // the conversation (or tab) it is about
  std::optional<std::string> request;  // the permission request it can answer
};

struct AnswerTarget {
  std::optional<std::string> target;
  std::optional<std::string> request;
};

class Notifications {
 public:
  // The application's one instance, loaded from `file_path()` on first use.
  static Notifications& global(gui::App& cx);

  void set_handle(api::ApiClient client, std::set<std::string> muted);
  // Tells the global's observers (the root keeps the set in its session and filters alerts by it).
  void set_muted(const std::string& id, bool muted);
  // One switch of the settings page; the file is written off the main thread, the newest write
  // winning.
  void set_pref(bool NotifyPrefs::*flag, bool value, gui::App& cx);
  // The settings page's slider (`cards_level`); true when the count changed and was saved.
  bool set_cards_on_screen(float level, gui::App& cx);
  void remember(const DesktopAlert& alert, gui::App& cx);
  void forget(const std::string& key, gui::App& cx);
  // A click on a notification or one of its buttons; true when it answered the agent, false when
  // the window should come to the front (with `pending_target` set to what it should open).
  bool on_action(const std::string& id, const std::optional<std::string>& action, gui::App& cx);
  std::optional<std::string> take_pending_target();

  std::filesystem::path path;
  std::optional<std::string> pending_target;
  NotifyPrefs prefs;
  std::set<std::string> muted;
  std::map<std::string, AnswerTarget> remembered;
  std::optional<api::ApiClient> client;

 private:
  void save_soon(gui::App& cx);
  state::NewestWrite saves_;
  gui::App* app_ = nullptr;  // the application that holds this global
};

// Routes the platform's notification callbacks to the global; `raise` brings the window to the
// front when a click was not an answer.
void install_handlers(gui::App& cx, std::function<void(gui::App&)> raise);

}  // namespace notifications
