#pragma once
// The session file of one host: the page of every workspace, the sidebar's folds, saved issue
// views, muted agents, recently closed tabs and the window's app tabs. A window writes only what it
// changed (SessionWrites); an unreadable file is kept aside as NAME.damaged when the first write
// replaces it.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/fwd.h"
#include "state/app/tabs.h"
#include "state/saved_page.h"
#include "state/shell_prefs.h"

namespace state {

struct Pin {
  std::string space_id;
  std::string tab_id;
  bool operator==(const Pin&) const = default;
};
JSON_TYPE(Pin);

// The sidebar's folding state in one workspace.
struct Folds {
  std::vector<std::string> collapsed;
  std::vector<std::string> open_folders;
  std::map<std::string, std::vector<Pin>> tab_pins;  // ascending byte order of the keys
  bool operator==(const Folds&) const = default;
};
JSON_TYPE(Folds);

struct Session {
  std::optional<std::string> workspace;  // the workspace key recorded last
  std::map<std::string, SavedPage> pages;
  std::map<std::string, Folds> folds;
  std::map<std::string, IssueViewsState> issue_views;
  std::set<std::string> muted_agents;
  std::vector<ClosedEntry> closed_tabs;  // oldest first
  AppTabs app_tabs;

  // Never fails: a missing or unreadable file gives the default session.
  static Session load(const std::filesystem::path& path);
  // Writes the whole record through a temporary sibling; failures are ignored.
  void write_json(const std::filesystem::path& path) const;
  // Stores `page` under `key` and makes `key` the recorded workspace; whether anything changed.
  bool record_page(const std::string& key, const SavedPage& page);

  bool operator==(const Session&) const = default;
};
JSON_TYPE(Session);

}  // namespace state
