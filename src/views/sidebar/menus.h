#pragma once
// The entry lists of the sidebar's row menus. Each builder is a plain function of the row's
// records, the sidebar as it is now and a weak handle on it: it draws nothing and changes nothing.
// Every action owns copies of what it needs and does nothing once the sidebar is gone.
//
//   kit::context_menu(row, menu::factory([=](gui::Window&, gui::App& cx) {
//     return sidebar::open_in_new_tab_menu(request, weak, sidebar::group_menu_entries(s, id, name, weak));
//   }));
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "api/records/dashboard.h"
#include "api/records/discovery.h"
#include "api/records/inbox.h"
#include "views/chat/inbox.h"
#include "api/records/terminal.h"
#include "remote/host.h"
#include "state/forge_wording.h"
#include "gui/action.h"
#include "views/menu/menu.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/requests.h"
#include "views/sidebar/state.h"

namespace sidebar {

using Entries = std::vector<menu::MenuEntry>;

// What a row hands over to open its item in a new app tab: a page, or a place in a space (the
// tab and pane a tab or pane row stands for go along, as its middle press takes them).
struct SpaceRequest {
  std::string name;
  std::optional<std::string> id;
  std::optional<std::string> path;
  std::optional<std::string> tab_id = std::nullopt;
  std::optional<std::string> pane_id = std::nullopt;
  bool operator==(const SpaceRequest&) const = default;
};
using OpenRequest = std::variant<SidebarTarget, SpaceRequest>;

// "Open in new tab", a separator, then the row's own entries (an own entry labelled exactly
// "Open in new tab" is dropped), without stray separators.
Entries open_in_new_tab_menu(const OpenRequest& request, const gui::WeakEntity<Sidebar>& sidebar, const Entries& entries);
// Builds a row's own entries from the sidebar as it is when the menu opens.
using RowEntries = std::function<Entries(const Sidebar&, const gui::WeakEntity<Sidebar>&)>;
// Wraps the row element `id` as "context-menu-{id}": a right press builds its entries (with the
// "Open in new tab" head when `request` is given) and opens them at the pointer. When the sidebar
// is gone the menu is empty, or the head alone.
gui::AnyElement context_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                                  RowEntries entries, std::optional<OpenRequest> request = std::nullopt);
// A row that can only be opened: with an open request, a host whose menu is "Open in new tab"
// alone; without one, the row as it is, with no menu of its own.
gui::AnyElement with_row_menu(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                              std::optional<OpenRequest> request);
// Appends `entries` to `list`, dropping items labelled exactly "Open in new tab".
void append_items(Entries& list, const Entries& entries);

// Group header: move to another workspace, icon reset, delete.
Entries group_menu_entries(const Sidebar& s, const std::string& group_id, const std::string& group_name,
                           const gui::WeakEntity<Sidebar>& sidebar);
// Space row. `movable`: drawn at the top level, so it may move to another workspace.
Entries space_menu_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable,
                           const std::optional<std::string>& group_id, const gui::WeakEntity<Sidebar>& sidebar);
// "Change icon…", and "Reset icon" when the item has a custom icon.
Entries icon_menu_entries(const IconTarget& target, bool custom, const gui::WeakEntity<Sidebar>& sidebar);

Entries agent_menu_entries(const Sidebar& s, const api::ConversationSummary& conversation,
                           const gui::WeakEntity<Sidebar>& sidebar);
// Studio dashboard row: open, pin, rename, delete.
Entries dashboard_menu_entries(const Sidebar& s, const api::Dashboard& dashboard, const gui::WeakEntity<Sidebar>& sidebar);

// Discovered repository: open as a space, hide or show again, copy its path.
Entries repository_menu_entries(const api::DiscoveredRepository& repository, const gui::WeakEntity<Sidebar>& sidebar);
// A git branch row found in a folder: open it as a space, copy its path.
Entries branch_menu_entries(const std::string& path, const gui::WeakEntity<Sidebar>& sidebar);
// Free terminal: "Open in space" when a shown space has its folder, else "Make this folder a
// space" (the same action), and "Close terminal".
Entries terminal_menu_entries(const Sidebar& s, const api::FreeTerminal& terminal, const gui::WeakEntity<Sidebar>& sidebar);

// Conversation rows: open, restart or resume the agent (while its terminal is open), mute, copy
// the resume command or the id, archive. When the conversation's tab is open, the list comes
// inside that tab's section.
Entries conversation_menu_entries(const Sidebar& s, const api::ConversationSummary& conversation, const std::set<std::string>& muted,
                                  const gui::WeakEntity<Sidebar>& sidebar);
// The host of a conversation row (or a tab or pane row whose conversation the sidebar lists): the
// muted set is read when the menu opens; `close_pane_of` appends "Close pane" for that tab's pane.
gui::AnyElement conversation_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                                       api::ConversationSummary conversation, std::optional<OpenRequest> request = std::nullopt,
                                       std::optional<std::pair<api::TabSummary, api::PaneSummary>> close_pane_of = std::nullopt);
// The open tab and pane that show the conversation, among the shown spaces' tabs.
std::optional<std::pair<api::TabSummary, api::PaneSummary>> find_conversation_tab(const Sidebar& s,
                                                                                  const api::ConversationSummary& conversation);
// A heading with the tab's title, the tab's own entries, a separator, a heading `title`, `entries`.
Entries join_tab_section(const api::TabSummary& tab, Entries tab_entries, std::string title, Entries entries);
// The same with the workbench's tab entries (keep open, split, rename, copy ID, close).
Entries tab_section_entries(const api::TabSummary& tab, const api::PaneSummary& pane, std::string title, Entries entries,
                            const gui::WeakEntity<Sidebar>& sidebar);
// A space row that stands for an open tab and pane gets the tab section titled with the space's
// name; otherwise the entries stay as they are.
Entries pane_menu_target(const api::SpaceSummary& space, const std::optional<std::pair<api::TabSummary, api::PaneSummary>>& open,
                         Entries entries, const gui::WeakEntity<Sidebar>& sidebar);

// Tab and pane rows: "Open", "Copy ID", "Close tab" (asking first while an agent is busy).
Entries tab_menu_entries(const api::TabSummary& tab, const gui::WeakEntity<Sidebar>& sidebar);
// Appends "Close pane" for `pane` when the tab holds more than one pane.
Entries close_pane_entry(const api::TabSummary& tab, const api::PaneSummary& pane, Entries entries,
                         const gui::WeakEntity<Sidebar>& sidebar);

// Documents-tree rows: a folder's "New document", "New folder", "Rename…", "Delete…"; a
// document's "Open", "Link to" (its workspace's groups, then spaces), "Rename…", "Delete…".
Entries document_menu_entries(const Sidebar& s, const api::DocumentEntry& entry, const gui::WeakEntity<Sidebar>& sidebar);
// A link choice: checked while the document links to the target; choosing it toggles the link.
menu::MenuEntry choice_menu_item(const api::DocumentEntry& entry, const gui::WeakEntity<Sidebar>& sidebar, api::DocumentLinkKind kind,
                                 const std::string& target_id, const std::string& target_name, std::string_view icon);
// The (id, name) pairs a document of the workspace can link to: its groups in listing order, and
// its spaces (each group's, then the ungrouped ones); empty for a workspace the sidebar does not show.
NamePairs group_link_targets(const Sidebar& s, const std::string& workspace);
NamePairs space_link_targets(const Sidebar& s, const std::string& workspace);

// ---- button menus
// Shows `entries` as the sidebar's one button menu at `at` (window pixels), replacing any other.
// A request right after a menu choice near the same point is the click that chose it: swallowed.
// `width` (already zoomed) fixes the menu's width; none leaves the popup's own.
void show_menu_at(Sidebar& s, const Entries& entries, gui::Window& w, gui::Context<Sidebar>& cx, gui::Point<gui::Pixels> at,
                  std::optional<gui::Pixels> width = std::nullopt);
// The same, 300 px wide (zoomed).
void show_wide_menu_at(Sidebar& s, const Entries& entries, gui::Window& w, gui::Context<Sidebar>& cx, gui::Point<gui::Pixels> at);
// The sidebar's open button menu where it was opened; the sidebar's render draws it.
gui::AnyElement button_menu_layer(gui::App& cx);
// The open button menu is gone: forget it and draw both switchers closed.
void dismiss_open_menu(Sidebar& s, gui::Context<Sidebar>& cx);
// The workspace switcher's click: opens its menu below it, or closes it when it is open.
void open_workspace_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx);
// "Settings" of the shown workspace and "Switch workspace" with General and every workspace.
Entries workspace_menu_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar);
// One entry per workspace: its name, its space count, checked for the shown one.
Entries workspace_switch_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar);

// The host switcher's click: opens its menu below it (250 px wide), or closes it when it is open.
void open_host_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx);
// "Settings", one entry per host (checked for the shown one), "Add host…" and "Remove host" with
// every host but this computer.
Entries host_menu_entries(const Sidebar& s, const std::vector<corvex::remote::Host>& hosts, const gui::WeakEntity<Sidebar>& sidebar);
// The shown host's key: its id, else its first address, else the empty text.
std::string current_host_key(const Sidebar& s);
// Asks, then removes the host off the main thread; removing the shown host switches to this computer.
void confirm_remove_host(Sidebar& s, const std::string& key, const std::string& label, bool via, gui::Window& w,
                         gui::Context<Sidebar>& cx);

// The chords "g s" and "o w" that choose the open menu's entry registered under them (the
// workspace menu's "Settings" and "Switch workspace"); bound while a popup menu has the focus.
GUI_ACTION(sidebar, SettingsChord);
GUI_ACTION(sidebar, SwitchWorkspaceChord);
// Registers both actions, binds them in the "PopupMenu" context and runs them in the active window.
void register_menu_chords(gui::App& cx);

// The tab strip's menu: a "Tabs" heading and a check entry per hideable tab; at least two stay shown.
Entries tabs_menu_entries(const Sidebar& s, const gui::WeakEntity<Sidebar>& sidebar);

// ---- held prompts
// Whitespace runs become single spaces; more than 80 characters end in "…" after 79.
std::string one_line_excerpt(std::string_view text);
// The menu of a conversation's inbox indicator: why the prompts wait, each held message (oldest
// first, from whom, how long ago; choosing one opens its dialog), "Deliver now" and "Discard" (or
// "Discard all"). Deliver and discard go off the main thread with `client`; a refusal is a notice,
// and the inbox reloads afterwards. `store` names the senders.
Entries held_prompts_menu(const api::InboxEntry& entry, const api::ApiClient& client, const inbox::InboxStore& store);
// Oldest first; equal times keep their order.
std::vector<const api::InboxMessage*> held_messages_by_time(const std::vector<api::InboxMessage>& messages);

}  // namespace sidebar
