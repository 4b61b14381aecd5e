#include "gui/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "gui/render/damage.h"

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
  version_ = 0;
  patches_.clear();
  shadows_.clear();
  quads_.clear();
  paths_.clear();
  underlines_.clear();
  monochrome_.clear();
  polychrome_.clear();
  for (auto& cell : grid_) {
    cell.painted.clear();  // keeps their storage for the next frame
    cell.top = 0;
  }
  beyond_.clear();
  wide_.clear();
}

// A cell's list is kept in order, and when primitives of more than one kind share the cell's top
// order, the one before the last is of another kind than the last. So its end tells how high the
// cell can lift a primitive (to its top for one of the kind there alone, one above for any other),
// and it is read from the end down only as far as entries that could lift it further.
namespace {
template <class Painted>
uint32_t highest_lift(const std::vector<Painted>& v, uint32_t top, PrimitiveKind kind) {
  if (v.empty()) return 0;
  if (v.back().kind != kind) return top + 1;
  return v.size() > 1 && v[v.size() - 2].order == top && v[v.size() - 2].kind != kind ? top + 1 : top;
}
template <class Painted>
void keep_in_cell(std::vector<Painted>& v, uint32_t& top, const Painted& e) {
  if (v.empty() || e.order > top) {
    top = e.order;
    v.push_back(e);
  } else if (e.order == top) {
    // One of the last one's kind goes before the two that tell the top has mixed kinds.
    const std::size_t n = v.size();
    const bool mixed = n > 1 && v[n - 2].order == top && v[n - 2].kind != v[n - 1].kind;
    if (mixed && e.kind == v.back().kind) v.insert(v.end() - 2, e);
    else v.push_back(e);
  } else {
    auto at = v.end();
    while (at != v.begin() && (at - 1)->order > e.order) --at;
    v.insert(at, e);
  }
}
}  // namespace

// Each primitive goes into the lowest layer that keeps it above everything painted earlier that
// it really overlaps: one layer above a primitive of another kind, the same layer as one of its
// own kind (a batch draws its instances in paint order). Primitives that overlap nothing share
// the first layers, so a frame draws in few batches however many rows of text and boxes it has.
// Earlier primitives are found through a coarse grid and tested by their exact bounds, so
// neighbours that merely share a cell do not stack.
//
// A primitive that covers a cell whole overlaps everything in it and was placed above it all (or
// in the layer of those of its kind), so whatever overlaps one of them there gets at least as
// high a layer from it: the cell forgets them. A full-window background or panel so leaves its
// cells with one entry each. Those reaching beyond the grid stay in `beyond_` too, because the
// edge cells hold them without covering them.
uint32_t Scene::next_order(DeviceBounds b, const ContentMask& mask, PrimitiveKind kind) {
  version_ = 0;  // every primitive painted comes through here
  if (mask.bounds.size.width > 0 && mask.bounds.size.height > 0) b = b.intersect(mask.bounds);
  if (!(b.size.width > 0 && b.size.height > 0)) return 1;  // nothing visible to keep in order
  // In cells. Clamped first, a truncation is the floor (std::floor and std::ceil are calls
  // without SSE4.1, and a primitive needs eight).
  const float l = b.left() * (1 / kCellW), t = b.top() * (1 / kCellH), r = b.right() * (1 / kCellW),
              bt = b.bottom() * (1 / kCellH);
  constexpr float kEnd = static_cast<float>(kMaxCells);
  const float lc = std::clamp(l, 0.0f, kEnd - 1), tc = std::clamp(t, 0.0f, kEnd - 1);
  const float rc = std::clamp(r, 0.0f, kEnd), bc = std::clamp(bt, 0.0f, kEnd);
  const int x0 = static_cast<int>(lc), y0 = static_cast<int>(tc);
  const int rt = static_cast<int>(rc), bti = static_cast<int>(bc);
  // The cell after the last one touched: the ceiling of the right (bottom) edge.
  const int xe = rt + (static_cast<float>(rt) < rc), ye = bti + (static_cast<float>(bti) < bc);
  const int x1 = std::max(x0, xe - 1), y1 = std::max(y0, ye - 1);
  if (x1 >= grid_w_ || y1 >= grid_h_) [[unlikely]] grow_grid(x1 + 1, y1 + 1);
  const bool beyond = l < 0 || t < 0 || r > kMaxCells || bt > kMaxCells;
  uint32_t order = 1;
  auto raise = [kind, &b](const Painted* p, const Painted* end, uint32_t order) {
    for (; p != end; ++p) {
      const uint32_t above = p->order + (p->kind != kind);
      if (above > order && p->bounds.intersects(b)) order = above;
    }
    return order;
  };
  if (beyond) [[unlikely]] order = raise(beyond_.data(), beyond_.data() + beyond_.size(), order);
  if (!wide_.empty()) order = raise(wide_.data(), wide_.data() + wide_.size(), order);
  Cell* const cells = grid_.data();
  for (int y = y0; y <= y1; ++y) {
    Cell* row = cells + static_cast<std::size_t>(y) * grid_w_;
    for (int x = x0; x <= x1; ++x) {
      const Cell& c = row[x];
      // A cell that cannot lift it further is not read: so each of a graph's thousand links over
      // many cells reads the others only until the first one it crosses.
      const uint32_t most = highest_lift(c.painted, c.top, kind);
      for (const Painted* p = c.painted.data() + c.painted.size(); p != c.painted.data() && order < most;) {
        --p;
        if (p->order + 1 <= order) break;  // it and all before it are too low to lift this one
        const uint32_t above = p->order + (p->kind != kind);
        if (above > order && p->bounds.intersects(b)) order = above;
      }
    }
  }
  const Painted entry{b, order, kind};
  // A background over many cells is checked by every later primitive instead of being written
  // into each cell it covers (a window's background: hundreds); a few such are kept.
  if (!beyond && (x1 - x0 + 1) * (y1 - y0 + 1) >= kWideCells && wide_.size() < kMaxWide) {
    wide_.push_back(entry);
    return order;
  }
  if (beyond) [[unlikely]] beyond_.push_back(entry);
  // The cells b covers whole: x in [cx0, cx1), y in [cy0, cy1) (the ceiling of its left and top
  // edges, the floor of its right and bottom ones).
  const int cx0 = x0 + (l > static_cast<float>(x0)), cy0 = y0 + (t > static_cast<float>(y0));
  const int cx1 = x1 + (r >= static_cast<float>(x1 + 1)), cy1 = y1 + (bt >= static_cast<float>(y1 + 1));
  for (int y = y0; y <= y1; ++y) {
    Cell* row = cells + static_cast<std::size_t>(y) * grid_w_;
    const bool rows_covered = y >= cy0 && y < cy1;
    for (int x = x0; x <= x1; ++x) {
      Cell& c = row[x];
      if (rows_covered && x >= cx0 && x < cx1) [[unlikely]] c.painted.clear();
      keep_in_cell(c.painted, c.top, entry);
    }
  }
  return order;
}

void Scene::grow_grid(int w, int h) {
  w = std::max(grid_w_, w), h = std::max(grid_h_, h);
  std::vector<Cell> g(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < grid_h_; ++y)
    for (int x = 0; x < grid_w_; ++x)
      g[static_cast<std::size_t>(y) * w + x] = std::move(grid_[static_cast<std::size_t>(y) * grid_w_ + x]);
  grid_ = std::move(g);
  grid_w_ = w, grid_h_ = h;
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
void Scene::insert(Path p, const DeviceBounds& bounds) {
  p.order = next_order(bounds, p.content_mask, PrimitiveKind::Path);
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
void Scene::end_quad_run(std::size_t begin, const DeviceBounds& joint) {
  const std::size_t end = quads_.size();
  if (begin >= end) return;
  const uint32_t order = next_order(joint, quads_[begin].content_mask, PrimitiveKind::Quad);
  Quad* q = quads_.data();
  for (std::size_t i = begin; i < end; ++i) q[i].order = order;
}
void Scene::insert(PolychromeSprite s) {
  s.order = next_order(s.bounds, s.content_mask, PrimitiveKind::PolychromeSprite);
  polychrome_.push_back(std::move(s));
}

namespace {
// A barrier's kind differs from every primitive's: whatever overlaps one goes above it.
constexpr PrimitiveKind kBarrier = static_cast<PrimitiveKind>(0xff);
}  // namespace

uint32_t Scene::open_band(const DeviceBounds& region) { return next_order(region, ContentMask{}, kBarrier); }

void Scene::close_band(const DeviceBounds& region, uint32_t base) { record_barrier(region, base + kBandLayers); }

void Scene::record_barrier(const DeviceBounds& b, uint32_t order) {
  if (!(b.size.width > 0 && b.size.height > 0)) return;
  const float l = b.left() * (1 / kCellW), t = b.top() * (1 / kCellH), r = b.right() * (1 / kCellW),
              bt = b.bottom() * (1 / kCellH);
  constexpr float kEnd = static_cast<float>(kMaxCells);
  const float lc = std::clamp(l, 0.0f, kEnd - 1), tc = std::clamp(t, 0.0f, kEnd - 1);
  const float rc = std::clamp(r, 0.0f, kEnd), bc = std::clamp(bt, 0.0f, kEnd);
  const int x0 = static_cast<int>(lc), y0 = static_cast<int>(tc);
  const int rt = static_cast<int>(rc), bti = static_cast<int>(bc);
  const int xe = rt + (static_cast<float>(rt) < rc), ye = bti + (static_cast<float>(bti) < bc);
  const int x1 = std::max(x0, xe - 1), y1 = std::max(y0, ye - 1);
  if (x1 >= grid_w_ || y1 >= grid_h_) grow_grid(x1 + 1, y1 + 1);
  const Painted entry{b, order, kBarrier};
  if (l < 0 || t < 0 || r > kMaxCells || bt > kMaxCells) beyond_.push_back(entry);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Cell& c = grid_[static_cast<std::size_t>(y) * grid_w_ + x];
      keep_in_cell(c.painted, c.top, entry);
    }
}

Scene::Marks Scene::marks() const {
  return {shadows_.size(), quads_.size(), paths_.size(), underlines_.size(), monochrome_.size(), polychrome_.size()};
}

namespace {
// What a primitive shows: its reach cut to its content mask (as its layer was found by).
DeviceBounds visible(DeviceBounds b, const ContentMask& mask) {
  if (mask.bounds.size.width > 0 && mask.bounds.size.height > 0) b = b.intersect(mask.bounds);
  return b.size.width > 0 && b.size.height > 0 ? b : DeviceBounds{};
}
DeviceBounds visible(const Shadow& s) { return visible(shadow_extent(s), s.content_mask); }
DeviceBounds visible(const Quad& q) { return visible(q.bounds, q.content_mask); }
DeviceBounds visible(const Path& p) { return visible(p.bounds(), p.content_mask); }
DeviceBounds visible(const Underline& u) { return visible(u.bounds, u.content_mask); }
DeviceBounds visible(const MonochromeSprite& s) { return visible(s.bounds, s.content_mask); }
DeviceBounds visible(const PolychromeSprite& s) { return visible(s.bounds, s.content_mask); }
bool shows(const DeviceBounds& b) { return b.size.width > 0 && b.size.height > 0; }
bool inside(const DeviceBounds& b, const DeviceBounds& region) {
  return b.left() >= region.left() && b.top() >= region.top() && b.right() <= region.right() && b.bottom() <= region.bottom();
}
// Primitives [from, end) lie in the region and in the band's layers (those that show).
template <class T>
bool held(const std::vector<T>& v, std::size_t from, const DeviceBounds& region, uint32_t base) {
  for (std::size_t i = from; i < v.size(); ++i) {
    const DeviceBounds b = visible(v[i]);
    if (shows(b) && (!inside(b, region) || v[i].order <= base || v[i].order >= base + Scene::kBandLayers)) return false;
  }
  return true;
}
template <class T>
bool fits(const std::vector<T>& fresh, const DeviceBounds& region) {
  for (const T& p : fresh) {
    const DeviceBounds b = visible(p);
    if (shows(b) && (!inside(b, region) || p.order >= Scene::kBandLayers)) return false;
  }
  return true;
}
// Drops the band's primitives in the region (whatever else reaches it lies outside the band's
// layers) and merges in the fresh ones that show, both lists being in order. Only the band's
// layers are looked at, and the list moves only when their count changes. Each primitive taken
// out or put in is noted by its look and layer in `gone` or `came`.
template <class T>
void swap_band(std::vector<T>& v, std::vector<T>& fresh, const DeviceBounds& region, uint32_t base, std::vector<T>& merged,
               std::vector<Scene::Swapped>& gone, std::vector<Scene::Swapped>& came) {
  auto key = [](const T& p) { return (render::signature(p) ^ p.order) * 0x9e3779b97f4a7c15ull + p.order; };
  const auto lo = std::partition_point(v.begin(), v.end(), [&](const T& p) { return p.order <= base; });
  const auto hi = std::partition_point(lo, v.end(), [&](const T& p) { return p.order < base + Scene::kBandLayers; });
  merged.clear();
  auto f = fresh.begin();
  auto put = [&](T& p) {
    if (!shows(visible(p))) return;
    p.order += base;
    if (const DeviceBounds e = render::drawn_extent(p); shows(e)) came.push_back({key(p), e});
    merged.push_back(std::move(p));
  };
  for (auto it = lo; it != hi; ++it) {
    const DeviceBounds b = visible(*it);
    if (shows(b) && b.intersects(region)) {
      if (const DeviceBounds e = render::drawn_extent(*it); shows(e)) gone.push_back({key(*it), e});
      continue;
    }
    // Of equal orders the kept come first.
    for (; f != fresh.end() && f->order + base < it->order; ++f) put(*f);
    merged.push_back(std::move(*it));
  }
  for (; f != fresh.end(); ++f) put(*f);
  if (merged.size() == std::size_t(hi - lo)) {
    std::move(merged.begin(), merged.end(), lo);
  } else {
    const auto at = v.erase(lo, hi);
    v.insert(at, std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
  }
}

// What a replaced band changed: the primitives taken out that were not put back alike, and those
// put in that were not there. Primitives of one layer never overlap, so a band painted again the
// same but for a character changes only that character's pixels.
void changed_extents(std::vector<Scene::Swapped>& gone, std::vector<Scene::Swapped>& came, std::vector<DeviceBounds>& out) {
  constexpr std::size_t kMaxExtents = 16;
  auto by_key = [](const Scene::Swapped& a, const Scene::Swapped& b) { return a.key < b.key; };
  std::sort(gone.begin(), gone.end(), by_key);
  std::sort(came.begin(), came.end(), by_key);
  auto note = [&](const DeviceBounds& e) {
    for (DeviceBounds& o : out)
      if (o.intersects(e)) {
        o = o.union_with(e);
        return;
      }
    if (out.size() < kMaxExtents) out.push_back(e);
    else out.back() = out.back().union_with(e);
  };
  std::size_t i = 0, j = 0;
  while (i < gone.size() || j < came.size()) {
    if (j == came.size() || (i < gone.size() && gone[i].key < came[j].key)) note(gone[i++].extent);
    else if (i == gone.size() || came[j].key < gone[i].key) note(came[j++].extent);
    else ++i, ++j;
  }
  gone.clear();
  came.clear();
}
}  // namespace

bool Scene::band_holds(const Marks& from, const DeviceBounds& region, uint32_t base) const {
  return held(shadows_, from.shadows, region, base) && held(quads_, from.quads, region, base) &&
         held(paths_, from.paths, region, base) && held(underlines_, from.underlines, region, base) &&
         held(monochrome_, from.monochrome, region, base) && held(polychrome_, from.polychrome, region, base);
}

bool Scene::replace_band(const DeviceBounds& region, uint32_t base, Scene& fresh) {
  fresh.finish();
  if (!(fits(fresh.shadows_, region) && fits(fresh.quads_, region) && fits(fresh.paths_, region) &&
        fits(fresh.underlines_, region) && fits(fresh.monochrome_, region) && fits(fresh.polychrome_, region)))
    return false;
  Patch patch{version(), 0, {}};
  swap_band(shadows_, fresh.shadows_, region, base, scratch_.shadows, gone_, came_);
  swap_band(quads_, fresh.quads_, region, base, scratch_.quads, gone_, came_);
  swap_band(paths_, fresh.paths_, region, base, scratch_.paths, gone_, came_);
  swap_band(underlines_, fresh.underlines_, region, base, scratch_.underlines, gone_, came_);
  swap_band(monochrome_, fresh.monochrome_, region, base, scratch_.monochrome, gone_, came_);
  swap_band(polychrome_, fresh.polychrome_, region, base, scratch_.polychrome, gone_, came_);
  changed_extents(gone_, came_, patch.touched);
  version_ = 0;
  patch.to = version();
  if (patches_.size() == kMaxPatches) patches_.erase(patches_.begin());
  patches_.push_back(patch);
  return true;
}

namespace {
std::atomic<uint64_t> next_version{1};
}  // namespace

uint64_t Scene::version() const {
  if (version_ == 0) version_ = next_version.fetch_add(1, std::memory_order_relaxed);
  return version_;
}

bool Scene::changed_since(uint64_t v, std::vector<DeviceBounds>& out) const {
  if (version_ == 0) return false;  // painted since it was named
  if (v == version_) return true;
  std::size_t i = 0;
  while (i < patches_.size() && patches_[i].from != v) ++i;
  if (i == patches_.size()) return false;
  // Each patch starts from the version the last one made, up to this one.
  for (std::size_t j = i; j < patches_.size(); ++j)
    if ((j > i && patches_[j].from != patches_[j - 1].to) || (j + 1 == patches_.size() && patches_[j].to != version_)) return false;
  for (std::size_t j = i; j < patches_.size(); ++j) out.insert(out.end(), patches_[j].touched.begin(), patches_[j].touched.end());
  return true;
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
  version_ = 0;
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
