/*
 * Builds the entry lists behind the sidebar's row menus and the code that runs when an entry is
 * chosen. A row's host keeps a builder, not a list: the builder runs when the menu opens, reads
 * the sidebar as it is then, and returns entries whose clicks go back through a weak handle.
 * Builders share small helpers for plain, dangerous and submenu entries, and reuse each other's
 * lists, so the icon entries serve groups and spaces alike. The held prompts menu stands apart: it
 * needs no sidebar, and sends its requests with its own client copy.
 */
#include "views/sidebar/menus.h"
#include "views/sidebar/studio.h"
#include "views/pickers/branch_picker_sidebar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <span>

#include "kit/menu.h"
#include "kit/root.h"
#include "views/chat/inbox.h"
#include "views/chat/inbox_dialog.h"
#include "views/menu/draw.h"
#include "state/changes.h"
#include "views/dialogs/dialogs.h"
#include "views/dialogs/requests.h"
#include "state/forge_wording.h"
#include "base/paths.h"
#include "state/relative_time.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/menu_create.h"
#include "state/shell_prefs.h"
#include "views/sidebar/open.h"
#include "views/sidebar/pull_rows.h"
#include "views/sidebar/queries.h"

namespace sidebar {

namespace {

// Used both to label the head entry and to recognise duplicates in append_items, so the two cannot
// drift apart.
constexpr std::string_view kOpenInNewTab = "Open in new tab";

using SidebarAction = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// An item whose action runs inside the sidebar's update; nothing once the sidebar is gone.
menu::MenuEntry item(std::string label, std::optional<std::string_view> icon, const gui::WeakEntity<Sidebar>& sidebar,
                     SidebarAction action) {
  // The builder's sidebar reference is not captured: the action gets a fresh one at click time, so
  // it works on the state of that moment, while the label keeps the state of the build.
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)))
                          .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                            sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
                          });
  if (icon) e.icon = menu::icon::Named{*icon};
  return e;
}

// Takes and returns the entry by value so that it can wrap an item() call directly.
menu::MenuEntry destructive(menu::MenuEntry e) {
  e.danger = true;
  return e;
}


// The workspace whose listing holds the group or space, else the shown one.
std::optional<std::string> holding_workspace(const Sidebar& s, const std::string& group_id, const std::string& space_id) {
  // An empty id matches nothing, so a caller passes the id it has and leaves the other empty.
  // Groups are searched before ungrouped spaces, and the first match ends the search.
  if (s.all_workspaces) {
    for (const WorkspaceListing& wl : s.workspace_listings) {
      for (const api::GroupListing& g : wl.listing.groups) {
        if (!group_id.empty() && g.id == group_id) return wl.workspace_id;
        for (const api::SpaceSummary& sp : g.spaces)
          if (!space_id.empty() && sp.id == space_id) return wl.workspace_id;
      }
      for (const api::SpaceSummary& sp : wl.listing.ungrouped)
        if (!space_id.empty() && sp.id == space_id) return wl.workspace_id;
    }
  }
  // Also reached when all workspaces are shown but none of the listings holds the id.
  return s.workspace_id;
}

// One entry per other workspace; none when there is no other.
std::optional<menu::MenuEntry> move_to_workspace(const Sidebar& s, const std::optional<std::string>& current,
                                                 const gui::WeakEntity<Sidebar>& sidebar,
                                                 std::function<void(Sidebar&, const std::string&, gui::Window&, gui::Context<Sidebar>&)> move) {
  // With workspaces A, B and C and B as current, the submenu offers A and C. With B alone the list
  // stays empty and the caller adds no entry. Without a current workspace nothing is skipped.
  Entries choices;
  for (const api::WorkspaceSummary& ws : s.workspaces) {
    if (current && ws.id == *current) continue;
    // The callback is copied, not moved, into each entry, because the next workspace in the loop
    // needs it too. The icon is left out here since an entity icon is set just below.
    menu::MenuEntry e = item(ws.name, std::nullopt, sidebar,
                             [move, id = ws.id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { move(sb, id, w, c); });
    e.icon = menu::icon::Entity{ws.appearance.value_or(api::IconAppearance{}), ws.name, entity_icon::EntityIconKind::Workspace, nullptr};
    choices.push_back(std::move(e));
  }
  // This test must come before the parent entry is made, or the menu would show a submenu with
  // nothing in it.
  if (choices.empty()) return std::nullopt;
  menu::MenuEntry e = menu::MenuEntry::item("Move to workspace").submenu(std::move(choices));
  e.icon = menu::icon::Named{"move"};
  return e;
}

// Nothing is returned both for an unknown group and for a group without an appearance; the caller
// treats the two alike and offers no reset.
std::optional<api::IconAppearance> group_appearance(const Sidebar& s, const std::string& group_id) {
  // Returns a pointer into the listing, or null when the group is not there. The pointer is used
  // only within this call, while the sidebar's listings stay in place.
  auto in = [&](const api::SpaceListing& l) -> const api::GroupListing* {
    for (const api::GroupListing& g : l.groups)
      if (g.id == group_id) return &g;
    return nullptr;
  };
  // The single listing is asked first. The loop after it fills in only while nothing is found, so
  // an earlier hit is never replaced by a later one.
  const api::GroupListing* found = s.listing ? in(*s.listing) : nullptr;
  for (const WorkspaceListing& wl : s.workspace_listings)
    if (!found) found = in(wl.listing);
  return found ? found->appearance : std::nullopt;
}

// Searches the shown listings only, unlike the appearance lookup above, so a group that is not
// shown has no name here.
std::optional<std::string> find_group_name(const Sidebar& s, const std::string& group_id) {
  for (const api::SpaceListing* l : shown_listings(s))
    for (const api::GroupListing& g : l->groups)
      if (g.id == group_id) return g.name;
  return std::nullopt;
}


}  // namespace

void append_items(Entries& list, const Entries& entries) {
  for (const menu::MenuEntry& e : entries) {
    // The separator test comes first, so a separator is kept whatever its label holds. The
    // comparison is exact: a label with anything added stays in the list.
    if (!e.separator && std::string_view(e.label) == kOpenInNewTab) continue;
    list.push_back(e);
  }
}

Entries open_in_new_tab_menu(const OpenRequest& request, const gui::WeakEntity<Sidebar>& sidebar, const Entries& entries) {
  Entries list;
  // Two more than the row's entries: the head and its separator.
  list.reserve(entries.size() + 2);
  list.push_back(item(std::string(kOpenInNewTab), "open", sidebar, [request](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) {
    // A page goes out as its target, a place in a space as its ids. A space request without an id
    // emits nothing, even if it has a path, so choosing the entry then has no effect.
    if (const auto* target = std::get_if<SidebarTarget>(&request)) {
      c.emit(SidebarEvent{OpenTargetAgain{*target}});
    } else if (const auto* space = std::get_if<SpaceRequest>(&request); space && space->id) {
      c.emit(SidebarEvent{OpenSpaceAgain{*space->id, space->tab_id, space->pane_id}});
    }
  }));
  list.push_back(menu::MenuEntry::sep());
  append_items(list, entries);
  // With no entries of its own the row leaves a separator at the end of the list; this last pass
  // is what tidies such leftovers.
  return menu::extend_items(list);
}

gui::AnyElement context_menu_host(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                                  RowEntries entries, std::optional<OpenRequest> request) {
  return kit::context_menu(cx, gui::SharedString(id), std::move(row),
                           menu::factory([sidebar, entries = std::move(entries), request](gui::Window&, gui::App& app) {
                             Entries own;
                             // The strong handle lives only for this statement. The builder is
                             // given the weak one to put into its entries, so an open menu does
                             // not keep the sidebar alive.
                             if (auto strong = sidebar.upgrade()) own = entries(strong->read(app), sidebar);
                             return request ? open_in_new_tab_menu(*request, sidebar, own) : own;
                           }));
}

gui::AnyElement with_row_menu(gui::App& cx, const std::string& id, gui::AnyElement row, const gui::WeakEntity<Sidebar>& sidebar,
                              std::optional<OpenRequest> request) {
  // The row is returned unwrapped, so its id goes unused and no empty menu is attached.
  if (!request) return row;
  return context_menu_host(cx, id, std::move(row), sidebar, [](const Sidebar&, const gui::WeakEntity<Sidebar>&) { return Entries{}; },
                           std::move(request));
}

Entries icon_menu_entries(const IconTarget& target, bool custom, const gui::WeakEntity<Sidebar>& sidebar) {
  using Kind = entity_icon::EntityIconKind;
  // Only folders, workspaces and hosts have owners of their own. All other kinds fall to the space
  // owner, which is right for worktrees: they are drawn with the branch kind but are stored as
  // spaces.
  const IconOwner owner = target.kind == Kind::Folder      ? IconOwner::Group
                          : target.kind == Kind::Workspace ? IconOwner::Workspace
                          : target.kind == Kind::Host      ? IconOwner::Host
                                                           : IconOwner::Space;
  Entries out;
  out.push_back(item("Change icon…", "image-plus", sidebar,
                     [target](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { change_icon_dialog(s, target, w, c); }));
  // Resetting needs something to reset, so the caller says whether the icon is custom; this
  // function does not look it up.
  if (custom)
    out.push_back(item("Reset icon", "archive", sidebar, [owner, id = target.id](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
      remove_icon(s, owner, id, w, c);
    }));
  return out;
}

// The id and the name are both copied into the actions. The name is the one the row had when the
// menu was built, and it is what the dialogs receive.
Entries group_menu_entries(const Sidebar& s, const std::string& group_id, const std::string& group_name,
                           const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(item("New space in this group…", "space", sidebar, [group_id, group_name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    new_space_dialog(sb, GroupChoice{group_id, group_name}, std::nullopt, w, c);
  }));
  // The space id is left empty so that only groups are compared. Nothing comes back when there is
  // no other workspace, and the entry is then left out.
  if (auto mv = move_to_workspace(s, holding_workspace(s, group_id, {}), sidebar,
                                  [group_id](Sidebar& sb, const std::string& ws, gui::Window& w, gui::Context<Sidebar>& c) {
                                    move_group_to_workspace(sb, group_id, ws, w, c);
                                  }))
    out.push_back(std::move(*mv));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(item("Rename…", "pencil", sidebar, [group_id, group_name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    rename_group_dialog(sb, group_id, group_name, w, c);
  }));
  const std::optional<api::IconAppearance> appearance = group_appearance(s, group_id);
  // The returned list lives until the loop ends, so its entries can be moved out rather than
  // copied.
  for (menu::MenuEntry& e : icon_menu_entries(IconTarget{entity_icon::EntityIconKind::Folder, group_id, group_name, appearance},
                                              appearance && appearance->custom, sidebar))
    out.push_back(std::move(e));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(destructive(item("Delete group", "trash", sidebar,
                                 [group_id, group_name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
                                   delete_group(sb, group_id, group_name, w, c);
                                 })));
  return out;
}

// The order of the blocks is the order on screen: draft choices, creating, git, moving, naming and
// icon, path, removal. A brain space gets no git, rename, icon or remove entries, and each of
// those blocks has to test for it separately.
Entries space_menu_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable,
                           const std::optional<std::string>& group_id, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  const bool brain = space.kind == api::SpaceKind::Brain;
  const std::string id = space.id;
  if (space.draft) {
    // A draft whose folder already belongs to a space is adopted into it; otherwise the folder can
    // be kept as a new space. Just one of the two is offered, and discarding always is.
    if (space.draft->existing_space_id) {
      out.push_back(item("Open existing space", "space", sidebar,
                         [id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { adopt_draft(sb, id, w, c); }));
    } else {
      out.push_back(item("Keep this folder", "space", sidebar,
                         [id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { keep_draft(sb, id, w, c); }));
    }
    out.push_back(destructive(item("Discard draft", "close", sidebar, [id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
      discard_space_draft(sb, id, w, c);
    })));
    out.push_back(menu::MenuEntry::sep());
  }
  for (menu::MenuEntry& e : space_create_entries(space, sidebar)) out.push_back(std::move(e));
  if (!brain && space.git) {
    // A new worktree is offered only at the repository's root, while switching branches is offered
    // for every git space that is not a brain.
    if (space.git->is_root)
      out.push_back(item("New worktree…", "branch", sidebar,
                         [space](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { open_worktree_picker(sb, space, w, c); }));
    out.push_back(item("Switch branch…", "branch", sidebar,
                       [space](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { open_switch_picker(sb, space, w, c); }));
    // There may be git details without a branch, and then there is nothing to rename.
    if (space.git->branch)
      out.push_back(item("Rename branch…", "pencil", sidebar,
                         [space](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { rename_branch_dialog(sb, space, w, c); }));
    // The wording depends on the space's forge, so the label is put together here instead of being
    // fixed text.
    const std::string noun(review_wording_for_space(s, id).noun_plural);
    out.push_back(item("Refresh " + noun, "pull-request", sidebar, [id, name = space.name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
      refresh_space_pull_requests(sb, id, name, w, c);
    }));
  }
  out.push_back(menu::MenuEntry::sep());
  if (movable) {
    // The field starts with the group's name: confirming it unchanged keeps the space where it is.
    std::optional<std::string> group_name;
    // A group that is not shown has no name to find, so the dialog then gets none, just as for an
    // ungrouped space.
    if (group_id) group_name = find_group_name(s, *group_id);
    out.push_back(item("Move to group…", "move", sidebar, [space, group_name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
      move_to_group_dialog(sb, space, group_name, w, c);
    }));
    // The mirror of the group menu's call: here the group id is empty and only spaces are
    // compared.
    if (auto mv = move_to_workspace(s, holding_workspace(s, {}, id), sidebar,
                                    [id](Sidebar& sb, const std::string& ws, gui::Window& w, gui::Context<Sidebar>& c) {
                                      move_space_to_workspace(sb, id, ws, w, c);
                                    }))
      out.push_back(std::move(*mv));
  }
  if (!brain)
    out.push_back(item("Rename…", "pencil", sidebar,
                       [space](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { rename_space_dialog(sb, space, w, c); }));
  // Drafts can be renamed but get no icon entries. The kind chosen below affects the icon dialog;
  // resetting goes to the space owner for either kind.
  if (!brain && !space.draft) {
    const auto kind = space.kind == api::SpaceKind::Worktree ? entity_icon::EntityIconKind::Branch : entity_icon::EntityIconKind::Space;
    for (menu::MenuEntry& e : icon_menu_entries(IconTarget{kind, id, space.name, space.appearance}, space.custom_icon, sidebar))
      out.push_back(std::move(e));
  }
  // Stands outside the brain tests, so it is offered for every space, and it is the last entry of
  // a brain's menu.
  out.push_back(item("Copy path", "copy", sidebar,
                     [path = space.path](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), path); }));
  if (!brain) {
    out.push_back(menu::MenuEntry::sep());
    out.push_back(destructive(item("Remove from sidebar", "archive", sidebar,
                                   [id, name = space.name](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
                                     remove_space(sb, id, name, w, c);
                                   })));
  }
  return out;
}

Entries agent_menu_entries(const Sidebar& s, const api::ConversationSummary& conversation,
                           const gui::WeakEntity<Sidebar>& sidebar) {
  // The flag selects the list of pinned conversations, and the same value must go to toggle_pin
  // below; the dashboard menu uses true in both places. Mixing them would show one list's state
  // and change the other.
  const std::vector<std::string>& pins = s.pinned(false);
  const bool pinned = std::find(pins.begin(), pins.end(), conversation.id) != pins.end();
  const std::string id = conversation.id;
  Entries out;
  out.push_back(item("Open", "open", sidebar,
                     [conversation](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) { open_conversation(sb, conversation, c); }));
  out.push_back(item(pinned ? "Unpin" : "Pin", std::nullopt, sidebar,
                     [id](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) { sb.toggle_pin(id, false, c); }));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(destructive(item("Archive", "archive", sidebar,
                                 [id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { archive_conversation(sb, id, w, c); })));
  return out;
}

Entries dashboard_menu_entries(const Sidebar& s, const api::Dashboard& dashboard, const gui::WeakEntity<Sidebar>& sidebar) {
  const std::vector<std::string>& pins = s.pinned(true);
  const bool pinned = std::find(pins.begin(), pins.end(), dashboard.id) != pins.end();
  const std::string id = dashboard.id;
  const std::string title = dashboard.title;
  Entries out;
  out.push_back(item("Open", "open", sidebar, [id](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) {
    open_target(sb, state::page::Dashboard{id}, c);
  }));
  out.push_back(item(pinned ? "Unpin" : "Pin", std::nullopt, sidebar,
                     [id](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) { sb.toggle_pin(id, true, c); }));
  out.push_back(item("Rename", "pencil", sidebar, [id, title](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    // The dialog gets its own shared copy of the client, so the request does not depend on the
    // sidebar still being there when the new title is confirmed.
    auto client = std::make_shared<const api::ApiClient>(sb.client);
    dialogs::open_prompt(dialogs::rename_dashboard_prompt(client, id, title, [] { changes::bump(changes::ChangeTopic::Dashboards); },
                                                          [](gui::Window&, gui::App&) {}),
                         w, c.app());
  }));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(destructive(item("Delete", "trash", sidebar, [dashboard](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    studio::confirm_delete_dashboard(sb, dashboard, w, c);
  })));
  return out;
}

Entries tab_menu_entries(const api::TabSummary& tab, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(item("Open", "open", sidebar,
                     [tab](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) { open_space_by_id(sb, tab, nullptr, c); }));
  menu::MenuEntry copy = item("Copy ID", "copy", sidebar, [id = tab.id](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), id); });
  copy.done_label = gui::SharedString("Copied");
  out.push_back(std::move(copy));
  out.push_back(destructive(item("Close tab", "close", sidebar,
                                 [tab](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { close_tab(sb, tab, w, c); })));
  return out;
}

Entries close_pane_entry(const api::TabSummary& tab, const api::PaneSummary& pane, Entries entries,
                         const gui::WeakEntity<Sidebar>& sidebar) {
  // A tab's only pane is closed by closing the tab, so with one pane the entries come back
  // unchanged; with two or more the entry is appended.
  if (tab.panes.size() <= 1) return entries;
  entries.push_back(destructive(item("Close pane", "close", sidebar, [tab_id = tab.id, pane](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    close_pane(sb, tab_id, pane, w, c);
  })));
  return entries;
}

Entries repository_menu_entries(const api::DiscoveredRepository& repository, const gui::WeakEntity<Sidebar>& sidebar) {
  const std::string path = repository.path;
  // The state at build time is captured and handed to the toggle, so the click acts on what the
  // label said.
  const bool hidden = repository.hidden;
  Entries out;
  out.push_back(item("Open", "folder", sidebar,
                     [path](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_repository(s, path, w, c); }));
  out.push_back(item(hidden ? "Show again" : "Hide", "archive", sidebar, [path, hidden](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    toggle_repository_hidden(s, path, hidden, w, c);
  }));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(item("Copy path", "copy", sidebar, [path](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), path); }));
  return out;
}

Entries branch_menu_entries(const std::string& path, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(item("Open", "folder", sidebar,
                     [path](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_repository(s, path, w, c); }));
  out.push_back(item("Copy path", "copy", sidebar, [path](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), path); }));
  return out;
}

Entries terminal_menu_entries(const Sidebar& s, const api::FreeTerminal& terminal, const gui::WeakEntity<Sidebar>& sidebar) {
  // Gathered anew for each menu, from the shown spaces only. The answer changes nothing but the
  // label; the action below is the same either way.
  std::vector<std::string> folders;
  for_each_space(s, [&](const api::SpaceSummary& sp) { folders.push_back(sp.path); });
  const bool known = paths::contains_folder(folders, terminal.folder);
  Entries out;
  out.push_back(item(known ? "Open in space" : "Make this folder a space", "space", sidebar,
                     [id = terminal.id](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { make_terminal_space(sb, id, w, c); }));
  out.push_back(destructive(item("Close terminal", "close", sidebar, [terminal](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) {
    close_terminal(sb, terminal, w, c);
  })));
  return out;
}

std::string one_line_excerpt(std::string_view text) {
  std::string joined;
  std::size_t i = 0;
  // Only these six ASCII characters count as whitespace. None of them occurs inside a multi-byte
  // UTF-8 sequence, so splitting here cannot break a character.
  auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    // False only when the text ended in whitespace. The space is added before each word but the
    // first, so the result has none at either end, and blank text gives an empty string.
    if (i > start) {
      if (!joined.empty()) joined += ' ';
      joined.append(text.substr(start, i - start));
    }
  }
  // Count Unicode scalar values: every byte that does not continue a sequence starts one.
  std::size_t chars = 0;
  // Stays at the full length unless an 80th character is reached.
  std::size_t cut = joined.size();
  for (std::size_t b = 0; b < joined.size(); ++b) {
    // For example, é is the bytes C3 A9: C3 is counted and A9 is skipped, which makes one
    // character.
    if ((static_cast<unsigned char>(joined[b]) & 0xC0) == 0x80) continue;
    // The count is still 79 at the first byte of the 80th character, so the cut falls between
    // characters and keeps 79 of them.
    if (chars == 79) cut = b;
    ++chars;
  }
  // Exactly 80 characters pass unchanged. With 81 the text becomes 79 plus the ellipsis, 80 in
  // all.
  if (chars <= 80) return joined;
  return joined.substr(0, cut) + "…";
}

// The result points into the given vector, which must outlive it and must not be resized
// meanwhile. Sorting pointers leaves the messages in place and copies none.
std::vector<const api::InboxMessage*> held_messages_by_time(const std::vector<api::InboxMessage>& messages) {
  std::vector<const api::InboxMessage*> out;
  out.reserve(messages.size());
  for (const api::InboxMessage& m : messages) out.push_back(&m);
  std::stable_sort(out.begin(), out.end(), [](const api::InboxMessage* a, const api::InboxMessage* b) {
    // A total order even for NaN times. With a plain less-than a NaN would compare equal to
    // everything, which breaks what the sort requires of its comparison.
    return std::strong_order(a->created_at, b->created_at) < 0;
  });
  return out;
}

namespace {

// Delivers or discards the held prompts off the main thread; the inbox reloads afterwards, and a
// refusal is said in the window it came from.
void send_held(const api::ApiClient& client, const std::string& id, bool deliver, gui::Window& w, gui::App& cx) {
  // The background job owns copies of the client and the id. The task sits behind a shared pointer
  // so that the lambda below stays copyable and can still move the task out.
  auto job = std::make_shared<gui::Task<api::Result<void>>>(cx.background_spawn([client, id, deliver]() -> api::Result<void> {
    if (deliver) {
      auto r = client.post_inbox_deliver(id);
      // Only the error is passed on. Dropping what a successful call returns gives both requests
      // the same result type.
      if (!r) return r.take_error();
      return {};
    }
    auto r = client.delete_inbox(id, std::nullopt);
    if (!r) return r.take_error();
    return {};
  }));
  // The id is kept instead of the window reference, since the window may be closed before the
  // answer arrives.
  const gui::WindowId window = w.id();
  cx.spawn([job, window, deliver](gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*job);
      api::Result<void> done = co_await answer;
      // Comes before the success test, so the inbox is reloaded after a refusal as well.
      changes::bump(changes::ChangeTopic::Inbox);
      gui::App* app = acx.app();
      // Success needs no notice, and without an app there is no window to show one in.
      if (done || !app) co_return;
      app->update_window(window, [&](gui::Window& win, gui::App& a) {
        kit::push_notification(win, a, api::failure_text(deliver ? "Not delivered" : "Not discarded", done.error()));
      });
    }).detach();
}

}  // namespace

Entries held_prompts_menu(const api::InboxEntry& entry, const api::ApiClient& client, const inbox::InboxStore& store) {
  Entries out;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would give a negative time, so it is held at zero. This single reading
  // serves the heading and every message's age; the heading takes seconds, so 1500 becomes 1.5.
  const std::int64_t now_ms = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  // Held because no account has room: nothing goes until the user acts, so the heading says that
  // rather than that the agent will take them.
  std::string why = entry.delivery == "needs-you" ? inbox::reason_line(entry.delivery, entry.resets_at, static_cast<double>(now_ms) / 1000.0)
                    : entry.draft                 ? "Held: the prompt has your draft"
                                                  : "Delivered when the agent can take it";
  menu::MenuEntry heading = menu::MenuEntry::item(gui::SharedString(std::move(why)));
  // Marks the line as a heading; it has no click action.
  heading.header = true;
  out.push_back(std::move(heading));

  for (const api::InboxMessage* m : held_messages_by_time(entry.messages)) {
    // Each message opens its own dialog, with its deliver and discard.
    menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(one_line_excerpt(m->text)))
                            .click([entry, message = *m](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                              inbox::open_message(w, cx, entry, message);
                            });
    inbox::InboxParticipant from = inbox::participant_name(store, {m->from.pane_id, m->from.conversation_id}, m->from.name, m->from.tool);
    // A numeric name such as 3 reads "from tab 3", a plain name is used as it is, and an empty one
    // reads "from an agent".
    const std::string sender = from.name.empty() ? std::string("an agent") : from.label_is_number ? "tab " + from.name : from.name;
    e.detail = gui::SharedString("from " + sender);
    // Converting NaN to an integer is undefined, so such a time becomes 0 and the message counts
    // as sent in 1970. Times are in milliseconds, like the reading they are compared with.
    const std::int64_t then = std::isnan(m->created_at) ? 0 : static_cast<std::int64_t>(m->created_at);
    e.suffix = gui::SharedString(relative_time::short_age(then, now_ms));
    out.push_back(std::move(e));
  }
  out.push_back(menu::MenuEntry::sep());

  // Makes the click handler for either choice, each with its own client and id. Both act on the
  // whole entry, not on one message.
  auto send = [client, id = entry.id](bool deliver) {
    return [client, id, deliver](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { send_held(client, id, deliver, w, cx); };
  };
  // The draft changes only the label, as a warning beforehand; the request is the same.
  out.push_back(menu::MenuEntry::item(gui::SharedString(std::string_view(entry.draft ? "Deliver now (types into your draft)" : "Deliver now"))).click(send(true)));
  // The singular is used for exactly one message.
  menu::MenuEntry discard = menu::MenuEntry::item(gui::SharedString(std::string_view(entry.messages.size() == 1 ? "Discard" : "Discard all"))).click(send(false));
  discard.danger = true;
  out.push_back(std::move(discard));
  return out;
}

}  // namespace sidebar
