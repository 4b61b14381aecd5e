/*
 * Draws workspace documents as nested rows and turns clicks and drags on them into changes of the
 * lists held in the Sidebar. Rendering runs from render_document_tree through add_tree, which
 * calls itself for open folders, down to one row per entry. A drag is tracked by the row under the
 * pointer, and the drop reaches the zone registered under that row's key, which calls
 * apply_tree_change. That edits the held list first; send_change then writes to the hub and puts
 * the hub's list in its place. Because lists can be replaced while a request is out, its last step
 * looks the list up again by workspace id.
 */
#include "views/sidebar/doc_rows.h"

#include <algorithm>
#include <memory>

#include "kit/root.h"
#include "state/changes.h"
#include "state/documents/tree.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_menus.h"
#include "views/ui/extras.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// Registering the zone, marking the row and tracking the drag must all use the same key, so it is
// built here: id "a1" gives "doc:a1".
std::string drop_key(std::string_view id) { return "doc:" + std::string(id); }

// Searches the shown lists first, then those of other workspaces. The pointer goes into the
// sidebar's own vectors, so it must not be kept across a change of them. Callers compare two
// results to learn whether two entries share a list.
WorkspaceDocuments* list_holding(Sidebar& s, std::string_view id) {
  for (auto* lists : {&s.documents, &s.other_workspace_documents})
    for (WorkspaceDocuments& wd : *lists)
      for (const api::DocumentEntry& d : wd.documents)
        if (d.id == id) return &wd;
  return nullptr;
}

// Unlike list_holding this also finds a list that is empty or has lost the entry in question,
// which is what a finished request needs.
WorkspaceDocuments* list_of_workspace(Sidebar& s, std::string_view workspace) {
  for (auto* lists : {&s.documents, &s.other_workspace_documents})
    for (WorkspaceDocuments& wd : *lists)
      if (wd.workspace_id == workspace) return &wd;
  return nullptr;
}

::documents::Drop to_drop(DropPosition p) {
  switch (p) {
    case DropPosition::Before: return ::documents::Drop::Before;
    case DropPosition::After: return ::documents::Drop::After;
    case DropPosition::Into: return ::documents::Drop::Into;
  }
  // Reached only by a value outside the three enumerators; it gives every path a result.
  return ::documents::Drop::Into;
}

// Whether dropping `dragged` there would move it: both in one workspace's list, and no folder
// put into itself or below itself. Where it would not, the row shows no place to drop.
bool tree_change_applies(Sidebar& s, const std::string& dragged, const std::string& target, DropPosition position) {
  // Comparing the pointers is the same-workspace test. The null check comes first, since two
  // entries that are both unknown would otherwise compare equal.
  WorkspaceDocuments* wd = list_holding(s, dragged);
  return wd && list_holding(s, target) == wd &&
         ::documents::drop_place(wd->documents, dragged, target, to_drop(position)).has_value();
}

// The position a drag over the row would take: before in the upper half; in the lower half after
// a document, into a folder.
std::optional<DropPosition> position_over(const gui::DragMoveEvent& e, bool folder) {
  // Outside the row there is no position, and the drag handler passes that on as not being over
  // it.
  if (!e.bounds.contains(e.position)) return std::nullopt;
  // For a row at y 100 with height 28 the middle is 114: a pointer at 113 means before, one at 114
  // already means after or into.
  if (e.position.y.value < e.bounds.origin.y.value + e.bounds.size.height.value / 2) return DropPosition::Before;
  return folder ? DropPosition::Into : DropPosition::After;
}

// The document the sidebar has open, when it lies anywhere below `folder` in `list`.
const api::DocumentEntry* open_document_below(const Sidebar& s, const std::vector<api::DocumentEntry>& list, const std::string& folder) {
  const auto* open = std::get_if<state::page::Document>(&s.open_target);
  if (!open) return nullptr;
  const api::DocumentEntry* doc = nullptr;
  for (const api::DocumentEntry& d : list)
    if (d.id == open->id) doc = &d;
  if (!doc) return nullptr;
  // Up through the folders it is shown in; a chain that loops is cut after one pass of the list.
  std::optional<std::string> at = doc->parent_id;
  for (std::size_t steps = 0; at && steps <= list.size(); ++steps) {
    // Compared before the parent is looked up, so a document lying directly in `folder` is found
    // in the first step.
    if (*at == folder) return doc;
    const api::DocumentEntry* up = nullptr;
    for (const api::DocumentEntry& d : list)
      if (d.id == *at) up = &d;
    // A parent that is not in the list ends the climb, and the document counts as not being below
    // `folder`.
    if (!up) return nullptr;
    at = up->parent_id;
  }
  return nullptr;
}

// Appends to `out` the entries directly under `parent` (none: the top level). Children are
// gathered in a vector of their own, because they are wrapped in one column beneath their folder's
// row.
void add_tree(Sidebar& s, const std::vector<api::DocumentEntry>& list, const std::optional<std::string>& parent,
              std::vector<gui::AnyElement>& out, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Every entry has one parent, so a walk down from the top level never meets a parent loop.
  for (const api::DocumentEntry* d : ::documents::children_of(list, parent)) {
    bool folder = d->kind == api::DocumentKind::Folder;
    // Only folders can be open, so a document's id in open_folders would have no effect.
    bool open = folder && s.open_folders.count(d->id) > 0;
    auto row = render_document_row(s, *d, open, w, cx);
    std::vector<gui::AnyElement> kids;
    if (open) add_tree(s, list, d->id, kids, w, cx);
    // A closed folder still shows the open document, however deep inside it lies.
    else if (folder)
      if (const api::DocumentEntry* shown = open_document_below(s, list, d->id)) kids.push_back(render_document_row(s, *shown, false, w, cx));
    // Documents, empty folders and closed folders with nothing to show go out as bare rows,
    // without an empty column beneath.
    if (kids.empty()) {
      out.push_back(std::move(row));
      continue;
    }
    out.push_back(gui::AnyElement(gui::div().flex().flex_col().gap(zpx(1)).child(std::move(row))
                                      .child(render_children_column(std::move(kids)))));
  }
}

}  // namespace

// `open` only turns the caret; the caller adds the children. Drawing a row also registers its drop
// zone, so this is more than a pure build of elements.
gui::AnyElement render_document_row(Sidebar& s, const api::DocumentEntry& doc, bool open, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  const bool folder = doc.kind == api::DocumentKind::Folder;
  const std::string title = doc.title.empty() ? "Untitled" : doc.title;
  const std::string key = drop_key(doc.id);
  // The handlers below can run long after this render, so they hold a weak handle and do not keep
  // the sidebar alive.
  auto weak = cx.weak_entity();

  auto row = row_container(gui::SharedString("doc-" + doc.id));
  if (const auto* sel = std::get_if<state::page::Document>(&s.open_target); sel && sel->id == doc.id) select_row(row);
  row.child(ui::icon(folder ? "folder" : "document", c.fg_subtle, 14 * ui::zoom())).child(text_label(gui::SharedString(title)));
  if (folder) row.child(ui::caret(open));
  // An empty stretch takes up the free width and pushes the link count to the right end.
  row.child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)));
  // Without links there is no count. One link reads "Linked to 1 group/space", three read "Linked
  // to 3 groups/spaces".
  if (const std::size_t n = doc.links.size(); n > 0) {
    const char* plural = n == 1 ? "" : "s";
    row.child(gui::div().id(gui::SharedString("doc-" + doc.id + ".links")).flex().flex_none().items_center().gap(zpx(2))
                  .text_size(zpx(12)).text_color(c.fg_faint)
                  .tooltip(ui::sidebar_tooltip(gui::SharedString("Linked to " + std::to_string(n) + " group" + plural + "/space" + plural)))
                  .child(ui::icon("branch", c.fg_faint, 11 * ui::zoom())).child(std::to_string(n)));
  }
  // Id and kind are captured by value: `doc` refers into a list that may be a caller's temporary
  // copy, gone by the time of the click.
  row.on_click(gui::listener(weak, [id = doc.id, folder](Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c2) {
    if (!folder) {
      open_target(me, state::page::Document{id}, c2);
      return;
    }
    toggle_open_folder(me, id, c2);  // the application stores the fold state
  }));

  // Dragging onto other rows; the drop goes through the tree's drop area to the zone of `key`.
  register_drop_zone(s, key, documents::document_drop_zone(doc.id));
  // A drop into the folder tints the whole row, while before and after are shown by a bar.
  if (is_drop_into(s, key)) drop_into_style(row);
  if (auto bar = drop_bar(s, key)) row.child(std::move(*bar));
  row.on_drag_move<DragPayload>([weak, key, id = doc.id, folder](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
    const auto& item = e.drag<DragPayload>();
    std::optional<DropPosition> at = position_over(e, folder);
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
      DropRule rule = [&](const DragPayload& p, bool) -> std::optional<DropPosition> {
        // A place is offered only when the pointer is over the row, the zone takes the payload and
        // the tree would accept the move. The test of `at` must stay first, because `*at` is read
        // in the last one.
        return at && can_drop(me, key, p) && tree_change_applies(me, p.id, id, *at) ? at : std::nullopt;
      };
      bool changed = track_drop_target(me, key, rule, item, at.has_value(), false);
      // The first move over a row records the drag in the sidebar if none is recorded yet, and
      // this alone calls for a redraw.
      if (!me.drag) {
        me.drag = item;
        changed = true;
      }
      // Move events come in quick succession, so the sidebar is redrawn only when the target or
      // the drag has changed.
      if (changed) c2.notify();
    });
  });
  // The payload carries the title as displayed, so a document without one is dragged as
  // "Untitled".
  row = make_draggable(std::move(row), DragPayload{DragPayload::Kind::Document, doc.id, title}, cx);

  // A document stands for its page (middle press and "Open in new tab"); a folder has its own
  // entries only. The menu is built from the copy taken now.
  RowTarget target;
  if (!folder) target = SidebarTarget(state::page::Document{doc.id});
  return with_row_menu(std::move(row), "doc-" + doc.id, target,
                       [doc](const Sidebar& me, const gui::WeakEntity<Sidebar>& h) { return document_menu_entries(me, doc, h); }, cx);
}

namespace {

// One workspace's documents in the General view: a header that folds them, names the workspace and
// makes documents in it, then its tree. Folded, it still shows the document open from the sidebar.
gui::AnyElement render_workspace_documents(Sidebar& s, const std::string& workspace, const std::vector<api::DocumentEntry>& list,
                                           gui::Window& w, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  // `folded` holds the keys of closed groups, so a workspace starts out open. For workspace "w1"
  // the key is "docs.workspace.w1", which is also the header's element id.
  const std::string key = "docs.workspace." + workspace;
  // The row's hover group and the create button are given this same name. It contains the
  // workspace, so pointing at one header leaves the others alone.
  const std::string hover = "bar-" + workspace;
  const bool folded = s.folded.count(key) > 0;
  const std::string name = workspace_display_name(s, workspace);
  entity_icon::EntityIcon icon = ui::workspace_icon(workspace_entry(s, workspace));
  // The icon gets the very name the header shows, whatever workspace_icon has put there.
  icon.name = name;

  auto header = gui::div();
  // The zero minimum width lets a long name shrink to an ellipsis instead of pushing the create
  // button out of the row.
  header.id(gui::SharedString(key)).flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).flex().items_center()
      .gap(rems(0.5f)).px_(rems(0.5f)).h(zpx(28)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
      .text_color(c.fg_muted).cursor_pointer().hover([fg = c.fg](gui::StyleRefinement& st) { st.text_color(fg); })
      .child(entity_icon::icon_element(icon, 18 * ui::zoom()))
      .child(gui::div().min_w(px(0)).overflow_hidden().whitespace_nowrap().text_ellipsis().child(gui::SharedString(name)))
      .child(ui::caret(!folded))
      .on_click(gui::listener(weak, [key](Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c2) {
        fold_row(me, key, c2);
      }));
  // The button sits beside the clickable header and not inside it, so pressing it does not also
  // fold the group.
  auto plus = wire_create_button(header_create_button("create-" + workspace, hover, name, !s.open_menu), weak,
                                 [workspace](Sidebar& me, const gui::Bounds<gui::Pixels>& b, gui::Window& win, gui::Context<Sidebar>& c2) {
                                   open_workspace_documents_menu(me, workspace, b, win, c2);
                                 },
                                 true);
  auto row = gui::div();
  row.id(gui::SharedString("row-" + workspace)).group(gui::SharedString(hover)).relative_().w_full().flex().items_center()
      .justify_between().pr(rems(0.25f)).h(zpx(28)).rounded(zpx(8)).hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); })
      .child(std::move(header)).child(std::move(plus));
  auto group = gui::div();
  group.flex().flex_col().gap(zpx(1)).child(context_menu_host(
      cx.app(), "row-" + workspace, gui::AnyElement(std::move(row)), weak,
      [workspace](const Sidebar&, const gui::WeakEntity<Sidebar>& h) { return document_create_entries(workspace, std::nullopt, h); }));
  std::vector<gui::AnyElement> rows;
  if (!folded) {
    add_tree(s, list, std::nullopt, rows, w, cx);
  } else if (const auto* open = std::get_if<state::page::Document>(&s.open_target)) {
    // The flat list is searched, so the open document is found at any depth; it is shown without
    // the folders around it.
    for (const api::DocumentEntry& d : list)
      if (d.id == open->id) rows.push_back(render_document_row(s, d, false, w, cx));
  }
  for (auto& r : rows) group.child(std::move(r));
  return group;
}

}  // namespace

std::vector<gui::AnyElement> render_document_tree(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  std::vector<gui::AnyElement> out;
  if (s.all_workspaces) {
    // One group per workspace listed, in the listings' order; a workspace without documents has none.
    for (const WorkspaceListing& wl : s.workspace_listings)
      for (const WorkspaceDocuments& wd : s.documents) {
        if (wd.workspace_id != wl.workspace_id || wd.documents.empty()) continue;
        const std::vector<api::DocumentEntry> list = wd.documents;
        out.push_back(render_workspace_documents(s, wd.workspace_id, list, w, cx));
        // One group per listing, even if a second list for the same workspace were held.
        break;
      }
    return out;
  }
  // Outside the General view the rows follow each other directly, with no workspace header.
  for (std::size_t i = 0; i < s.documents.size(); ++i) {
    // A copy: a row's render may not change the list, but the walk must not depend on it.
    const std::vector<api::DocumentEntry> list = s.documents[i].documents;
    add_tree(s, list, std::nullopt, out, w, cx);
  }
  return out;
}

namespace documents {

// Checks only the kind and that the row is not dropped on itself. Whether the tree allows the move
// is decided in apply_tree_change, against the list as it is at the drop.
DropZone document_drop_zone(std::string row_id) {
  DropZone z;
  z.accepts = [row_id](const DragPayload& p) { return p.kind == DragPayload::Kind::Document && p.id != row_id; };
  z.drop = [row_id](Sidebar& s, const DragPayload& p, DropPosition at, gui::Window& w, gui::Context<Sidebar>& cx) {
    apply_tree_change(s, p.id, row_id, at, w, cx);
  };
  return z;
}

// All refusals come before the first change, so a drop that is turned down leaves list, folds and
// hub untouched.
void apply_tree_change(Sidebar& s, const std::string& dragged, const std::optional<std::string>& target, DropPosition position,
                       gui::Window& w, gui::Context<Sidebar>& cx) {
  WorkspaceDocuments* wd = list_holding(s, dragged);
  if (!wd) return;
  // Without a target this default stands: no parent and no entry to go before, which means the end
  // of the top level.
  std::optional<::documents::Placement> place = ::documents::Placement{};
  if (target) {
    if (list_holding(s, *target) != wd) return;
    place = ::documents::drop_place(wd->documents, dragged, *target, to_drop(position));
    if (!place) return;
  }
  // Opened so that the moved entry stays in sight. The folder remains open even if the hub later
  // refuses the move.
  if (place->parent) s.open_folders.insert(*place->parent);
  // Must be copied before move_entry runs, as this is the list a refused move goes back to.
  std::vector<api::DocumentEntry> before = wd->documents;
  ::documents::move_entry(wd->documents, dragged, place->parent, place->before);
  // The request captures copies of the id and the place, since it may outlive this call's
  // arguments and locals.
  send_change(
      s, wd->workspace_id,
      [id = dragged, place = *place](const api::ApiClient& c) { return c.post_document_move(id, place.parent, place.before); }, w, cx,
      std::move(before));
  cx.notify();
}

void send_change(Sidebar& s, std::string workspace, std::function<api::Result<void>(const api::ApiClient&)> write, gui::Window& w,
                 gui::Context<Sidebar>& cx, std::optional<std::vector<api::DocumentEntry>> before) {
  // Raised before the request starts and lowered in its apply step, so the two must stay paired.
  ++s.document_changes_pending;
  // What the local change left, so that a refusal takes back only that change and not a list that
  // has been replaced since.
  std::optional<std::vector<api::DocumentEntry>> after;
  // Without `before` there is nothing to take back, so no snapshot is made.
  if (before)
    if (WorkspaceDocuments* wd = list_of_workspace(s, workspace)) after = wd->documents;
  spawn_apply_request(
      s,
      [workspace, write = std::move(write), before = std::move(before), after = std::move(after)](
          const api::ApiClient& c) -> api::Result<ApplyStep> {
        // A failed write is carried inside the step and not returned as the request's error. The
        // step therefore runs after a refusal too, lowers the counter and takes in the fresh list.
        std::optional<api::Failure> failed;
        if (auto r = write(c); !r) failed = r.take_error();
        std::optional<std::vector<api::DocumentEntry>> fresh;
        // Read after the write, so that the list already reflects what the hub made of it.
        if (auto l = c.get_documents(workspace)) fresh = std::move(*l);
        return ApplyStep([workspace, failed = std::move(failed), fresh = std::move(fresh), before, after](
                             Sidebar& me, gui::Window& win, gui::Context<Sidebar>& c2) {
          // The check keeps the counter from going below zero.
          if (me.document_changes_pending > 0) --me.document_changes_pending;
          if (failed) kit::push_notification(win, c2.app(), api::failure_text("Document change not saved", *failed));
          WorkspaceDocuments* wd = list_of_workspace(me, workspace);
          // Example without a fresh list: [A, B] was moved to [B, A] and refused. If the sidebar
          // still holds [B, A], it returns to [A, B]; if it holds [B, A, C] by now, that newer
          // list stays.
          if (fresh && wd) wd->documents = std::move(*fresh);
          // Refused, and the hub's list did not come either: the change goes back by itself.
          else if (failed && wd && before && after && wd->documents == *after) wd->documents = *before;
          // Only a write that succeeded is announced as a change of the documents.
          if (!failed) changes::bump(changes::ChangeTopic::Documents);
          c2.notify();
        });
      },
      "Document change not saved", w, cx);
}

// Looks for the list holding the document, in shown and other workspaces alike, and fills the rest
// from that list's workspace. The first match wins.
DocumentScope document_scope(const Sidebar& s, std::string_view document_id) {
  DocumentScope scope;
  const WorkspaceDocuments* held = nullptr;
  for (const auto* lists : {&s.documents, &s.other_workspace_documents})
    for (const WorkspaceDocuments& wd : *lists)
      for (const api::DocumentEntry& d : wd.documents)
        if (!held && d.id == document_id) held = &wd;
  if (held) {
    scope.workspace_id = held->workspace_id;
  } else if (s.workspace_id && *s.workspace_id != kGeneralWorkspace) {
    // With no holding list the shown workspace stands in. The general one is excluded, which
    // leaves the id empty and makes the function return an empty scope below.
    scope.workspace_id = *s.workspace_id;
    for (const WorkspaceDocuments& wd : s.documents)
      if (wd.workspace_id == scope.workspace_id) held = &wd;
  }
  if (scope.workspace_id.empty()) return scope;
  // The workspace may be known while no list of it is held; its documents then stay empty, but
  // groups, spaces and name are still filled.
  if (held) scope.documents = held->documents;
  scope.groups = group_link_targets(s, scope.workspace_id);
  scope.spaces = space_link_targets(s, scope.workspace_id);
  for (const api::WorkspaceSummary& w : s.workspaces)
    if (w.id == scope.workspace_id) scope.workspace_name = w.name;
  return scope;
}

NamePairs linked_to_space(const Sidebar& s, const std::string& space_id) {
  NamePairs out;
  for (const WorkspaceDocuments& wd : s.documents) {
    // In the General view a list counts when its workspace is among those the sidebar knows;
    // otherwise only the shown workspace's list does.
    const bool in_view = s.all_workspaces ? std::any_of(s.workspaces.begin(), s.workspaces.end(),
                                                        [&](const api::WorkspaceSummary& w) { return w.id == wd.workspace_id; })
                                          : s.workspace_id && *s.workspace_id == wd.workspace_id;
    if (!in_view) continue;
    for (const ::documents::TreeRow& row : ::documents::flatten_tree(wd.documents)) {
      const api::DocumentEntry& d = *row.entry;
      // Asks whether a link exists instead of walking the links, so a document linked twice to the
      // space is still listed once.
      const bool linked = std::any_of(d.links.begin(), d.links.end(), [&](const api::DocumentLink& l) {
        return l.kind == api::DocumentLinkKind::Space && l.id == space_id;
      });
      if (linked) out.emplace_back(d.id, d.title.empty() ? "Untitled" : d.title);
    }
  }
  return out;
}

void replace_entry(Sidebar& s, const api::DocumentEntry& entry, gui::Context<Sidebar>& cx) {
  for (auto* lists : {&s.documents, &s.other_workspace_documents})
    for (auto& wd : *lists) {
      // The workspace is taken from the entry itself, so an entry is never written into another
      // workspace's list.
      if (wd.workspace_id != entry.workspace_id) continue;
      for (auto& d : wd.documents)
        if (d.id == entry.id) {
          // Overwrites the entry where it stands, keeping its index in the list.
          d = entry;
          cx.notify();
          return;
        }
      // The workspace's list was found but lacks the document, so the search ends without a
      // redraw.
      return;
    }
}

}  // namespace documents

}  // namespace sidebar
