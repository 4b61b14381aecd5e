/*
 * Opens the sidebar's dialogs for renaming, moving and creating things, changing icons and adding
 * a host. Most pass through show_dialog, which adds a sidebar refresh after the dialog's own done
 * action. Submit functions work on a copied API client and copied ids, and leave what the done
 * step needs in shared objects guarded by a mutex. Callbacks reach the sidebar through a weak
 * handle. Group and space renames share rename_prompt, which shows a name early and can take it
 * back. With a local connection, a new space starts from a folder chooser and ends in the icon
 * picker.
 */
#include "views/sidebar/dialog_prompts.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "gui/window.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "hosts/pair.h"
#include "state/changes.h"
#include "views/pickers/icon_picker.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_scope.h"
#include "views/ui/location_chips.h"

namespace sidebar {

namespace {

using Client = std::shared_ptr<const api::ApiClient>;

// The copy lets a request outlive the sidebar, and a later assignment to the sidebar's client does
// not redirect a dialog that is already open.
Client shared_client(const Sidebar& s) { return std::make_shared<const api::ApiClient>(s.client); }

// Returns a view into the caller's text, so that text must outlive the result. Inner blanks stay:
// "  a b " gives "a b", and a text of blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// What the submit found, for the step after it (a mutex each: the submit runs off the main thread).
class ResultCell {
 public:
  void put(std::string v) {
    std::lock_guard<std::mutex> g(lock_);
    value_ = std::move(v);
  }
  // Empties the cell, so a value is acted on once; after a submit that stored nothing the result
  // is none.
  std::optional<std::string> take() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(value_, std::nullopt);
  }

 private:
  std::mutex lock_;
  std::optional<std::string> value_;
};

// The workspace whose listing (all workspaces shown) holds the group; none when it is nowhere.
std::optional<std::string> workspace_of_group(const Sidebar& s, const std::string& group_id) {
  // The ids of the groups decide, and the first match wins. The caller falls back to the shown
  // workspace when there is no match.
  for (const WorkspaceListing& wl : s.workspace_listings)
    for (const api::GroupListing& g : wl.listing.groups)
      if (g.id == group_id) return wl.workspace_id;
  return std::nullopt;
}

// The new-space request: the space, then, for a group, the move into it. A space the first call
// made stays when the second fails.
api::Result<std::string> make_space(const api::ApiClient& c, const std::string& path, const std::optional<std::string>& workspace,
                                    const std::optional<std::string>& group, bool create) {
  auto made = c.post_spaces(path, workspace, create);
  if (!made) return made.take_error();
  // The move needs the id from the first reply, so the two requests cannot be swapped or sent
  // together.
  if (group)
    if (auto moved = c.post_space_group(made->id, api::SpaceGroupMove::into(*group)); !moved) return moved.take_error();
  return made->id;
}

// The last normal component of the folder; the whole path when there is none.
std::string folder_label(const std::filesystem::path& path) {
  std::string last;
  for (const std::filesystem::path& part : path) {
    const std::string p = part.string();
    // Iterating "/home/me/code/" yields "/", "home", "me", "code" and an empty last part; skipping
    // the root and the empty part leaves "code".
    if (!p.empty() && p != "/") last = p;
  }
  // "/" leaves nothing and is returned whole, as is a path ending in "..", whose last part would
  // say little as a label.
  if (last.empty() || last == "." || last == "..") return path.string();
  return last;
}

}  // namespace

void show_dialog(dialogs::PromptOptions options, gui::Window& w, gui::Context<Sidebar>& cx) {
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  // The dialog's own action is taken out before options is moved from and its done action
  // replaced. It may be absent or empty, so both are checked before the call.
  std::shared_ptr<const dialogs::WindowAction> own = options.done;
  options = std::move(options).with_done([own, weak](gui::Window& win, gui::App& app) {
    // The dialog's own action comes first, so a workspace switch or a restored name is in place
    // when the refresh is asked for.
    if (own && *own) (*own)(win, app);
    weak.update(app, [](Sidebar& s, gui::Context<Sidebar>& c) { refresh_after_change(s, c); });
  });
  dialogs::open_prompt(std::move(options), w, cx.app());
}

namespace {

// What a rename showed at once, and whether the hub refused it.
struct RenameOutcome {
  // Guards both fields: the apply step sets shown, the submit sets refused, and the done step
  // reads them together.
  std::mutex lock;
  std::optional<std::string> shown;
  bool refused = false;
};

// Both id and name must match, so a name that has changed since is left alone. With "api" renamed
// to "core" and refused, a row still reading "core" goes back to "api", while one that a reload
// has set to "web" stays "web". Children are searched to any depth.
void restore_space(api::SpaceSummary& sp, const std::string& id, const std::string& shown, const std::string& before) {
  if (sp.id == id && sp.name == shown) sp.name = before;
  for (api::SpaceSummary& c : sp.children) restore_space(c, id, shown, before);
}

// The id is compared with groups and spaces alike, so one function serves both kinds of rename.
// Spaces are looked for inside the groups and among the ungrouped ones.
void restore_name(api::SpaceListing& l, const std::string& id, const std::string& shown, const std::string& before) {
  for (api::GroupListing& g : l.groups) {
    if (g.id == id && g.name == shown) g.name = before;
    for (api::SpaceSummary& sp : g.spaces) restore_space(sp, id, shown, before);
  }
  for (api::SpaceSummary& sp : l.ungrouped) restore_space(sp, id, shown, before);
}

// The new name shows at once. A refused one goes back to the name before it wherever the sidebar
// still shows it, so that a reload which fails too leaves no name the hub does not hold.
dialogs::PromptOptions rename_prompt(gui::SharedString title, std::string id, std::string before, gui::SharedString failure_words,
                                     std::function<api::Result<void>(const std::string&)> write, gui::WeakEntity<Sidebar> weak) {
  // Shared by the submit, apply and done closures, which have no other way to learn of each
  // other's results.
  auto outcome = std::make_shared<RenameOutcome>();
  return dialogs::PromptOptions::make(std::move(title),
                                      [write = std::move(write), outcome](std::string text) -> api::Result<void> {
                                        // The request is made before the lock is taken, so the
                                        // apply step on the main thread does not wait for the
                                        // network.
                                        api::Result<void> r = write(text);
                                        if (!r) {
                                          std::lock_guard<std::mutex> g(outcome->lock);
                                          outcome->refused = true;
                                        }
                                        return r;
                                      })
      .with_value(gui::SharedString(before))
      .with_apply_now(std::move(failure_words),
                      [weak, id, outcome](const std::string& text, gui::Window&, gui::App& app) {
                        weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) {
                          rename_locally(s, id, text, c);
                          // Kept in trimmed form, because the restore step compares it character
                          // for character with the names in the listings. A blank text records
                          // nothing, which leaves nothing to take back.
                          std::string shown(trimmed(text));
                          if (shown.empty()) return;
                          std::lock_guard<std::mutex> g(outcome->lock);
                          outcome->shown = std::move(shown);
                        });
                      })
      .with_done([weak, id, before, outcome](gui::Window&, gui::App& app) {
        std::optional<std::string> shown;
        {
          // The name is copied out in a scope of its own, so the lock is free again before the
          // sidebar is updated.
          std::lock_guard<std::mutex> g(outcome->lock);
          if (outcome->refused) shown = outcome->shown;
        }
        // There is nothing to undo when the rename was not refused, when no name was shown, or
        // when the shown name equals the old one.
        if (!shown || *shown == before) return;
        weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) {
          // The same group or space can be held in several of these listings, so all three places
          // are corrected. This runs ahead of the refresh that show_dialog adds, so the old name
          // is back even if that refresh brings no new data.
          if (s.listing) restore_name(*s.listing, id, *shown, before);
          for (WorkspaceListing& wl : s.workspace_listings) restore_name(wl.listing, id, *shown, before);
          for (WorkspaceListing& wl : s.other_workspace_listings) restore_name(wl.listing, id, *shown, before);
          c.notify();
        });
      });
}

}  // namespace

void rename_group_dialog(Sidebar& s, const std::string& group_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  // The write closure copies the client and the id, since the arguments are references that may be
  // gone by the time the user confirms.
  show_dialog(rename_prompt("Rename group", group_id, name, "Group name not saved",
                            [client, group_id](const std::string& text) { return client->patch_group_name(group_id, text); },
                            cx.weak_entity()),
              w, cx);
}

void rename_space_dialog(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  show_dialog(rename_prompt("Rename space", space.id, space.name, "Space name not saved",
                            [client, id = space.id](const std::string& text) { return client->patch_space_name(id, text); },
                            cx.weak_entity())
                  .with_hint(gui::SharedString(space.path)),
              w, cx);
}

// One request covers the three cases the hint describes. The text goes to the hub as typed, empty
// included, and nothing here looks up whether such a group exists. No row changes early, so the
// result appears through the refresh.
void move_to_group_dialog(Sidebar& s, const api::SpaceSummary& space, std::optional<std::string> initial, gui::Window& w,
                          gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  show_dialog(dialogs::PromptOptions::make("Move " + space.name + " to a group",
                                           [client, id = space.id](std::string text) {
                                             return client->post_space_group(id, api::SpaceGroupMove::new_group(std::move(text)));
                                           })
                  .with_hint("An existing group's name moves it there, a new name creates that group, and an empty name takes it "
                             "out of its group.")
                  .with_placeholder("Group name")
                  .with_value(gui::SharedString(initial.value_or("")))
                  .with_confirm_label("Move"),
              w, cx);
}

void rename_branch_dialog(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  // Empty when the space has no git data or no branch is known; the field then starts blank.
  const std::string branch = space.git && space.git->branch ? *space.git->branch : std::string();
  // Trimming drops the space left at the end when there is no branch, giving "Rename branch". The
  // view points into a temporary string, so it is copied to a string within the same expression.
  show_dialog(dialogs::PromptOptions::make(gui::SharedString(std::string(trimmed("Rename branch " + branch))),
                                           [client, id = space.id](std::string text) { return client->patch_space_branch(id, text); })
                  .with_hint("Renames the branch this checkout is on. A worktree named after it follows.")
                  .with_placeholder("feature/my-change")
                  .with_value(gui::SharedString(branch))
                  .with_confirm_label("Rename"),
              w, cx);
}

void create_workspace_dialog(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  // Carries the new workspace's id from the submit to the done step.
  auto cell = std::make_shared<ResultCell>();
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  show_dialog(dialogs::PromptOptions::make("Create workspace",
                                           [client, cell](std::string text) -> api::Result<void> {
                                             auto made = client->post_workspaces(text);
                                             if (!made) return made.take_error();
                                             cell->put(made->id);
                                             return {};
                                           })
                  .with_hint("A separate set of groups and spaces, like personal work or a client.")
                  .with_placeholder("Clients")
                  .with_confirm_label("Create workspace")
                  .with_done([cell, weak](gui::Window&, gui::App& app) {
                    // No id means that no workspace was made, and the sidebar stays where it is.
                    // Otherwise the switch happens before the refresh of show_dialog.
                    std::optional<std::string> id = cell->take();
                    if (!id) return;
                    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { me.switch_workspace(*id, c); });
                  }),
              w, cx);
}

void new_group_dialog(Sidebar& s, std::optional<std::string> workspace, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  // Settled when the dialog opens, so switching workspaces while it is up does not change where
  // the group goes.
  if (!workspace) workspace = s.workspace_id;
  show_dialog(dialogs::PromptOptions::make("New group",
                                           [client, workspace](std::string text) -> api::Result<void> {
                                             // The reply is used only to detect a failure; the
                                             // refresh is what brings the new group into the list.
                                             auto made = client->post_groups(text, workspace);
                                             if (!made) return made.take_error();
                                             return {};
                                           })
                  .with_placeholder("Group name")
                  .with_confirm_label("Create group"),
              w, cx);
}

void new_space_dialog(Sidebar& s, std::optional<GroupChoice> group, std::optional<std::string> workspace, gui::Window& w,
                      gui::Context<Sidebar>& cx) {
  const std::string title = group ? "New space in " + group->name : std::string("New space");
  // The caller's workspace wins, then the group's own when all workspaces are shown, then the
  // current one. With A current and the group listed under B, the space is made in B; falling
  // straight to the default would create it in A and then move it into a group of B.
  if (!workspace && group && s.all_workspaces) workspace = workspace_of_group(s, group->id);
  if (!workspace) workspace = s.workspace_id;
  std::optional<std::string> group_id = group ? std::optional<std::string>(group->id) : std::nullopt;
  Client client = shared_client(s);

  // A folder chooser browses this computer's disks, so for a connection that is not local the path
  // has to be typed.
  if (!s.client.connection()->is_local()) {
    show_dialog(dialogs::PromptOptions::make(gui::SharedString(title),
                                             [client, workspace, group_id](std::string text) -> api::Result<void> {
                                               // The final true lets the hub create a folder that
                                               // does not exist yet, as the hint promises. The
                                               // chooser's request below passes false, because the
                                               // folder was picked from existing ones.
                                               auto made = make_space(*client, text, workspace, group_id, true);
                                               if (!made) return made.take_error();
                                               return {};
                                             })
                    .with_hint("A folder or repository on this machine, or a new folder to create. Conversations started in it "
                               "run there.")
                    .with_placeholder("~/code/my-project")
                    .with_value("~/")
                    .with_confirm_label("Create space"),
                w, cx);
    return;
  }

  // The chooser answers on the main thread; the request runs on the background executor.
  const gui::WindowId window = w.id();
  // The answer arrives after this function has returned, when w, cx and s can no longer be used.
  // The closure therefore takes the window's id, a weak sidebar and an async app handle.
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  gui::AsyncApp acx = cx.app().to_async();
  cx.app().platform().prompt_for_paths(
      gui::PathPromptOptions::open_folder(title), [weak, acx, window, client, workspace, group_id](gui::PathPromptResult r) {
        // Without a result or a chosen path nothing is created and no message appears.
        if (!r || r->empty()) return;
        gui::App* app = acx.app();
        if (!app) return;
        // One folder makes one space, so just the first path is read.
        const std::filesystem::path folder = r->front();
        // The label is worked out now because the icon picker needs a name before any listing has
        // to contain the new space.
        std::string label = folder_label(folder);
        std::string path = folder.string();
        app->spawn([weak, window, client, workspace, group_id, label, path](gui::AsyncApp a) -> gui::Task<void> {
             // The HTTP work runs in the background so that the interface stays responsive; the
             // coroutine resumes with the result at the co_await.
             auto task = a.background_spawn([client, workspace, group_id, path] { return make_space(*client, path, workspace, group_id, false); });
             api::Result<std::string> made = co_await std::move(task);
             // The app is looked up again, since it may have closed while the request was under
             // way.
             gui::App* app2 = a.app();
             if (!app2) co_return;
             app2->update_window(window, [&](gui::Window& win, gui::App& ap) {
               weak.update(ap, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                 if (!made) {
                   // There is no prompt on this path to show the error in, so it becomes a
                   // notification; the typed variant above returns its error to the dialog
                   // instead.
                   kit::push_notification(win, c.app(), gui::SharedString(made.error().message));
                   return;
                 }
                 // Called by hand because this path does not go through show_dialog.
                 refresh_after_change(me, c);
                 // A new space has no chosen appearance, hence the empty last field. The picker
                 // opens after the space exists, so leaving it untouched does not undo the
                 // creation.
                 change_icon_dialog(me, IconTarget{entity_icon::EntityIconKind::Space, *made, label, std::nullopt}, win, c);
               });
             });
           }).detach();
      });
}

void change_icon_dialog(Sidebar& s, IconTarget target, gui::Window& w, gui::Context<Sidebar>& cx) {
  Client client = shared_client(s);
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  // The picture the row draws, so that the picker offers it as the current icon.
  const api::Image* picture = nullptr;
  // Workspaces and spaces are looked up in different ways, as a space's picture is kept under its
  // bare id and a workspace's is not. A space without a picture of its own yields null here, not
  // its parent's picture.
  if (target.kind == entity_icon::EntityIconKind::Workspace) picture = workspace_image(s, target.id);
  else if (auto it = s.pictures.find(target.id); it != s.pictures.end() && it->second.image) picture = &*it->second.image;
  // The picture is a raw pointer into data the sidebar owns, so it is handed over at once and no
  // callback captures it.
  icon_picker::Subject subject{target.appearance, target.label, ui::decoded_picture(picture), target.kind};
  // The icon picker is not a prompt and bypasses show_dialog, so it gets the refresh as its own
  // callback.
  icon_picker::inputs(std::move(subject), icon_picker::apply_to_item(client, target.kind, target.id),
                      [weak](gui::Window&, gui::App& app) {
                        weak.update(app, [](Sidebar& s, gui::Context<Sidebar>& c) { refresh_after_change(s, c); });
                      },
                      w, cx.app());
}

void add_host_dialog(Sidebar& /*s*/, std::optional<std::string> link, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Shared between the submit, which passes the slot to the pairing call, and the done step, which
  // takes the key out of it.
  auto paired = std::make_shared<corvex::remote::registry::PairedSlot>();
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  show_dialog(dialogs::PromptOptions::make("Add host",
                                           [paired](std::string text) -> api::Result<void> {
                                             // Pairs off the main thread; a refusal keeps the dialog open with its words.
                                             if (auto r = corvex::remote::registry::pair_in_background(text, *paired); !r)
                                               return api::Failure(r.error().message);
                                             return {};
                                           })
                  .with_hint("Paste the corvex:// link from the other computer (corvex pair), or one of its URLs followed by "
                             "the code it shows.")
                  .with_placeholder("corvex://pair?…  or  http://192.168.1.20:4780 ABCDE-FGHJK")
                  .with_value(gui::SharedString(link.value_or("")))
                  .with_confirm_label("Pair")
                  .with_done([paired, weak](gui::Window&, gui::App& app) {
                    std::optional<std::string> key;
                    {
                      std::lock_guard<std::mutex> g(paired->mutex);
                      // Taking the key leaves the slot empty, so one pairing leads to at most one
                      // switch. The scope releases the lock before the event is emitted.
                      key = std::exchange(paired->key, std::nullopt);
                    }
                    // Without a key there is no host to switch to.
                    if (!key) return;
                    // The sidebar does not change hosts itself; it emits an event and leaves the
                    // switch to whoever subscribes to it.
                    weak.update(app, [&](Sidebar&, gui::Context<Sidebar>& c) { c.emit(SidebarEvent(SwitchHost{*key})); });
                  }),
              w, cx);
}

}  // namespace sidebar
