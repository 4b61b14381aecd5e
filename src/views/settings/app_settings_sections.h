#pragma once
// The sections the app settings page draws itself, each a list of settings groups built from the
// page's state at every render, and the small pieces they share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/tab.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"

namespace app_settings {

class AppSettingsPage;

struct SectionContext {
  AppSettingsPage& page;
  gui::Window& window;
  gui::Context<AppSettingsPage>& cx;
  std::optional<std::string> host;  // the host label, none for this computer's
};

// The groups of a drawn section; nothing for a section drawn by a page of its own.
std::vector<gui::AnyElement> section_groups(state::AppSettingsSection section, SectionContext& sc);

// The row shown for a preference while the preferences load ("{id}-label" bars), or "Not loaded"
// with the load's error.
gui::AnyElement pending_row(const std::optional<std::string>& prefs_error, const std::string& id, bool last);

// One sample tab of the tab names preview. `state`: 0 idle, 1 working.
gui::AnyElement tab_name_chip(const std::optional<std::string>& tool, std::optional<std::uint8_t> state,
                              std::uint32_t number, const std::optional<std::string>& title, api::TabNaming naming,
                              bool active, const std::string& id);

}  // namespace app_settings
