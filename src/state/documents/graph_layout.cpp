/*
 * Places graph nodes by running a cooling force simulation over positions and velocities. `make`
 * turns id pairs into index pairs, carries over earlier node states, seeds the rest on a spiral
 * and sets the starting heat. `simulate` then calls `step` until `alpha` is low, and each step
 * adds link, repulsion and gravity forces to the velocities before anything moves. The repulsion
 * comes from a direct pair sum or from a quadtree built anew for the call. Links, states and
 * pinned flags all go by node index, so those lists must stay aligned.
 */
#include "state/documents/graph_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <thread>

namespace graph_layout {

// Repeated edges and edges from a node to itself come through as they are. `step` counts degrees
// per pair, so a repeated edge counts twice there.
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

namespace {

// The share of `alpha` lost per step: 1 becomes 0.9772, then about 0.955, and falls below
// `kAlphaFloor` after about 300 steps.
constexpr float kDecay = 0.0228f;
constexpr float kLinkLength = 60;
constexpr float kMinLinkLength = 0.001f;
constexpr float kRepulsion = -120;
constexpr float kGravity = 0.08f;
constexpr float kVelocityKept = 0.6f;

}  // namespace

namespace {

// A square cell of the quadtree: its bodies' count and centre of mass, and either four children
// (-1 where a quarter is empty) or, for a leaf, a run of `order`.
struct Cell {
  float x0, y0, size;
  float mx = 0, my = 0;
  std::uint32_t count = 0;
  std::uint32_t begin = 0, end = 0;
  std::array<std::int32_t, 4> child{-1, -1, -1, -1};
  bool leaf = true;
};

constexpr std::uint32_t kLeafBodies = 8;
constexpr int kMaxDepth = 24;  // nodes at one spot stay one leaf rather than split forever
constexpr std::size_t kNodesPerThread = 500;

struct Quadtree {
  const std::vector<NodeState>& st;
  std::vector<std::uint32_t> order;
  std::vector<Cell> cells;

  // Needs a non-empty range, since the centre of mass divides by its count. Reorders `order` in
  // place so that each cell owns one unbroken run. The cell is pushed before its children, so the
  // root is always index 0.
  std::int32_t build(std::uint32_t begin, std::uint32_t end, float x0, float y0, float size, int depth) {
    const auto at = static_cast<std::int32_t>(cells.size());
    Cell c{x0, y0, size};
    c.begin = begin;
    c.end = end;
    c.count = end - begin;
    double sx = 0, sy = 0;
    for (std::uint32_t i = begin; i < end; ++i) sx += st[order[i]].x, sy += st[order[i]].y;
    c.mx = static_cast<float>(sx / c.count);
    c.my = static_cast<float>(sy / c.count);
    cells.push_back(c);
    if (c.count <= kLeafBodies || depth >= kMaxDepth) return at;
    const float h = size / 2, midx = x0 + h, midy = y0 + h;
    auto first = order.begin() + begin, last = order.begin() + end;
    auto xs = std::partition(first, last, [&](std::uint32_t i) { return st[i].x < midx; });
    auto y_left = std::partition(first, xs, [&](std::uint32_t i) { return st[i].y < midy; });
    auto y_right = std::partition(xs, last, [&](std::uint32_t i) { return st[i].y < midy; });
    // Quarter q owns the run from cut[q] to cut[q + 1]. With cuts 0, 3, 5, 5, 10 the third quarter
    // is empty and its child stays -1. The corners in `qx` and `qy` follow the same order.
    const std::array<std::uint32_t, 5> cut{begin, static_cast<std::uint32_t>(y_left - order.begin()),
                                           static_cast<std::uint32_t>(xs - order.begin()),
                                           static_cast<std::uint32_t>(y_right - order.begin()), end};
    const std::array<float, 4> qx{x0, x0, midx, midx}, qy{y0, midy, y0, midy};
    std::array<std::int32_t, 4> kids{-1, -1, -1, -1};
    for (int q = 0; q < 4; ++q)
      if (cut[q] < cut[q + 1]) kids[q] = build(cut[q], cut[q + 1], qx[q], qy[q], h, depth + 1);
    // Written through the index because the recursive calls grow `cells` and may move its storage.
    cells[at].child = kids;
    cells[at].leaf = false;
    return at;
  }
};

}  // namespace

std::vector<Accel> repulsion(const std::vector<NodeState>& st, float push, float theta) {
  const std::size_t n = st.size();
  std::vector<Accel> out(n);
  if (theta <= 0) {
    for (std::size_t j = 0; j < n; ++j) {
      const float xj = st[j].x, yj = st[j].y;
      float ax = 0, ay = 0;
      for (std::size_t k = 0; k < n; ++k) {
        if (k == j) continue;
        const float fx = st[k].x - xj, fy = st[k].y - yj;
        // The floor of 1 avoids a division by zero for nodes at one spot and limits the force
        // between close ones. A negative push drives them apart: push -120 at an x offset of 10
        // gives s = -1.2 and adds -12 to `ax`.
        const float s = push / std::max(fx * fx + fy * fy, 1.f);
        ax += s * fx;
        ay += s * fy;
      }
      out[j] = {ax, ay};
    }
    return out;
  }
  if (n == 0) return out;
  float x0 = st[0].x, x1 = x0, y0 = st[0].y, y1 = y0;
  for (const auto& s : st) x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  // A little wider than the box, so that the far edge falls inside the last quarter.
  const float size = std::max(x1 - x0, y1 - y0) * 1.0001f + 1e-3f;
  Quadtree tree{st, {}, {}};
  tree.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) tree.order[i] = static_cast<std::uint32_t>(i);
  tree.cells.reserve(n / 2 + 16);
  tree.build(0, static_cast<std::uint32_t>(n), x0, y0, size, 0);

  const float theta2 = theta * theta;
  const auto& cells = tree.cells;
  const auto& order = tree.order;
  // The bodies in tree order: a leaf's are side by side, and nodes taken in this order walk
  // much the same cells one after another.
  std::vector<float> bx(n), by(n);
  for (std::size_t b = 0; b < n; ++b) bx[b] = st[order[b]].x, by[b] = st[order[b]].y;
  // Walks the tree from the root for each node in a range of `order`, with its own stack. Opening
  // a cell pops one entry and pushes at most four, so 24 levels need at most 73 entries and the
  // reserve is enough.
  auto sum = [&](std::size_t from, std::size_t to) {
    std::vector<std::int32_t> stack;
    stack.reserve(4 * kMaxDepth + 8);
    for (std::size_t at = from; at < to; ++at) {
      const std::uint32_t j = order[at];
      const float xj = bx[at], yj = by[at];
      float ax = 0, ay = 0;
      stack.assign(1, 0);
      while (!stack.empty()) {
        const Cell& c = cells[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (c.leaf) {
          for (std::uint32_t b = c.begin; b < c.end; ++b) {
            // Compares places in `order`, not node indices, because leaf runs are given as such
            // places.
            if (b == at) continue;
            const float fx = bx[b] - xj, fy = by[b] - yj;
            const float s = push / std::max(fx * fx + fy * fy, 1.f);
            ax += s * fx;
            ay += s * fy;
          }
          continue;
        }
        const float fx = c.mx - xj, fy = c.my - yj, d2 = fx * fx + fy * fy;
        // A cell around the node is opened at any distance, since its mass includes the node
        // itself. Otherwise the squared test saves a root: with theta 0.8, a cell 100 wide is
        // taken whole only beyond a distance of 125.
        const bool inside = xj >= c.x0 && xj < c.x0 + c.size && yj >= c.y0 && yj < c.y0 + c.size;
        if (!inside && c.size * c.size < theta2 * d2) {
          const float s = push * static_cast<float>(c.count) / std::max(d2, 1.f);
          ax += s * fx;
          ay += s * fy;
          continue;
        }
        for (std::int32_t k : c.child)
          if (k >= 0) stack.push_back(k);
      }
      out[j] = {ax, ay};
    }
  };
  // Each node's sum reads only the tree, so the nodes split across threads and the result is the
  // same however many run.
  const std::size_t threads = std::min<std::size_t>(n / kNodesPerThread, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (threads <= 1) {
    sum(0, n);
    return out;
  }
  std::vector<std::jthread> workers;
  workers.reserve(threads - 1);
  // Rounded up so that no node is left over: 1,700 nodes on 3 threads give 567, 567 and 566. This
  // thread takes the first chunk.
  const std::size_t chunk = (n + threads - 1) / threads;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(sum, t * chunk, std::min(n, (t + 1) * chunk));
  sum(0, chunk);
  // Joined before the return, as the workers still write into `out` and read locals of this call.
  for (auto& w : workers) w.join();
  return out;
}

std::vector<NodeState> seed_positions(const std::vector<std::string>& ids,
                                      const std::unordered_map<std::string, NodeState>& saved) {
  std::vector<NodeState> out;
  out.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (auto it = saved.find(ids[i]); it != saved.end()) {
      out.push_back(it->second);
      continue;
    }
    // The root in the radius keeps the density even as the list grows. Index 0 lands at about
    // (7.07, 0) and index 1 at about (-9.03, 8.27).
    const double r = 10 * std::sqrt(static_cast<double>(i) + 0.5);
    const double a = static_cast<double>(i) * 0.763932 * std::numbers::pi;
    out.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0, 0});
  }
  return out;
}

GraphLayout make(std::vector<std::string> ids, const std::vector<std::pair<std::string, std::string>>& links,
                 const GraphLayout* previous) {
  GraphLayout out;
  NodeIndex index;
  index.reserve(ids.size());
  // `emplace` keeps the first index of a repeated id, so links attach to that one.
  for (std::size_t i = 0; i < ids.size(); ++i) index.emplace(ids[i], i);
  out.links = edge_pairs(index, links);

  std::unordered_map<std::string, NodeState> saved;
  if (previous) {
    const std::size_t n = std::min(previous->ids.size(), previous->states.size());
    saved.reserve(n);
    for (std::size_t i = 0; i < n; ++i) saved.emplace(previous->ids[i], previous->states[i]);
  }
  bool fresh_nodes = !previous;
  for (const auto& id : ids)
    if (!saved.contains(id)) fresh_nodes = true;
  if (ids.empty()) fresh_nodes = !previous;

  out.states = seed_positions(ids, saved);
  out.pinned.assign(ids.size(), 0);
  // Known nodes are pinned only when new ones join them. If nodes were only removed or links
  // changed, none is pinned and the old `alpha` stays, so a layout at rest is not run again.
  if (previous && fresh_nodes)
    for (std::size_t i = 0; i < ids.size(); ++i) out.pinned[i] = saved.contains(ids[i]) ? 1 : 0;
  out.alpha = (!previous || fresh_nodes) ? 1.0f : previous->alpha;
  out.ids = std::move(ids);
  return out;
}

// Needs one pinned flag per state and link indices within `states`; `simulate` fills up the flags
// first.
void step(GraphLayout& g) {
  g.alpha += (0 - g.alpha) * kDecay;
  const float alpha = g.alpha;
  auto& st = g.states;
  const std::size_t n = st.size();

  std::vector<std::uint32_t> degree(n, 0);
  for (const auto& [s, t] : g.links) {
    ++degree[s];
    ++degree[t];
  }
  for (const auto& [s, t] : g.links) {
    const float ds = static_cast<float>(degree[s]), dt = static_cast<float>(degree[t]);
    // The end with fewer links moves more. From a source of degree 3 to a target of degree 1 the
    // bias is 0.75, so the target takes three quarters of the correction.
    const float bias = ds / std::max(ds + dt, 1.f);
    // Measures where the ends are heading, including velocity added by earlier links in this loop,
    // so link order affects the result.
    const float dx = (st[t].x + st[t].vx) - (st[s].x + st[s].vx);
    const float dy = (st[t].y + st[t].vy) - (st[s].y + st[s].vy);
    const float l = std::max(std::sqrt(dx * dx + dy * dy), kMinLinkLength);
    const float strength = 1.f / std::max(std::min(ds, dt), 1.f);
    // Positive when the link is too long, negative when too short. At length 90 with `alpha` and
    // strength 1, k is 1/3 and the ends close 30 between them.
    const float k = (l - kLinkLength) / l * alpha * strength;
    st[t].vx -= bias * k * dx;
    st[t].vy -= bias * k * dy;
    st[s].vx += (1 - bias) * k * dx;
    st[s].vy += (1 - bias) * k * dy;
  }
  // Positions do not move until the end of the step.
  const auto push = repulsion(st, kRepulsion * alpha, n > kExactNodes ? kTheta : 0.f);
  for (std::size_t j = 0; j < n; ++j) {
    st[j].vx += push[j].x;
    st[j].vy += push[j].y;
  }
  bool any_pinned = false;
  for (std::size_t i = 0; i < n; ++i) {
    st[i].vx -= kGravity * alpha * st[i].x;
    st[i].vy -= kGravity * alpha * st[i].y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (g.pinned[i]) {
      any_pinned = true;
      // Zeroed so that forces on a held node do not build up from step to step.
      st[i].vx = st[i].vy = 0;
      continue;
    }
    st[i].vx *= kVelocityKept;
    st[i].vy *= kVelocityKept;
    st[i].x += st[i].vx;
    st[i].y += st[i].vy;
  }
  // Moves the centre of all nodes back to the origin. Skipped while any node is pinned, because
  // the shift would move that one too.
  if (!any_pinned && n > 0) {
    double mx = 0, my = 0;
    for (const auto& s : st) mx += s.x, my += s.y;
    const float cx = static_cast<float>(mx / static_cast<double>(n)), cy = static_cast<float>(my / static_cast<double>(n));
    for (auto& s : st) s.x -= cx, s.y -= cy;
  }
}

void simulate(GraphLayout& g) {
  g.pinned.resize(g.states.size(), 0);
  while (g.alpha >= kAlphaFloor) step(g);
  std::fill(g.pinned.begin(), g.pinned.end(), 0);
}

}  // namespace graph_layout
