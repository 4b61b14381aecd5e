#include "gui/dbus/appearance.h"

#include <cctype>
#include <cstdlib>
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
// Read at start-up, before the first window: a portal slower than this is not waited for.
constexpr std::chrono::milliseconds kStartupReadTimeout{1000};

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
  if (theme.ends_with("-dark") || theme.ends_with(":dark")) return Appearance::Dark;
  return std::nullopt;
}

std::optional<Appearance> desktop_setting_appearance() {
  if (const char* env = std::getenv("GTK_THEME"); env && *env) {
    if (auto a = appearance_from_desktop_settings("", env)) return a;
  }
  // Asked at start-up on the main thread: both reads together get the start-up bound.
  auto deadline = std::chrono::steady_clock::now() + kStartupReadTimeout;
  auto get = [deadline](const char* key) -> std::string {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    auto r = run_capture({"gsettings", "get", "org.gnome.desktop.interface", key}, left);
    return r.ok() && r->exit_code == 0 ? r->out : std::string();
  };
  std::string scheme = get("color-scheme");
  if (auto a = appearance_from_desktop_settings(scheme, "")) return a;
  return appearance_from_desktop_settings("", get("gtk-theme"));
}

struct DesktopAppearance::State {
  std::optional<Appearance> current;
  std::function<void(std::optional<Appearance>)> on_change;
};

struct DesktopAppearance::Link {
  std::shared_ptr<Bus> bus;
  std::unique_ptr<sdbus::IProxy> proxy;
  Bus::Subscription changed;
};

std::unique_ptr<DesktopAppearance> DesktopAppearance::create(std::shared_ptr<Bus> bus,
                                                             std::shared_ptr<Dispatcher> dispatcher,
                                                             AppearanceProbe fallback) {
  std::unique_ptr<DesktopAppearance> me(new DesktopAppearance());
  me->state_ = std::make_shared<State>();
  bool answered = false;
  if (bus) {
    auto link = std::make_unique<Link>();
    link->bus = bus;
    try {
      link->proxy = sdbus::createProxy(bus->connection(), kPortalService, kPortalPath);
      link->proxy->finishRegistration();
      std::weak_ptr<State> weak = me->state_;
      std::weak_ptr<Dispatcher> weak_dispatcher = dispatcher;
      auto sub = bus->subscribe(
          std::string("type='signal',sender='") + kPortalService + "',interface='" + kSettings +
              "',member='SettingChanged',arg0='" + kNamespace + "',arg1='" + kKey + "'",
          [weak, weak_dispatcher](sdbus::Message& msg) {
            std::string ns, key;
            sdbus::Variant value;
            msg >> ns >> key >> value;
            if (ns != kNamespace || key != kKey) return;
            auto d = weak_dispatcher.lock();
            if (!d) return;
            std::optional<Appearance> next = from_color_scheme(value);
            d->dispatch_on_main([weak, next] {
              auto state = weak.lock();
              if (!state || state->current == next) return;
              state->current = next;
              if (state->on_change) state->on_change(next);
            });
          });
      if (sub.ok()) link->changed = std::move(sub.value());
      sdbus::Variant value;
      link->proxy->callMethod("Read")
          .onInterface(kSettings)
          .withTimeout(kStartupReadTimeout)
          .withArguments(std::string(kNamespace), std::string(kKey))
          .storeResultsTo(value);
      me->state_->current = from_color_scheme(value);
      answered = true;
    } catch (const sdbus::Error&) {
      // No portal, or one without the appearance setting: the desktop's own setting decides.
    }
    me->link_ = std::move(link);
  }
  if (!answered && fallback) me->state_->current = fallback();
  return me;
}

DesktopAppearance::~DesktopAppearance() = default;

std::optional<Appearance> DesktopAppearance::current() const { return state_->current; }

void DesktopAppearance::set_on_change(std::function<void(std::optional<Appearance>)> on_change) {
  state_->on_change = std::move(on_change);
}

}  // namespace gui::dbus
