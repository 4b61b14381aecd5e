#include "state/documents/graph_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

namespace {

constexpr float kDecay = 0.0228f;
constexpr float kLinkLength = 60;
constexpr float kMinLinkLength = 0.001f;
constexpr float kRepulsion = -120;
constexpr float kGravity = 0.08f;
constexpr float kVelocityKept = 0.6f;

}  // namespace

std::vector<NodeState> seed_positions(const std::vector<std::string>& ids,
                                      const std::unordered_map<std::string, NodeState>& saved) {
  std::vector<NodeState> out;
  out.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (auto it = saved.find(ids[i]); it != saved.end()) {
      out.push_back(it->second);
      continue;
    }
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
  if (previous && fresh_nodes)
    for (std::size_t i = 0; i < ids.size(); ++i) out.pinned[i] = saved.contains(ids[i]) ? 1 : 0;
  out.alpha = (!previous || fresh_nodes) ? 1.0f : previous->alpha;
  out.ids = std::move(ids);
  return out;
}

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
    const float bias = ds / std::max(ds + dt, 1.f);
    const float dx = (st[t].x + st[t].vx) - (st[s].x + st[s].vx);
    const float dy = (st[t].y + st[t].vy) - (st[s].y + st[s].vy);
    const float l = std::max(std::sqrt(dx * dx + dy * dy), kMinLinkLength);
    const float strength = 1.f / std::max(std::min(ds, dt), 1.f);
    const float k = (l - kLinkLength) / l * alpha * strength;
    st[t].vx -= bias * k * dx;
    st[t].vy -= bias * k * dy;
    st[s].vx += (1 - bias) * k * dx;
    st[s].vy += (1 - bias) * k * dy;
  }
  // Every pair exactly; positions do not move until the end of the step.
  const float push = kRepulsion * alpha;
  for (std::size_t j = 0; j < n; ++j) {
    const float xj = st[j].x, yj = st[j].y;
    float ax = 0, ay = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (k == j) continue;
      const float fx = st[k].x - xj, fy = st[k].y - yj;
      const float s = push / std::max(fx * fx + fy * fy, 1.f);
      ax += s * fx;
      ay += s * fy;
    }
    st[j].vx += ax;
    st[j].vy += ay;
  }
  bool any_pinned = false;
  for (std::size_t i = 0; i < n; ++i) {
    st[i].vx -= kGravity * alpha * st[i].x;
    st[i].vy -= kGravity * alpha * st[i].y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (g.pinned[i]) {
      any_pinned = true;
      st[i].vx = st[i].vy = 0;
      continue;
    }
    st[i].vx *= kVelocityKept;
    st[i].vy *= kVelocityKept;
    st[i].x += st[i].vx;
    st[i].y += st[i].vy;
  }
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
