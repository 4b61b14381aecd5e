/*
 * Turns the flat, depth-marked rows of an order into nested nodes, then deals the top-level nodes
 * out to groups of spaces. build calls nest_rows first and looks up the space of top-level agents
 * only, so whatever an agent created follows it, whichever space that lies in. Groups are served
 * in input order, and an agent taken by one group is not offered to the next.
 */
#include "state/canvas/agent_tree.h"

#include <map>
#include <set>
#include <unordered_map>

namespace agent_tree {

// Written out: clang 14 cannot default the comparison of a type that holds a list of itself.
bool AgentTreeNode::operator==(const AgentTreeNode& o) const {
  return kind == o.kind && index == o.index && label == o.label && space_id == o.space_id && children == o.children;
}

namespace {
// Reads rows from `at` on until one is shallower than `level`; `at` is shared by the recursion, so
// each row is consumed once. A skipped depth does no harm: depths 0, 2, 1 give one root with two
// children, as the row at 1 is too shallow for level 3 but fits level 1.
std::vector<AgentTreeNode> nest(const std::vector<agent_order::AgentOrderRow>& rows, std::size_t& at, std::size_t level) {
  std::vector<AgentTreeNode> out;
  while (at < rows.size() && rows[at].depth >= level) {
    const std::size_t depth = rows[at].depth;
    AgentTreeNode node;
    node.index = rows[at].index;
    ++at;
    node.children = nest(rows, at, depth + 1);
    out.push_back(std::move(node));
  }
  return out;
}
}  // namespace

std::vector<AgentTreeNode> nest_rows(const std::vector<agent_order::AgentOrderRow>& rows) {
  std::size_t at = 0;
  std::vector<AgentTreeNode> out;
  while (at < rows.size()) {
    auto part = nest(rows, at, 0);
    for (auto& n : part) out.push_back(std::move(n));
  }
  return out;
}

std::vector<AgentTreeSection> build(const std::vector<agent_order::AgentOrderRow>& rows, const std::vector<AgentTreeGroup>& groups,
                                    const std::vector<std::string>& agent_spaces) {
  const auto top = nest_rows(rows);
  std::set<std::size_t> placed;
  std::vector<AgentTreeSection> out;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    std::unordered_map<std::string, std::string> labels;
    // Of two entries with the same id the later label wins.
    for (const auto& [id, label] : groups[k].spaces) labels.insert_or_assign(id, label);
    auto space_of = [&](const AgentTreeNode& n) -> const std::string* {
      // An agent without an entry in agent_spaces has no space and lands in no section.
      return n.index < agent_spaces.size() ? &agent_spaces[n.index] : nullptr;
    };
    std::vector<const AgentTreeNode*> members;
    for (const AgentTreeNode& n : top)
      if (const std::string* s = space_of(n); s && labels.contains(*s) && !placed.contains(n.index)) members.push_back(&n);
    if (members.empty()) continue;
    std::map<std::string, std::size_t> per_space;
    for (const AgentTreeNode* m : members) ++per_space[*space_of(*m)];
    AgentTreeSection section{k, {}};
    // Holds positions, not pointers, because section.nodes may reallocate as it grows. A folder
    // stands where its first member came.
    std::unordered_map<std::string, std::size_t> folder_at;
    for (const AgentTreeNode* m : members) {
      placed.insert(m->index);
      const std::string& space = *space_of(*m);
      if (space == groups[k].root_space_id) {
        section.nodes.push_back(*m);
      } else if (per_space[space] == 1) {
        AgentTreeNode labelled = *m;
        labelled.label = labels.at(space);
        section.nodes.push_back(std::move(labelled));
      } else {
        auto it = folder_at.find(space);
        if (it == folder_at.end()) {
          AgentTreeNode folder;
          folder.kind = AgentTreeNode::Kind::Folder;
          folder.space_id = space;
          folder.label = labels.at(space);
          section.nodes.push_back(std::move(folder));
          it = folder_at.emplace(space, section.nodes.size() - 1).first;
        }
        section.nodes[it->second].children.push_back(*m);
      }
    }
    out.push_back(std::move(section));
  }
  return out;
}

}  // namespace agent_tree
