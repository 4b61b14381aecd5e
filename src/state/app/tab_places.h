#pragma once
// The places of the app tabs: the active tab's place, new tabs opened on a place (with their ids),
// and a back or forward step of the active tab's history, which may belong to another workspace.
#include <cstdint>
#include <optional>
#include <string>

#include "state/app/tabs.h"
#include "state/session.h"
#include "state/app/tab_history.h"

namespace state::app_tabs {

// The wall-clock milliseconds and a process-wide counter, joined by "-": two ids made in the same
// millisecond differ.
std::string fresh_id(std::int64_t wall_clock_ms);

// Gives the active tab the place and title; with no active tab, the place becomes the one tab.
// Returns the changed tab, none when nothing changed.
std::optional<AppTab> set_active_place(AppTabs& set, const AppTabPlace& place, const std::string& title,
                                       std::int64_t now_ms);

// What a history step asks of the root.
struct HistoryMove {
  HistoryEntry entry;
  // The entry belongs to another workspace: its page was stored as that workspace's page in the
  // session (write it), and the sidebar should switch there, which shows it.
  bool switch_workspace = false;
};
// Steps the active tab's history; none without a history or an item to step to.
std::optional<HistoryMove> navigate_history(TabHistories& histories, const std::string& active_tab,
                                            HistoryDirection direction, const std::optional<std::string>& workspace_key,
                                            Session& session, HistoryInstant now);

}  // namespace state::app_tabs
