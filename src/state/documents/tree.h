#pragma once
// A workspace's documents as the hub keeps them (one flat list, each entry naming its folder and
// a position among its siblings) read as a tree: sibling order, where a drop
// lands and the local move that shows it before the hub answers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/document.h"

namespace documents {

enum class Drop : std::uint8_t { Before = 0, After = 1, Into = 2 };

// Where a moved entry goes: into `parent` (none: the top level), in front of `before` (none: last).
struct Placement {
  std::optional<std::string> parent;
  std::optional<std::string> before;
  bool operator==(const Placement&) const = default;
};

// The entries under `parent` (none: the top level; an entry whose folder is not listed stands at
// the top level), by position, then creation time, then list order.
std::vector<const api::DocumentEntry*> children_of(const std::vector<api::DocumentEntry>& list,
                                                   const std::optional<std::string>& parent);
// One row of the tree drawn flat: an entry and how deep it sits (0 at the top level).
struct TreeRow {
  const api::DocumentEntry* entry = nullptr;
  unsigned depth = 0;
};
// Every entry reachable from the top level, depth first, each folder before what it holds, in
// sibling order; entries whose folders loop never reach the top level and are left out.
std::vector<TreeRow> flatten_tree(const std::vector<api::DocumentEntry>& list);
// The placement of `dragged` dropped on `target`, among the entries shown beside it (under the
// folder children_of shows it in); none for an unknown target, into a document, or
// into the dragged folder itself or one of its descendants.
std::optional<Placement> drop_place(const std::vector<api::DocumentEntry>& list, std::string_view dragged, std::string_view target,
                                    Drop position);
// Gives the entry its new folder and a position between its new neighbours as children_of shows
// them.
void move_entry(std::vector<api::DocumentEntry>& list, std::string_view id, const std::optional<std::string>& parent,
                const std::optional<std::string>& before);

}  // namespace documents
