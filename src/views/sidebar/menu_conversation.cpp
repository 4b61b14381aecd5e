// The conversation menu and the tab section that heads a row's entries when the row stands for
// an open tab.
#include <set>

#include "gui/window.h"
#include "kit/menu.h"
#include "views/notices/notifications.h"
#include "views/dialogs/requests.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/queries.h"
#include "views/workbench/dialogs.h"
#include "views/workbench/menus.h"

namespace sidebar {

namespace {

using SidebarAction = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// Builds an entry whose click runs the action on the sidebar. The entry holds the sidebar weakly,
// so an open menu does not keep it alive, and the action gets the sidebar as it is at the click.
menu::MenuEntry action_item(std::string label, std::string_view icon, const gui::WeakEntity<Sidebar>& sidebar, SidebarAction action) {
  return menu::MenuEntry::item(gui::SharedString(std::move(label)))
      .with_icon(menu::icon::Named{icon})
      .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
      });
}

// A heading is an ordinary item with the header flag set and no click handler.
menu::MenuEntry heading(std::string text) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(text)));
  e.header = true;
  return e;
}

// The icon names the workbench's tab menu uses, as text that outlives any menu.
std::optional<std::string_view> known_icon(const std::optional<gui::SharedString>& icon) {
  // The match returns the literal from this table, not the view into the item's own string, which
  // would dangle once that item is gone. A name absent from the table gives no icon, so an icon
  // added to the tab menu has to be added here too.
  static constexpr std::string_view kNames[] = {"check", "split-right", "split-down", "pencil", "copy", "close"};
  if (!icon) return std::nullopt;
  for (std::string_view n : kNames)
    if (icon->view() == n) return n;
  return std::nullopt;
}

// The kit items of the workbench's tab menu as menu entries.
Entries from_kit_items(const std::vector<kit::MenuItem>& items) {
  Entries out;
  for (const kit::MenuItem& k : items) {
    if (k.kind == kit::MenuItem::Kind::Separator) {
      out.push_back(menu::MenuEntry::sep());
      continue;
    }
    menu::MenuEntry e = menu::MenuEntry::item(k.label);
    if (auto name = known_icon(k.icon)) e.icon = menu::icon::Named{*name};
    // An item without an activation handler becomes an entry without a click. The handler is
    // copied into the entry because the kit items are gone by the time the user clicks.
    if (k.on_activate)
      e = std::move(e).click([f = k.on_activate](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { f(w, cx); });
    // The danger style follows the label's prefix: "Close tab" would get it, "Enclose" would not.
    // Rewording a closing item's label so that it starts differently drops the style.
    if (k.label.view().rfind("Close", 0) == 0) e.danger = true;
    // The tab menu's copy says it is done for a moment, as it does in the workbench.
    if (k.id.view() == "tab-menu-copy-id") e.done_label = gui::SharedString("Copied");
    out.push_back(std::move(e));
  }
  return out;
}

// An empty name counts as no name, so the heading falls back to the tab's label instead of being
// blank.
std::string tab_title(const api::TabSummary& tab) { return tab.name && !tab.name->empty() ? *tab.name : tab.label; }

}  // namespace

// Looks the conversation's tab up among the shown tabs and returns copies of the tab and pane,
// which menu handlers can keep. An archived conversation, one without a tab, or one whose tab is
// not shown gives none.
std::optional<std::pair<api::TabSummary, api::PaneSummary>> find_conversation_tab(const Sidebar& s,
                                                                                  const api::ConversationSummary& conversation) {
  if (conversation.archived || !conversation.tab) return std::nullopt;
  for (const api::TabSummary& tab : shown_tabs(s)) {
    // Tabs without panes are skipped here, which is what makes front() below valid.
    if (tab.id != conversation.tab->id || tab.panes.empty()) continue;
    // The pane that runs the conversation; the tab's first when none says so.
    for (const api::PaneSummary& pane : tab.panes)
      if (pane.conversation_id == conversation.id) return std::pair{tab, pane};
    return std::pair{tab, tab.panes.front()};
  }
  return std::nullopt;
}

// Puts the tab's part above the row's own part, each under its heading. For a tab titled "build"
// and the title "Conversation" the order is: heading "build", the tab's entries, a separator,
// heading "Conversation", the row's entries.
Entries join_tab_section(const api::TabSummary& tab, Entries tab_entries, std::string title, Entries entries) {
  Entries out;
  out.push_back(heading(tab_title(tab)));
  for (menu::MenuEntry& e : tab_entries) out.push_back(std::move(e));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(heading(std::move(title)));
  for (menu::MenuEntry& e : entries) out.push_back(std::move(e));
  return out;
}

Entries tab_section_entries(const api::TabSummary& tab, const api::PaneSummary& pane, std::string title, Entries entries,
                            const gui::WeakEntity<Sidebar>& sidebar) {
  // The hooks run after this function has returned, so they capture copies of the tab and ids with
  // a weak sidebar, and nothing by reference.
  views::workbench::TabMenuActions hooks;
  hooks.keep = [sidebar, id = tab.id](gui::Window& w, gui::App& cx) {
    sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { pin_tab(s, id, w, c); });
  };
  hooks.rename = [sidebar, tab](gui::Window& w, gui::App& cx) {
    sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) {
      // The dialog's callback runs later, when this update is over and its reference to the
      // sidebar is no longer usable. It therefore takes a weak handle and refreshes the lists
      // through that.
      gui::WeakEntity<Sidebar> weak = c.weak_entity();
      dialogs::open_prompt(views::workbench::rename_tab_dialog(s.client, tab,
                                                              [weak](gui::Window&, gui::App& a) {
                                                                weak.update(a, [](Sidebar& me, gui::Context<Sidebar>& c2) { refresh_after_change(me, c2); });
                                                              }),
                           w, c.app());
    });
  };
  hooks.close = [sidebar, tab](gui::Window& w, gui::App& cx) {
    sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { close_tab(s, tab, w, c); });
  };
  hooks.split = [sidebar, tab, pane_id = pane.id](api::SplitDirection dir, gui::Window& w, gui::App& cx) {
    // split_pane takes a flag for the direction: Down passes true, any other direction false. The
    // split applies to the pane found for the row, not simply to the tab's first one.
    sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { split_pane(s, tab, pane_id, dir == api::SplitDirection::Down, w, c); });
  };
  return join_tab_section(tab, from_kit_items(views::workbench::tab_context_menu(tab, true, std::move(hooks))), std::move(title),
                          std::move(entries));
}

Entries pane_menu_target(const api::SpaceSummary& space, const std::optional<std::pair<api::TabSummary, api::PaneSummary>>& open,
                         Entries entries, const gui::WeakEntity<Sidebar>& sidebar) {
  // Without an open tab the entries come back unchanged; with one, they move below the tab's
  // section under the space's name.
  if (!open) return entries;
  return tab_section_entries(open->first, open->second, space.name, std::move(entries), sidebar);
}

// Builds the row's own entries first, then puts the tab's section above them when the conversation
// has a shown tab. The handlers keep copies of the conversation or its id, since the lists may be
// reloaded while the menu is open.
Entries conversation_menu_entries(const Sidebar& s, const api::ConversationSummary& conversation, const std::set<std::string>& muted,
                                  const gui::WeakEntity<Sidebar>& sidebar) {
  const std::string id = conversation.id;
  Entries out;
  out.push_back(action_item("Open", "open", sidebar,
                            [conversation](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) { open_conversation(sb, conversation, c); }));
  // Only a conversation with an open terminal offers this entry. An ended agent reads "Resume
  // agent" and a running one "Restart agent", but both call the same restart_agent.
  if (conversation.terminal_open)
    out.push_back(action_item(conversation.ended ? "Resume agent" : "Restart agent", "restart", sidebar,
                              [conversation](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { restart_agent(sb, conversation, w, c); }));
  out.push_back(menu::MenuEntry::sep());
  // Read once while the menu is built: the label and the click share it, so "Mute notifications"
  // always sets muted to true, even if the state changed while the menu was open.
  const bool is_muted = muted.count(id) > 0;
  out.push_back(menu::MenuEntry::item(gui::SharedString(std::string_view(is_muted ? "Unmute notifications" : "Mute notifications")))
                    .with_icon(menu::icon::Named{"volume-off"})
                    .click([sidebar, id, is_muted](const gui::ClickEvent&, gui::Window&, gui::App& cx) {
                      // The mute state lives in the global notifications, not in the sidebar, so
                      // this handler has no sidebar update that would stop it once the sidebar is
                      // gone. The upgrade makes that check itself.
                      if (!sidebar.upgrade()) return;
                      notifications::Notifications::global(cx).set_muted(id, !is_muted);
                    }));
  out.push_back(action_item("Copy resume command", "terminal", sidebar, [conversation](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    copy_resume_command(sb, conversation, w, c);
  }));
  out.push_back(action_item("Copy conversation ID", "copy", sidebar,
                            [id](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), id); }));
  out.push_back(menu::MenuEntry::sep());
  menu::MenuEntry archive = action_item("Archive", "archive", sidebar,
                                        [id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { archive_conversation(sb, id, w, c); });
  archive.danger = true;
  out.push_back(std::move(archive));

  if (auto open = find_conversation_tab(s, conversation))
    return tab_section_entries(open->first, open->second, "Conversation", std::move(out), sidebar);
  return out;
}

gui::AnyElement conversation_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                                       api::ConversationSummary conversation, std::optional<OpenRequest> request,
                                       std::optional<std::pair<api::TabSummary, api::PaneSummary>> close_pane_of) {
  // The factory makes the entries when it runs, not when the row is drawn, so the tabs and mute
  // state are read then. The conversation, request and pane are the copies taken with the row.
  return kit::context_menu(cx, gui::SharedString(id), std::move(row),
                           menu::factory([sidebar, conversation = std::move(conversation), request, close_pane_of](gui::Window&, gui::App& app) {
                             Entries own;
                             // If the sidebar is gone the row's own entries stay empty.
                             if (auto strong = sidebar.upgrade()) {
                               own = conversation_menu_entries(strong->read(app), conversation, notifications::Notifications::global(app).muted, sidebar);
                               if (close_pane_of) own = close_pane_entry(close_pane_of->first, close_pane_of->second, std::move(own), sidebar);
                             }
                             // The row's entries are finished, closing entry included, before
                             // open_in_new_tab_menu receives them. Without a request they are the
                             // whole menu.
                             return request ? open_in_new_tab_menu(*request, sidebar, own) : own;
                           }));
}

}  // namespace sidebar
