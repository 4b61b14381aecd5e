#pragma once
// The settings face's navigation: one foldable group per settings group with its page rows, or,
// while the search field holds text, one row per search hit.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "views/sidebar/state.h"

namespace sidebar {

struct SettingsEntry {
  std::string id;
  std::string label;
  std::optional<std::string> target;  // the row the settings page highlights; the label when none
};
struct SettingsPage {
  std::string id;  // the key
  std::string label;
  std::string icon;
  std::vector<SettingsEntry> entries;
  bool scoped = false;  // a page of the workspace's (or open space's) settings
};
struct SettingsGroup {
  std::string id;
  std::string label;
};
struct SettingsNav {
  std::vector<std::pair<SettingsGroup, std::vector<SettingsPage>>> groups;
};
struct SettingsHit {
  const SettingsGroup* group = nullptr;
  const SettingsPage* page = nullptr;
  const SettingsEntry* entry = nullptr;  // none: a hit on the page itself
};

// The navigation: the settings pages' compiled-in contract unless one was set (tests set their own).
void set_settings_navigation(SettingsNav nav);
const SettingsNav& settings_navigation();

// Pages first, then settings, each in navigation order; case-insensitive on labels.
std::vector<SettingsHit> search_settings(const SettingsNav& nav, std::string_view query);

// The page a navigation row opens: a scoped page opens the settings of the scope (the open space,
// else the workspace; none without one), any other page the app settings section its key names
// (none for a key that names no section).
std::optional<SidebarTarget> section_of_key(const SettingsPage& page, const std::optional<std::string>& scope);
std::optional<std::string> settings_scope(const Sidebar& sidebar);

// A group's section key and whether it is open (absent keys are open).
std::string settings_section_key(std::string_view group_id);
bool section_open(const Sidebar& sidebar, const std::string& key);
// Flips the open flag and writes the sections file.
void toggle_section(Sidebar& sidebar, const std::string& key, gui::Context<Sidebar>& cx);
std::filesystem::path sections_json_path();

// Where a settings hit leads; none when it needs a scope and there is none. Stores the entry's
// target in `highlight`.
std::optional<SidebarTarget> settings_hit_target(const SettingsHit& hit, const std::optional<std::string>& scope,
                                                 std::optional<std::string>* highlight);

gui::AnyElement render_settings_groups(Sidebar& sidebar, const SettingsNav& nav, gui::App& cx);
gui::AnyElement render_settings_hits(Sidebar& sidebar, const std::vector<SettingsHit>& hits, gui::App& cx);

}  // namespace sidebar
