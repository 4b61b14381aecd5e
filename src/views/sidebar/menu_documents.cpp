// The menu of a documents-tree row: a folder makes documents and folders in it; a document opens
// and links to its workspace's groups and spaces; both rename and delete.
#include <memory>

#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "views/dialogs/dialogs.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/open.h"
#include "views/sidebar/requests.h"
#include "views/sidebar/tree_lists.h"

namespace sidebar {

namespace {

using Action = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// The click handler holds the weak handle and reaches the sidebar through `update`, which hands
// `action` a live `Sidebar&` with its own context. An entry can stay on screen longer than the
// call that built it, so an action must capture ids or copies, not a reference to the sidebar or
// its lists.
menu::MenuEntry doc_item(std::string label, std::string_view icon, const gui::WeakEntity<Sidebar>& sidebar, Action action) {
  return menu::MenuEntry::item(gui::SharedString(std::move(label)))
      .with_icon(menu::icon::Named{icon})
      .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
      });
}

// Returns a pointer into the sidebar's live list, so edits through it show in the tree. It is good
// only until those vectors change: look it up again in every callback instead of keeping it. Null
// means that the workspace is in neither list, and callers then go on without a local edit.
std::vector<api::DocumentEntry>* documents_of(Sidebar& s, const std::string& workspace) {
  for (WorkspaceDocuments& wd : s.documents)
    if (wd.workspace_id == workspace) return &wd.documents;
  for (WorkspaceDocuments& wd : s.other_workspace_documents)
    if (wd.workspace_id == workspace) return &wd.documents;
  return nullptr;
}

// The single `listing` counts only while one workspace is shown and it is the one asked for;
// otherwise the per-workspace listings are searched, the shown ones before the others. Null when
// none of them has the workspace, which the link targets turn into empty lists.
const api::SpaceListing* listing_of(const Sidebar& s, const std::string& workspace) {
  if (!s.all_workspaces && s.workspace_id == workspace && s.listing) return &*s.listing;
  for (const WorkspaceListing& wl : s.workspace_listings)
    if (wl.workspace_id == workspace) return &wl.listing;
  for (const WorkspaceListing& wl : s.other_workspace_listings)
    if (wl.workspace_id == workspace) return &wl.listing;
  return nullptr;
}

// The general workspace counts as no workspace here. `create_document` and `new_folder_dialog` do
// nothing on an empty answer, so while it is shown documents can be made only through the `_in`
// variants, which are told the workspace.
std::optional<std::string> documents_workspace(const Sidebar& s) {
  if (s.workspace_id && *s.workspace_id != kGeneralWorkspace) return s.workspace_id;
  return std::nullopt;
}

// A made document or folder joins its workspace's list at once (a document opens), then the list
// comes back from the hub. A refusal is the hub's own words.
void made_document(Sidebar& s, std::function<api::Result<api::DocumentDetail>(const api::ApiClient&)> make, bool open, gui::Window& w,
                   gui::Context<Sidebar>& cx) {
  // The closure takes its own client, so the background work does not touch the sidebar, which may
  // be gone before the hub answers.
  auto work = std::make_shared<gui::Task<api::Result<api::DocumentDetail>>>(
      cx.background_spawn([client = s.client, make = std::move(make)] { return make(client); }));
  // The window is looked up again by id after the wait; the reference `w` belongs to this call
  // only and must not be carried into the coroutine.
  const gui::WindowId window_id = w.id();
  cx.spawn([work, window_id, open](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      api::Result<api::DocumentDetail> made = co_await answer;
      gui::App* app = acx.app();
      if (!app) co_return;
      app->update_window(window_id, [&](gui::Window& win, gui::App& a) {
        self.update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          // Nothing was added to the list before the answer, so a refusal has nothing to undo and
          // only the message is shown.
          if (!made) {
            kit::push_notification(win, c.app(), gui::SharedString(made.error().message));
            return;
          }
          const api::DocumentEntry& entry = made->entry;
          // The workspace comes from the hub's answer, not from the caller. If its documents are
          // not loaded there is no list to add to, and the entry comes with the reload below.
          // Adding before opening means that the tree already has the entry when its page is
          // shown.
          if (auto* docs = documents_of(me, entry.workspace_id)) docs->push_back(entry);
          if (open) open_target(me, state::page::Document{entry.id}, c);
          // The request is empty and reports success: the making is already done, and this call is
          // wanted only for the reload that follows a change.
          documents::send_change(me, entry.workspace_id, [](const api::ApiClient&) { return api::Result<void>(); }, win, c);
        });
      });
    }).detach();
}

// Collects the entry and everything below it, level by level. `out` grows while it is walked, so
// it is read by index: `push_back` may move its storage and break iterators. With A and folder G
// in F, and B in G, it goes from F to F, A, G and then to F, A, G, B, whatever the order of
// `docs`. The entry itself always comes first and is counted. Parent links have to form a tree, as
// a loop among them would keep the walk going.
std::vector<std::string> with_descendants(const std::vector<api::DocumentEntry>& docs, const std::string& id) {
  std::vector<std::string> out{id};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const api::DocumentEntry& d : docs)
      if (d.parent_id && *d.parent_id == out[i]) out.push_back(d.id);
  return out;
}

}  // namespace

void create_document(Sidebar& s, std::optional<std::string> parent, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (const std::optional<std::string> workspace = documents_workspace(s)) create_document_in(s, *workspace, std::move(parent), w, cx);
}

void create_document_in(Sidebar& s, const std::string& workspace, std::optional<std::string> parent, gui::Window& w,
                        gui::Context<Sidebar>& cx) {
  // The folder is opened before the request, so the new document is visible as soon as it joins
  // the list. It stays open if the hub refuses.
  if (parent) s.open_folders.insert(*parent);
  // The `false` asks for a document; `new_folder_dialog_in` passes `true` in the same place to get
  // a folder.
  made_document(
      s, [workspace, parent](const api::ApiClient& c) { return c.post_documents(workspace, parent, false, "", std::nullopt); },
      true, w, cx);
}

void new_folder_dialog(Sidebar& s, std::optional<std::string> parent, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (const std::optional<std::string> workspace = documents_workspace(s)) new_folder_dialog_in(s, *workspace, std::move(parent), w, cx);
}

void new_folder_dialog_in(Sidebar& s, const std::string& workspace, std::optional<std::string> parent, gui::Window& w,
                          gui::Context<Sidebar>& cx) {
  if (parent) s.open_folders.insert(*parent);
  // The prompt's callbacks run after this function has returned, so they share a client of their
  // own instead of reaching into the sidebar.
  auto client = std::make_shared<const api::ApiClient>(s.client);
  // Carries the made folder from the first callback, which can return only success or an error, to
  // `with_done`, which has the window and app needed to show it.
  auto made = std::make_shared<std::optional<api::DocumentDetail>>();
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  dialogs::open_prompt(dialogs::PromptOptions::make("New folder",
                                                    [client, made, workspace, parent](std::string text) -> api::Result<void> {
                                                      auto r = client->post_documents(workspace, parent, true, text, std::nullopt);
                                                      if (!r) return r.take_error();
                                                      *made = std::move(*r);
                                                      return {};
                                                    })
                           .with_placeholder("Folder name")
                           .with_confirm_label("Create")
                           .with_done([weak, made](gui::Window& win, gui::App& app) {
                             // Without a made folder there is nothing to add to the tree.
                             if (!*made) return;
                             api::DocumentDetail folder = std::move(**made);
                             weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                               // The folder exists already, so this `make` just hands it back and
                               // the hub is not asked a second time. Going through `made_document`
                               // gives it the same list insert and reload as a new document;
                               // `false` leaves the open page as it is.
                               made_document(me, [folder](const api::ApiClient&) { return api::Result<api::DocumentDetail>(folder); },
                                             false, win, c);
                             });
                           }),
                       w, cx.app());
}

namespace {

void rename_document_dialog(Sidebar& s, const api::DocumentEntry& entry, gui::Window& w, gui::Context<Sidebar>& cx) {
  auto client = std::make_shared<const api::ApiClient>(s.client);
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  const bool folder = entry.kind == api::DocumentKind::Folder;
  dialogs::open_prompt(dialogs::PromptOptions::make(gui::SharedString(std::string_view(folder ? "Rename folder" : "Rename document")),
                                                    [client, id = entry.id](std::string text) -> api::Result<void> {
                                                      // Only the title is sent. The absent arguments stand
                                                      // for parts that are not being changed; the last one
                                                      // is where `toggle_link` passes its links.
                                                      auto r = client->patch_document(id, text, std::nullopt, std::nullopt);
                                                      if (!r) return r.take_error();
                                                      return {};
                                                    })
                           .with_value(gui::SharedString(entry.title))
                           .with_confirm_label("Rename")
                           .with_done([weak, ws = entry.workspace_id](gui::Window& win, gui::App& app) {
                             weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                               documents::send_change(me, ws, [](const api::ApiClient&) { return api::Result<void>(); }, win, c);
                             });
                           }),
                       w, cx.app());
}

void delete_document(Sidebar& s, const api::DocumentEntry& entry, gui::Window& w, gui::Context<Sidebar>& cx) {
  // What will go is worked out before the question is asked, and the confirmed step uses the same
  // ids, so the count in the message matches what leaves the tree. With no list loaded, only the
  // entry itself is known.
  const std::vector<api::DocumentEntry>* docs = documents_of(s, entry.workspace_id);
  const std::vector<std::string> going = docs ? with_descendants(*docs, entry.id) : std::vector<std::string>{entry.id};
  std::string message = "This cannot be undone.";
  if (entry.kind == api::DocumentKind::Folder) {
    // `going` includes the folder itself, hence the minus one. A folder with A and G, and B in G,
    // gives four ids and "The 3 items inside it go too. This cannot be undone." An empty folder
    // gives 0 and keeps the plain message.
    const std::size_t inside = going.size() - 1;
    if (inside == 1) message = "The 1 item inside it goes too. " + message;
    else if (inside > 1) message = "The " + std::to_string(inside) + " items inside it go too. " + message;
  }
  // Without a confirm hook nothing is deleted, since the question could not be asked.
  if (!s.hooks.confirm) return;
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  const std::string title = (entry.kind == api::DocumentKind::Folder ? "Delete the folder “" : "Delete “") + entry.title + "”?";
  s.hooks.confirm(Confirmation{title, message, "Delete"},
                  [weak, going, id = entry.id, ws = entry.workspace_id](gui::Window& win, gui::App& app) {
                    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                      // The page of a document that goes gives way first.
                      if (const auto* open = std::get_if<state::page::Document>(&me.open_target))
                        if (std::find(going.begin(), going.end(), open->id) != going.end()) open_target(me, state::page::Home{}, c);
                      // The entry and all inside it leave the tree at once; the reload confirms, and a
                      // refusal brings them back.
                      std::optional<std::vector<api::DocumentEntry>> before;
                      // Looked up afresh: the lists may have changed while the question was open,
                      // so the pointer `docs` from above must not be used here.
                      if (auto* list = documents_of(me, ws)) {
                        // The copy has to be taken before the erase, as it is what a refusal puts
                        // back. With no list loaded `before` stays empty and there is nothing to
                        // restore.
                        before = *list;
                        std::erase_if(*list, [&](const api::DocumentEntry& d) {
                          return std::find(going.begin(), going.end(), d.id) != going.end();
                        });
                      }
                      // One request goes out, for the chosen entry; the ids of what is inside it
                      // serve only the local list and the open page.
                      documents::send_change(me, ws, [id](const api::ApiClient& cl) { return cl.delete_document(id); }, win, c,
                                             std::move(before));
                    });
                  },
                  w, cx.app());
}

void toggle_link(Sidebar& s, const api::DocumentEntry& entry, api::DocumentLinkKind kind, const std::string& target, gui::Window& w,
                 gui::Context<Sidebar>& cx) {
  // `entry` is a copy from when the menu was built, so its links are only the fallback. The live
  // entry's links win when found: the whole list is sent below, and starting from an old copy
  // would drop links made since.
  std::vector<api::DocumentLink> links = entry.links;
  if (auto* docs = documents_of(s, entry.workspace_id))
    for (const api::DocumentEntry& d : *docs)
      if (d.id == entry.id) links = d.links;
  // A link is the same only if kind and id both match, as a group and a space are told apart by
  // kind. From {Group g, Space s}, toggling Space s leaves {Group g}; toggling it again appends
  // Space s at the end.
  auto it = std::find_if(links.begin(), links.end(), [&](const api::DocumentLink& l) { return l.kind == kind && l.id == target; });
  if (it != links.end()) links.erase(it);
  else links.push_back(api::DocumentLink{kind, target});
  // Shown at once; a refusal the hub's list cannot replace takes it back.
  std::optional<std::vector<api::DocumentEntry>> before;
  if (auto* docs = documents_of(s, entry.workspace_id)) {
    before = *docs;
    for (api::DocumentEntry& d : *docs)
      if (d.id == entry.id) d.links = links;
  }
  cx.notify();
  documents::send_change(
      s, entry.workspace_id,
      [id = entry.id, links](const api::ApiClient& c) -> api::Result<void> {
        // Sends the complete list, not the one change. Taking off the last link sends an empty
        // list, which is different from the absent value that `rename_document_dialog` passes to
        // leave links alone.
        auto r = c.patch_document(id, std::nullopt, std::nullopt, links);
        if (!r) return r.take_error();
        return {};
      },
      w, cx, std::move(before));
}

}  // namespace

// Pairs of id and name in the listing's order; empty when the workspace's listing is not known.
NamePairs group_link_targets(const Sidebar& s, const std::string& workspace) {
  NamePairs out;
  if (const api::SpaceListing* l = listing_of(s, workspace))
    for (const api::GroupListing& g : l->groups) out.emplace_back(g.id, g.name);
  return out;
}

// Worktrees and nested spaces can be linked as their parents can; the brain space is no place a
// document is linked to.
NamePairs space_link_targets(const Sidebar& s, const std::string& workspace) {
  NamePairs out;
  if (const api::SpaceListing* l = listing_of(s, workspace)) {
    // Spaces inside groups come first, group by group, then the ungrouped ones; both calls append
    // to the same list.
    for (const api::GroupListing& g : l->groups) collect_space_pairs(g.spaces, out);
    collect_space_pairs(l->ungrouped, out);
  }
  return out;
}

menu::MenuEntry choice_menu_item(const api::DocumentEntry& entry, const gui::WeakEntity<Sidebar>& sidebar, api::DocumentLinkKind kind,
                                 const std::string& target_id, const std::string& target_name, std::string_view icon) {
  menu::MenuEntry e = doc_item(target_name, icon, sidebar, [entry, kind, target_id](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    toggle_link(s, entry, kind, target_id, w, c);
  });
  // The tick shows the links as they were when the menu was built, while a click works from the
  // live list through `toggle_link`.
  e.checked = std::any_of(entry.links.begin(), entry.links.end(),
                          [&](const api::DocumentLink& l) { return l.kind == kind && l.id == target_id; });
  return e;
}

// Handlers capture the entry or its id by value, because the list it came from can be reloaded
// while the menu is open. Folders get create entries where documents get "Open" and "Link to"; the
// rest is shared.
Entries document_menu_entries(const Sidebar& s, const api::DocumentEntry& entry, const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  if (entry.kind == api::DocumentKind::Folder) {
    // Made in the folder's own workspace, also while the General view shows every workspace.
    out = document_create_entries(entry.workspace_id, entry.id, sidebar);
  } else {
    out.push_back(doc_item("Open", "open", sidebar, [id = entry.id](Sidebar& sb, gui::Window&, gui::Context<Sidebar>& c) {
      open_target(sb, state::page::Document{id}, c);
    }));
    Entries choices;
    const NamePairs groups = group_link_targets(s, entry.workspace_id);
    const NamePairs spaces = space_link_targets(s, entry.workspace_id);
    for (const auto& [id, name] : groups) choices.push_back(choice_menu_item(entry, sidebar, api::DocumentLinkKind::Group, id, name, "folder"));
    // The separator needs entries on both sides, so a workspace with only groups or only spaces
    // gets none.
    if (!groups.empty() && !spaces.empty()) choices.push_back(menu::MenuEntry::sep());
    for (const auto& [id, name] : spaces) choices.push_back(choice_menu_item(entry, sidebar, api::DocumentLinkKind::Space, id, name, "branch"));
    // Keeps the submenu from opening empty: a single disabled line says why there is nothing to
    // choose.
    if (choices.empty()) {
      menu::MenuEntry none = menu::MenuEntry::item("No groups or spaces yet");
      none.disabled = true;
      choices.push_back(std::move(none));
    }
    out.push_back(menu::MenuEntry::item("Link to").with_icon(menu::icon::Named{"pull-request"}).submenu(std::move(choices)));
  }
  out.push_back(menu::MenuEntry::sep());
  out.push_back(doc_item("Rename…", "pencil", sidebar,
                         [entry](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { rename_document_dialog(sb, entry, w, c); }));
  menu::MenuEntry del =
      doc_item("Delete…", "trash", sidebar, [entry](Sidebar& sb, gui::Window& w, gui::Context<Sidebar>& c) { delete_document(sb, entry, w, c); });
  del.danger = true;
  out.push_back(std::move(del));
  return out;
}

}  // namespace sidebar
