/*
 * Builds the desktop services around one shared bus and dispatcher. A failed connection is not an
 * error here: the services get a null bus instead. Creating the appearance already starts its
 * first query, so the constructor has background work under way when it returns.
 */
#include "gui/dbus/desktop_services.h"

#include "gui/dbus/bus.h"

namespace gui::dbus {

std::unique_ptr<DesktopServices> DesktopServices::connect(std::shared_ptr<Dispatcher> dispatcher, std::string app_name) {
  auto bus = Bus::session();
  return std::make_unique<DesktopServices>(bus.ok() ? bus.value() : nullptr, std::move(dispatcher),
                                           std::move(app_name));
}

DesktopServices::DesktopServices(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, std::string app_name)
    : DesktopServices(std::move(bus), std::move(dispatcher), std::move(app_name), desktop_setting_appearance,
                      chooser_program_prompt) {}

DesktopServices::DesktopServices(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, std::string app_name,
                                 AppearanceProbe appearance_fallback, PathPromptFallback prompt_fallback)
    : bus_(bus),
      appearance_(DesktopAppearance::create(bus, dispatcher, std::move(appearance_fallback))),
      prompts_(bus, dispatcher, std::move(prompt_fallback)),
      notifications_(bus, dispatcher, std::move(app_name)),
      opener_(bus, dispatcher) {}

DesktopServices::~DesktopServices() = default;

void DesktopServices::set_on_appearance_change(std::function<void(Appearance)> f) {
  // An empty function must be passed on as null: wrapped in the lambda below it would look
  // callable and throw when run.
  if (!f) {
    appearance_->set_on_change(nullptr);
    return;
  }
  // No preference is reported as light, so a change from light to none calls `f` with Light again.
  appearance_->set_on_change([f = std::move(f)](std::optional<Appearance> a) { f(a.value_or(Appearance::Light)); });
}

}  // namespace gui::dbus
