#pragma once
// The window's app tabs as the session file keeps them, the closed workbench tabs and terminals,
// and the application mode; with the cleaning of a set read back from disk.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "api/records/enums.h"
#include "json/value.h"
#include "state/saved_page.h"

namespace state {

struct AppTabPlace {
  std::string workspace;  // the workspace key the page belongs to
  SavedPage page;
  bool operator==(const AppTabPlace&) const = default;
};
JSON_TYPE(AppTabPlace);

struct AppTab {
  std::string id;
  AppTabPlace location;
  std::string title;
  bool pinned = false;
  std::optional<std::string> name;  // the user's own name for the tab
  bool operator==(const AppTab&) const = default;
};
JSON_TYPE(AppTab);

struct ClosedAppTab {
  AppTab tab;
  std::uint64_t index = 0;  // where the tab stood when it was closed
  bool operator==(const ClosedAppTab&) const = default;
};
JSON_TYPE(ClosedAppTab);

struct AppTabs {
  static constexpr std::size_t kMaxTabs = 50;
  static constexpr std::size_t kMaxClosed = 20;

  std::vector<AppTab> tabs;  // strip order, pinned first
  std::string active;
  std::vector<ClosedAppTab> closed;  // oldest first

  // Brings a set read from disk into shape: no empty or repeated ids, at most 50 tabs with the
  // pinned ones first, no blank names, an active id that names a tab, at most 20 closed tabs.
  void normalize();
  bool empty() const { return tabs.empty() && closed.empty(); }
  bool operator==(const AppTabs&) const = default;
};
JSON_TYPE(AppTabs);

namespace closed {
struct Tab {
  std::string label;
  json::Value closed;  // the hub's handle of the closed tab, kept exactly as received
  bool operator==(const Tab&) const = default;
};
struct Terminal {
  std::string label;
  std::string folder;
  bool operator==(const Terminal&) const = default;
};
JSON_TYPE(Tab);
JSON_TYPE(Terminal);
// A recently closed workbench tab or terminal, tagged by "kind" ("tab", "terminal").
using Entry = std::variant<Tab, Terminal>;
JSON_TYPE(Entry);  // here, where argument-dependent lookup finds it
}  // namespace closed

using ClosedEntry = closed::Entry;

// Dev or Studio: one table for the mode, kept with the other enumeration strings.
using AppMode = api::AppMode;

namespace app_tabs {

// At most the newest 20 entries, in the same order.
std::vector<ClosedEntry> last_closed_entries(const std::vector<ClosedEntry>& entries);

// Whether CORVEX_DEBUG_APP_TABS is set (any value, the empty one too); read once per process.
bool debug_enabled();

// The strip's measured geometry for its diagnostic line, in logical pixels.
struct StripGeometry {
  std::size_t tracked = 0;  // tab bounds recorded while drawing
  float list_left = 0, list_right = 0;
  float scroll = 0, max_scroll = 0;
  std::optional<float> last_tab_right;
  float plus_left = 0, plus_right = 0;
};
// "app tabs: {text} tracked=... gap=..." with every coordinate rounded to a whole pixel.
std::string format_debug_line(const std::string& text, const StripGeometry& geometry);
// Prints the line to standard error when debugging is on and the line differs from the last one.
void print_debug_line(const std::string& text, const StripGeometry& geometry);

// Prints only lines that differ from the previous one; print_debug_line uses one for the process.
class DebugLinePrinter {
 public:
  bool print(const std::string& line, std::FILE* out);

 private:
  std::optional<std::string> last_;
};

}  // namespace app_tabs

}  // namespace state
