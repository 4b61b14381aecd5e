#pragma once
// What the page factory assembles for the app settings page and the listing pages, as plain
// records: the page views take them when they are built (until then the placeholder keeps them).
#include <array>
#include <optional>
#include <set>
#include <string>

#include "gui/color.h"
#include "state/pages.h"
#include "state/shell_prefs.h"
#include "theme/setting.h"

namespace app {

struct AppSettingsAssembly {
  state::AppSettingsSection section = state::AppSettingsSection::General;
  // The theme colour editors, in the order of the theme's fourteen base colours.
  std::array<gui::Hsla, 14> colours{};
  std::string filter_placeholder = "Filter themes";  // the second input's
  bool ask_agents = false;                           // the agent-ask preference
  bool providers_load = false;                       // opened on Providers
};

// The theme file's colours (its base's defaults where it holds none that parses) as the pickers
// take them.
AppSettingsAssembly app_settings_assembly(state::AppSettingsSection section, const theme::ThemeSetting& theme,
                                          bool ask_agents);

struct ListingAssembly {
  state::SidebarSection section = state::SidebarSection::Agents;
  std::optional<std::string> folder;
  std::set<std::string> collapsed;                 // the sections file's keys flagged true
  std::optional<std::string> search_placeholder;   // only pages with a search input
  bool agents_view = false;                        // the agents-view preferences and listing state
  bool agents_board = false;
  std::optional<int> board_preset;                 // 2 for the canvas
  bool processes = false;                          // the processes load
  bool connection = false;                         // the page makes hub calls of its own
  bool operator==(const ListingAssembly&) const = default;
};

// For Canvas, List {section} and Folder {id}; none for any other location.
std::optional<ListingAssembly> listing_assembly(const state::PageLocation& location, const state::SectionFlags& sections);

}  // namespace app
