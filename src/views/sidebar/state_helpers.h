#pragma once
// Small set and map steps of the list load: which draft spaces closed without the user settling
// them, which settled drafts and cached pictures to forget, and whether a space holds another.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/space.h"

namespace sidebar {

// Sets `paths[id]` to the folder of every draft among `spaces`, in order (a later space of the
// same id wins); spaces that are not drafts are passed over.
void draft_paths_by_id(const std::vector<api::SpaceSummary>& spaces, std::map<std::string, std::string>& paths);

// The folders of the drafts of `before` that the listing no longer shows, leaving out those the
// user settled (kept, or opened as their existing space) and those without a folder; sorted.
std::vector<std::string> closed_draft_paths(const std::map<std::string, std::string>& before, const std::set<std::string>& present,
                                            const std::set<std::string>& settled);

// Forgets the settled ids that the listing no longer shows.
void retain_present(std::set<std::string>& settled, const std::set<std::string>& present);

// Drops the cached entries whose key no shown item uses any more.
template <class V>
void retain_present_keys(std::map<std::string, V>& cache, const std::set<std::string>& keys) {
  std::erase_if(cache, [&](const auto& entry) { return !keys.count(entry.first); });
}

// Whether the space or any space below it, at any depth, has the id.
bool space_subtree_has(const api::SpaceSummary& space, std::string_view id);

}  // namespace sidebar
