#pragma once
// What the application copies out of the sidebar before it hands a page its data: a workspace's
// entry, the outline of spaces with their children and the row images of spaces. Each table is built in one pass over the sidebar's records, in the sidebar's order,
// into a table the caller owns; texts are copied, and a later record with the same key replaces
// an earlier one. Only the row images are shared, so a page may keep them across frames.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/client.h"
#include "api/records/listing.h"
#include "api/records/space.h"
#include "views/sidebar/state.h"

namespace sidebar {

// A row's picture as the pages keep it.
using RowHandle = std::shared_ptr<const api::Image>;

// The picture kept for the space's row, else that of the nearest enclosing space; none when no
// row on the way has one.
RowHandle row_handle(const Sidebar& sidebar, std::string_view space_id);
// The picture kept under "workspace:{id}", if any.
RowHandle workspace_row_state(const Sidebar& sidebar, std::string_view workspace_id);

// A workspace as its row shows it; empty (unknown) when the sidebar lists no such workspace.
struct WorkspaceEntry {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  std::optional<api::IconAppearance> appearance;
  RowHandle row;
  bool known = false;
};
WorkspaceEntry workspace_entry(const Sidebar& sidebar, std::string_view workspace_id);

// One space of an outline: the space itself at depth 0, its children below it.
struct OutlineEntry {
  std::string id;
  std::string label;  // "Documents" for the brain
  api::SpaceKind kind = api::SpaceKind::Folder;
  unsigned depth = 0;
  std::optional<std::string> repository;  // never for a worktree
  RowHandle row;
};
// A space and the entries of its subtree, depth first.
struct SpaceOutline {
  std::string id;
  std::string name;
  std::vector<OutlineEntry> entries;
};
// Appends the entries of `space` and its children (depth first, `depth` for the space itself).
void find_entry(const Sidebar& sidebar, const api::SpaceSummary& space, std::vector<OutlineEntry>& out,
                unsigned depth = 0);

namespace app_tables {

void append_space_outlines(const Sidebar& sidebar, std::span<const api::SpaceSummary> spaces,
                           std::vector<SpaceOutline>& out);
// The row pictures of the spaces whose icon text is present and that have one.
void insert_row_handles(const Sidebar& sidebar, std::span<const api::SpaceSummary> spaces,
                        std::unordered_map<std::string, RowHandle>& out);

}  // namespace app_tables

}  // namespace sidebar
