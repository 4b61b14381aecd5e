/*
 * Ties two context panels to the app window: one sits in the window frame, the other is lent to
 * the workbench through hooks. install creates both and subscribes to their events, which handle
 * turns into actions on the workbench, the app or the frame. In the other direction sync pushes
 * the focused pane and the current page's details into the panels; it has to run after the page or
 * the focus changes, and the sidebar and issue watches call it too. Without a connection install
 * returns null, which sync, the hooks and the accessors all accept.
 */
#include "views/context_panel/app_link.h"

#include "views/app/app.h"
#include "views/documents/editor_page.h"
#include "views/issue_page/page.h"
#include "views/context_panel/panel.h"
#include "views/app/window_frame.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/state.h"
#include "views/workbench/workbench.h"

namespace context_panel {

// Holds what has to survive from one sync to the next. The remembered entity ids tell a new page
// from the one already handled, with 0 standing for none.
struct AppPanels {
  gui::Entity<PrefsStore> prefs;
  gui::Entity<ContextPanel> page;
  gui::Entity<ContextPanel> details;
  gui::Subscription page_events;
  gui::Subscription details_events;
  gui::Subscription sidebar_watch;  // a loaded pull-request feed changes what the chips say
  // The editor page's details view, made once per editor page.
  gui::EntityId editor = 0;
  std::optional<gui::Entity<DocumentDetailsView>> editor_details;
  // The workbench's last focused pane that shows no file: the details keep its agent while a file
  // has the focus.
  gui::EntityId focus_workbench = 0;
  std::optional<std::string> last_focused;
  // The issue page on screen, watched so that the column closes once its issue turns out gone.
  gui::EntityId issue_page = 0;
  // What issue_has_properties said at the last sync; the issue watch compares against it to see
  // whether anything relevant changed.
  bool issue_shown = false;
  gui::Subscription issue_watch;
};

namespace {

using views::workbench::Workbench;

// An issue page has properties to show while its issue loads or is there; a missing or unloadable
// issue has none, and an empty column beside it would say nothing.
bool issue_has_properties(const IssuePage& page) { return page.issue || page.load_state == IssuePage::LoadState::Loading; }
namespace pa = views::workbench::panel_action;

// Updates the remembered pane first, then builds the context from the workbench and the sidebar's
// feed, so each call both reads and changes the panels' state.
std::optional<PaneContext> workbench_context(AppPanels& panels, gui::EntityId id, const Workbench& wb, const sidebar::Sidebar& bar) {
  // A pane remembered from another workbench means nothing here, so it is dropped when the
  // workbench changes.
  if (panels.focus_workbench != id) {
    panels.focus_workbench = id;
    panels.last_focused.reset();
  }
  // Only the active tab's focused pane counts. If focus goes from agent pane A to file pane B, B
  // is skipped for having a file, and last_focused still names A.
  for (const auto& t : wb.tabs()) {
    if (t.id != wb.active_tab()) continue;
    for (const auto& p : t.panes)
      if (p.id == wb.focused_pane() && !p.file) panels.last_focused = p.id;
  }
  std::vector<Crumb> path;
  for (const auto& c : wb.space_path()) path.push_back(Crumb{c.id, c.name});
  // The chip's open, draft or merged state comes from the sidebar's pull-request feed.
  const ConversationPullRequests pulls = conversation_pull_requests(wb.conversations(), bar.pull_requests.value());
  // Passes pointers, some of them to the locals above, so the callee must not keep them beyond the
  // call.
  return focused_pane_context(
      {&wb.active_tab(), &wb.focused_pane(), &panels.last_focused, &wb.tabs(), &wb.conversations(), &wb.space(), &path, &pulls});
}

// Carries out an event from either panel. Routing first turns the event into an action, then the
// visit runs it; with the window already gone the event is dropped.
void handle(app::CorvexApp& me, const Event& event, gui::Context<app::CorvexApp>& cx) {
  gui::Window* w = cx.app().window(me.window_id);
  if (!w) return;
  const auto* wb = me.page.as<app::main_page::Workbench>();
  std::optional<std::string> shown_space;
  if (wb) shown_space = wb->view.read(cx).space().id;
  // Routing gets the space on screen, or none when the page is not a workbench, together with the
  // frame's layout.
  views::workbench::PanelAction action = me.frame.update(cx, [&](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>&) {
    return views::workbench::route_context_panel_event(event, shown_space, f.layout);
  });
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        // Each action type has its own fields, so the branches are chosen at compile time; only
        // the matching one is compiled for a given type.
        if constexpr (std::is_same_v<A, pa::OpenFile>) {
          wb->view.update(cx, [&](Workbench& b, gui::Context<Workbench>& c) { b.open_file(a.path, a.keep, *w, c); });
        } else if constexpr (std::is_same_v<A, pa::OpenConversationFile>) {
          wb->view.update(cx, [&](Workbench& b, gui::Context<Workbench>& c) { b.open_conversation_file(a.path, a.conversation, *w, c); });
        } else if constexpr (std::is_same_v<A, pa::OpenFileBeside>) {
          wb->view.update(cx, [&](Workbench& b, gui::Context<Workbench>& c) { b.open_file_beside(std::nullopt, a.path, a.conversation, false, *w, c); });
        } else if constexpr (std::is_same_v<A, pa::CreateSpaceFile>) {
          // Another space's file opens in that space, in the tab the hub makes for it.
          auto request = cx.background_spawn([api = api::ApiClient(me.connection), a] { return api.post_space_files(a.space, a.path, a.conversation); });
          // Shared ownership lets the closure be copied without copying the task.
          auto job = std::make_shared<decltype(request)>(std::move(request));
          cx.spawn([job, space = a.space](gui::WeakEntity<app::CorvexApp> self, gui::AsyncApp acx) -> gui::Task<void> {
               auto pending = job;
               auto tab = co_await std::move(*pending);
               self.update(acx, [&](app::CorvexApp& root, gui::Context<app::CorvexApp>& c) {
                 // The window is looked up again because it may have closed during the wait; the
                 // pointer from before the request could be stale.
                 gui::Window* win = c.app().window(root.window_id);
                 if (!win) return;
                 // A failed request shows its message and opens no workbench.
                 if (!tab) return root.toast(tab.error().message, *win, c);
                 root.open_workbench(space, tab.value().id, std::nullopt, std::nullopt, false, *win, c);
               });
             }).detach();
        } else if constexpr (std::is_same_v<A, pa::OpenItem>) {
          me.open_page_target(a.page, *w, cx);
        } else {
          // Every action not named above ends here and only has the frame save its context.
          me.frame.update(cx, [](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& c) { f.save_context(c); });
        }
      },
      action);
}

}  // namespace

std::shared_ptr<AppPanels> install(app::CorvexApp& me, gui::Context<app::CorvexApp>& cx) {
  if (!me.connection) return nullptr;
  const state::ClientLayout& layout = me.frame.read(cx).layout;
  const bool open = me.frame.read(cx).sizes.context_open;
  auto prefs = PrefsStore::make(cx.app());
  // An unset saved tab compares unequal to "codebase", so this is true only when that tab was
  // really saved.
  auto page = ContextPanel::make(cx.app(), {api::ApiClient(me.connection), prefs, false, layout.agent_panel_tab == std::optional<std::string>("codebase"),
                                                saved_scope(layout.library_scope, layout.library_workspace), open});
  // Takes constants where the page panel takes the saved layout and the frame's open state. It
  // also gets no open or close notices, since the frame's callback below reaches the page panel
  // only.
  auto details = ContextPanel::make(cx.app(), {api::ApiClient(me.connection), prefs, true, false, library::LibraryScope::Agent, true});
  auto panels = std::make_shared<AppPanels>();
  panels->prefs = prefs;
  panels->page = page;
  panels->details = details;
  // One handler serves both panels and ignores which of them sent the event.
  auto on_event = [](app::CorvexApp& root, gui::Entity<ContextPanel>&, const Event& e, gui::Context<app::CorvexApp>& c) { handle(root, e, c); };
  panels->page_events = cx.subscribe(panels->page, on_event);
  panels->details_events = cx.subscribe(panels->details, on_event);
  panels->sidebar_watch = cx.observe(me.sidebar, [](app::CorvexApp& root, gui::Entity<sidebar::Sidebar>&, gui::Context<app::CorvexApp>& c) { sync(root, c); });
  me.frame.update(cx, [&](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>&) {
    f.context = gui::AnyView(page);
    f.context_has_content = [page](gui::App& a) {
      const ContextPanel& p = page.read(a);
      return p.page_details.has_value() || p.shown_tab().has_value();
    };
    // The frame has room for one callback, so the earlier one is kept and called first; replacing
    // it outright would silence whoever set it.
    auto previous = std::move(f.on_context_open);
    f.on_context_open = [page, previous](bool now_open, gui::App& a) {
      if (previous) previous(now_open, a);
      page.update(a, [now_open](ContextPanel& p, gui::Context<ContextPanel>& c) { p.set_open(now_open, c); });
    };
  });
  return panels;
}

// Recomputes everything from the current page, so it can be called repeatedly. Pages other than a
// workbench leave the context empty, which clears the panels' focus.
void sync(app::CorvexApp& me, gui::Context<app::CorvexApp>& cx) {
  const auto& panels = me.context_panels;
  if (!panels) return;
  std::optional<PaneContext> context;
  const auto* wb = me.page.as<app::main_page::Workbench>();
  if (wb) context = workbench_context(*panels, wb->view.id(), wb->view.read(cx), me.sidebar.read(cx));
  // The picture the sidebar shows on the space's row (a worktree's is its folder's).
  sidebar::RowHandle row = context ? sidebar::row_handle(me.sidebar.read(cx), context->row_space_id) : nullptr;
  // This panel gets copies and the next one takes the values by move, so the order matters:
  // reversed, the details would receive moved-from values.
  panels->details.update(cx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
    p.set_space_row(row, c);
    p.set_focus(context, c);
  });
  panels->page.update(cx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
    p.set_space_row(std::move(row), c);
    p.set_focus(std::move(context), c);
  });
  // The editor page shows its document's details, the issue page its issue's properties.
  std::optional<gui::AnyView> details;
  if (const auto* editor = me.page.as<app::main_page::Editor>()) {
    // Builds the details view only for a new editor page, so repeated syncs keep the same view. It
    // refers to the editor weakly and does not keep it alive.
    if (panels->editor != editor->view.id() || !panels->editor_details) {
      panels->editor = editor->view.id();
      auto weak = editor->view.downgrade();
      panels->editor_details = cx.app().new_entity<DocumentDetailsView>([weak](gui::Context<DocumentDetailsView>&) { return DocumentDetailsView(weak); });
    }
    details = gui::AnyView(*panels->editor_details);
  } else {
    // Forgets the view when the editor is left, so coming back builds a fresh one.
    panels->editor = 0;
    panels->editor_details.reset();
  }
  if (const auto* issue = me.page.as<app::main_page::Issue>()) {
    const IssuePage& page = issue->view.read(cx);
    panels->issue_shown = issue_has_properties(page);
    // Subscribes once per issue page; a sync for the same page keeps the existing watch.
    if (panels->issue_page != issue->view.id()) {
      panels->issue_page = issue->view.id();
      panels->issue_watch = cx.observe(issue->view, [](app::CorvexApp& root, gui::Entity<IssuePage>& view, gui::Context<app::CorvexApp>& c) {
        const auto& now = root.context_panels;
        // Ignores notices from a page no longer tracked, and syncs only when the properties appear
        // or vanish. An issue that was loading and turns out missing flips the value from true to
        // false.
        if (now && now->issue_page == view.id() && issue_has_properties(view.read(c)) != now->issue_shown) sync(root, c);
      });
    }
    if (panels->issue_shown) details = gui::AnyView(page.properties);
  } else {
    panels->issue_page = 0;
    panels->issue_watch = {};
  }
  // A workbench always wants the column, other pages only with details. An issue page whose issue
  // is gone has neither, so the column is not wanted.
  const bool wants = wb != nullptr || details.has_value();
  // Passing none is deliberate on pages without details: it removes those of the page before.
  panels->page.update(cx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) { p.set_details(std::move(details), c); });
  // sync runs on every sidebar notice, so the frame is notified only when the answer changes.
  if (me.frame.read(cx).page_wants_context != wants)
    me.frame.update(cx, [wants](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& c) {
      f.page_wants_context = wants;
      c.notify();
    });
}

// Without panels the hooks come back with no functions set, so callers have to test them before a
// call. Otherwise they capture the details panel itself and read its pane at call time, following
// each later sync.
views::workbench::ContextPanelHooks workbench_hooks(const std::shared_ptr<AppPanels>& panels) {
  views::workbench::ContextPanelHooks hooks;
  if (!panels) return hooks;
  auto details = panels->details;
  hooks.shows_agent = [details](gui::App& a) {
    const ContextPanel& p = details.read(a);
    return p.pane && p.pane->conversation_id;
  };
  hooks.element = [details](gui::Window&, gui::App&) { return gui::AnyElement(gui::AnyView(details)); };
  return hooks;
}

std::optional<gui::Entity<ContextPanel>> page_panel(const std::shared_ptr<AppPanels>& panels) {
  if (!panels) return std::nullopt;
  return panels->page;
}

std::optional<gui::Entity<ContextPanel>> details_panel(const std::shared_ptr<AppPanels>& panels) {
  if (!panels) return std::nullopt;
  return panels->details;
}

}  // namespace context_panel
