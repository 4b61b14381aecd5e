#pragma once
// The graph page's force layout works on positions in its node list: its links are the edges
// turned into pairs of positions.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace graph_layout {

using NodeIndex = std::unordered_map<std::string, std::size_t>;

// (source, target) positions per edge, in order; an edge with an end that is no node is left out.
std::vector<std::pair<std::size_t, std::size_t>> edge_pairs(const NodeIndex& nodes,
                                                            const std::vector<std::pair<std::string, std::string>>& edges);

}  // namespace graph_layout
