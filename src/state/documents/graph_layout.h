#pragma once
// The documents graph's force layout: a small simulation run to rest that places the visible nodes
// around the origin. A node placed by the previous run keeps its place, so the picture stays
// stable when nodes are added; when some are new, the known ones hold still while the new ones
// settle among them. Up to `kExactNodes` nodes every pair repels exactly; a bigger graph sums the
// far ones by quadtree cells (Barnes-Hut), so 20,000 nodes settle in seconds rather than minutes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace graph_layout {

using NodeIndex = std::unordered_map<std::string, std::size_t>;

// (source, target) positions per edge, in order; an edge with an end that is no node is left out.
std::vector<std::pair<std::size_t, std::size_t>> edge_pairs(const NodeIndex& nodes,
                                                            const std::vector<std::pair<std::string, std::string>>& edges);

struct NodeState {
  float x = 0, y = 0, vx = 0, vy = 0;
  bool operator==(const NodeState&) const = default;
};

struct GraphLayout {
  std::vector<std::string> ids;
  std::vector<NodeState> states;
  std::vector<std::pair<std::size_t, std::size_t>> links;
  std::vector<std::uint8_t> pinned;  // per node: held still during the current run
  float alpha = 1.0f;                // below kAlphaFloor once at rest
};

inline constexpr float kAlphaFloor = 0.001f;
inline constexpr std::size_t kExactNodes = 1000;
// A cell whose width is under this share of its distance counts as one body at its centre of mass.
inline constexpr float kTheta = 0.8f;

struct Accel {
  float x = 0, y = 0;
};
// The repulsion on each node: the sum over every other node k of push / max(|d|^2, 1) * d, with d
// the offset to k. `theta` 0 sums every pair exactly; above it far cells are summed as one body
// (a node's own cell never is). Deterministic for the same positions.
std::vector<Accel> repulsion(const std::vector<NodeState>& states, float push, float theta);

// The start state of each node: its saved state when its id has one, else the next place on a
// golden-angle spiral (by its list index) at rest.
std::vector<NodeState> seed_positions(const std::vector<std::string>& ids,
                                      const std::unordered_map<std::string, NodeState>& saved);

// A record for the visible `ids` and the links between them (pairs naming an unknown id are
// dropped), seeded from `previous` when given. Does not simulate.
GraphLayout make(std::vector<std::string> ids, const std::vector<std::pair<std::string, std::string>>& links,
                 const GraphLayout* previous);

// One step of the simulation (cooling first).
void step(GraphLayout& layout);
// Runs steps until alpha falls below the floor, then clears the pinned flags.
void simulate(GraphLayout& layout);

}  // namespace graph_layout
