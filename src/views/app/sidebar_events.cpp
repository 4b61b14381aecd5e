// What the root view does with the sidebar's events, and with changes of the sidebar.
#include <cstdio>
#include <filesystem>

#include "api/client.h"
#include "gui/window.h"
#include "state/app/launch.h"
#include "hosts/registry.h"
#include "state/changes.h"
#include "views/app/app.h"
#include "views/home/page.h"
#include "views/notices/notifications.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"

namespace app {

namespace {

std::string optional_text(const std::optional<std::string>& v) {
  return v ? "Some(\"" + *v + "\")" : std::string("None");
}

// "SWITCH 0.0 start {label}" under CX_TIMING "1"; it also opens the hub client's timing window.
void switch_start(const std::string& label) {
  static const bool on = launch::env_switch("CX_TIMING");
  if (!on) return;
  std::string line = "SWITCH 0.0 start " + label + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  api::timing::mark_switch();
}

}  // namespace

std::string draft_space_name(const std::string& path) {
  // The last component that names something: repeated or trailing separators and "." are no
  // component; a path that ends in ".." or is the root alone has no name, and shows whole.
  std::string name;
  for (const auto& part : std::filesystem::path(path).relative_path()) {
    std::string s = part.string();
    if (!s.empty() && s != ".") name = std::move(s);
  }
  if (name.empty() || name == "..") return path;
  return name;
}

void CorvexApp::on_sidebar_event(const SidebarEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, sidebar::SwitchHost>) {
          // The hosts file is written off the main thread; the window is rebuilt once it holds
          // the choice, since the new root reads the selection back from it.
          std::optional<std::string> host = e.host;
          cx.spawn([host](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
              auto chosen_task = cx.background_spawn([host] { return corvex::remote::registry::select_host(host); });
              corvex::Result<void> chosen = co_await chosen_task;
              gui::App* app = cx.app();
              if (!app) co_return;
              update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
                if (!chosen) {
                  // The window would come back on the old host and look switched.
                  me.toast("Could not switch hosts: " + chosen.error().message, w, c);
                  return;
                }
                gui::WindowId id = me.window_id;
                c.app().defer([id](gui::App& a) {
                  if (gui::Window* win = a.window(id)) rebuild_root(*win, a);
                });
              });
            }).detach();
        } else if constexpr (std::is_same_v<E, sidebar::WorkspaceChanged>) {
          std::optional<state::Folds> folds;
          if (auto it = session.folds.find(e.key); it != session.folds.end()) folds = it->second;
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::restore_folds(s, folds, c); });
          restore_workspace_page(e.key, window, cx);
        } else if constexpr (std::is_same_v<E, sidebar::FoldsChanged>) {
          std::optional<std::string> key = workspace_key(cx.app());
          if (!key) return;
          state::Folds current = sidebar::fold_snapshot(sidebar.read(cx));
          if (auto it = session.folds.find(*key); it != session.folds.end() && it->second == current) return;
          session.folds[*key] = std::move(current);
          write_session(cx.app());
        } else if constexpr (std::is_same_v<E, sidebar::OpenSpace>) {
          show_workbench(e, window, cx);
          record_history(window, cx);
        } else if constexpr (std::is_same_v<E, sidebar::OpenTarget>) {
          state::PageLocation target = e.target;
          open_item(target, window, cx);
          // The page the row opened goes to the app tab, the history and the session.
          record_history(window, cx);
        } else if constexpr (std::is_same_v<E, sidebar::OpenTargetAgain>) {
          if (auto saved = state::SavedPage::from_page(e.target)) open_in_new_app_tab(*saved, std::nullopt, window, cx, false);
        } else if constexpr (std::is_same_v<E, sidebar::OpenSpaceAgain>) {
          open_in_new_app_tab(state::saved::Space{e.space_id, e.tab_id, e.pane_id}, std::nullopt, window, cx, false);
        } else if constexpr (std::is_same_v<E, sidebar::ToggleSearch>) {
          toggle_palette(false, window, cx);
        } else if constexpr (std::is_same_v<E, sidebar::DataChanged>) {
          on_data_changed(cx);
        } else if constexpr (std::is_same_v<E, sidebar::LeaveSettings>) {
          leave_settings(window, cx);
        } else if constexpr (std::is_same_v<E, sidebar::DraftSpaceClosed>) {
          toast("Draft space closed (" + draft_space_name(e.path) + ")", window, cx);
        }
      },
      event);
}

void CorvexApp::open_space_in_sidebar(const std::string& space, std::optional<std::string> tab,
                                      std::optional<std::string> pane, std::optional<std::string> conversation,
                                      gui::Context<CorvexApp>& cx) {
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    sidebar::open_space_action(s, space, std::move(tab), std::move(pane), c, std::move(conversation));
  });
}

void CorvexApp::reload_sidebar(gui::Context<CorvexApp>& cx) {
  ++sidebar_reloads;
  sidebar.read(cx).request_reload();
}

void CorvexApp::update_layout(const std::function<bool(state::ClientLayout&)>& change, gui::Context<CorvexApp>& cx) {
  if (!change(layout)) return;
  frame.update(cx, [&](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& c) {
    // The frame's record holds the widths it changed since; only the root's own keys are copied.
    change(f.layout);
    f.writer.write(c.app(), f.layout);
  });
}

void CorvexApp::show_workbench(const sidebar::OpenSpace& e, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (state::app_mode::current() == api::AppMode::Studio) {
    std::optional<std::string> conversation = e.conversation_id;
    if (!conversation && e.tab_id) {
      for (const auto& c : sidebar.read(cx).conversations)
        if (c.tab && c.tab->id == *e.tab_id) {
          conversation = c.id;
          break;
        }
    }
    open_page(state::page::Conversation{conversation.value_or("")}, window, cx);
    return;
  }
  switch_start("open space=" + e.space_id + " tab=" + optional_text(e.tab_id) +
               " conversation=" + optional_text(e.conversation_id));
  // A space the user keeps as its canvas opens so, unless its own workbench is shown and a tab
  // or conversation is asked for.
  bool canvas = e.canvas;
  if (!canvas && canvas_space_ids->count(e.space_id)) {
    const auto* shown = page.as<main_page::Workbench>();
    bool same = shown && shown->view.read(cx).space().id == e.space_id;
    canvas = !same || (!e.tab_id && !e.conversation_id);
  }
  open_workbench(e.space_id, e.tab_id, e.pane_id, e.conversation_id, canvas, window, cx);
  sync_page_from_sidebar(cx);
}

void CorvexApp::on_sidebar_change(gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  // The sidebar settles on its first workspace itself when none was asked for; its folds come
  // back then (there is no saved page without a workspace).
  // The page takes up the sidebar's new data.
  sync_page_from_sidebar(cx);
  // A space being restored that the loaded listing lacks never opens: the restore is over.
  if (restore_guard && !bar.pending_open)
    if (const auto* space = std::get_if<state::saved::Space>(&restore_guard->page); space && !sidebar::find_space(bar, space->space))
      restore_guard.reset();
  std::optional<std::string> key = sidebar_workspace_key(bar);
  bool first_key = key && !settled_key;
  bool key_moved = settled_key && key != settled_key;
  settled_key = key;
  // The page shown goes to the active app tab, its history and the session (its title may be
  // new). Not at the change that moved the workspace key from another one: the page still shown
  // is the last workspace's until the new one's comes back, and it would take that one's place.
  if (!key_moved)
    if (gui::Window* w = cx.app().window(window_id)) record_history(*w, cx);
  bool pulls_by_space = bar.pulls_by_space, run_by_kind = bar.run_by_kind, run_show_corvex = bar.run_show_corvex;
  bool agents_by_space = bar.agents_by_space;
  update_layout(
      [&](state::ClientLayout& l) {
        bool changed = l.pulls_by_space != pulls_by_space || l.run_by_kind != run_by_kind || l.run_show_corvex != run_show_corvex ||
                       l.agents_by_space != agents_by_space;
        l.pulls_by_space = pulls_by_space;
        l.agents_by_space = agents_by_space;
        l.run_by_kind = run_by_kind;
        l.run_show_corvex = run_show_corvex;
        return changed;
      },
      cx);
  if (first_key && !session.workspace) {
    std::optional<state::Folds> folds;
    if (auto it = session.folds.find(*key); it != session.folds.end()) folds = it->second;
    if (folds) sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::restore_folds(s, folds, c); });
  }
  react_to_sidebar(cx);
  if (session.app_tabs.tabs.size() >= 2) cx.notify();
}

void CorvexApp::follow_notifications(gui::Window& window, gui::Context<CorvexApp>& cx) {
  notifications::Notifications& shared = notifications::Notifications::global(cx.app());
  if (shared.muted != session.muted_agents) {
    session.muted_agents = shared.muted;
    write_session(cx.app());
    record_history(window, cx);
  }
  if (std::optional<std::string> agent = shared.take_pending_target()) {
    for (const auto& c : sidebar.read(cx).conversations)
      if (c.id == *agent) return reveal_location(c.space_id, std::nullopt, std::nullopt, c.id, window, cx);
  }
}

void CorvexApp::on_reconnecting_event(gui::Context<CorvexApp>& cx) {
  changes::bump_all();
  reload_sidebar(cx);
}

void CorvexApp::ask_agent(const page_request::AskAgent& request, gui::Window& window, gui::Context<CorvexApp>& cx) {
  std::optional<api::SpaceSummary> space;
  if (request.space) space = sidebar::find_space(sidebar.read(cx), *request.space);
  sidebar::AgentInput input{request.prompt, request.images};
  // The home composer gave up its prompt when it handed the start over: a start that is not made
  // gives it back.
  std::function<void(gui::App&)> failed;
  if (const auto* home = page.as<main_page::Home>())
    failed = [weak = home->view.downgrade()](gui::App& app) {
      weak.update(app, [](::home::HomePage& p, gui::Context<::home::HomePage>& c) { p.start_failed(c); });
    };
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    sidebar::start_agent(s, space, input, request.foreground, request.options, window, c, failed);
  });
}

}  // namespace app
