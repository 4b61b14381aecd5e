/*
 * Updates what the active tab shows and walks its history, changing the caller's tab set,
 * histories and session in place. A history step takes a target, moves the history onto it, and
 * then decides whether the session must also change because the entry lies in another workspace.
 */
#include "state/app/tab_places.h"

#include <algorithm>
#include <atomic>

namespace state::app_tabs {

namespace {

std::optional<std::size_t> index_of(const AppTabs& set, const std::string& id) {
  for (std::size_t i = 0; i < set.tabs.size(); ++i)
    if (set.tabs[i].id == id) return i;
  return std::nullopt;
}

AppTab make_tab(const AppTabPlace& place, const std::string& title, std::int64_t now_ms) {
  AppTab t;
  t.id = fresh_id(now_ms);
  t.location = place;
  t.title = title;
  return t;
}

}  // namespace

std::string fresh_id(std::int64_t wall_clock_ms) {
  // The counter is atomic, so calls from several threads still get different numbers.
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(wall_clock_ms) + "-" + std::to_string(counter.fetch_add(1));
}

std::optional<AppTab> set_active_place(AppTabs& set, const AppTabPlace& place, const std::string& title,
                                       std::int64_t now_ms) {
  if (auto at = index_of(set, set.active)) {
    AppTab& tab = set.tabs[*at];
    // An empty result tells the caller that the set is unchanged.
    if (tab.location == place && tab.title == title) return std::nullopt;
    tab.location = place;
    tab.title = title;
    return tab;
  }
  AppTab tab = make_tab(place, title, now_ms);
  // When `active` names no tab, the new tab replaces the whole list.
  set.tabs = {tab};
  set.active = tab.id;
  return tab;
}

std::optional<HistoryMove> navigate_history(TabHistories& histories, const std::string& active_tab,
                                            HistoryDirection direction, const std::optional<std::string>& workspace_key,
                                            Session& session, HistoryInstant now) {
  auto it = histories.find(active_tab);
  if (it == histories.end()) return std::nullopt;
  std::optional<HistoryEntry> target = it->second.take_target(direction);
  if (!target) return std::nullopt;
  HistoryMove move{it->second.step(std::move(*target), direction, now), false};
  // A missing workspace key counts as a different workspace, so the page is stored and a switch is
  // asked for.
  if (workspace_key && *workspace_key == move.entry.workspace) return move;
  session.pages[move.entry.workspace] = move.entry.page;
  move.switch_workspace = true;
  return move;
}

}  // namespace state::app_tabs
