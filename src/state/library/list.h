#pragma once
// What the context panel's library list is built from, without drawing: items grouped by kind
// with their titles, the scopes and their labels, the agent behind an item, per-item element ids
// and hover texts, and the map from a path to the conversation that made it.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/enums.h"
#include "api/records/library.h"
#include "state/library/library.h"  // the scopes and their labels

namespace library {

struct LibraryGroup {
  std::string title;
  std::string key;  // the kind
  std::vector<api::LibraryItem> items;
};

// One group per (title, kind) of the table that has items, in table order, items in list order.
// The pull-request group is "Updates to review" in studio mode, else named by the items' forges.
std::vector<LibraryGroup> group_by_kind(const std::vector<std::pair<std::string, std::string>>& kinds,
                                        const std::vector<api::LibraryItem>& items, api::AppMode mode);

using Names = std::map<std::string, std::string>;  // conversation id to text
// "{name} in {place}", the name alone, or none without a conversation; an unknown name is "an agent".
std::optional<std::string> agent_label(const api::LibraryItem& item, const Names& names, const Names& places);
// The labels of every item with a conversation; a later item of a conversation replaces an earlier.
Names agent_labels(const std::vector<api::LibraryItem>& items, const Names& names, const Names& places);

// "library-{conversation}-{kind}-{key}".
std::string item_id(const api::LibraryItem& item);
// The url, else the path, else the title.
std::string hover_text(const api::LibraryItem& item);
// Path to conversation for items that have both; a later item of a path replaces an earlier.
std::map<std::string, std::string> path_owners(const std::vector<api::LibraryItem>& items);
// Inserts the key when absent, removes it when present.
void toggle_key(std::set<std::string>& set, const std::string& key);

}  // namespace library
