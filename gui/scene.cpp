#include "gui/scene.h"

#include <algorithm>
#include <cmath>

namespace gui {

bool Background::is_transparent() const {
  if (kind == Kind::Solid) return solid.a <= 0;
  for (int i = 0; i < stop_count; ++i)
    if (stops[i].color.a > 0) return false;
  return true;
}

DeviceBounds Path::bounds() const {
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  for (auto& c : contours)
    for (auto& p : c) {
      l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
  if (l > r) return {};
  float pad = mode == Mode::Stroke ? stroke_width / 2 : 0;
  return DeviceBounds::from_corners({l - pad, t - pad}, {r + pad, b + pad});
}

void Scene::clear() {
  shadows_.clear();
  quads_.clear();
  paths_.clear();
  underlines_.clear();
  monochrome_.clear();
  polychrome_.clear();
  std::fill(grid_.begin(), grid_.end(), 0u);
}

// Each primitive goes one layer above the highest layer painted under any part of it, tracked on
// a coarse grid: primitives side by side (the text of a list, its rows) share layers and batch
// together, and the cost per primitive is the number of cells it covers.
uint32_t Scene::next_order(const DeviceBounds& b) {
  constexpr float kCell = 32;
  int x0 = std::max(0, static_cast<int>(std::floor(b.left() / kCell)));
  int y0 = std::max(0, static_cast<int>(std::floor(b.top() / kCell)));
  int x1 = std::max(x0, static_cast<int>(std::ceil(b.right() / kCell)) - 1);
  int y1 = std::max(y0, static_cast<int>(std::ceil(b.bottom() / kCell)) - 1);
  x1 = std::min(x1, 4095), y1 = std::min(y1, 4095);
  if (x1 >= grid_w_ || y1 >= grid_h_) {
    int w = std::max(grid_w_, x1 + 1), h = std::max(grid_h_, y1 + 1);
    std::vector<uint32_t> g(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < grid_h_; ++y)
      for (int x = 0; x < grid_w_; ++x) g[static_cast<std::size_t>(y) * w + x] = grid_[static_cast<std::size_t>(y) * grid_w_ + x];
    grid_ = std::move(g);
    grid_w_ = w, grid_h_ = h;
  }
  uint32_t order = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) order = std::max(order, grid_[static_cast<std::size_t>(y) * grid_w_ + x]);
  ++order;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) grid_[static_cast<std::size_t>(y) * grid_w_ + x] = order;
  return order;
}

void Scene::insert(Shadow s) { s.order = next_order(s.bounds); shadows_.push_back(std::move(s)); }
void Scene::insert(Quad q) { q.order = next_order(q.bounds); quads_.push_back(std::move(q)); }
void Scene::insert(Path p) { p.order = next_order(p.bounds()); paths_.push_back(std::move(p)); }
void Scene::insert(Underline u) { u.order = next_order(u.bounds); underlines_.push_back(std::move(u)); }
void Scene::insert(MonochromeSprite s) { s.order = next_order(s.bounds); monochrome_.push_back(std::move(s)); }
void Scene::insert(PolychromeSprite s) { s.order = next_order(s.bounds); polychrome_.push_back(std::move(s)); }

void Scene::finish() {
  auto by_order = [](const auto& a, const auto& b) { return a.order < b.order; };
  std::stable_sort(shadows_.begin(), shadows_.end(), by_order);
  std::stable_sort(quads_.begin(), quads_.end(), by_order);
  std::stable_sort(paths_.begin(), paths_.end(), by_order);
  std::stable_sort(underlines_.begin(), underlines_.end(), by_order);
  std::stable_sort(monochrome_.begin(), monochrome_.end(), by_order);
  std::stable_sort(polychrome_.begin(), polychrome_.end(), by_order);
}

std::size_t Scene::size() const {
  return shadows_.size() + quads_.size() + paths_.size() + underlines_.size() + monochrome_.size() +
         polychrome_.size();
}

std::vector<PrimitiveBatch> Scene::batches() const {
  // Merge the six sorted lists by (order, kind) and cut it into runs of one kind.
  std::vector<PrimitiveBatch> out;
  std::size_t ix[6] = {0, 0, 0, 0, 0, 0};
  const std::size_t sizes[6] = {shadows_.size(), quads_.size(), paths_.size(),
                                underlines_.size(), monochrome_.size(), polychrome_.size()};
  auto order_of = [&](int kind, std::size_t i) -> uint32_t {
    switch (kind) {
      case 0: return shadows_[i].order;
      case 1: return quads_[i].order;
      case 2: return paths_[i].order;
      case 3: return underlines_[i].order;
      case 4: return monochrome_[i].order;
      default: return polychrome_[i].order;
    }
  };
  using Key = std::pair<uint32_t, int>;
  auto head = [&](int k) -> Key {
    return ix[k] < sizes[k] ? Key{order_of(k, ix[k]), k} : Key{UINT32_MAX, 99};
  };
  for (;;) {
    int kind = -1;
    Key best{UINT32_MAX, 99};
    for (int k = 0; k < 6; ++k)
      if (head(k) < best) best = head(k), kind = k;
    if (kind < 0) break;
    Key limit{UINT32_MAX, 99};
    for (int k = 0; k < 6; ++k)
      if (k != kind) limit = std::min(limit, head(k));
    std::size_t start = ix[kind];
    while (ix[kind] < sizes[kind] && Key{order_of(kind, ix[kind]), kind} < limit) ++ix[kind];
    std::size_t n = ix[kind] - start;
    PrimitiveBatch b{static_cast<PrimitiveKind>(kind), {}, {}, {}, {}, {}, {}};
    switch (kind) {
      case 0: b.shadows = {shadows_.data() + start, n}; break;
      case 1: b.quads = {quads_.data() + start, n}; break;
      case 2: b.paths = {paths_.data() + start, n}; break;
      case 3: b.underlines = {underlines_.data() + start, n}; break;
      case 4: b.monochrome_sprites = {monochrome_.data() + start, n}; break;
      default: b.polychrome_sprites = {polychrome_.data() + start, n}; break;
    }
    out.push_back(b);
  }
  return out;
}

bool Scene::has_quad_with_background(Hsla color) const {
  Rgba want = color.to_rgba();
  auto close = [](float a, float b) { return std::fabs(a - b) < 0.002f; };
  for (auto& q : quads_)
    if (q.background.kind == Background::Kind::Solid) {
      Rgba c = q.background.solid;
      if (close(c.r, want.r) && close(c.g, want.g) && close(c.b, want.b) && close(c.a, want.a))
        return true;
    }
  return false;
}

}  // namespace gui
