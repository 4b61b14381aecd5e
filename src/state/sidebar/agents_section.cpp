#include "state/sidebar/agents_section.h"
#include "state/canvas/agent_order.h"

#include <algorithm>
#include <functional>
#include <set>

namespace agents_section {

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
  if (!candidate && tab.parent_tab_id) {
    if (auto a = agent_by_tab.find(*tab.parent_tab_id); a != agent_by_tab.end()) candidate = a->second;
  }
  if (!candidate || *candidate == agent_id || !listed.count(*candidate)) return std::nullopt;
  return candidate;
}

namespace {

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
  for (const auto& [id, bucket] : memory) remembered.push_back(id, static_cast<agent_order::AgentBucket>(bucket));
  std::vector<Placement> out;
  for (const auto& r : agent_order::order(order_items(items), remembered, across))
    out.push_back({r.creator_elsewhere, r.index, static_cast<unsigned>(r.depth), static_cast<std::uint8_t>(r.bucket)});
  return out;
}

Memory remembered_order(const std::vector<Placement>& rows, const std::vector<OrderItem>& items) {
  Memory out;
  const auto remembered = agent_order::remembered_order(order_rows(rows), order_items(items));
  out.reserve(remembered.size());
  for (std::size_t k = 0; k < remembered.size(); ++k)
    out.emplace_back(std::string(remembered.id(k)), static_cast<std::uint8_t>(remembered.bucket(k)));
  return out;
}

std::vector<TreeNode> nest(const std::vector<Placement>& rows) {
  std::vector<TreeNode> top;
  std::vector<TreeNode*> path;  // the open nodes, outermost first
  for (const auto& r : rows) {
    if (path.size() > r.depth) path.resize(r.depth);
    std::vector<TreeNode>& list = path.empty() ? top : path.back()->children;
    TreeNode node;
    node.index = r.item;
    list.push_back(std::move(node));
    path.push_back(&list.back());
  }
  return top;
}

std::vector<TreeSection> tree(const std::vector<Placement>& rows, const std::vector<SpaceGroup>& groups,
                              const std::vector<std::string>& agent_spaces) {
  std::vector<TreeNode> top = nest(rows);
  std::unordered_set<std::size_t> placed;
  std::vector<TreeSection> out;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    std::unordered_map<std::string, std::string> labels;
    for (const auto& [id, label] : groups[k].spaces) labels[id] = label;
    std::vector<const TreeNode*> members;
    for (const auto& node : top)
      if (labels.count(agent_spaces[node.index]) && !placed.count(node.index)) members.push_back(&node);
    if (members.empty()) continue;
    std::unordered_map<std::string, std::size_t> per_space;
    for (const auto* m : members) ++per_space[agent_spaces[m->index]];
    TreeSection section{k, {}};
    std::unordered_map<std::string, std::size_t> folder_at;
    for (const auto* m : members) {
      placed.insert(m->index);
      const std::string& sp = agent_spaces[m->index];
      if (sp == groups[k].root_id) {
        section.nodes.push_back(*m);
      } else if (per_space[sp] == 1) {
        TreeNode labelled = *m;
        labelled.label = labels[sp];
        section.nodes.push_back(std::move(labelled));
      } else {
        auto it = folder_at.find(sp);
        if (it == folder_at.end()) {
          TreeNode folder;
          folder.branch = true;
          folder.key = sp;
          folder.label = labels[sp];
          it = folder_at.emplace(sp, section.nodes.size()).first;
          section.nodes.push_back(std::move(folder));
        }
        section.nodes[it->second].children.push_back(*m);
      }
    }
    out.push_back(std::move(section));
  }
  return out;
}

std::size_t count_agents(const std::vector<TreeNode>& nodes) {
  std::size_t n = 0;
  for (const auto& node : nodes) n += (node.branch ? 0 : 1) + count_agents(node.children);
  return n;
}

}  // namespace agents_section
