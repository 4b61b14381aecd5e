#pragma once
// The custom theme card of the themes sub-page: the preset's base, one colour field per colour
// token and a reset. Every change is written to the theme file and applied to the window at once.
#include <optional>

#include "gui/app.h"
#include "gui/element.h"

namespace app_settings {

class AppSettingsPage;

// The card, or none while the theme is not the custom preset. Refills the pickers first when a
// change from outside them (a theme pick, a base, a reset) left them stale.
std::optional<gui::AnyElement> custom_theme_card(AppSettingsPage& page, gui::Context<AppSettingsPage>& cx);

}  // namespace app_settings
