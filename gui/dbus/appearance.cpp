/*
 * Finds out whether the desktop prefers light or dark and follows later changes. A background task
 * reads the portal's setting and turns to the fallback probe when that call fails, while a bus
 * signal reports changes. Both routes post their answer to the main thread, where the shared state
 * stores it, saves it if a file was given, and runs the callback. Background work holds only weak
 * references to that state, so an answer that arrives after the owner is gone is dropped.
 */
#include "gui/dbus/appearance.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sdbus-c++/sdbus-c++.h>
#include <string>

#include "gui/dbus/bus.h"

namespace gui::dbus {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The fallback's two reads together: a desktop slower than this states no preference.
constexpr std::chrono::milliseconds kSettingsReadTimeout{1000};

// Strips whitespace and single quotes in any mix from both ends, so gsettings' "'prefer-dark'\n"
// becomes "prefer-dark". The result points into the caller's text.
std::string_view trim_quotes(std::string_view s) {
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The portal's colour scheme: 1 prefers dark, 2 prefers light, 0 (or anything else) no preference.
std::optional<Appearance> from_color_scheme(const sdbus::Variant& value) {
  // The value may arrive wrapped in further variants, so unwrap until a plain one is left.
  if (value.containsValueOfType<sdbus::Variant>()) return from_color_scheme(value.get<sdbus::Variant>());
  if (!value.containsValueOfType<uint32_t>()) return std::nullopt;
  switch (value.get<uint32_t>()) {
    case 1: return Appearance::Dark;
    case 2: return Appearance::Light;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Appearance> appearance_from_desktop_settings(std::string_view color_scheme,
                                                           std::string_view gtk_theme) {
  std::string scheme = lower(trim_quotes(color_scheme));
  if (scheme == "prefer-dark") return Appearance::Dark;
  if (scheme == "prefer-light") return Appearance::Light;
  std::string theme = lower(trim_quotes(gtk_theme));
  // Reached only when the scheme decides nothing. "Adwaita-dark" and "Adwaita:dark" both match;
  // any other name means no preference, not light.
  if (theme.ends_with("-dark") || theme.ends_with(":dark")) return Appearance::Dark;
  return std::nullopt;
}

std::optional<Appearance> desktop_setting_appearance() {
  // A theme here that does not say dark settles nothing, and the gsettings reads still follow.
  if (const char* env = std::getenv("GTK_THEME"); env && *env) {
    if (auto a = appearance_from_desktop_settings("", env)) return a;
  }
  // One deadline covers both reads: if the first takes 700 ms, the second has at most 300 ms left.
  auto deadline = std::chrono::steady_clock::now() + kSettingsReadTimeout;
  auto get = [deadline](const char* key) -> std::string {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // With no time left no process is started, and the empty string counts as no preference.
    if (left.count() <= 0) return {};
    auto r = run_capture({"gsettings", "get", "org.gnome.desktop.interface", key}, left);
    return r.ok() && r->exit_code == 0 ? r->out : std::string();
  };
  std::string scheme = get("color-scheme");
  if (auto a = appearance_from_desktop_settings(scheme, "")) return a;
  return appearance_from_desktop_settings("", get("gtk-theme"));
}

// Owned by the appearance and reached by background work through weak pointers. Its fields are
// used on the main thread only, so there is no lock.
struct DesktopAppearance::State {
  std::shared_ptr<Dispatcher> dispatcher;
  std::optional<Appearance> current;
  // Tells "the desktop has no preference" from "no answer yet"; `current` is empty in both cases.
  bool answered = false;
  std::function<void(std::optional<Appearance>)> on_change;
  std::optional<std::filesystem::path> memory;

  // Main thread: an answer of the desktop.
  void answer(std::optional<Appearance> next) {
    bool first = !answered;
    answered = true;
    // The first answer is written even when it equals the remembered one. No preference is saved
    // as an empty line, which remember_in reads back as nothing to assume.
    if (memory && (first || next != current)) {
      std::string word = next == Appearance::Dark ? "dark" : next == Appearance::Light ? "light" : "";
      // Captures copies of the path and word, not the state, which belongs to the main thread.
      dispatcher->dispatch_background([file = *memory, word] {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::filesystem::path tmp = file;
        tmp += ".tmp";
        {
          // Written beside the target and renamed over it, so a reader finds either the old word
          // or the new one. The block closes the stream before the rename.
          std::ofstream out(tmp, std::ios::trunc);
          out << word << "\n";
          if (!out) return;
        }
        std::filesystem::rename(tmp, file, ec);
      });
    }
    if (next == current) return;
    // Set before the callback runs, so a callback that asks for `current` sees the new value.
    current = next;
    if (on_change) on_change(next);
  }
};

struct DesktopAppearance::Link {
  std::shared_ptr<Bus> bus;
  // Shared with the background read, which may outlive the appearance.
  std::shared_ptr<sdbus::IProxy> proxy;
  // Declared last so that it is destroyed first: the subscription ends while the proxy and the bus
  // still exist.
  Bus::Subscription changed;
};

namespace {

// Posts an answer to the main thread, if the appearance is still there.
void post_answer(const std::weak_ptr<DesktopAppearance::State>& weak, const std::weak_ptr<Dispatcher>& weak_dispatcher,
                 std::optional<Appearance> next) {
  auto d = weak_dispatcher.lock();
  if (!d) return;
  // The state is locked inside the main-thread task, not here; otherwise this thread could end up
  // holding the last reference and destroy it.
  d->dispatch_on_main([weak, next] {
    if (auto state = weak.lock()) state->answer(next);
  });
}

// The desktop's own setting, read on a background thread.
void ask_fallback(const std::weak_ptr<DesktopAppearance::State>& weak, const std::shared_ptr<Dispatcher>& dispatcher,
                  AppearanceProbe fallback) {
  if (!fallback) return;
  std::weak_ptr<Dispatcher> weak_dispatcher = dispatcher;
  dispatcher->dispatch_background([weak, weak_dispatcher, fallback = std::move(fallback)] {
    post_answer(weak, weak_dispatcher, fallback());
  });
}

}  // namespace

std::unique_ptr<DesktopAppearance> DesktopAppearance::create(std::shared_ptr<Bus> bus,
                                                             std::shared_ptr<Dispatcher> dispatcher,
                                                             AppearanceProbe fallback) {
  std::unique_ptr<DesktopAppearance> me(new DesktopAppearance());
  me->state_ = std::make_shared<State>();
  me->state_->dispatcher = dispatcher;
  std::weak_ptr<State> weak = me->state_;
  std::weak_ptr<Dispatcher> weak_dispatcher = dispatcher;
  // Stays false without a bus or when setting up the proxy throws; the fallback is then started
  // directly at the end.
  bool asked = false;
  if (bus) {
    auto link = std::make_unique<Link>();
    link->bus = bus;
    try {
      link->proxy = sdbus::createProxy(bus->connection(), kPortalService, kPortalPath);
      link->proxy->finishRegistration();
      // Subscribed before the first read, so a change made while that read is under way is still
      // signalled.
      auto sub = bus->subscribe(
          std::string("type='signal',sender='") + kPortalService + "',interface='" + kSettings +
              "',member='SettingChanged',arg0='" + kNamespace + "',arg1='" + kKey + "'",
          [weak, weak_dispatcher](sdbus::Message& msg) {
            std::string ns, key;
            sdbus::Variant value;
            // The extraction order must match the signal's arguments: namespace, key, value. A
            // mismatch throws, and the bus wrapper ignores the signal.
            msg >> ns >> key >> value;
            if (ns != kNamespace || key != kKey) return;
            post_answer(weak, weak_dispatcher, from_color_scheme(value));
          });
      // A failed subscription costs only the change signal; the read below still runs.
      if (sub.ok()) link->changed = std::move(sub.value());
      // Read on a background thread: the portal may be slow to start, and the first frame does
      // not wait for it. No portal, or one without the appearance setting, leaves it to the
      // desktop's own setting.
      std::shared_ptr<sdbus::IProxy> proxy = link->proxy;
      // The task holds the proxy and the bus by shared pointer, so both last until the call
      // returns. The fallback is copied, as it may still be needed below if this block throws.
      dispatcher->dispatch_background([proxy, bus, weak, weak_dispatcher, fallback] {
        std::optional<Appearance> answer;
        try {
          sdbus::Variant value;
          proxy->callMethod("Read")
              .onInterface(kSettings)
              .withTimeout(kCallTimeout)
              .withArguments(std::string(kNamespace), std::string(kKey))
              .storeResultsTo(value);
          answer = from_color_scheme(value);
        } catch (const sdbus::Error&) {
          // The fallback is for a failed call only; a portal that replies "no preference" is
          // believed. Without a fallback nothing is posted and `answered` stays false.
          if (!fallback) return;
          answer = fallback();
        }
        post_answer(weak, weak_dispatcher, answer);
      });
      asked = true;
    } catch (const sdbus::Error&) {
    }
    me->link_ = std::move(link);
  }
  if (!asked) ask_fallback(weak, dispatcher, std::move(fallback));
  return me;
}

DesktopAppearance::~DesktopAppearance() = default;

std::optional<Appearance> DesktopAppearance::current() const { return state_->current; }

bool DesktopAppearance::answered() const { return state_->answered; }

void DesktopAppearance::set_on_change(std::function<void(std::optional<Appearance>)> on_change) {
  state_->on_change = std::move(on_change);
}

void DesktopAppearance::remember_in(std::filesystem::path file) {
  // A real answer outranks the file. The remembered word is set without running the callback, and
  // a missing file or unknown word leaves `current` as it is.
  if (!state_->answered) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    if (word == "dark") state_->current = Appearance::Dark;
    else if (word == "light") state_->current = Appearance::Light;
  }
  state_->memory = std::move(file);
}

}  // namespace gui::dbus
