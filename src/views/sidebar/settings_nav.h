#pragma once
// The settings face's navigation: one foldable group per settings group with its page rows, or,
// while the search field holds text, one row per search hit. The pages, settings and search are
// the settings contract's (state/settings/nav.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/settings/nav.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The workspace whose workspace settings the navigation offers.
struct SettingsScope {
  std::string workspace_id;
  std::string workspace_name;
};
// The workspace settings page shown, else the one current workspace (none in the General view);
// none when the workspace list does not hold it.
std::optional<SettingsScope> settings_scope(const Sidebar& sidebar);

// The page a navigation row opens: the app settings section of the page's key; any other page the
// workspace settings of the scope (none without one).
std::optional<SidebarTarget> section_of_key(const settings_nav::Page& page, const std::optional<std::string>& scope_id);

// The hits the sidebar shows for the query: those whose page opens something in this scope.
std::vector<settings_nav::Hit> search(const Sidebar& sidebar, std::string_view query);
// Opens a hit's page and has the page reveal the hit's setting; nothing for a page without a target.
void open_hit(Sidebar& sidebar, const settings_nav::Hit& hit, gui::Context<Sidebar>& cx);

// A group's section key and whether it is open (absent keys are open, but for ".ended" ones).
std::string settings_section_key(std::string_view group_id);
bool section_open(const Sidebar& sidebar, const std::string& key);
// Flips the open flag in the sections file.
void toggle_section(Sidebar& sidebar, const std::string& key, gui::Context<Sidebar>& cx);

}  // namespace sidebar
