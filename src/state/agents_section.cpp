/*
 * Arranges agents into a nested list divided into sections. creator_of resolves the agent another
 * one came from, order uses those links to lay the agents out as depth-first rows, nest rebuilds a
 * tree from the rows, and tree divides its top nodes among groups of spaces. remembered_order
 * turns the rows into the memory for a later order call, which keeps known agents from jumping
 * about. Rows and nodes refer to agents by index, so the items and agent_spaces must keep the same
 * order across these calls.
 */
#include "state/agents_section.h"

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
  // The tab's own record comes first, conversation id before pane id. The parent tab's agent is
  // tried only when that record gives no id, not when it names an agent that is not listed.
  if (tab.created_by) candidate = tab.created_by->conversation_id ? tab.created_by->conversation_id : tab.created_by->pane_id;
  if (!candidate && tab.parent_tab_id) {
    if (auto a = agent_by_tab.find(*tab.parent_tab_id); a != agent_by_tab.end()) candidate = a->second;
  }
  if (!candidate || *candidate == agent_id || !listed.count(*candidate)) return std::nullopt;
  return candidate;
}

std::vector<Placement> order(const std::vector<OrderItem>& items, const Memory& memory, bool across) {
  const std::size_t n = items.size();
  std::unordered_map<std::string, std::size_t> by_id;
  // If an id occurs twice, the later position wins.
  for (std::size_t i = 0; i < n; ++i) by_id[items[i].id] = i;
  // The creator's position when it is listed and not the item itself.
  auto creator = [&](std::size_t i) -> std::optional<std::size_t> {
    const auto& c = items[i].creator;
    if (!c || *c == items[i].id) return std::nullopt;
    auto it = by_id.find(*c);
    if (it == by_id.end()) return std::nullopt;
    return it->second;
  };
  // The creator as a usable parent: unless `across` is set, both must share a bucket.
  auto link = [&](std::size_t i) -> std::optional<std::size_t> {
    auto p = creator(i);
    if (!p || (!across && items[*p].bucket != items[i].bucket)) return std::nullopt;
    return p;
  };

  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> top;
  std::vector<std::optional<std::size_t>> elsewhere(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto p = creator(i);
    // The creator is listed but sits in another bucket, so the item becomes a top row that carries
    // the creator's position instead of being nested under it.
    if (p && !across && items[*p].bucket != items[i].bucket) elsewhere[i] = p;
    auto parent = link(i);
    if (!parent) {
      top.push_back(i);
      continue;
    }
    // A creator chain that comes back to i is a cycle: i stays at the top level.
    std::set<std::size_t> seen{i};
    bool cycle = false;
    for (auto cur = parent; cur;) {
      if (*cur == i) {
        cycle = true;
        break;
      }
      // A cycle further up that does not include i would never come back to i, so the walk ends at
      // the first repeat. If a comes from b, and b and c from each other, b and c go to the top
      // and a stays under b.
      if (!seen.insert(*cur).second) break;
      cur = link(*cur);
    }
    if (cycle) top.push_back(i);
    else children[*parent].push_back(i);
  }

  std::unordered_map<std::string, std::pair<std::size_t, std::uint8_t>> remembered;
  for (std::size_t k = 0; k < memory.size(); ++k) remembered[memory[k].first] = {k, memory[k].second};

  std::vector<Placement> out;
  out.reserve(n);
  std::function<void(const std::vector<std::size_t>&, unsigned)> emit = [&](const std::vector<std::size_t>& siblings, unsigned d) {
    // Buckets must be 0 to 3: an item with another value gets no row, and neither do its children.
    for (std::uint8_t b = 0; b < 4; ++b) {
      std::vector<std::size_t> known, fresh;
      for (std::size_t i : siblings) {
        if (items[i].bucket != b) continue;
        // An agent that has changed bucket since it was remembered counts as fresh in its new one.
        auto it = remembered.find(items[i].id);
        (it != remembered.end() && it->second.second == b ? known : fresh).push_back(i);
      }
      std::stable_sort(known.begin(), known.end(),
                       [&](std::size_t x, std::size_t y) { return remembered[items[x].id].first < remembered[items[y].id].first; });
      std::stable_sort(fresh.begin(), fresh.end(), [&](std::size_t x, std::size_t y) {
        // Bucket 0 sorts fresh items by ascending key, the others by descending key.
        return b == 0 ? items[x].key < items[y].key : items[x].key > items[y].key;
      });
      // With A and B known and C fresh, bucket 0 gives A, B, C and the other buckets give C, A, B.
      std::vector<std::size_t> seq = b == 0 ? known : fresh;
      const auto& rest = b == 0 ? fresh : known;
      seq.insert(seq.end(), rest.begin(), rest.end());
      for (std::size_t i : seq) {
        out.push_back({d == 0 ? elsewhere[i] : std::nullopt, i, d, items[i].bucket});
        emit(children[i], d + 1);
      }
    }
  };
  emit(top, 0);
  return out;
}

Memory remembered_order(const std::vector<Placement>& rows, const std::vector<OrderItem>& items) {
  Memory out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.emplace_back(items[r.item].id, r.bucket);
  return out;
}

std::vector<TreeNode> nest(const std::vector<Placement>& rows) {
  std::vector<TreeNode> top;
  std::vector<TreeNode*> path;  // the open nodes, outermost first
  for (const auto& r : rows) {
    // Rows must arrive depth first. Cutting the path to the row's depth leaves its parent last:
    // after depths 0, 1, 2, a row of depth 1 keeps one open node and joins that node's children.
    if (path.size() > r.depth) path.resize(r.depth);
    std::vector<TreeNode>& list = path.empty() ? top : path.back()->children;
    TreeNode node;
    node.index = r.item;
    list.push_back(std::move(node));
    // The pointer holds because a list grows only after the path has been cut back, when no
    // pointer to that list's elements is left in it.
    path.push_back(&list.back());
  }
  return top;
}

std::vector<TreeSection> tree(const std::vector<Placement>& rows, const std::vector<SpaceGroup>& groups,
                              const std::vector<std::string>& agent_spaces) {
  std::vector<TreeNode> top = nest(rows);
  std::unordered_set<std::size_t> placed;
  std::vector<TreeSection> out;
  // A top node goes, with its whole subtree, to the first group that lists its space; the spaces
  // of its children are not looked at. A node whose space is in no group is left out.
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
      // Agents of the root space stand directly in the section. One that is alone in its space
      // does too, under the space's label, and two or more share a folder at the place of the
      // first.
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
          // An index is kept rather than a pointer, since section.nodes may move its elements as
          // it grows.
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
  // A folder adds nothing itself, but the agents inside it count.
  for (const auto& node : nodes) n += (node.branch ? 0 : 1) + count_agents(node.children);
  return n;
}

}  // namespace agents_section
