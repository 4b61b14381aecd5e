/*
 * Builds the plain values behind the library list from the items it is handed: groups that own
 * copies of their items, labels, element ids and lookup maps. Nothing is kept between calls. Both
 * maps are filled in list order by assignment, so the last item of a conversation or path decides
 * the entry.
 */
#include "state/library/list.h"

#include <algorithm>

#include "state/forge_wording.h"

namespace library {

std::vector<LibraryGroup> group_by_kind(const std::vector<std::pair<std::string, std::string>>& kinds,
                                        const std::vector<api::LibraryItem>& items, api::AppMode mode) {
  std::vector<LibraryGroup> groups;
  for (const auto& [title, key] : kinds) {
    LibraryGroup g;
    g.title = title;
    g.key = key;
    // All items are walked once per table entry, so an item whose kind is not in the table lands
    // in no group.
    for (const auto& item : items)
      if (item.kind == key) g.items.push_back(item);
    if (g.items.empty()) continue;
    if (key == "pull-request") {
      if (mode == api::AppMode::Studio) {
        g.title = "Updates to review";
      } else {
        const auto on_gitlab = std::count_if(g.items.begin(), g.items.end(), [](const api::LibraryItem& i) {
          return forge::is_gitlab_url(i.url.value_or(""));
        });
        const auto n = static_cast<std::ptrdiff_t>(g.items.size());
        // With three items, 0 on GitLab gives "Pull requests", 3 gives "Merge requests", and 1 or
        // 2 the mixed title. Empty groups were skipped above, so 0 and n never coincide.
        g.title = on_gitlab == 0 ? "Pull requests" : on_gitlab == n ? "Merge requests" : "Pull & merge requests";
      }
    }
    groups.push_back(std::move(g));
  }
  return groups;
}

std::optional<std::string> agent_label(const api::LibraryItem& item, const Names& names, const Names& places) {
  if (!item.conversation_id) return std::nullopt;
  const auto name = names.find(*item.conversation_id);
  std::string label = name != names.end() ? name->second : "an agent";
  // The place is added even when the name was not found, which reads "an agent in {place}".
  if (const auto place = places.find(*item.conversation_id); place != places.end()) label += " in " + place->second;
  return label;
}

Names agent_labels(const std::vector<api::LibraryItem>& items, const Names& names, const Names& places) {
  Names out;
  for (const auto& item : items)
    if (auto label = agent_label(item, names, places)) out[*item.conversation_id] = std::move(*label);
  return out;
}

std::string item_id(const api::LibraryItem& item) {
  return "library-" + item.conversation_id.value_or("") + "-" + item.kind + "-" + item.key;
}

std::string hover_text(const api::LibraryItem& item) {
  if (item.url) return *item.url;
  if (item.path) return *item.path;
  return item.title;
}

std::map<std::string, std::string> path_owners(const std::vector<api::LibraryItem>& items) {
  std::map<std::string, std::string> out;
  for (const auto& item : items)
    if (item.path && item.conversation_id) out[*item.path] = *item.conversation_id;
  return out;
}

void toggle_key(std::set<std::string>& set, const std::string& key) {
  // The count erased is 0 when the key was absent, and only then is it inserted.
  if (!set.erase(key)) set.insert(key);
}

}  // namespace library
