/*
 * Turns the sidebar's records into plain lists and labels for other views, reading the sidebar
 * without changing it. For the workspaces, tree_items gives the order, and walk_space_tree hands
 * each space with its depth to a visitor that appends the entry. The command lookup and the id and
 * name pairs stand apart from that path.
 */
#include "views/sidebar/tree_lists.h"

#include "views/sidebar/queries.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_parts.h"

namespace sidebar {

// A conversation the sidebar does not list gives an empty origin; one whose space is not found
// keeps its label alone.
CommandOrigin conversation_origin(const Sidebar& s, const api::HeavyCommand& command) {
  if (!command.conversation_id) return {};
  for (const auto& c : s.conversations) {
    if (c.id != *command.conversation_id) continue;
    CommandOrigin out;
    out.label = c.tab ? c.tab->label : c.title;
    if (auto space = find_space(s, c.space_id)) out.space_name = space->name;
    return out;
  }
  return {};
}

void walk_space_tree(const api::SpaceSummary& space, unsigned depth,
                     const std::function<void(const api::SpaceSummary&, unsigned)>& visit) {
  visit(space, depth);
  for (const auto& child : space.children) walk_space_tree(child, depth + 1, visit);
}

std::vector<WorkspaceSpaces> collect_workspace_spaces(const Sidebar& s, const std::map<std::string, std::string>& names,
                                                      const std::vector<std::pair<std::string, const api::SpaceListing*>>& listings) {
  std::vector<WorkspaceSpaces> out;
  for (const auto& [id, listing] : listings) {
    WorkspaceSpaces ws;
    // Takes the first ungrouped brain space alone, without its children; the tree loop below
    // passes over ungrouped brain spaces, so it is not listed twice.
    for (const auto& sp : listing->ungrouped) {
      if (sp.kind == api::SpaceKind::Brain) {
        push_space_entry(s, sp, 0, ws.entries);
        break;
      }
    }
    auto visit = [&](const api::SpaceSummary& sp, unsigned depth) { push_space_entry(s, sp, depth, ws.entries); };
    // An id matching neither a group nor an ungrouped space adds nothing. A group gets no entry
    // itself: its space comes at depth 0, that space's child at depth 1.
    for (const auto& item : tree_items(*listing)) {
      bool group = false;
      for (const auto& g : listing->groups) {
        if (g.id != item) continue;
        group = true;
        for (const auto& sp : g.spaces) walk_space_tree(sp, 0, visit);
        break;
      }
      if (group) continue;
      for (const auto& sp : listing->ungrouped) {
        if (sp.id == item && sp.kind != api::SpaceKind::Brain) {
          walk_space_tree(sp, 0, visit);
          break;
        }
      }
    }
    auto name = names.find(id);
    ws.name = name == names.end() ? id : name->second;
    ws.image = workspace_image(s, id);
    out.push_back(std::move(ws));
  }
  return out;
}

void collect_space_pairs(const std::vector<api::SpaceSummary>& spaces, std::vector<std::pair<std::string, std::string>>& out) {
  for (const auto& sp : spaces) {
    if (sp.kind == api::SpaceKind::Brain) continue;
    out.emplace_back(sp.id, sp.name);
    collect_space_pairs(sp.children, out);
  }
}

}  // namespace sidebar
