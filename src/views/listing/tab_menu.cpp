/*
 * Builds the context menu for one tab from the page's current state and wires its entries to hub
 * requests. The lookup goes from the page to its spaces to the tab, and yields an empty menu as
 * soon as a step finds nothing. The handlers carry their own copies of the tab and client, because
 * they fire after the build has returned. Pin, close and split go through one helper that does the
 * request in the background and then returns to the app to report and refresh, while rename leaves
 * its request to a dialog.
 */
#include "views/listing/tab_menu.h"

#include <functional>

#include "api/client.h"
#include "state/documents/file_drafts.h"
#include "kit/root.h"
#include "views/dialogs/dialogs.h"
#include "views/listing/page.h"
#include "views/workbench/dialogs.h"
#include "views/workbench/menus.h"
#include "views/workbench/texts.h"
#include "views/workbench/workbench.h"

namespace listing {

namespace {

using Weak = gui::WeakEntity<ListingPage>;

// Runs `call` off the main thread; a failure becomes a notice in the window it came from, and
// either way the root reloads the lists that show the tab.
template <class Call>
void run(const Weak& page, api::ApiClient client, Call call, gui::Window& w, gui::App& cx,
         std::function<void(gui::App&)> after_success = {}, std::string (*wording)(const api::Failure&) = nullptr) {
  // The window is kept by id, not by reference, since the job can outlast this call. If the lookup
  // later gives null, a failure goes unshown but the refresh is still requested.
  const gui::WindowId window = w.id();
  cx.spawn([page, client = std::move(client), call, window, after_success, wording](gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, call, wording]() -> std::optional<std::string> {
        auto r = call(client);
        // Without a `wording` function the user reads the failure's own message.
        if (!r.ok()) return wording ? wording(r.error()) : r.error().message;
        return std::nullopt;
      });
      // An empty optional means success here; a string is the text to show.
      std::optional<std::string> failure = co_await std::move(job);
      acx.update([&](gui::App& a) {
        gui::Window* win = a.window(window);
        if (failure && win) kit::push_notification(*win, a, gui::SharedString(*failure));
        // This runs before the refresh is requested, so what it cleans up is already gone when the
        // lists are asked to reload.
        if (!failure && after_success) after_success(a);
        page.update(a, [](ListingPage&, gui::Context<ListingPage>& c) { c.emit(app::PageRequest(app::page_request::RefreshSidebar{})); });
      });
    })
      .detach();
}

// The pointer leads into `spaces` and is good only while that vector is unchanged, so the caller
// copies the tab.
const api::TabSummary* find_tab(const std::vector<api::SpaceSummary>& spaces, const std::string& id) {
  for (const auto& s : spaces)
    for (const auto* d : s.descendants())
      for (const auto& t : d->tabs)
        if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

std::vector<kit::MenuItem> tab_menu_items(const Weak& weak, const TabKeys& keys, const std::string& menu, gui::App& cx) {
  auto page = weak.upgrade();
  if (!page) return {};
  const ListingPage& me = page->read(cx);
  if (!me.client) return {};
  const api::TabSummary* found = find_tab(me.feeds().spaces, keys.tab_id);
  if (!found) return {};
  const api::TabSummary tab = *found;
  const api::ApiClient client = *me.client;
  // The agent's own pane, else the tab's first.
  std::optional<api::PaneSummary> pane;
  // An agent key that matches no pane is treated like a missing key: the first pane is taken
  // below.
  for (const auto& p : tab.panes)
    if (keys.agent_key && p.id == *keys.agent_key) pane = p;
  if (!pane && !tab.panes.empty()) pane = tab.panes.front();

  views::workbench::TabMenuActions actions;
  actions.menu = menu;
  actions.keep = [weak, client, id = tab.id](gui::Window& w, gui::App& a) {
    run(weak, client, [id](const api::ApiClient& c) { return c.post_tab_pin(id); }, w, a);
  };
  actions.rename = [weak, client, tab](gui::Window& w, gui::App& a) {
    dialogs::open_prompt(views::workbench::rename_tab_dialog(client, tab,
                                                             [weak](gui::Window&, gui::App& app) {
                                                               // The dialog does not pass through `run`, so the
                                                               // refresh has to be asked for here.
                                                               weak.update(app, [](ListingPage&, gui::Context<ListingPage>& c) {
                                                                 c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
                                                               });
                                                             }),
                         w, a);
  };
  // Up to two questions come before the request: first the unsaved files, then the warning about
  // the tab itself. Declining either one leaves tab and drafts as they are, because the request is
  // made only in `close`.
  actions.close = [weak, client, tab, sink = me.closed_entries](gui::Window& w, gui::App& a) {
    // Files edited in the tab and not saved would go with it unasked; they are asked about first,
    // and dropped once the hub closed the tab.
    std::vector<std::string> edited;
    // Drafts are looked up at the click, not when the menu is built, but over the panes the tab
    // had at that build.
    for (const auto& p : tab.panes)
      if (file_drafts::has_unsaved(a, p.id)) edited.push_back(p.id);
    auto close = [weak, client, id = tab.id, label = tab.label, sink, edited](gui::Window& win, gui::App& app) {
      // `edited` is handed over as the success step, so a failed close keeps the drafts.
      run(weak, client, [id, label, sink](const api::ApiClient& c) { return views::workbench::close_tab_request(c, id, label, sink); }, win, app,
          [edited](gui::App& done) {
            if (!edited.empty()) file_drafts::discard_panes(done, edited);
          });
    };
    auto ask_busy_then_close = [tab, close](gui::Window& win, gui::App& app) {
      // No warning from the tab means it closes without this question.
      if (auto question = views::workbench::close_tab_warning(tab)) {
        dialogs::confirm(win, app, gui::SharedString(question->title), gui::SharedString(question->message),
                         gui::SharedString(question->confirm_label), close);
        return;
      }
      close(win, app);
    };
    if (!edited.empty()) {
      const auto question = views::workbench::unsaved_close_prompt("tab", tab.label);
      dialogs::confirm(w, a, gui::SharedString(question.title), gui::SharedString(question.message),
                       gui::SharedString(question.confirm_label), ask_busy_then_close);
      return;
    }
    ask_busy_then_close(w, a);
  };
  // A tab without panes has nothing to split, and `split` stays unset.
  if (pane)
    actions.split = [weak, client, tab_id = tab.id, pane_id = pane->id](api::SplitDirection dir, gui::Window& w, gui::App& a) {
      const bool down = dir == api::SplitDirection::Down;
      // The empty braces stand for no success step; they are needed to reach the last argument,
      // which words a failed split.
      run(weak, client, [tab_id, pane_id, down](const api::ApiClient& c) { return c.post_tab_panes(tab_id, pane_id, down, api::NewTabKind::Shell); },
          w, a, {}, views::workbench::split_failure_text);
    };
  std::vector<kit::MenuItem> items;
  items.push_back(kit::MenuItem::heading(gui::SharedString(tab.label)));
  for (auto& e : views::workbench::tab_context_menu(tab, true, std::move(actions))) items.push_back(std::move(e));
  return items;
}

}  // namespace listing
