/*
 * Maps the tab records to their JSON form, repairs a tab set read from disk, and builds the
 * strip's diagnostic line. Repair happens in AppTabs::normalize, whose steps depend on each other:
 * repeated ids go first, then the length is cut, pinned tabs move forward, and only then is the
 * active id checked. The diagnostic path formats a line, and a printer shared by the process drops
 * it when it equals the one before.
 */
#include "state/app/tabs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "json/json.h"
#include "json/record.h"
#include "base/unicode_text.h"

namespace state {

JSON_TYPE(AppTabPlace) {
  static const auto r = json::Record<AppTabPlace>("AppTabPlace")
                            .required("workspace", &AppTabPlace::workspace)
                            .required("page", &AppTabPlace::page);
  return r;
}

JSON_TYPE(AppTab) {
  static const auto r = json::Record<AppTab>("AppTab")
                            .required("id", &AppTab::id)
                            .required("location", &AppTab::location)
                            .defaulted("title", &AppTab::title)
                            .defaulted("pinned", &AppTab::pinned)
                            .optional("name", &AppTab::name);
  return r;
}

JSON_TYPE(ClosedAppTab) {
  static const auto r = json::Record<ClosedAppTab>("ClosedAppTab")
                            .required("tab", &ClosedAppTab::tab)
                            .required("index", &ClosedAppTab::index);
  return r;
}

JSON_TYPE(AppTabs) {
  static const auto r = json::Record<AppTabs>("AppTabs")
                            .defaulted("tabs", &AppTabs::tabs)
                            .defaulted("active", &AppTabs::active)
                            .defaulted("closed", &AppTabs::closed);
  return r;
}

namespace closed {
JSON_TYPE(Tab) {
  static const auto r = json::Record<Tab>::variant("ClosedEntry::Tab")
                            .required("label", &Tab::label)
                            .required("closed", &Tab::closed);
  return r;
}
JSON_TYPE(Terminal) {
  static const auto r = json::Record<Terminal>::variant("ClosedEntry::Terminal")
                            .required("label", &Terminal::label)
                            .required("folder", &Terminal::folder);
  return r;
}
JSON_TYPE(Entry) {
  // The "kind" value selects which of the two records is read or written, so these strings are
  // part of the file format.
  static const auto u = json::Union<Entry>("ClosedEntry", "kind").variant<Tab>("tab").variant<Terminal>("terminal");
  return u;
}
}  // namespace closed

namespace {
// Trims the user's name; one that holds nothing but white space becomes absent instead of an empty
// string.
void clean_name(AppTab& tab) {
  if (!tab.name) return;
  std::string_view trimmed = unicode_text::trim(*tab.name);
  if (trimmed.empty())
    tab.name.reset();
  else
    tab.name = std::string(trimmed);
}
}  // namespace

void AppTabs::normalize() {
  std::unordered_set<std::string> seen;
  std::vector<AppTab> kept;
  kept.reserve(std::min(tabs.size(), kMaxTabs));
  for (auto& tab : tabs) {
    // insert reports false for an id already seen, so the first tab with a given id stays and
    // later ones are dropped.
    if (tab.id.empty() || !seen.insert(tab.id).second) continue;
    kept.push_back(std::move(tab));
  }
  // The cut follows the stored order, before pinned tabs move to the front.
  if (kept.size() > kMaxTabs) kept.resize(kMaxTabs);
  // The stable partition keeps the stored order within the pinned tabs and within the others.
  std::stable_partition(kept.begin(), kept.end(), [](const AppTab& t) { return t.pinned; });
  tabs = std::move(kept);

  for (auto& tab : tabs) clean_name(tab);
  for (auto& entry : closed) clean_name(entry.tab);

  // Checked after the cut, since the cut may have removed the active tab; the first tab then takes
  // over, or the empty string when no tab is left.
  bool active_found = std::any_of(tabs.begin(), tabs.end(), [&](const AppTab& t) { return t.id == active; });
  if (!active_found) active = tabs.empty() ? std::string() : tabs.front().id;

  // Closed tabs are kept oldest first, so the surplus leaves from the front: of 23 entries the
  // first 3 go.
  if (closed.size() > kMaxClosed) closed.erase(closed.begin(), closed.end() - kMaxClosed);
}

namespace app_tabs {

std::vector<ClosedEntry> last_closed_entries(const std::vector<ClosedEntry>& entries) {
  // With 25 entries the copy starts at index 5; with 20 or fewer it starts at 0 and takes them
  // all.
  std::size_t from = entries.size() > AppTabs::kMaxClosed ? entries.size() - AppTabs::kMaxClosed : 0;
  return {entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end()};
}

bool debug_enabled() {
  static const bool enabled = std::getenv("CORVEX_DEBUG_APP_TABS") != nullptr;
  return enabled;
}

namespace {
// Halves away from zero, as a whole pixel.
long long px(float v) { return std::llround(v); }
std::string optional_px(std::optional<float> v) {
  return v ? "Some(" + std::to_string(px(*v)) + ")" : std::string("None");
}
}  // namespace

std::string format_debug_line(const std::string& text, const StripGeometry& g) {
  // The gap is the distance from the last tab's right edge to the plus button, and is absent when
  // that edge was not measured.
  std::optional<float> gap;
  if (g.last_tab_right) gap = g.plus_left - *g.last_tab_right;
  std::string line = "app tabs: " + text;
  line += " tracked=" + std::to_string(g.tracked);
  line += " list=[" + std::to_string(px(g.list_left)) + ".." + std::to_string(px(g.list_right)) + "]";
  line += " scroll=" + std::to_string(px(g.scroll));
  line += " max=" + std::to_string(px(g.max_scroll));
  line += " last_tab_right=" + optional_px(g.last_tab_right);
  line += " plus=[" + std::to_string(px(g.plus_left)) + ".." + std::to_string(px(g.plus_right)) + "]";
  line += " gap=" + optional_px(gap);
  return line;
}

bool DebugLinePrinter::print(const std::string& line, std::FILE* out) {
  if (last_ && *last_ == line) return false;
  std::fprintf(out, "%s\n", line.c_str());
  // Flushed at once, so the line is visible even if the process stops soon after.
  std::fflush(out);
  last_ = line;
  return true;
}

void print_debug_line(const std::string& text, const StripGeometry& geometry) {
  if (!debug_enabled()) return;
  static std::mutex lock;
  static DebugLinePrinter printer;
  // The printer remembers the last line in shared state, so comparing and printing happen under
  // one lock.
  std::lock_guard guard(lock);
  printer.print(format_debug_line(text, geometry), stderr);
}

}  // namespace app_tabs

}  // namespace state
