#pragma once
// The plain logic of the sidebar's agents section: who created whom, one stable order of the
// listed agents by state bucket (agents already shown keep their places between renders, created
// agents nest under their creators; the order is agent_order's), and the per-space trees of the
// "By space" grouping.
//
//   auto rows = agents_section::order(items, memory, /*across*/ by_space);
//   memory = agents_section::remembered_order(rows, items);
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/records/tab.h"

namespace agents_section {

struct OrderItem {
  std::string id;
  std::optional<std::string> creator;
  std::int64_t key = 0;  // the time the order sorts new agents by
  std::uint8_t bucket = 0;
};

// One agent in display order (pre-order of the creator forest).
struct Placement {
  std::optional<std::size_t> creator_elsewhere;  // top level only: a listed creator in another bucket
  std::size_t item = 0;
  unsigned depth = 0;
  std::uint8_t bucket = 0;
  bool operator==(const Placement&) const = default;
};

// (agent id, bucket) in the display order of the last ordering.
using Memory = std::vector<std::pair<std::string, std::uint8_t>>;

// The id of the agent that created `agent_id`: its tab's creator (conversation, else pane), else
// the agent of its parent tab; only a listed agent other than itself.
std::optional<std::string> creator_of(const std::string& agent_id, const std::optional<std::string>& tab_id,
                                      const std::unordered_map<std::string, const api::TabSummary*>& tabs_by_id,
                                      const std::unordered_map<std::string, std::string>& agent_by_tab,
                                      const std::unordered_set<std::string>& listed);

// Buckets ascending; within one list of siblings, agents remembered in their bucket keep their
// remembered order and new ones go by time (oldest first in bucket 0, above the remembered ones in
// the others). `across`: an agent may nest under a creator of another bucket.
std::vector<Placement> order(const std::vector<OrderItem>& items, const Memory& memory, bool across);
Memory remembered_order(const std::vector<Placement>& rows, const std::vector<OrderItem>& items);

// A node of a section's tree: an agent (with the sub-space label it works in, when set) or, for a
// sub-space with several agents, a branch holding them.
struct TreeNode {
  bool branch = false;
  std::size_t index = 0;  // agents: position in the agent list
  std::string key;        // branches: the sub-space's id
  std::optional<std::string> label;
  std::vector<TreeNode> children;
};

// Placements made back into a forest (a depth that jumps by more than one counts as one), as the
// canvas module's agent tree makes it; `tree` is that module's grouping in the section's terms.
std::vector<TreeNode> nest(const std::vector<Placement>& rows);

// One top-level space and its descendants as (id, label), depth first.
struct SpaceGroup {
  std::string root_id;
  std::vector<std::pair<std::string, std::string>> spaces;
};
struct TreeSection {
  std::size_t group = 0;
  std::vector<TreeNode> nodes;
};
// Top-level agents go to the first group that lists their space (`agent_spaces[index]`).
std::vector<TreeSection> tree(const std::vector<Placement>& rows, const std::vector<SpaceGroup>& groups,
                              const std::vector<std::string>& agent_spaces);

// The number of agents in a forest, subtrees included.
std::size_t count_agents(const std::vector<TreeNode>& nodes);

}  // namespace agents_section
