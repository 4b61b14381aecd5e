#pragma once
// One provider of the app settings page's providers section: a header line (logo, name, state
// chips, install / sign-in / docs buttons) that folds a box of details open under it, and the
// texts those details show.
#include <string>

#include "api/records/provider.h"
#include "gui/app.h"
#include "gui/element.h"

namespace app_settings {

class AppSettingsPage;

// `seats_launcher`: the host launches agents through seats (its preference is anything but
// "direct"); `last`: the last row of the list, which has no divider under it.
gui::AnyElement provider_row(const AppSettingsPage& page, const api::ProviderStatus& provider, bool seats_launcher, bool last,
                             gui::WeakEntity<AppSettingsPage> weak);

// "✓ Status through hooks   ✗ Resume   ✓ Accounts through seats"
std::string provider_gets_line(const api::ProviderStatus& provider);
// What the composer lets the user pick as the model: free text, nothing, or the listed models.
std::string provider_models_text(const api::ProviderStatus& provider);
// "Low, Extra high"
std::string provider_efforts_text(const api::ProviderStatus& provider);

}  // namespace app_settings
