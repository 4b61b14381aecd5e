#include "views/sidebar/menu_rows.h"

#include "kit/menu.h"
#include "views/notices/notifications.h"

namespace sidebar {

Entries space_row_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable, const std::optional<std::string>& group_id,
                          const std::optional<OpenTab>& open, const gui::WeakEntity<Sidebar>& sidebar) {
  return pane_menu_target(space, open, space_menu_entries(s, space, movable, group_id, sidebar), sidebar);
}

Entries tab_row_entries(const Sidebar& s, const api::TabSummary& tab, const api::PaneSummary* pane, const std::set<std::string>& muted,
                        const gui::WeakEntity<Sidebar>& sidebar) {
  const api::PaneSummary* holder = pane ? pane : (tab.panes.empty() ? nullptr : &tab.panes.front());
  const api::ConversationSummary* listed = nullptr;
  if (holder && holder->conversation_id)
    for (const api::ConversationSummary& c : s.conversations)
      if (c.id == *holder->conversation_id) {
        listed = &c;
        break;
      }
  Entries out = listed ? conversation_menu_entries(s, *listed, muted, sidebar) : tab_menu_entries(tab, sidebar);
  if (pane) out = close_pane_entry(tab, *pane, std::move(out), sidebar);
  return out;
}

gui::AnyElement row_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                              AppRowEntries entries, std::optional<OpenRequest> request) {
  return kit::context_menu(cx, gui::SharedString(id), std::move(row),
                           menu::factory([sidebar, entries = std::move(entries), request](gui::Window&, gui::App& app) {
                             Entries own;
                             if (auto strong = sidebar.upgrade()) own = entries(strong->read(app), sidebar, app);
                             return request ? open_in_new_tab_menu(*request, sidebar, own) : own;
                           }));
}

const std::set<std::string>& muted_conversations(gui::App& cx) { return notifications::Notifications::global(cx).muted; }

}  // namespace sidebar
