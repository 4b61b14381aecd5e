/*
 * Builds the sidebar's creation menus: entries for conversations, terminals, documents, spaces and
 * groups, combined differently for each place that offers them. Small builders make the single
 * entries and shared runs, the *_entries functions put them together, and the open_* functions
 * show the result below a button. The *_context_menu and tail functions return the same entries as
 * callbacks that build them from the sidebar they are given. Entries hold the sidebar weakly and
 * copy the ids they need, so a click acts on the sidebar's current state.
 */
#include "views/sidebar/menu_create.h"

#include "gui/window.h"
#include "kit/root.h"
#include "state/shell_prefs.h"
#include "views/menu/draw.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/studio.h"

namespace sidebar {

namespace {

using Action = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// The action is moved into the click handler and runs inside an update of the sidebar, so it may
// change the sidebar directly. Everything else it needs must be captured by value, because the
// menu outlives the builder.
menu::MenuEntry create_item(std::string label, std::string_view icon, const gui::WeakEntity<Sidebar>& sidebar, Action action) {
  return menu::MenuEntry::item(gui::SharedString(std::move(label)))
      .with_icon(menu::icon::Named{icon})
      .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
      });
}

// The space is handed to start_agent as given: a space's own menu passes that space, while the
// general menus pass none.
menu::MenuEntry new_conversation(const gui::WeakEntity<Sidebar>& sidebar, std::optional<api::SpaceSummary> space) {
  return create_item("New conversation", "plus", sidebar, [space](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    start_agent(s, space, std::nullopt, true, std::nullopt, w, c);
  });
}

// The studio's start: a chat when the studio's agent has one, else a plain conversation.
menu::MenuEntry studio_conversation(const gui::WeakEntity<Sidebar>& sidebar) {
  return create_item("New conversation", "plus", sidebar,
                     [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { studio::new_studio_conversation(s, w, c); });
}

menu::MenuEntry free_terminal(const gui::WeakEntity<Sidebar>& sidebar) {
  return create_item("New terminal", "terminal", sidebar, [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { new_terminal(s, w, c); });
}

// These entries name neither a workspace nor a parent folder. A menu tied to a certain workspace
// or folder uses document_create_entries instead, which passes both along.
void push_document_entries(Entries& out, const gui::WeakEntity<Sidebar>& sidebar) {
  out.push_back(create_item("New document", "document", sidebar,
                            [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { create_document(s, std::nullopt, w, c); }));
  out.push_back(create_item("New folder", "folder", sidebar,
                            [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { new_folder_dialog(s, std::nullopt, w, c); }));
}

// The same optional workspace goes to all three actions, so a menu opened on one workspace's
// header creates there. Without an id the choice of workspace is left to the actions.
void push_workspace_entries(Entries& out, const std::optional<std::string>& workspace, const gui::WeakEntity<Sidebar>& sidebar) {
  out.push_back(create_item("New space", "space", sidebar, [workspace](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    start_draft_space(s, std::nullopt, workspace, w, c);
  }));
  out.push_back(create_item("Choose folder…", "folder", sidebar, [workspace](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    new_space_dialog(s, std::nullopt, workspace, w, c);
  }));
  out.push_back(create_item("New group…", "folder", sidebar, [workspace](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    new_group_dialog(s, workspace, w, c);
  }));
}

// Every button menu of this file is shown through here, so they share one placement rule.
void show_below(Sidebar& s, Entries entries, const gui::Bounds<gui::Pixels>& button, gui::Window& w, gui::Context<Sidebar>& cx) {
  show_menu_at(s, entries, w, cx, below_button(button));
}

}  // namespace

Entries general_create_entries(const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(new_conversation(sidebar, std::nullopt));
  out.push_back(free_terminal(sidebar));
  out.push_back(menu::MenuEntry::sep());
  push_document_entries(out, sidebar);
  return out;
}

// Both entries carry a copy of the space, so the new conversation and the new tab go to the row
// the menu was opened on, whatever is selected at the click.
Entries space_create_entries(const api::SpaceSummary& space, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(new_conversation(sidebar, space));
  out.push_back(create_item("New terminal", "terminal", sidebar,
                            [space](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { new_tab_in_space(s, space, w, c); }));
  return out;
}

// Passes no workspace id, unlike workspace_create_entries_for, which ties its entries to the one
// it is given.
Entries workspace_create_entries(const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(free_terminal(sidebar));
  push_workspace_entries(out, std::nullopt, sidebar);
  return out;
}

// Looks for the workspace's listing and, among its ungrouped spaces, for the Brain one, which
// becomes the home of a new conversation. With such a space the menu reads: New conversation, New
// terminal, separator, then the space and group entries. Without one, or when the workspace has no
// listing, only the space and group entries remain.
Entries workspace_create_entries_for(const Sidebar& s, const std::string& workspace_id, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  for (const WorkspaceListing& wl : s.workspace_listings) {
    if (wl.workspace_id != workspace_id) continue;
    for (const api::SpaceSummary& sp : wl.listing.ungrouped) {
      if (sp.kind != api::SpaceKind::Brain) continue;
      out.push_back(new_conversation(sidebar, sp));
      out.push_back(free_terminal(sidebar));
      out.push_back(menu::MenuEntry::sep());
      // Leaves the loop over spaces after the first Brain space, so the conversation and terminal
      // entries appear once at most. The next break ends the search over workspaces, as the
      // listing has been found.
      break;
    }
    break;
  }
  push_workspace_entries(out, workspace_id, sidebar);
  return out;
}

Entries workspace_own_entries(const Sidebar& s, const std::string& workspace_id, const gui::WeakEntity<Sidebar>& sidebar) {
  for (const api::WorkspaceSummary& ws : s.workspaces) {
    if (ws.id != workspace_id) continue;
    // True only when the workspace has an appearance and that appearance is marked custom; a
    // missing appearance counts as not custom.
    const bool custom = ws.appearance && ws.appearance->custom;
    return icon_menu_entries(IconTarget{entity_icon::EntityIconKind::Workspace, ws.id, ws.name, ws.appearance}, custom, sidebar);
  }
  // An id that is not in the sidebar's workspace list adds no entries.
  return {};
}

// Maps a section's key to its entries. "conversations" and "documents" match exactly and any key
// beginning with "studio-" gets the studio's conversation entry. Every other key falls through to
// the workspace entries, so a new section needs its own branch if those do not suit it.
Entries section_create_entries(const std::string& key, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  if (key == "conversations") {
    out.push_back(new_conversation(sidebar, std::nullopt));
  } else if (key == "documents") {
    push_document_entries(out, sidebar);
  } else if (key.rfind("studio-", 0) == 0) {
    out.push_back(studio_conversation(sidebar));
  } else {
    out = workspace_create_entries(sidebar);
  }
  return out;
}

// Studio mode offers a conversation and documents only, and returns early. Other modes get the
// general entries followed by the space and group entries.
Entries header_create_entries(api::AppMode mode, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  if (mode == api::AppMode::Studio) {
    out.push_back(studio_conversation(sidebar));
    out.push_back(menu::MenuEntry::sep());
    push_document_entries(out, sidebar);
    return out;
  }
  out = general_create_entries(sidebar);
  out.push_back(menu::MenuEntry::sep());
  // The general entries already offer the free terminal.
  push_workspace_entries(out, std::nullopt, sidebar);
  return out;
}

// The point is the button's left edge and its bottom plus a gap of 4 scaled by the menu zoom. For
// a button at x 10, y 100 and height 24 that is x 10, y 124 plus the scaled gap.
gui::Point<gui::Pixels> below_button(const gui::Bounds<gui::Pixels>& b) {
  return {b.origin.x, gui::px(b.origin.y.value + b.size.height.value + menu_draw::zoomed(4))};
}

void open_header_create_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  // The header's button is not passed in: its bounds come from the sidebar's frame cells. The mode
  // is read at the moment of opening, so the menu follows a mode switch.
  show_below(s, header_create_entries(state::app_mode::current(), cx.weak_entity()), frame_cells(s).create, w, cx);
}

void open_documents_create_menu(Sidebar& s, const gui::Bounds<gui::Pixels>& button, gui::Window& w, gui::Context<Sidebar>& cx) {
  show_below(s, general_create_entries(cx.weak_entity()), button, w, cx);
}

void open_section_create_menu(Sidebar& s, const std::string& key, const gui::Bounds<gui::Pixels>& button, gui::Window& w,
                              gui::Context<Sidebar>& cx) {
  // The key picks the entries exactly as section_context_menu does, so a section's button and its
  // context menu offer the same things.
  show_below(s, section_create_entries(key, cx.weak_entity()), button, w, cx);
}

void open_workspace_create_menu(Sidebar& s, const std::string& workspace_id, const gui::Bounds<gui::Pixels>& button,
                                gui::Window& w, gui::Context<Sidebar>& cx) {
  show_below(s, workspace_create_entries_for(s, workspace_id, cx.weak_entity()), button, w, cx);
}

void open_space_create_menu(Sidebar& s, const api::SpaceSummary& space, const gui::Bounds<gui::Pixels>& button, gui::Window& w,
                            gui::Context<Sidebar>& cx) {
  show_below(s, space_create_entries(space, cx.weak_entity()), button, w, cx);
}

// The workspace and the parent are copied into both handlers, so the document or folder is created
// there even if the user selects another workspace before clicking. No parent means none is passed
// on to the create call.
Entries document_create_entries(const std::string& workspace, const std::optional<std::string>& parent,
                                const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  out.push_back(create_item("New document", "document", sidebar, [workspace, parent](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    create_document_in(s, workspace, parent, w, c);
  }));
  out.push_back(create_item("New folder", "folder", sidebar, [workspace, parent](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    new_folder_dialog_in(s, workspace, parent, w, c);
  }));
  return out;
}

void open_workspace_documents_menu(Sidebar& s, const std::string& workspace, const gui::Bounds<gui::Pixels>& button,
                                   gui::Window& w, gui::Context<Sidebar>& cx) {
  // Opened for a workspace as a whole, hence no parent folder.
  show_below(s, document_create_entries(workspace, std::nullopt, cx.weak_entity()), button, w, cx);
}

RowEntries documents_context_menu() {
  return [](const Sidebar&, const gui::WeakEntity<Sidebar>& w) { return general_create_entries(w); };
}

RowEntries documents_tail_menu() {
  // The callback builds the entries from the sidebar passed to it, so the workspace check sees the
  // selection at that time. With no workspace selected the list is empty.
  return [](const Sidebar& s, const gui::WeakEntity<Sidebar>& w) {
    Entries out;
    if (s.workspace_id) push_document_entries(out, w);
    return out;
  };
}

RowEntries section_context_menu(std::string key) {
  // The key is moved into the callback, which runs after this function has returned and so cannot
  // refer to the parameter.
  return [key = std::move(key)](const Sidebar&, const gui::WeakEntity<Sidebar>& w) { return section_create_entries(key, w); };
}

// Joins what can be created in the workspace with the entries for its own icon, separated by a
// line. Both halves look the workspace up by id when the callback runs, so they use its current
// listing, name and appearance.
RowEntries workspace_context_menu(std::string workspace_id) {
  return [id = std::move(workspace_id)](const Sidebar& s, const gui::WeakEntity<Sidebar>& w) {
    Entries out = workspace_create_entries_for(s, id, w);
    out.push_back(menu::MenuEntry::sep());
    for (menu::MenuEntry& e : workspace_own_entries(s, id, w)) out.push_back(std::move(e));
    return out;
  };
}

}  // namespace sidebar
