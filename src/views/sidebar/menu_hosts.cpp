// The host switcher's menu: host settings, one entry per known host, "Add host…" and the
// "Remove host" submenu with its confirmation.
#include <memory>

#include "gui/window.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "hosts/registry_hub.h"
#include "views/hosts/profile.h"
#include "views/menu/draw.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

namespace {

constexpr std::string_view kButtonMenuId = "sidebar-button-menu";

using Action = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// With no `icon` the entry's icon is left unset, for callers such as `host_menu_entries` that fill
// it in afterwards with the host's own.
menu::MenuEntry host_item(std::string label, std::optional<std::string_view> icon, const gui::WeakEntity<Sidebar>& sidebar, Action action) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)))
                          .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                            sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
                          });
  if (icon) e.icon = menu::icon::Named{*icon};
  return e;
}

// The host's own icon, as the hosts page draws it: its picture (this computer's from its hub), the
// glyph, letter or emoji it was given, else the plain host glyph.
menu::MenuIcon host_icon(const std::vector<corvex::remote::Host>& hosts, const std::string& key) {
  // The first host with this key decides. If it has neither a picture nor a glyph, letter or
  // emoji, the loop ends and the plain glyph below is used, as it is for an unknown key. A picture
  // alone is enough: the missing appearance is then replaced by a default one.
  for (const corvex::remote::Host& h : hosts) {
    if (h.key() != key) continue;
    corvex::remote::registry::HostLook look = corvex::remote::registry::host_icon(h);
    const bool drawn = look.appearance && (std::holds_alternative<api::IconGlyph>(look.appearance->draw) ||
                                           std::holds_alternative<api::IconLetter>(look.appearance->draw) ||
                                           std::holds_alternative<api::IconEmoji>(look.appearance->draw));
    if (!look.picture && !drawn) break;
    return menu::icon::Entity{look.appearance.value_or(api::IconAppearance{}), look.label,
                              entity_icon::EntityIconKind::Host, look.picture};
  }
  return menu::icon::Named{"host"};
}

// Lines up with the button's left edge, 5 zoomed pixels under its bottom. At a zoom of 1, a button
// at y 100 with height 24 puts the menu at y 129.
gui::Point<gui::Pixels> below(const gui::Bounds<gui::Pixels>& b) {
  return {b.origin.x, gui::px(b.origin.y.value + b.size.height.value + menu_draw::zoomed(5))};
}

}  // namespace

// Decides which host the menu ticks, and whether removing a host also has to switch away from it.
std::string current_host_key(const Sidebar& s) { return s.client.connection()->host().key(); }

Entries host_menu_entries(const Sidebar& s, const std::vector<corvex::remote::Host>& hosts, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(host_item("Settings", "settings", sidebar, [](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
    open_target(me, state::page::AppSettings{state::AppSettingsSection::Hosts}, c);
  }));
  out.push_back(menu::MenuEntry::sep());
  for (const corvex::remote::HostMenuEntry& h : corvex::remote::registry::host_menu_entries(hosts, current_host_key(s))) {
    // A click only emits the event with the host's key; the switch itself is left to whoever
    // listens to the sidebar.
    menu::MenuEntry e = host_item(h.label, std::nullopt, sidebar, [key = h.key](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) {
      c.emit(SidebarEvent(SwitchHost{key}));
    });
    e.icon = host_icon(hosts, h.key);
    if (h.subtitle) e.detail = gui::SharedString(*h.subtitle);
    e.checked = h.current;
    out.push_back(std::move(e));
  }
  out.push_back(menu::MenuEntry::sep());
  out.push_back(host_item("Add host…", "plus", sidebar,
                          [](Sidebar& me, gui::Window& w, gui::Context<Sidebar>& c) { add_host_dialog(me, std::nullopt, w, c); }));
  // Gathered before anything is added to `out`, so that "Remove host" is left out altogether when
  // no host can be removed. Each handler copies its `h`, as the loop's list is gone by the time of
  // a click.
  Entries remove;
  for (const corvex::remote::HostRemoveEntry& h : corvex::remote::registry::host_remove_entries(hosts)) {
    menu::MenuEntry e = host_item(h.label, "trash", sidebar, [h](Sidebar& me, gui::Window& w, gui::Context<Sidebar>& c) {
      confirm_remove_host(me, h.key, h.label, h.has_via, w, c);
    });
    e.danger = true;
    remove.push_back(std::move(e));
  }
  if (!remove.empty()) out.push_back(menu::MenuEntry::item("Remove host").with_icon(menu::icon::Named{"trash"}).submenu(std::move(remove)));
  return out;
}

void open_host_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Worked out before the check, since the same point serves both to recognise a repeat click and
  // to place the menu.
  const gui::Point<gui::Pixels> at = below(frame_cells(s).host_switcher);
  // Makes the button a toggle. Either sign is enough, the flag or a repeat click at the same
  // point, and the call then closes the menu and returns without building a new one.
  if (s.host_menu_open || menu::is_repeat_click(at)) {
    kit::close_menu(gui::SharedString(std::string(kButtonMenuId)), cx.app());
    dismiss_open_menu(s, cx);
    return;
  }
  // The hosts are loaded at each opening, so a host added or removed since the last time is
  // reflected.
  show_menu_at(s, host_menu_entries(s, corvex::remote::registry::load_hosts(), cx.weak_entity()), w, cx, at, menu_draw::zpx(250));
  s.host_menu_open = true;
  // Comes last, after the entries have been built from what was known before this refresh.
  corvex::remote::host_profile::refresh(cx.app());
}

void confirm_remove_host(Sidebar& s, const std::string& key, const std::string& label, bool via, gui::Window& w,
                         gui::Context<Sidebar>& cx) {
  if (!s.hooks.confirm) return;
  // Settled while the host is still registered and connected, then carried along, so the step
  // after the removal does not have to ask the connection again.
  const bool current = key == current_host_key(s);
  Confirmation question{"Remove " + label + "?",
                        via ? "This computer's server forgets its token, for the web panel and the CLI too; pair again to reach it."
                            : "This computer forgets its token; pair again to reach it.",
                        "Remove host"};
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  s.hooks.confirm(std::move(question),
                  [weak, key, current](gui::Window& window, gui::App& app) {
                    // The removal runs in the background and the window may close meanwhile, so
                    // the coroutine keeps its id and looks it up afterwards.
                    const gui::WindowId window_id = window.id();
                    app.spawn([weak, key, current, window_id](gui::AsyncApp acx) -> gui::Task<void> {
                         auto task = acx.background_spawn([key] { return corvex::remote::registry::remove_host(key); });
                         corvex::Result<void> removed = co_await std::move(task);
                         gui::App* a = acx.app();
                         if (!a) co_return;
                         a->update_window(window_id, [&](gui::Window& win, gui::App& ap) {
                           // On failure the message is all that happens: no host switch and no
                           // redraw.
                           if (!removed) {
                             kit::push_notification(win, ap, gui::SharedString("Could not remove the host: " + removed.error().message));
                             return;
                           }
                           if (current) {
                             // The sidebar was on the host that is now gone, so it asks for a
                             // switch without naming a key, unlike the menu's entries, which name
                             // theirs.
                             weak.update(ap, [](Sidebar&, gui::Context<Sidebar>& c) { c.emit(SidebarEvent(SwitchHost{std::nullopt})); });
                             return;
                           }
                           // Another host was removed, so the connection stays and every open
                           // window is redrawn, not just the one that asked. A window that can no
                           // longer be found by its id is skipped.
                           for (gui::WindowId id : ap.windows())
                             if (gui::Window* other = ap.window(id)) other->refresh();
                         });
                       }).detach();
                  },
                  w, cx.app());
}

}  // namespace sidebar
