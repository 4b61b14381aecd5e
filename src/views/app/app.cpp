// The root view's construction.
#include "views/app/app.h"
#include "views/home/page.h"

#include <atomic>
#include <unordered_map>

#include "gui/window.h"
#include "kit/root.h"
#include "state/app/launch.h"
#include "state/app/session_writes.h"
#include "theme/palette.h"
#include "state/canvas/spaces.h"
#include "views/chat/inbox_dialog.h"
#include "views/chat/inbox_watch.h"
#include "views/context_panel/app_link.h"
#include "views/dialogs/dialogs.h"
#include "views/notices/notifications.h"
#include "views/sidebar/folds.h"
#include "views/ui/page_link.h"
#include "views/app/zoom.h"

namespace app {

namespace {
// Set by the first construction that honoured CX_ONBOARDING, so later windows do not show it.
std::atomic<bool> g_forced_onboarding{false};
std::atomic<bool> g_first_run_taken{false};

// Each window's root view, for the parts of the window that are not its children.
std::unordered_map<gui::WindowId, gui::WeakEntity<CorvexApp>>& roots() {
  thread_local std::unordered_map<gui::WindowId, gui::WeakEntity<CorvexApp>> map;
  return map;
}
}  // namespace

std::optional<state::SavedPage> start_page(const state::Session& session, const std::string& key) {
  const state::AppTabs& tabs = session.app_tabs;
  for (const auto& tab : tabs.tabs)
    if (tab.id == tabs.active && tab.location.workspace == key) return tab.location.page;
  if (auto it = session.pages.find(key); it != session.pages.end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> sidebar_workspace_key(const sidebar::Sidebar& bar) {
  if (bar.all_workspaces) return std::string(sidebar::kGeneralWorkspace);
  return bar.workspace_id;
}

std::optional<gui::Entity<CorvexApp>> root_view_of(gui::App&, gui::WindowId window) {
  auto it = roots().find(window);
  if (it == roots().end()) return std::nullopt;
  return it->second.upgrade();
}

bool update_in_window(const gui::WeakEntity<CorvexApp>& root, gui::App& cx,
                      const std::function<void(CorvexApp&, gui::Window&, gui::Context<CorvexApp>&)>& f) {
  bool ran = false;
  root.update(cx, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) {
      f(me, *w, c);
      ran = true;
    }
  });
  return ran;
}

gui::Entity<CorvexApp> CorvexApp::create(RootInputs inputs, gui::Window& window, gui::App& cx) {
  auto reservation = cx.reserve_entity<CorvexApp>();
  auto root = cx.insert_entity(std::move(reservation), [&](gui::Context<CorvexApp>& c) {
    return CorvexApp(std::move(inputs), window, c);
  });
  return root;
}

CorvexApp::~CorvexApp() {
  if (stopped) stopped->store(true);
}

CorvexApp::CorvexApp(RootInputs in, gui::Window& window, gui::Context<CorvexApp>& cx)
    : connection(in.connection), window_id(window.id()) {
  // 1. The session, with its app tabs cleaned.
  session_path = in.session_path;
  session = state::Session::load(session_path);
  session_writer = std::make_shared<SessionWriter>();
  session_writer->path = session_path;
  session_writer->writes = std::make_shared<state::SessionWrites>(session);
  session.app_tabs.normalize();
  follow_session_file(cx);
  // 2. The layout.
  layout_path = in.layout_path;
  layout = state::ClientLayout::load(layout_path, in.state_path);
  // 3. The zoom; the theme is rebuilt only when it changed.
  std::uint32_t zoom = state::effective_zoom(layout.zoom_percent);
  if (state::zoom::current() != zoom) apply_zoom(cx.app(), zoom);
  // 4. Which workspace, key, space and page.
  const std::optional<std::string>& W = in.workspace;
  const std::optional<std::string>& K = session.workspace;
  bool all_workspaces = !W && K == "general";
  std::optional<std::string> sidebar_workspace = W ? W : (K && *K != "general" ? K : std::nullopt);
  std::optional<std::string> key = W ? W : K;
  std::optional<sidebar::PendingOpen> selection;
  std::optional<state::SavedPage> restore;
  if (in.space) {
    selection = sidebar::PendingOpen{*in.space, std::nullopt, std::nullopt};
  } else if (key) {
    restore = start_page(session, *key);
    if (restore)
      if (const auto* space = std::get_if<state::saved::Space>(&*restore))
        selection = sidebar::PendingOpen{space->space, space->tab, space->pane};
  }
  // 5. The sidebar, with the shared confirm dialog; the closed-entry channel comes with the tasks.
  sidebar::SidebarHooks hooks;
  hooks.confirm = [](sidebar::Confirmation question, std::function<void(gui::Window&, gui::App&)> on_confirm,
                     gui::Window& w, gui::App& app) {
    dialogs::confirm(w, app, gui::SharedString(question.title), gui::SharedString(question.message),
                     gui::SharedString(question.confirm_label), std::move(on_confirm));
  };
  std::optional<std::string> sidebar_scope = all_workspaces ? std::optional<std::string>(std::string(sidebar::kGeneralWorkspace))
                                                            : sidebar_workspace;
  if (connection) {
    sidebar = sidebar::Sidebar::make(cx.app(), api::ApiClient(connection), sidebar_scope, selection, std::move(hooks));
  } else {
    // Without a hub there is nothing to load: the sidebar's state alone, without its tasks.
    sidebar = cx.new_entity<sidebar::Sidebar>([&](gui::Context<sidebar::Sidebar>&) {
      sidebar::Sidebar s(api::ApiClient(connection), sidebar_scope, selection);
      s.hooks = std::move(hooks);
      return s;
    });
  }
  // 6. The frame around it, on the layout just read.
  frame = window_frame::WindowFrame::make(cx.app(), gui::AnyView(sidebar), layout, layout_path);
  context_panels = context_panel::install(*this, cx);
  // 7. What the sidebar keeps from the saved state.
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    s.run_by_kind = layout.run_by_kind;
    s.run_show_corvex = layout.run_show_corvex;
    s.pulls_by_space = layout.pulls_by_space;
    s.agents_by_space = layout.agents_by_space;
    c.notify();
  });
  if (key) {
    std::optional<state::Folds> folds;
    if (auto it = session.folds.find(*key); it != session.folds.end()) folds = it->second;
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::restore_folds(s, folds, c); });
  }
  // 8. The sidebar's events (inside the window) and its changes; the frame's changes redraw the root.
  subscriptions.push_back(cx.subscribe(sidebar, [](CorvexApp& me, gui::Entity<sidebar::Sidebar>&, const SidebarEvent& e,
                                                   gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.on_sidebar_event(e, *w, c);
  }));
  subscriptions.push_back(cx.observe(sidebar, [](CorvexApp& me, gui::Entity<sidebar::Sidebar>&, gui::Context<CorvexApp>& c) {
    me.on_sidebar_change(c);
  }));
  subscriptions.push_back(cx.observe(frame, [](CorvexApp&, gui::Entity<window_frame::WindowFrame>&, gui::Context<CorvexApp>& c) {
    c.notify();
  }));
  // The spaces that open as their canvas.
  canvas_path = canvas_spaces::file_path();
  *canvas_space_ids = canvas_spaces::load(canvas_path);
  // The notifications' shared state: this root's host answers them; its changes are followed.
  if (connection) notifications::Notifications::global(cx.app()).set_handle(api::ApiClient(connection), session.muted_agents);
  subscriptions.push_back(cx.app().observe_global<notifications::Notifications>([weak = cx.weak_entity()](gui::App& app) {
    update_in_window(weak, app, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) { me.follow_notifications(w, c); });
  }));
  // 12. The reconnecting banner, watching this root's connection for the root's whole life.
  reconnecting = cx.new_entity<reconnecting::Reconnecting>(
      [&](gui::Context<reconnecting::Reconnecting>& c) { return reconnecting::Reconnecting(connection, c); });
  subscriptions.push_back(cx.subscribe(reconnecting, [](CorvexApp& me, gui::Entity<reconnecting::Reconnecting>&,
                                                        const reconnecting::Reconnected&, gui::Context<CorvexApp>& c) {
    me.on_reconnecting_event(c);
  }));
  // The notice cards over the page, fed from the sidebar's data.
  build_notice_stack(cx);
  // 13. The home page.
  auto home = ::home::HomePage::make(cx.app(), api::ApiClient(connection));
  page = main_page::Home{home};
  // 14. The root's focus.
  focus_handle = cx.focus_handle();
  page_focus = cx.focus_handle();
  window.focus(focus_handle);
  // A press on the empty page takes the focus from the root (no focusable element holds it), and a
  // dialog closed with no focus to give back leaves none: the window's keys and commands would
  // then miss the root's key context until a field is clicked. The root takes it back, but not
  // from under a dialog or popover still open, whose keys are not the page's. While the onboarding
  // covers the window, a focus that falls back to the root goes on to it: its Enter moves it on.
  subscriptions.push_back(window.observe_focus([weak = cx.weak_entity()](const gui::Window::FocusChange&, gui::Window& w, gui::App& app) {
    auto me = weak.upgrade();
    if (!me) return;
    const CorvexApp& root = me->read(app);
    if (w.focused() && !root.focus_handle.is_focused(w)) return;
    if (auto kit_root = kit::root_of(w)) {
      const kit::Root& r = kit_root->read(app);
      if (r.dialog_count() > 0 || r.popover_open()) return;
    }
    if (root.onboarding && !root.palette) w.focus(root.onboarding->read(app).focus);
    else if (!w.focused()) w.focus(root.focus_handle);
  }));
  started_at = in.started_at;
  // 18. This window's entry in the registry of root views replaces the one it had, and so does its
  // page opener: a page link's middle click or "Open in new tab" opens the page in a new app tab.
  roots()[window_id] = cx.weak_entity();
  page_link::register_window(window_id, [weak = cx.weak_entity()](state::SavedPage page, gui::Window&, gui::App& app) {
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
      me.open_in_new_app_tab(page, std::nullopt, w, c);
    });
  });
  // The inbox of the window's host (the badges and the inbox dialog read it); the window built
  // after a host switch watches the new host.
  if (connection) inbox_task = inbox::watch(cx.app(), api::ApiClient(connection));
  // The inbox dialog's sender and recipient chips show their tab in the root of their window.
  inbox::install_reveal([](const inbox::InboxGoTo& to, gui::Window& w, gui::App& app) {
    auto root = roots().find(w.id());
    if (root == roots().end()) return;
    update_in_window(root->second, app, [&](CorvexApp& me, gui::Window& win, gui::Context<CorvexApp>& c) {
      me.reveal_location(to.space_id, to.tab_id, to.pane_id, std::nullopt, win, c);
    });
  });
  // The chips show the status of the agents the sidebars know.
  inbox::install_agent_lookup([](const std::string& id, gui::App& app) -> std::optional<api::ConversationSummary> {
    for (const auto& [window, weak] : roots())
      if (auto root = weak.upgrade())
        for (const auto& c : root->read(app).sidebar.read(app).conversations)
          if (c.id == id) return c;
    return std::nullopt;
  });
  // 17. The closed tabs, at most the newest 50.
  closed = state::app_tabs::ClosedHistory(session.closed_tabs);
  // 20. Onboarding: the first-run flag opens it in the first root; CX_ONBOARDING in the first root
  // built in the process.
  bool first_run = state::first_run() && !g_first_run_taken.exchange(true);
  if (first_run) state::set_first_run(false);
  first_start = first_run;
  bool onboarding = first_run || (launch::env_text("CX_ONBOARDING") == std::optional<std::string>("1") &&
                                  !g_forced_onboarding.exchange(true));
  onboarding_wanted = onboarding;
  if (onboarding) {
    cx.defer([](CorvexApp& me, gui::Context<CorvexApp>& c) {
      if (gui::Window* w = c.app().window(me.window_id)) launch_onboarding(me, *w, c);
    });
  }
  // 19, 21, 26. The closed-entry task, the event stream and its tasks, the pairing links.
  start_tasks(cx);
  // 28. The home page's requests.
  page_subscription = subscribe_requests(home, cx);
  // 29. The saved page; a Space page comes back through the sidebar's selection instead. The root
  // is not an entity yet, so the page opens right after its insertion. Until it is shown the home
  // page is only passed through: the guard keeps it out of the active app tab and its history.
  std::optional<state::PageLocation> location = restore ? restore->to_location() : std::nullopt;
  bool space_page = restore && std::holds_alternative<state::saved::Space>(*restore);
  if (space_page || (location && !std::holds_alternative<state::page::Home>(*location)))
    restore_guard = state::RestoreGuard{*restore, cx.app().now()};
  if (location && !std::holds_alternative<state::page::Home>(*location)) {
    // An item the hub no longer has gives way to the home page, as after a workspace switch.
    cx.defer([location = *location, target = *restore, key = *key](CorvexApp& me, gui::Context<CorvexApp>& c) {
      gui::Window* w = c.app().window(me.window_id);
      if (!w) return;
      me.open_item(location, *w, c);
      me.check_restored_page(target, key, true, c);
    });
  }
}

void CorvexApp::toast(std::string text, gui::Window& window, gui::Context<CorvexApp>& cx) {
  toasts.push_back(text);
  kit::push_notification(window, cx.app(), gui::SharedString(std::move(text)));
}

void CorvexApp::write_session(gui::App& cx) {
  if (onboarding && first_start) {
    session_held = true;
    return;
  }
  std::shared_ptr<SessionWriter> writer = session_writer;
  {
    std::lock_guard lock(writer->mutex);
    writer->pending = session;
    if (writer->running) return;
    writer->running = true;
  }
  cx.background_spawn([writer] {
    for (;;) {
      std::optional<state::Session> next;
      {
        std::lock_guard lock(writer->mutex);
        next = std::move(writer->pending);
        writer->pending.reset();
        if (!next) {
          writer->running = false;
          return;
        }
      }
      writer->writes->write(writer->path, *next);
    }
  }).detach();
}

void CorvexApp::follow_session_file(gui::Context<CorvexApp>& cx) {
  if (session_path.empty()) return;
  session_file_task = cx.spawn([writer = session_writer](gui::WeakEntity<CorvexApp> self, gui::AsyncApp acx) -> gui::Task<void> {
    std::optional<std::filesystem::file_time_type> seen;
    {
      std::error_code ec;
      auto t = std::filesystem::last_write_time(writer->path, ec);
      if (!ec) seen = t;
    }
    for (;;) {
      co_await acx.timer(kSessionLook);
      auto look = acx.background_spawn([path = writer->path, seen]() -> std::optional<std::pair<std::filesystem::file_time_type, state::Session>> {
        std::error_code ec;
        auto t = std::filesystem::last_write_time(path, ec);
        if (ec || (seen && *seen == t)) return std::nullopt;
        return std::make_pair(t, state::Session::load(path));
      });
      auto read = co_await look;
      if (!read) {
        if (!self.upgrade()) co_return;
        continue;
      }
      bool taken = false;
      const bool alive = self.update(acx, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
        taken = true;
        if (read->second.issue_views == me.session.issue_views) return;
        {
          // A write of this window still on its way: the file is looked at again after it.
          std::lock_guard lock(writer->mutex);
          if (writer->running || writer->pending) {
            taken = false;
            return;
          }
          writer->writes->reread_issue_views(read->second);
        }
        me.session.issue_views = read->second.issue_views;
        me.sync_page_from_sidebar(c);
      });
      if (!alive) co_return;
      if (taken) seen = read->first;
    }
  });
}

}  // namespace app
