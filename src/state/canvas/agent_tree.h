#pragma once
// The ordered agent rows as one small tree per group of spaces: creators above what they created,
// agents of a sub-space labelled with it, or gathered in a folder when it holds several.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/canvas/agent_order.h"

namespace agent_tree {

struct AgentTreeGroup {
  std::string root_space_id;
  std::vector<std::pair<std::string, std::string>> spaces;  // (id, label): the space and its descendants
};

struct AgentTreeNode {
  enum class Kind { Agent, Folder } kind = Kind::Agent;
  std::size_t index = 0;                // Agent: position in the agents list
  std::optional<std::string> label;     // Agent: the sub-space's name; Folder: the space's name
  std::string space_id;                 // Folder
  std::vector<AgentTreeNode> children;  // created agents, or a folder's agents
  bool operator==(const AgentTreeNode&) const;
};

struct AgentTreeSection {
  std::size_t group = 0;
  std::vector<AgentTreeNode> nodes;
};

// Top-level agent nodes with their created agents nested, from rows in display order.
std::vector<AgentTreeNode> nest_rows(const std::vector<agent_order::AgentOrderRow>& rows);
// `agent_spaces`: the space id of each agent, by the positions the rows carry.
std::vector<AgentTreeSection> build(const std::vector<agent_order::AgentOrderRow>& rows, const std::vector<AgentTreeGroup>& groups,
                                    const std::vector<std::string>& agent_spaces);

}  // namespace agent_tree
