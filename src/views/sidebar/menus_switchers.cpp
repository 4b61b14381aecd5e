/*
 * Builds the sidebar's popup menus and keeps track of the open one in the sidebar's own state. The
 * entry functions turn that state into rows, and their clicks reach back to the sidebar through a
 * weak handle; show_menu_at then creates the popup, records it and opens it under one shared id.
 * Closing ends in dismiss_open_menu, whether the popup reports its own dismissal or the workspace
 * switcher is clicked again. The chord functions bind key sequences within popup menus, so their
 * key texts must match those set on the rows.
 */
#include <algorithm>
#include <span>
#include <string>

#include "kit/menu.h"
#include "state/forge_wording.h"
#include "views/menu/draw.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

namespace {

// Opening, drawing and closing all pass this one id; a different id in one of them would address
// another menu.
constexpr std::string_view kButtonMenuId = "sidebar-button-menu";

// The weak handle keeps a menu row from owning the sidebar. The action is moved into the click
// closure because the click comes long after this function has returned.
menu::MenuEntry entry(std::string label, std::optional<std::string_view> icon, const gui::WeakEntity<Sidebar>& sidebar,
                      std::function<void(Sidebar&, gui::Context<Sidebar>&)> action) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)))
                          .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window&, gui::App& cx) {
                            sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, c); });
                          });
  if (icon) e.icon = menu::icon::Named{*icon};
  return e;
}

// The anchor for a menu under a button: its left edge, and its bottom edge plus a zoomed gap. At
// zoom 1, a button at y 40 with height 28 gives 40 + 28 + 5 = 73.
gui::Point<gui::Pixels> below(const gui::Bounds<gui::Pixels>& b) {
  return {b.origin.x, gui::px(b.origin.y.value + b.size.height.value + menu_draw::zoomed(5))};
}

}  // namespace

void show_menu_at(Sidebar& s, const Entries& entries, gui::Window& w, gui::Context<Sidebar>& cx, gui::Point<gui::Pixels> at,
                  std::optional<gui::Pixels> width) {
  // A repeat click leaves the state untouched, so a caller that toggles its menu has to handle
  // that case before calling, as open_workspace_menu does.
  if (menu::is_repeat_click(at)) return;
  auto popup = menu::popup_menu(entries, w, cx.app());
  if (width)
    popup.update(cx.app(), [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options(kit::MenuOptions{*width, *width}); });
  // The popup can close by itself, for example without the sidebar's button being involved. This
  // subscription is what then resets the sidebar's flags; without it the next click on the
  // switcher would be taken as a request to close.
  s.open_menu_dismissed = cx.subscribe(popup, [](Sidebar& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                                 gui::Context<Sidebar>& c) { dismiss_open_menu(me, c); });
  s.open_menu = popup;
  kit::open_menu(gui::SharedString(std::string(kButtonMenuId)), popup, at, w, cx.app());
  cx.notify();
}

gui::AnyElement button_menu_layer(gui::App& cx) { return kit::open_menu_layer(cx, gui::SharedString(std::string(kButtonMenuId))); }

// Resets the sidebar's record of the menu but does not close the popup itself, so code that closes
// a menu on its own calls kit::close_menu as well. Both menu flags are cleared because only one
// menu is recorded at a time.
void dismiss_open_menu(Sidebar& s, gui::Context<Sidebar>& cx) {
  s.open_menu.reset();
  s.open_menu_dismissed = {};
  s.workspace_menu_open = false;
  s.host_menu_open = false;
  cx.notify();
}

Entries workspace_switch_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  for (const api::WorkspaceSummary& ws : s.workspaces) {
    menu::MenuEntry e = entry(ws.name, std::nullopt, sidebar, [id = ws.id](Sidebar& me, gui::Context<Sidebar>& c) {
      me.switch_workspace(id, c);
    });
    e.icon = menu::icon::Entity{ws.appearance.value_or(api::IconAppearance{}), ws.name, entity_icon::EntityIconKind::Workspace, nullptr};
    e.detail = gui::SharedString(std::to_string(ws.space_count));
    // No workspace is ticked in the view of all workspaces, even if workspace_id still holds the
    // last one; there the "General" row carries the tick instead.
    e.checked = !s.all_workspaces && s.workspace_id && *s.workspace_id == ws.id;
    out.push_back(std::move(e));
  }
  return out;
}

Entries workspace_menu_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  // Settings belong to a single workspace, so the row exists only while one is shown. Its id is
  // copied into the action, which therefore keeps to the workspace the menu was built for.
  if (s.workspace_id && !s.all_workspaces) {
    menu::MenuEntry settings = entry("Settings", "settings", sidebar, [id = *s.workspace_id](Sidebar& me, gui::Context<Sidebar>& c) {
      open_target(me, state::page::Settings{id}, c);
    });
    settings.shortcut = gui::SharedString("G then S");
    // The same text is bound in register_menu_chords and handed to run_chord; change it in all of
    // these places together.
    settings.key = "g s";
    out.push_back(std::move(settings));
  }
  out.push_back(menu::MenuEntry::sep());

  Entries sub;
  menu::MenuEntry general = entry("General", "general", sidebar, [](Sidebar& me, gui::Context<Sidebar>& c) { me.show_all_workspaces(c); });
  general.checked = s.all_workspaces;
  sub.push_back(std::move(general));
  sub.push_back(menu::MenuEntry::sep());
  for (menu::MenuEntry& e : workspace_switch_entries(s, sidebar)) sub.push_back(std::move(e));
  // An empty list gets a disabled row that gives the reason, so the submenu does not look as if it
  // had simply lost its workspaces.
  if (s.workspaces.empty()) {
    // A hub whose list cannot be read did answer: starting it again would change nothing.
    const bool unreadable = s.workspaces_unreadable;
    menu::MenuEntry none = menu::MenuEntry::item(std::string(unreadable ? "Workspaces could not be read" : "Server unreachable"));
    none.detail = gui::SharedString(std::string(unreadable ? "the server's answer could not be read" : "start it, then wait"));
    none.disabled = true;
    sub.push_back(std::move(none));
  }
  sub.push_back(menu::MenuEntry::sep());
  sub.push_back(menu::MenuEntry::item("Create workspace…")
                    .with_icon(menu::icon::Named{"plus"})
                    .click([sidebar](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                      sidebar.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c) { create_workspace_dialog(me, w, c); });
                    }));
  menu::MenuEntry sw = menu::MenuEntry::item("Switch workspace").submenu(std::move(sub));
  sw.shortcut = gui::SharedString("O then W");
  sw.key = "o w";
  out.push_back(std::move(sw));
  return out;
}

Entries tabs_menu_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar) {
  std::span<const api::PullRequestGroup> groups;
  // Until the pull requests have a value the span stays empty, and the wording is chosen without
  // knowing any forge.
  if (const auto* v = s.pull_requests.value()) groups = *v;
  const std::string pulls(review_wording::for_forges(groups, false).title_plural);
  struct Tab {
    std::string label;
    std::string_view icon, key;
  };
  const Tab tabs[] = {{"Spaces", "space", "spaces"}, {"Agents", "bot", "agents"}, {pulls, "pull-request", "pulls"},
                      {"Processes and containers", "container", "running"}};
  Entries out;
  menu::MenuEntry heading = menu::MenuEntry::item("Tabs");
  heading.header = true;
  out.push_back(std::move(heading));
  for (const Tab& t : tabs) {
    const std::string key(t.key);
    menu::MenuEntry e = entry(t.label, t.icon, sidebar, [key](Sidebar& me, gui::Context<Sidebar>& c) { me.toggle_hidden_tab(key, c); })
                            .with_state([sidebar, key](gui::App& cx) {
                              menu::RowState st{true, false};
                              auto strong = sidebar.upgrade();
                              if (!strong) return st;
                              const auto& hidden = strong->read(cx).prefs.hidden_tabs;
                              st.checked = std::find(hidden.begin(), hidden.end(), key) == hidden.end();
                              // Keeps at least two of the four tabs visible. With one hidden, 4 -
                              // 1 = 3 and a ticked row can still be switched off; with two hidden,
                              // 4 - 2 = 2 and the ticked rows are disabled. Hidden tabs stay
                              // enabled so that they can be brought back. The 4 must follow the
                              // length of the tabs array.
                              st.disabled = st.checked && 4 - hidden.size() < 3;
                              return st;
                            });
    out.push_back(std::move(e));
  }
  return out;
}

// Toggles the menu. The flag is set only after show_menu_at, and dismiss_open_menu is the place
// that clears it again.
void open_workspace_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  const gui::Point<gui::Pixels> at = below(frame_cells(s).workspace_switcher);
  if (s.workspace_menu_open || menu::is_repeat_click(at)) {
    kit::close_menu(gui::SharedString(std::string(kButtonMenuId)), cx.app());
    dismiss_open_menu(s, cx);
    return;
  }
  // Wide enough for "Switch workspace" beside its key hint and chevron.
  show_menu_at(s, workspace_menu_entries(s, cx.weak_entity()), w, cx, at, menu_draw::zpx(280));
  s.workspace_menu_open = true;
}

}  // namespace sidebar

namespace sidebar {

namespace {

// Does nothing when no action is found for the key or no window is active.
void run_chord(std::string_view key, gui::App& cx) {
  auto action = menu::chord_action(key);
  const std::optional<gui::WindowId> window = cx.active_window();
  if (!action || !window) return;
  // Holding a shared owner keeps the action alive while it runs, even if running it drops the menu
  // that supplied it.
  std::shared_ptr<const menu::Action> run = *action;
  cx.update_window(*window, [&](gui::Window& w, gui::App& a) { (*run)(w, a); });
}

}  // namespace

// The bindings carry the "PopupMenu" context, so the sequences are meant for open menus and leave
// typing elsewhere alone. A key text that cannot be turned into a binding is left out and the
// other one is still bound.
void register_menu_chords(gui::App& cx) {
  cx.actions().add<SettingsChord>();
  cx.actions().add<SwitchWorkspaceChord>();
  std::vector<gui::KeyBinding> bindings;
  if (auto kb = gui::KeyBinding::create("g s", std::make_unique<SettingsChord>(), "PopupMenu")) bindings.push_back(std::move(kb.value()));
  if (auto kb = gui::KeyBinding::create("o w", std::make_unique<SwitchWorkspaceChord>(), "PopupMenu"))
    bindings.push_back(std::move(kb.value()));
  cx.bind_keys(std::move(bindings));
  cx.on_action<SettingsChord>([](const SettingsChord&, gui::App& a) { run_chord("g s", a); });
  cx.on_action<SwitchWorkspaceChord>([](const SwitchWorkspaceChord&, gui::App& a) { run_chord("o w", a); });
}

void show_wide_menu_at(Sidebar& s, const Entries& entries, gui::Window& w, gui::Context<Sidebar>& cx, gui::Point<gui::Pixels> at) {
  show_menu_at(s, entries, w, cx, at, menu_draw::zpx(300));
}

}  // namespace sidebar
