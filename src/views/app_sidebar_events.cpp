// What the root view does with the sidebar's events, and with changes of the sidebar.
#include <cstdio>
#include <filesystem>

#include "api/client.h"
#include "gui/window.h"
#include "main/launch.h"
#include "remote/registry.h"
#include "state/changes.h"
#include "views/app.h"

namespace app {

namespace {

// For the timing line: a tab t1 gives Some("t1") and a missing one gives None. Quotes inside the
// value are not escaped.
std::string optional_text(const std::optional<std::string>& v) {
  return v ? "Some(\"" + *v + "\")" : std::string("None");
}

// "SWITCH 0.0 start {label}" under CX_TIMING "1"; it also opens the hub client's timing window.
void switch_start(const std::string& label) {
  // Read once per process, at the first switch; changing the variable later has no effect.
  static const bool on = launch::env_switch("CX_TIMING");
  if (!on) return;
  std::string line = "SWITCH 0.0 start " + label + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  api::timing::mark_switch();
}

}  // namespace

// "/tmp/draft" gives "draft". "/tmp/draft/" has an empty filename, so the parent's name is used
// and gives "draft" too. "/tmp/.." ends in a name that is not plain, so the whole path comes back.
std::string draft_space_name(const std::string& path) {
  std::filesystem::path p(path);
  std::string name = p.filename().string();
  // The root test keeps "/" out of this step: its parent is the root itself, so the name stays
  // empty and the path is returned whole.
  if (name.empty() && p.has_parent_path() && p.parent_path() != p.root_path())
    name = p.parent_path().filename().string();  // a trailing separator
  if (name.empty() || name == "." || name == "..") return path;
  return name;
}

void CorvexApp::on_sidebar_event(const SidebarEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using namespace sidebar_event;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, SwitchHost>) {
          // The hosts file is written off the main thread; the window is rebuilt once it holds
          // the choice, since the new root reads the selection back from it.
          std::optional<std::string> host = e.host;
          // The choice is written in the background and awaited here. The task holds the root only
          // weakly, so it does not keep a closed window's view alive while it waits.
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
                // Rebuilding replaces the very root view this update is running on, so it is
                // deferred until the update is over. Only the id is carried along, and the window
                // is looked up again because it may have closed by then.
                gui::WindowId id = me.window_id;
                c.app().defer([id](gui::App& a) {
                  if (gui::Window* win = a.window(id)) rebuild_root(*win, a);
                });
              });
            }).detach();
        } else if constexpr (std::is_same_v<E, WorkspaceChanged>) {
          // A workspace without stored folds still reaches apply_folds, with an empty optional, so
          // the previous workspace's folds are not simply left standing without a call. The folds
          // are applied before the page is restored.
          std::optional<state::Folds> folds;
          if (auto it = session.folds.find(e.key); it != session.folds.end()) folds = it->second;
          sidebar.update(cx, [&](SidebarPlaceholder& s, gui::Context<SidebarPlaceholder>& c) { s.apply_folds(folds, c); });
          restore_workspace_page(e.key, window, cx);
        } else if constexpr (std::is_same_v<E, FoldsChanged>) {
          // Folds are stored per workspace, so without a key there is nowhere to keep them. Folds
          // equal to the stored ones end below without writing the session.
          std::optional<std::string> key = workspace_key(cx.app());
          if (!key) return;
          state::Folds current = sidebar.read(cx).current_folds();
          if (auto it = session.folds.find(*key); it != session.folds.end() && it->second == current) return;
          session.folds[*key] = std::move(current);
          write_session(cx.app());
        } else if constexpr (std::is_same_v<E, OpenSpace>) {
          show_workbench(e, window, cx);
        } else if constexpr (std::is_same_v<E, Open>) {
          open_item(e.location, window, cx);
        } else if constexpr (std::is_same_v<E, OpenInNewTab>) {
          // A location that has no saved form opens no tab.
          if (auto saved = state::SavedPage::from_page(e.location)) open_in_new_app_tab(*saved, std::nullopt, window, cx);
        } else if constexpr (std::is_same_v<E, OpenSpaceInNewTab>) {
          open_in_new_app_tab(state::saved::Space{e.space, e.tab, e.pane}, std::nullopt, window, cx);
        } else if constexpr (std::is_same_v<E, TogglePalette>) {
          toggle_palette(false, window, cx);
        } else if constexpr (std::is_same_v<E, WorkspacesChanged>) {
          if (const auto* wb = page.as<main_page::Workbench>())
            wb->view.update(cx, [](PlaceholderPage& p, gui::Context<PlaceholderPage>&) { ++p.refreshes; });
        } else if constexpr (std::is_same_v<E, LeaveSettings>) {
          leave_settings(window, cx);
        } else if constexpr (std::is_same_v<E, DraftSpaceClosed>) {
          toast("Draft space closed (" + draft_space_name(e.path) + ")", window, cx);
        }
      },
      event);
}

// Studio mode has no workbench, so the event is turned into a conversation page. Otherwise the
// workbench of the same space is retargeted in place, and any other page is replaced by a new
// workbench.
void CorvexApp::show_workbench(const sidebar_event::OpenSpace& e, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (state::app_mode::current() == api::AppMode::Studio) {
    std::optional<std::string> conversation = e.conversation;
    // A conversation named by the event wins. Otherwise the tab decides: the first listed
    // conversation whose tab has that id is opened.
    if (!conversation && e.tab) {
      for (const auto& c : sidebar.read(cx).conversations)
        if (c.tab && c.tab->id == *e.tab) {
          conversation = c.id;
          break;
        }
    }
    open_page(state::page::Conversation{conversation.value_or("")}, window, cx);
    return;
  }
  switch_start("open space=" + e.space.name + " tab=" + optional_text(e.tab) +
               " conversation=" + optional_text(e.conversation));
  const auto* shown = page.as<main_page::Workbench>();
  // The space is part of the compared location, so a workbench showing another space does not
  // count and a new view is built.
  bool same = shown && shown->view.read(cx).location == state::PageLocation(state::page::Space{e.space.id});
  // The canvas preferences come with the canvas; until then no space lists its canvas as shown.
  bool canvas = e.show_canvas;
  if (same) {
    shown->view.update(cx, [&](PlaceholderPage& p, gui::Context<PlaceholderPage>& c) {
      p.select_target(e.tab, e.pane, e.conversation);
      p.canvas_shown = canvas;
      c.notify();
    });
    sync_page_from_sidebar(cx);
    return;
  }
  // The target is selected during construction, before the view is subscribed or observed, so this
  // first selection is not reported as a change.
  auto view = cx.new_entity<WorkbenchView>([&](gui::Context<WorkbenchView>& c) {
    WorkbenchView wb(PageKind::Workbench, state::page::Space{e.space.id}, c.focus_handle());
    wb.select_target(e.tab, e.pane, e.conversation);
    return wb;
  });
  gui::Subscription events = subscribe_page(view, cx);
  gui::Subscription changes = cx.observe(view, [](CorvexApp& me, gui::Entity<WorkbenchView>&, gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.record_history(*w, c);
  });
  view.update(cx, [&](WorkbenchView& wb, gui::Context<WorkbenchView>& c) {
    // The details panel starts from the window's layout, closed when the layout stores no choice.
    // The in-place path above skips this and so keeps the panel as it is.
    wb.details_width = state::effective_width(layout.details_width);
    wb.details_open = layout.details_open.value_or(false);
    wb.canvas_shown = canvas;
    c.notify();
  });
  navigate_to(main_page::Workbench{view}, std::move(events), window, cx);
  // The observer waits in a local until the new page is in place, then takes the slot from the one
  // held before.
  extra_page_subscription = std::move(changes);
  sync_page_from_sidebar(cx);
}

// Runs for any change of the sidebar, so the comparison lets only a flipped pulls setting reach
// the disk.
void CorvexApp::on_sidebar_change(gui::Context<CorvexApp>& cx) {
  bool pulls_by_space = sidebar.read(cx).pulls_by_space;
  if (pulls_by_space == layout.pulls_by_space) return;
  layout.pulls_by_space = pulls_by_space;
  // The background task gets its own copies of layout and path, so it never reads the view's
  // fields while the main thread changes them.
  state::ClientLayout copy = layout;
  std::filesystem::path path = layout_path;
  cx.background_spawn([copy, path] { copy.write_json(path); }).detach();
}

// Treats every topic as changed instead of working out which ones did, then wakes the sidebar.
void CorvexApp::on_reconnecting_event(gui::Context<CorvexApp>& cx) {
  changes::bump_all();
  sidebar.update(cx, [](SidebarPlaceholder& s, gui::Context<SidebarPlaceholder>& c) { s.wake(c); });
}

}  // namespace app
