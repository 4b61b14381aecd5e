/*
 * Tracks, by space id, which draft spaces disappear between listings, and searches a space tree.
 * The caller records draft folders first, compares that map with a later listing, and can then
 * trim the settled ids, which closed_draft_paths reads.
 */
#include "views/sidebar/state_helpers.h"

#include <algorithm>

namespace sidebar {

void draft_paths_by_id(const std::vector<api::SpaceSummary>& spaces, std::map<std::string, std::string>& paths) {
  for (const auto& space : spaces)
    if (space.draft) paths.insert_or_assign(space.id, space.path);
}

std::vector<std::string> closed_draft_paths(const std::map<std::string, std::string>& before, const std::set<std::string>& present,
                                            const std::set<std::string>& settled) {
  std::vector<std::string> out;
  // With a, b and c before, b present and c settled, only a's folder is returned.
  for (const auto& [id, path] : before)
    if (!present.count(id) && !settled.count(id) && !path.empty()) out.push_back(path);
  std::sort(out.begin(), out.end());
  return out;
}

void retain_present(std::set<std::string>& settled, const std::set<std::string>& present) {
  std::erase_if(settled, [&](const std::string& id) { return !present.count(id); });
}

// Depth-first search that stops at the first match.
bool space_subtree_has(const api::SpaceSummary& space, std::string_view id) {
  if (space.id == id) return true;
  return std::any_of(space.children.begin(), space.children.end(),
                     [&](const api::SpaceSummary& child) { return space_subtree_has(child, id); });
}

}  // namespace sidebar
