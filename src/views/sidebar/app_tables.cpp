#include "views/sidebar/app_tables.h"

#include "views/sidebar/tree_folds.h"

namespace sidebar {

RowHandle row_handle(const Sidebar& sidebar, std::string_view space_id) { return row_picture(sidebar, space_id); }

RowHandle workspace_row_state(const Sidebar& sidebar, std::string_view workspace_id) {
  // Its own picture only: a workspace has no ancestors to lend one, and the walk of every space
  // looking for some cost each frame as much as the whole tree.
  auto it = sidebar.pictures.find("workspace:" + std::string(workspace_id));
  return it == sidebar.pictures.end() ? nullptr : it->second.image;
}

WorkspaceEntry workspace_entry(const Sidebar& sidebar, std::string_view workspace_id) {
  WorkspaceEntry e;
  for (const api::WorkspaceSummary& w : sidebar.workspaces) {
    if (w.id != workspace_id) continue;
    e.id = w.id;
    e.name = w.name;
    e.icon = w.icon;
    e.appearance = w.appearance;
    e.known = true;
    break;
  }
  e.row = workspace_row_state(sidebar, workspace_id);
  return e;
}

void find_entry(const Sidebar& sidebar, const api::SpaceSummary& space, std::vector<OutlineEntry>& out, unsigned depth) {
  OutlineEntry e;
  e.id = space.id;
  e.label = space.kind == api::SpaceKind::Brain ? "Documents" : space.name;
  e.kind = space.kind;
  e.depth = depth;
  if (space.kind != api::SpaceKind::Worktree && space.git && !space.git->repo_name.empty()) e.repository = space.git->repo_name;
  // The space's own picture only: a child without one draws its own default, not its parent's.
  if (auto it = sidebar.pictures.find(space.id); it != sidebar.pictures.end() && it->second.image)
    e.row = it->second.image;
  out.push_back(std::move(e));
  for (const api::SpaceSummary& child : space.children) find_entry(sidebar, child, out, depth + 1);
}

namespace app_tables {

void append_space_outlines(const Sidebar& sidebar, std::span<const api::SpaceSummary> spaces,
                           std::vector<SpaceOutline>& out) {
  out.reserve(out.size() + spaces.size());
  for (const api::SpaceSummary& space : spaces) {
    SpaceOutline outline{space.id, space.name, {}};
    find_entry(sidebar, space, outline.entries);
    out.push_back(std::move(outline));
  }
}

void insert_row_handles(const Sidebar& sidebar, std::span<const api::SpaceSummary> spaces,
                        std::unordered_map<std::string, RowHandle>& out) {
  out.reserve(out.size() + spaces.size());
  for (const api::SpaceSummary& space : spaces) {
    if (!space.icon) continue;
    if (RowHandle row = row_handle(sidebar, space.id)) out.insert_or_assign(space.id, std::move(row));
  }
}

}  // namespace app_tables

}  // namespace sidebar
