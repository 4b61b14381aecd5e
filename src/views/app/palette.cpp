// The root view's command palette: opening it over what the sidebar has loaded, and carrying out
// the entry the user chose or a registry command that has a palette target.
#include <chrono>
#include <type_traits>
#include <utility>

#include "gui/window.h"
#include "views/app/app.h"
#include "views/app/main_page.h"
#include "views/workbench/workbench.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_hover.h"
#include "views/palette/palette.h"

namespace app {

namespace {

palette::PaletteData palette_data(const sidebar::Sidebar& bar) {
  palette::PaletteData data;
  sidebar::for_each_space(bar, [&](const api::SpaceSummary& space) {
    data.workspace_spaces.insert(space.id);
    data.spaces.push_back(space);
  });
  data.conversations = bar.conversations;
  // The documents of the workspaces shown, with their display path: the folders from the top down
  // joined by " / " ("Documents" at the top), behind the workspace's name in the all-workspaces view.
  for (const auto& shown : bar.documents) {
    std::string workspace = shown.workspace_id;
    for (const auto& w : bar.workspaces)
      if (w.id == shown.workspace_id) workspace = w.name;
    for (const api::DocumentEntry& d : shown.documents) {
      if (d.kind != api::DocumentKind::Document) continue;
      std::string path;
      for (const std::string& folder : api::folder_path(shown.documents, d.id)) path += (path.empty() ? "" : " / ") + folder;
      if (path.empty()) path = "Documents";
      if (bar.all_workspaces) path = workspace + " \u203a " + path;
      data.documents.push_back(palette::DocumentItem{d.id, d.title.empty() ? "Untitled" : d.title, std::move(path), d.updated_at});
    }
  }
  // In the General view every workspace is shown: the search cannot be narrowed to one.
  data.scope_locked = bar.all_workspaces;
  if (bar.issues)
    for (const auto& shown : *bar.issues) data.issues.insert(data.issues.end(), shown.issues.begin(), shown.issues.end());
  data.now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return data;
}

}  // namespace

void CorvexApp::toggle_palette(bool new_tab, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (palette) return close_palette(window, cx);
  // The palette covers the window: an agent card shown beside a sidebar row gives way.
  sidebar.update(cx, [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::close_hover_preview(s, c); });
  palette_focus_before = window.focused();
  auto view = palette::Palette::make(palette_data(sidebar.read(cx)), new_tab, window, cx.app());
  palette_subscription = cx.subscribe(view, [](CorvexApp& me, gui::Entity<palette::Palette>&,
                                              const palette::PaletteEvent& e, gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.on_palette_event(e, *w, c);
  });
  palette = view;
  cx.notify();
}

void CorvexApp::close_palette(gui::Window& window, gui::Context<CorvexApp>& cx) {
  palette.reset();
  palette_subscription.reset();
  // Dismissed, the palette gives the keys back to the field (or pane) that had them.
  if (auto before = std::exchange(palette_focus_before, std::nullopt)) {
    window.focus_id(*before);
    cx.notify();
    return;
  }
  if (!focus_handle.is_focused(window)) window.focus(focus_handle);
  // Over a workbench the keys go back to its focused pane, not to the root.
  if (const auto* wb = page.as<main_page::Workbench>())
    wb->view.update(cx, [](views::workbench::Workbench& v, gui::Context<views::workbench::Workbench>& c) { v.refocus(c); });
  cx.notify();
}

void CorvexApp::on_palette_event(const palette::PaletteEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx) {
  // A choice goes somewhere new: the keys follow it, not back to where they were.
  if (event.kind == palette::PaletteEvent::Kind::Chosen) palette_focus_before.reset();
  close_palette(window, cx);
  if (event.kind != palette::PaletteEvent::Kind::Chosen || !event.target) return;
  // Opened over the onboarding, a choice leaves it: what was chosen would open unseen beneath it.
  skip_onboarding(cx);
  using namespace palette::target;
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, NewConversation>) {
          start_in_space(t.space, window, cx);
        } else if constexpr (std::is_same_v<T, Home>) {
          open_item(state::page::Home{}, window, cx);
        } else if constexpr (std::is_same_v<T, Graph>) {
          open_item(state::page::Graph{}, window, cx);
        } else if constexpr (std::is_same_v<T, OpenConversation>) {
          std::optional<std::string> tab;
          if (t.conversation.tab) tab = t.conversation.tab->id;
          reveal_location(t.conversation.space_id, tab, std::nullopt, t.conversation.id, window, cx);
        } else if constexpr (std::is_same_v<T, OpenDocument>) {
          open_item(state::page::Document{t.id}, window, cx);
        } else if constexpr (std::is_same_v<T, Issues>) {
          open_item(state::page::Issues{"active"}, window, cx);
        } else if constexpr (std::is_same_v<T, OpenIssue>) {
          open_item(state::page::Issue{t.id}, window, cx);
        } else if constexpr (std::is_same_v<T, Settings>) {
          // The same page as the command's chord: a workspace's settings are one row of it.
          open_item(state::page::AppSettings{state::AppSettingsSection::General}, window, cx);
        } else if constexpr (std::is_same_v<T, Shortcuts>) {
          open_item(state::page::AppSettings{state::AppSettingsSection::Shortcuts}, window, cx);
        } else if constexpr (std::is_same_v<T, ReopenClosedTab>) {
          run_command("tab.reopen-closed", window, cx);
        } else if constexpr (std::is_same_v<T, CloseAppTab>) {
          run_command("app-tab.close", window, cx);
        } else if constexpr (std::is_same_v<T, NextAppTab>) {
          run_command("app-tab.next", window, cx);
        } else if constexpr (std::is_same_v<T, PreviousAppTab>) {
          run_command("app-tab.previous", window, cx);
        } else if constexpr (std::is_same_v<T, NewAppTab>) {
          // Chosen in the search itself: the new tab opens on Home (the command's own chord opens
          // the new-tab search instead).
          open_in_new_app_tab(state::saved::Home{}, std::nullopt, window, cx);
        } else if constexpr (std::is_same_v<T, palette::target::OpenInNewTab>) {
          open_in_new_app_tab(t.page, std::nullopt, window, cx);
        } else if constexpr (std::is_same_v<T, NewSpace>) {
          run_command("space.new", window, cx);
        } else if constexpr (std::is_same_v<T, NewSpaceFromFolder>) {
          run_command("space.from-folder", window, cx);
        } else if constexpr (std::is_same_v<T, NewTerminal>) {
          run_command("terminal.new", window, cx);
        } else if constexpr (std::is_same_v<T, NewGroup>) {
          run_command("group.new", window, cx);
        } else if constexpr (std::is_same_v<T, NewDocument>) {
          run_command("document.new", window, cx);
        } else if constexpr (std::is_same_v<T, NewIssue>) {
          run_command("issue.new", window, cx);
        } else if constexpr (std::is_same_v<T, palette::target::Zoom>) {
          run_command(t.direction == 0 ? "view.zoom-in" : t.direction == 1 ? "view.zoom-out" : "view.zoom-reset", window, cx);
        }
      },
      *event.target);
}

bool CorvexApp::run_palette_command(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (id == "app.palette") {
    toggle_palette(false, window, cx);
    return true;
  }
  auto target = palette::command_target(id);
  if (!target) return false;
  // A chord is not a choice made in the palette: under the onboarding it does nothing.
  if (onboarding) return true;
  // Only the targets this root carries out itself; the others stay with their owners.
  bool own = std::visit(
      [](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        using namespace palette::target;
        return std::is_same_v<T, NewConversation> || std::is_same_v<T, Home> || std::is_same_v<T, Graph> ||
               std::is_same_v<T, Issues> || std::is_same_v<T, Settings> || std::is_same_v<T, Shortcuts>;
      },
      *target);
  if (!own) return false;
  on_palette_event(palette::PaletteEvent{palette::PaletteEvent::Kind::Chosen, std::move(target)}, window, cx);
  return true;
}

}  // namespace app
