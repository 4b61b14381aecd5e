#pragma once
// The sidebar's dialogs: renames, moving a space into a group, branch names, new workspaces,
// groups and spaces, icons and pairing a host. Texts go to the hub exactly as typed; every
// dialog ends with the sidebar reloading its listings, which replaces any local change.
#include <optional>
#include <string>
#include <utility>

#include "api/records/icon.h"
#include "views/dialogs/dialogs.h"
#include "views/sidebar/state.h"
#include "views/ui/entity_icons.h"

namespace sidebar {

// Opens the shared prompt; once it is done (for apply-first prompts: after every finished
// submit, failed or not) the sidebar refreshes, while it still exists.
void show_dialog(dialogs::PromptOptions options, gui::Window& w, gui::Context<Sidebar>& cx);

// Renames apply at once (trimmed) and send the text; a failure is a notice and the reload undoes it.
void rename_group_dialog(Sidebar& s, const std::string& group_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx);
void rename_space_dialog(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx);
// "Move {name} to a group": a group's name, a new name, or the empty text to ungroup.
void move_to_group_dialog(Sidebar& s, const api::SpaceSummary& space, std::optional<std::string> initial, gui::Window& w,
                          gui::Context<Sidebar>& cx);
void rename_branch_dialog(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx);
// Creates a workspace and shows it.
void create_workspace_dialog(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx);
// No workspace given: the shown one.
void new_group_dialog(Sidebar& s, std::optional<std::string> workspace, gui::Window& w, gui::Context<Sidebar>& cx);

struct GroupChoice {
  std::string id;
  std::string name;
};
// The folder of a new space: the system's folder chooser on this computer's hub (then its icon
// picker), else a prompt for a path that may be created.
void new_space_dialog(Sidebar& s, std::optional<GroupChoice> group, std::optional<std::string> workspace, gui::Window& w,
                      gui::Context<Sidebar>& cx);

struct IconTarget {
  entity_icon::EntityIconKind kind = entity_icon::EntityIconKind::Space;
  std::string id;
  std::string label;
  std::optional<api::IconAppearance> appearance;
};
void change_icon_dialog(Sidebar& s, IconTarget target, gui::Window& w, gui::Context<Sidebar>& cx);

// "Add host": a pairing link, or a host address followed by its code. The host is paired off the
// main thread (the dialog stays open with the reason when it cannot be); then the sidebar asks
// the application to show it.
void add_host_dialog(Sidebar& s, std::optional<std::string> link, gui::Window& w, gui::Context<Sidebar>& cx);


}  // namespace sidebar
