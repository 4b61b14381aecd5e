#pragma once
// The documents tree of the Documents view: one row per folder or document, folders that open and
// close, rows dragged onto each other (before, after or into a folder), and the row menus.
//
//   for (auto& row : sidebar::render_document_tree(s, window, cx)) section.child(std::move(row));
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/document.h"
#include "gui/window.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/state.h"

namespace sidebar {

// "doc-{id}": icon, title ("Untitled" when empty), a caret for a folder, the number of links. A
// click opens the document or opens and closes the folder; the row is dragged and dropped on under
// the key "doc:{id}".
gui::AnyElement render_document_row(Sidebar& sidebar, const api::DocumentEntry& document, bool open, gui::Window& window,
                                    gui::Context<Sidebar>& cx);

// The rows of every documents list the sidebar holds, open folders with their children beneath;
// empty when there is no document.
std::vector<gui::AnyElement> render_document_tree(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

namespace documents {

// The drop zone of a document row: takes documents other than itself.
DropZone document_drop_zone(std::string row_id);

// Moves `dragged` before, after or into `target` (none: to the end of the top level) in its
// workspace's list at once, opens the folder it lands in, and sends the move; the workspace's
// list is then read again, after a failure too ("Document change not saved: …"). A target in
// another workspace, or a drop the tree refuses, does nothing.
void apply_tree_change(Sidebar& sidebar, const std::string& dragged, const std::optional<std::string>& target, DropPosition position,
                       gui::Window& window, gui::Context<Sidebar>& cx);

// One change to a workspace's documents: `write` on the hub (none for a plain reload), then the
// workspace's list read again whatever the write's outcome, so that the hub's state replaces a
// local change it refused ("Document change not saved: …"). A reload that fails leaves the list as
// it is, except that a change made ahead of a refused write goes back to `before` (the list as it
// was before that change) when nothing has replaced the list since. While a change is out, the
// documents feed's answers wait.
void send_change(Sidebar& sidebar, std::string workspace, std::function<api::Result<void>(const api::ApiClient&)> write,
                 gui::Window& window, gui::Context<Sidebar>& cx,
                 std::optional<std::vector<api::DocumentEntry>> before = std::nullopt);

// What the editor of one document takes from the sidebar, all of it from the document's own
// workspace (whichever one the sidebar shows): that workspace's documents, the groups and spaces a
// document there can be linked to, and the workspace's name. A document no held list has takes the
// shown workspace's.
struct DocumentScope {
  std::string workspace_id;
  std::vector<api::DocumentEntry> documents;
  NamePairs groups;
  NamePairs spaces;
  std::optional<std::string> workspace_name;
};
DocumentScope document_scope(const Sidebar& sidebar, std::string_view document_id);

// The documents and folders linked to the space, from the workspaces in view, in tree order and
// once each, as (id, title); an untitled one reads "Untitled".
NamePairs linked_to_space(const Sidebar& sidebar, const std::string& space_id);

// Puts `entry` in place of the document of its id in its workspace's list and redraws; nothing
// when the sidebar holds no such list or document.
void replace_entry(Sidebar& sidebar, const api::DocumentEntry& entry, gui::Context<Sidebar>& cx);

}  // namespace documents

}  // namespace sidebar
