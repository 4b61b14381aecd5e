/*
 * Decides whether an open is a first one or a repeat, updates the sidebar's selection and emits
 * the matching event. Clicks come in through open_target and open_space, which look for a new-tab
 * mark and then compare with last_open. The application's opens enter at open_space_action, skip
 * that comparison and either go straight to open_space_first or wait in pending_open.
 */
#include "views/sidebar/open.h"

#include "views/sidebar/gestures.h"
#include "views/sidebar/queries.h"

namespace sidebar {

namespace {

// Whether this open repeats the last first open within the window. A second open consumes the
// record, so a third click is a first open again rather than yet another new tab.
bool is_second_open(Sidebar& s, const SidebarTarget& target, const std::optional<std::string>& tab,
                    const std::optional<std::string>& pane, gui::Instant now) {
  // Target, tab and pane must all match: another tab of the same space is a first open.
  if (!s.last_open || s.last_open->target != target || s.last_open->tab_id != tab || s.last_open->pane_id != pane) {
    return false;
  }
  // A clock reading before the record counts as within the window.
  bool again = now < s.last_open->at || now - s.last_open->at < kSecondOpenWindow;
  if (again) s.last_open.reset();
  return again;
}

}  // namespace

void open_target(Sidebar& s, SidebarTarget target, gui::Context<Sidebar>& cx) {
  gui::Instant now = cx.app().now();
  // The mark is looked at first; when it is set, the repeat test does not run and cannot use up
  // the record.
  if (take_new_tab_mark(s, now) || is_second_open(s, target, std::nullopt, std::nullopt, now)) {
    cx.emit(SidebarEvent(OpenTargetAgain{std::move(target)}));
    return;
  }
  // Clicks on one row at 0, 800 and 1200 ms give a first open, a second open and a first open
  // again, since the second one cleared the record. The target is copied here because the event
  // below moves it.
  s.last_open = LastOpen{target, std::nullopt, std::nullopt, now};
  s.open_target = target;
  cx.emit(SidebarEvent(OpenTarget{std::move(target)}));
  cx.notify();
}

void open_space(Sidebar& s, const std::string& space_id, std::optional<std::string> tab, std::optional<std::string> pane,
                std::optional<std::string> conversation, gui::Context<Sidebar>& cx) {
  SidebarTarget target = state::page::Space{space_id};
  gui::Instant now = cx.app().now();
  if (take_new_tab_mark(s, now)) {
    cx.emit(SidebarEvent(OpenSpaceAgain{space_id, std::move(tab), std::move(pane)}));
    return;
  }
  if (!conversation) {
    if (is_second_open(s, target, tab, pane, now)) {
      cx.emit(SidebarEvent(OpenSpaceAgain{space_id, std::move(tab), std::move(pane)}));
      return;
    }
    s.last_open = LastOpen{target, tab, pane, now};
  }
  open_space_first(s, space_id, std::move(tab), std::move(pane), std::move(conversation), cx);
}

void open_space_first(Sidebar& s, const std::string& space_id, std::optional<std::string> tab, std::optional<std::string> pane,
                      std::optional<std::string> conversation, gui::Context<Sidebar>& cx) {
  s.open_target = state::page::Space{space_id};
  // Both are overwritten even when empty, so an open without a tab or pane clears the ones shown
  // before.
  s.shown_tab_id = tab;
  s.shown_pane_id = pane;
  cx.emit(SidebarEvent(OpenSpace{space_id, std::move(tab), std::move(pane), std::move(conversation)}));
  cx.notify();
}

void open_space_by_id(Sidebar& s, const api::TabSummary& tab, const api::PaneSummary* pane, gui::Context<Sidebar>& cx) {
  // The pane may be null; its conversation, if it has one, makes this a first open.
  if (!find_space(s, tab.space_id)) return;
  open_space(s, tab.space_id, tab.id, pane ? std::optional(pane->id) : std::nullopt,
             pane ? pane->conversation_id : std::nullopt, cx);
}

void open_space_action(Sidebar& s, const std::string& space_id, std::optional<std::string> tab,
                       std::optional<std::string> pane, gui::Context<Sidebar>& cx, std::optional<std::string> conversation) {
  // Found in any listing shown: the General view holds no single listing.
  if (find_space(s, space_id)) {
    open_space_first(s, space_id, std::move(tab), std::move(pane), std::move(conversation), cx);
    return;
  }
  // There is one slot, so a later call replaces an open that is still waiting.
  s.pending_open = PendingOpen{space_id, std::move(tab), std::move(pane)};
}

}  // namespace sidebar
