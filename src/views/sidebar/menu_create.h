#pragma once
// The sidebar's create menus: the lists behind every "+" button and the right-click menus of the
// documents view, the section headers and the workspace headers. Each list is built when the menu
// opens; an entry carries copies of its target and does nothing once the sidebar is gone.
#include <memory>
#include <string>

#include "views/sidebar/menus.h"

namespace sidebar {

// "New conversation", "New terminal", then the documents' "New document" and "New folder".
Entries general_create_entries(const gui::WeakEntity<Sidebar>& sidebar);
// "New conversation" and "New terminal" (a shell tab) in this space.
Entries space_create_entries(const api::SpaceSummary& space, const gui::WeakEntity<Sidebar>& sidebar);
// The shown workspace's "New terminal", "New space", "Choose folder…" and "New group…".
Entries workspace_create_entries(const gui::WeakEntity<Sidebar>& sidebar);
// For one workspace: its brain's conversation and a free terminal while all workspaces are shown
// and it has a brain space, then "New space", "Choose folder…" and "New group…" in it.
Entries workspace_create_entries_for(const Sidebar& s, const std::string& workspace_id, const gui::WeakEntity<Sidebar>& sidebar);
// The workspace's own icon entries; none for a workspace the sidebar does not know.
Entries workspace_own_entries(const Sidebar& s, const std::string& workspace_id, const gui::WeakEntity<Sidebar>& sidebar);
// By section key: "conversations", "documents", "studio-…", and the workspace entries otherwise.
Entries section_create_entries(const std::string& key, const gui::WeakEntity<Sidebar>& sidebar);
// The header's "+": the studio's list in studio mode, else the general and workspace lists.
Entries header_create_entries(api::AppMode mode, const gui::WeakEntity<Sidebar>& sidebar);

// ---- "+" buttons: each opens its list 4 px (zoomed) below the button, replacing any open menu.
using BoundsCell = std::shared_ptr<gui::Bounds<gui::Pixels>>;
gui::Point<gui::Pixels> below_button(const gui::Bounds<gui::Pixels>& bounds);
void open_header_create_menu(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx);
void open_documents_create_menu(Sidebar& s, const gui::Bounds<gui::Pixels>& button, gui::Window& w, gui::Context<Sidebar>& cx);
void open_section_create_menu(Sidebar& s, const std::string& key, const gui::Bounds<gui::Pixels>& button, gui::Window& w,
                              gui::Context<Sidebar>& cx);
void open_workspace_create_menu(Sidebar& s, const std::string& workspace_id, const gui::Bounds<gui::Pixels>& button,
                                gui::Window& w, gui::Context<Sidebar>& cx);
void open_space_create_menu(Sidebar& s, const api::SpaceSummary& space, const gui::Bounds<gui::Pixels>& button, gui::Window& w,
                            gui::Context<Sidebar>& cx);

// ---- right-click menus of the headers (for `context_menu_host`)
RowEntries documents_context_menu();
// "New document" and "New folder" at the top level of the shown workspace; none without one.
RowEntries documents_tail_menu();
RowEntries section_context_menu(std::string key);
// The workspace's create entries, a separator, then its icon entries.
RowEntries workspace_context_menu(std::string workspace_id);

// ---- documents (the create entries and the document rows' menu)
// A new document at the top of the shown workspace's documents (or in `parent`), opened at once.
void create_document(Sidebar& s, std::optional<std::string> parent, gui::Window& w, gui::Context<Sidebar>& cx);
// "New folder": asks for the folder's name.
void new_folder_dialog(Sidebar& s, std::optional<std::string> parent, gui::Window& w, gui::Context<Sidebar>& cx);
// The same two in a given workspace: the General view's groups and a folder's own menu make them in
// the workspace the documents belong to, whichever one the sidebar shows.
void create_document_in(Sidebar& s, const std::string& workspace, std::optional<std::string> parent, gui::Window& w,
                        gui::Context<Sidebar>& cx);
void new_folder_dialog_in(Sidebar& s, const std::string& workspace, std::optional<std::string> parent, gui::Window& w,
                          gui::Context<Sidebar>& cx);
// "New document" and "New folder" in `workspace` (inside `parent` when given).
Entries document_create_entries(const std::string& workspace, const std::optional<std::string>& parent,
                                const gui::WeakEntity<Sidebar>& sidebar);
// A workspace group's "+" in the General view's documents: its create entries under the button.
void open_workspace_documents_menu(Sidebar& s, const std::string& workspace, const gui::Bounds<gui::Pixels>& button,
                                   gui::Window& w, gui::Context<Sidebar>& cx);

}  // namespace sidebar
