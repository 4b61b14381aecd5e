/*
 * Resolves both ends of each named edge through the node index, so duplicate edges and self-loops
 * come through as they are, and returns early when the index has no nodes.
 */
#include "state/graph_layout.h"

namespace graph_layout {

std::vector<std::pair<std::size_t, std::size_t>> edge_pairs(const NodeIndex& nodes,
                                                            const std::vector<std::pair<std::string, std::string>>& edges) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (nodes.empty()) return out;
  for (const auto& [from, to] : edges) {
    auto s = nodes.find(from);
    if (s == nodes.end()) continue;
    auto t = nodes.find(to);
    if (t == nodes.end()) continue;
    out.emplace_back(s->second, t->second);
  }
  return out;
}

}  // namespace graph_layout
