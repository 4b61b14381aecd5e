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
  for (auto& cell : grid_) cell.clear();  // keeps their storage for the next frame
}

// Each primitive goes into the lowest layer that keeps it above everything painted earlier that
// it really overlaps: one layer above a primitive of another kind, the same layer as one of its
// own kind (a batch draws its instances in paint order). Primitives that overlap nothing share
// the first layers, so a frame draws in few batches however many rows of text and boxes it has.
// Earlier primitives are found through a coarse grid and tested by their exact bounds, so
// neighbours that merely share a cell do not stack.
uint32_t Scene::next_order(DeviceBounds b, const ContentMask& mask, PrimitiveKind kind) {
  constexpr float kCell = 32;
  constexpr int kMaxCells = 1024;
  if (mask.bounds.size.width > 0 && mask.bounds.size.height > 0) b = b.intersect(mask.bounds);
  if (!(b.size.width > 0 && b.size.height > 0)) return 1;  // nothing visible to keep in order
  int x0 = std::clamp(static_cast<int>(std::floor(b.left() / kCell)), 0, kMaxCells - 1);
  int y0 = std::clamp(static_cast<int>(std::floor(b.top() / kCell)), 0, kMaxCells - 1);
  int x1 = std::clamp(static_cast<int>(std::ceil(b.right() / kCell)) - 1, x0, kMaxCells - 1);
  int y1 = std::clamp(static_cast<int>(std::ceil(b.bottom() / kCell)) - 1, y0, kMaxCells - 1);
  if (x1 >= grid_w_ || y1 >= grid_h_) {
    int w = std::max(grid_w_, x1 + 1), h = std::max(grid_h_, y1 + 1);
    std::vector<std::vector<Painted>> g(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < grid_h_; ++y)
      for (int x = 0; x < grid_w_; ++x)
        g[static_cast<std::size_t>(y) * w + x] = std::move(grid_[static_cast<std::size_t>(y) * grid_w_ + x]);
    grid_ = std::move(g);
    grid_w_ = w, grid_h_ = h;
  }
  uint32_t order = 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      for (const Painted& p : grid_[static_cast<std::size_t>(y) * grid_w_ + x]) {
        uint32_t above = p.kind == kind ? p.order : p.order + 1;
        if (above > order && p.bounds.intersects(b)) order = above;
      }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) grid_[static_cast<std::size_t>(y) * grid_w_ + x].push_back({b, order, kind});
  return order;
}

namespace {
// A shadow's blur reaches beyond its bounds.
DeviceBounds shadow_extent(const Shadow& s) {
  float r = s.blur_radius * 1.5f;
  return DeviceBounds::from_corners({s.bounds.left() - r, s.bounds.top() - r}, {s.bounds.right() + r, s.bounds.bottom() + r});
}
}  // namespace

void Scene::insert(Shadow s) {
  s.order = next_order(shadow_extent(s), s.content_mask, PrimitiveKind::Shadow);
  shadows_.push_back(std::move(s));
}
void Scene::insert(Quad q) {
  q.order = next_order(q.bounds, q.content_mask, PrimitiveKind::Quad);
  quads_.push_back(std::move(q));
}
void Scene::insert(Path p) {
  p.order = next_order(p.bounds(), p.content_mask, PrimitiveKind::Path);
  paths_.push_back(std::move(p));
}
void Scene::insert(Underline u) {
  u.order = next_order(u.bounds, u.content_mask, PrimitiveKind::Underline);
  underlines_.push_back(std::move(u));
}
void Scene::insert(MonochromeSprite s) {
  s.order = next_order(s.bounds, s.content_mask, PrimitiveKind::MonochromeSprite);
  monochrome_.push_back(std::move(s));
}
void Scene::end_run(std::size_t begin, const DeviceBounds& joint) {
  const std::size_t end = monochrome_.size();
  if (begin >= end) return;
  uint32_t order = next_order(joint, monochrome_[begin].content_mask, PrimitiveKind::MonochromeSprite);
  MonochromeSprite* s = monochrome_.data();
  for (std::size_t i = begin; i < end; ++i) s[i].order = order;
}
void Scene::insert(PolychromeSprite s) {
  s.order = next_order(s.bounds, s.content_mask, PrimitiveKind::PolychromeSprite);
  polychrome_.push_back(std::move(s));
}

namespace {
// Stable sort by order. Layers are few (a frame has a handful), so a counting sort moves each
// primitive once instead of log n times; many layers fall back to a merge sort.
template <class T>
void sort_by_order(std::vector<T>& v, std::vector<T>& scratch, std::vector<uint32_t>& counts) {
  if (v.size() < 2) return;
  uint32_t lo = UINT32_MAX, hi = 0;
  bool sorted = true;
  for (std::size_t i = 0; i < v.size(); ++i) {
    lo = std::min(lo, v[i].order), hi = std::max(hi, v[i].order);
    if (i > 0 && v[i].order < v[i - 1].order) sorted = false;
  }
  if (sorted) return;
  std::size_t span = std::size_t(hi - lo) + 1;
  if (span > v.size()) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.order < b.order; });
    return;
  }
  counts.assign(span + 1, 0);
  for (const T& p : v) ++counts[p.order - lo + 1];
  for (std::size_t i = 1; i <= span; ++i) counts[i] += counts[i - 1];
  scratch.resize(v.size());  // keeps its storage from frame to frame
  for (T& p : v) scratch[counts[p.order - lo]++] = std::move(p);
  v.swap(scratch);
}
}  // namespace

void Scene::finish() {
  sort_by_order(shadows_, scratch_.shadows, sort_counts_);
  sort_by_order(quads_, scratch_.quads, sort_counts_);
  sort_by_order(paths_, scratch_.paths, sort_counts_);
  sort_by_order(underlines_, scratch_.underlines, sort_counts_);
  sort_by_order(monochrome_, scratch_.monochrome, sort_counts_);
  sort_by_order(polychrome_, scratch_.polychrome, sort_counts_);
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
