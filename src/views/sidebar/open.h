#pragma once
// Opening what a sidebar row leads to. The sidebar never opens a page itself: it selects the row
// and emits an event the application turns into navigation. The same row opened again within
// 1.5 s is a second open, which the application answers with a new app tab.
#include <optional>
#include <string>

#include "views/sidebar/state.h"

namespace sidebar {

inline constexpr gui::Duration kSecondOpenWindow = std::chrono::milliseconds(1500);

// First open: selects the target and emits OpenTarget. Second open: emits OpenTargetAgain only.
void open_target(Sidebar& sidebar, SidebarTarget target, gui::Context<Sidebar>& cx);

// The same for a space, with an optional tab, pane and conversation. An open that names a
// conversation is always a first open and leaves the recorded open for the next one.
void open_space(Sidebar& sidebar, const std::string& space_id, std::optional<std::string> tab,
                std::optional<std::string> pane, std::optional<std::string> conversation, gui::Context<Sidebar>& cx);

// A first open of a space without the second-open test (the application's own opens, a pending
// open the listing now holds): selects it and emits OpenSpace.
void open_space_first(Sidebar& sidebar, const std::string& space_id, std::optional<std::string> tab,
                      std::optional<std::string> pane, std::optional<std::string> conversation, gui::Context<Sidebar>& cx);

// Opens the tab's space on that tab (and pane); nothing when the space is not shown.
void open_space_by_id(Sidebar& sidebar, const api::TabSummary& tab, const api::PaneSummary* pane,
                      gui::Context<Sidebar>& cx);

// For the application: opens the space now, or remembers it until a listing holds it. The
// application's own opens are first opens: they never count towards a row's second open.
void open_space_action(Sidebar& sidebar, const std::string& space_id, std::optional<std::string> tab,
                       std::optional<std::string> pane, gui::Context<Sidebar>& cx,
                       std::optional<std::string> conversation = std::nullopt);

}  // namespace sidebar
