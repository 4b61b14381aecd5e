// The main-area page switch, the saved form of the page shown, and the history and session
// records made after a page is shown.
#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "gui/window.h"
#include "state/app/tab_places.h"
#include "views/app/app.h"
#include "views/context_panel/app_link.h"
#include "views/terminal/pool.h"
#include "views/workbench/workbench.h"

namespace app {

namespace {
std::optional<std::string> shown_tab_of(const MainPage& page, gui::App& cx) {
  const auto* wb = page.as<main_page::Workbench>();
  if (!wb) return std::nullopt;
  return wb->view.read(cx).active_tab();
}
}  // namespace

void CorvexApp::navigate_to(MainPage next, std::optional<gui::Subscription> subscription, gui::Window& window,
                            gui::Context<CorvexApp>& cx) {
  // A focus inside the page leaving would point at nothing drawn, and keys and commands would
  // miss the root's handlers; it comes back to the root. A new page focused before it is shown
  // is not in the last frame, so it keeps its focus.
  if (page_focus.contains_focused(window)) window.focus(focus_handle);
  // A page shown while a deferred page still waits wins over it.
  deferred_page.reset();
  restore_guard.reset();
  state::PageLocation location = next.location(cx.app());
  std::optional<std::string> shown_tab = shown_tab_of(next, cx.app());
  // A page other than the workbench takes the pooled views off screen: hidden terminals stop
  // sizing their hub terminal and drawing, ended ones and those past the pool's limit are let go.
  // A workbench shown next names its own views when it draws, in one step: a view the pages
  // share is not hidden and shown again in between.
  if (!next.as<main_page::Workbench>()) terminal_pool(cx.app())->sync({}, cx.app());
  page = std::move(next);
  page_subscription.reset();
  page_subscription = std::move(subscription);
  extra_page_subscription.reset();
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    // So does it over a space still waiting for the listing (a saved one at start, a tab's): the
    // listing arriving later must not take the user away from the page they moved to.
    s.pending_open.reset();
    s.open_target = location;
    // The tab the workbench shows, which the tree pins under a folded row.
    s.shown_tab_id = shown_tab;
    c.notify();
  });
  context_panel::sync(*this, cx);
  cx.notify();
}

std::optional<std::string> CorvexApp::workspace_key(gui::App& cx) const { return sidebar_workspace_key(sidebar.read(cx)); }

std::optional<state::SavedPage> CorvexApp::current_saved_page(gui::App& cx) const {
  switch (page.kind()) {
    case PageKind::Home: return state::SavedPage(state::saved::Home{});
    case PageKind::Graph: return state::SavedPage(state::saved::Graph{});
    case PageKind::Pipeline: return state::SavedPage(state::saved::Pipeline{});
    case PageKind::Dashboard: return std::nullopt;
    case PageKind::Workbench: {
      const views::workbench::Workbench& wb = page.as<main_page::Workbench>()->view.read(cx);
      state::saved::Space saved{wb.space().id, wb.active_tab(), std::nullopt};
      // A pane is recorded only with its tab.
      if (wb.active_tab()) saved.pane = wb.focused_pane();
      return state::SavedPage(std::move(saved));
    }
    case PageKind::StudioConversation: {
      // The conversation's space and tab, as the sidebar lists the conversation.
      const auto* studio = std::get_if<state::page::Conversation>(&*page.as<main_page::StudioConversation>()->shown);
      if (!studio || studio->id.empty()) return std::nullopt;
      for (const auto& c : sidebar.read(cx).conversations)
        if (c.id == studio->id)
          return state::SavedPage(state::saved::Space{c.space_id, c.tab ? std::optional<std::string>(c.tab->id) : std::nullopt,
                                                      std::nullopt});
      return std::nullopt;
    }
    default: return state::SavedPage::from_page(page.location(cx));
  }
}

void CorvexApp::record_history(gui::Window&, gui::Context<CorvexApp>& cx) {
  // Nothing is recorded while the sidebar still waits to open a space or a page is deferred.
  if (sidebar.read(cx).pending_open || deferred_page) return;
  std::optional<std::string> key = workspace_key(cx.app());
  if (!key) return;
  std::optional<state::SavedPage> saved = current_saved_page(cx.app());
  if (!saved) return;
  const gui::Instant now = cx.app().now();
  bool tab_changed = false;
  // Intermediate pages of an app tab's restore are kept out of the tab and its history.
  if (!state::restore_in_progress(restore_guard, *saved, now)) {
    state::AppTabs& tabs = session.app_tabs;
    auto active = std::find_if(tabs.tabs.begin(), tabs.tabs.end(), [&](const state::AppTab& t) { return t.id == tabs.active; });
    bool differs = active == tabs.tabs.end() || active->location.workspace != *key || !(active->location.page == *saved);
    // Without a title from the sidebar a changed place clears the old one and an unchanged
    // place keeps it. With no tab active the page becomes the one tab, so its history exists
    // before a second tab does.
    std::optional<std::string> label = page_tab_title(*saved, cx.app());
    if (!label) label = differs ? std::string() : active->title;
    std::int64_t wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    tab_changed = state::app_tabs::set_active_place(tabs, state::AppTabPlace{*key, *saved}, *label, wall_ms).has_value();
    std::unordered_set<std::string> ids;
    for (const auto& tab : tabs.tabs) ids.insert(tab.id);
    state::prune_histories(histories, ids);
    if (!tabs.active.empty()) histories[tabs.active].record(state::HistoryEntry{*key, *saved}, now);
  }
  if (session.record_page(*key, *saved) || tab_changed) write_session(cx.app());
}

}  // namespace app
