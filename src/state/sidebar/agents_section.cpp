/*
 * Turns the section's plain records into the types of agent_order and agent_tree, lets those
 * modules order and nest the agents, and turns the results back. Placements from one ordering feed
 * both the trees and the memory, and that memory goes into the next ordering so that shown agents
 * keep their places. Rows refer to agents by position, so the item list must stay the same between
 * an ordering and the calls that use its rows. Nothing is kept here between calls; the caller
 * holds the memory.
 */
#include "state/sidebar/agents_section.h"
#include "state/canvas/agent_order.h"
#include "state/canvas/agent_tree.h"

namespace agents_section {

// The pointers in `tabs_by_id` are followed without a check, so each must point to a live tab.
std::optional<std::string> creator_of(const std::string& agent_id, const std::optional<std::string>& tab_id,
                                      const std::unordered_map<std::string, const api::TabSummary*>& tabs_by_id,
                                      const std::unordered_map<std::string, std::string>& agent_by_tab,
                                      const std::unordered_set<std::string>& listed) {
  if (!tab_id) return std::nullopt;
  auto it = tabs_by_id.find(*tab_id);
  if (it == tabs_by_id.end()) return std::nullopt;
  const api::TabSummary& tab = *it->second;
  std::optional<std::string> candidate;
  if (tab.created_by) candidate = tab.created_by->conversation_id ? tab.created_by->conversation_id : tab.created_by->pane_id;
  // Reached also when the tab has a creator record with neither id. A creator that is named but
  // not listed stays the candidate, so the parent tab is not tried and the result is none.
  if (!candidate && tab.parent_tab_id) {
    if (auto a = agent_by_tab.find(*tab.parent_tab_id); a != agent_by_tab.end()) candidate = a->second;
  }
  // Without the self check an agent could become its own parent in the creator forest.
  if (!candidate || *candidate == agent_id || !listed.count(*candidate)) return std::nullopt;
  return candidate;
}

namespace {

// Keeps the input order, because the ordered rows point back into this list by position.
std::vector<agent_order::AgentOrderItem> order_items(const std::vector<OrderItem>& items) {
  std::vector<agent_order::AgentOrderItem> out;
  out.reserve(items.size());
  for (const auto& i : items) out.push_back({i.id, i.creator, i.key, static_cast<agent_order::AgentBucket>(i.bucket)});
  return out;
}

std::vector<agent_order::AgentOrderRow> order_rows(const std::vector<Placement>& rows) {
  std::vector<agent_order::AgentOrderRow> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back({r.creator_elsewhere, r.item, r.depth, static_cast<agent_order::AgentBucket>(r.bucket)});
  return out;
}

}  // namespace

// The order is the one the canvas, the listing and the board use; the section keeps its own
// plain buckets and memory.
std::vector<Placement> order(const std::vector<OrderItem>& items, const Memory& memory, bool across) {
  agent_order::AgentOrderMemory remembered;
  // The sequence of the entries is itself the remembered order, so it must be carried over
  // unchanged.
  for (const auto& [id, bucket] : memory) remembered.push_back(id, static_cast<agent_order::AgentBucket>(bucket));
  std::vector<Placement> out;
  for (const auto& r : agent_order::order(order_items(items), remembered, across))
    out.push_back({r.creator_elsewhere, r.index, static_cast<unsigned>(r.depth), static_cast<std::uint8_t>(r.bucket)});
  return out;
}

// `items` must be the list that `rows` came from; with another list the positions would name other
// agents.
Memory remembered_order(const std::vector<Placement>& rows, const std::vector<OrderItem>& items) {
  Memory out;
  const auto remembered = agent_order::remembered_order(order_rows(rows), order_items(items));
  out.reserve(remembered.size());
  for (std::size_t k = 0; k < remembered.size(); ++k)
    out.emplace_back(std::string(remembered.id(k)), static_cast<std::uint8_t>(remembered.bucket(k)));
  return out;
}

namespace {

// The shared tree's nodes in the section's terms: a folder is a branch keyed by its space.
TreeNode node_of(const agent_tree::AgentTreeNode& n) {
  TreeNode out;
  out.branch = n.kind == agent_tree::AgentTreeNode::Kind::Folder;
  out.index = n.index;
  out.key = n.space_id;
  out.label = n.label;
  out.children.reserve(n.children.size());
  for (const auto& c : n.children) out.children.push_back(node_of(c));
  return out;
}

std::vector<TreeNode> nodes_of(const std::vector<agent_tree::AgentTreeNode>& nodes) {
  std::vector<TreeNode> out;
  out.reserve(nodes.size());
  for (const auto& n : nodes) out.push_back(node_of(n));
  return out;
}

}  // namespace

std::vector<TreeNode> nest(const std::vector<Placement>& rows) { return nodes_of(agent_tree::nest_rows(order_rows(rows))); }

// Groups are passed on in their given order, so a section's group number also fits the caller's
// `groups`.
std::vector<TreeSection> tree(const std::vector<Placement>& rows, const std::vector<SpaceGroup>& groups,
                              const std::vector<std::string>& agent_spaces) {
  std::vector<agent_tree::AgentTreeGroup> tree_groups;
  tree_groups.reserve(groups.size());
  for (const auto& g : groups) tree_groups.push_back({g.root_id, g.spaces});
  std::vector<TreeSection> out;
  for (const auto& section : agent_tree::build(order_rows(rows), tree_groups, agent_spaces))
    out.push_back({section.group, nodes_of(section.nodes)});
  return out;
}

// A branch adds nothing itself: one holding two agents, one of which has a child, gives 0 + 2 + 1
// = 3.
std::size_t count_agents(const std::vector<TreeNode>& nodes) {
  std::size_t n = 0;
  for (const auto& node : nodes) n += (node.branch ? 0 : 1) + count_agents(node.children);
  return n;
}

}  // namespace agents_section
