/*
 * Lays out a tree of flexbox nodes that is requested anew each frame, and takes over last frame's
 * results for subtrees that did not change. The request functions append nodes, children before
 * their parents, to parallel arrays that share one LayoutId as index. compute_layout then runs
 * compute from the root, which handles leaves itself and sends containers to compute_flex, which
 * calls compute again for the children. Calls without the layout flag only find sizes and are
 * cached per node; calls with it also write positions. clear separates frames: it moves the
 * current arrays to the `prev_` ones, against which the next requests are compared.
 */
#include "gui/layout.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <new>
#include <type_traits>

namespace gui {


namespace {
// Rems are turned into pixels while a node is stored, so laying out needs no rem size: 1.5 rems at
// a rem of 16 pixels are stored as 24 pixels.
inline Length rem_to_px(const Length& l, Pixels rem) {
  if (l.kind == Length::Kind::Rems) [[unlikely]] return Length(rem * l.value);
  // One eight-byte copy: a member-wise one writes the named padding apart.
  Length out;
  std::memcpy(static_cast<void*>(&out), &l, sizeof out);
  return out;
}
using layout_detail::OptPx;
using layout_detail::OptSize;
// Forced inline: they run for every length of every visit, and inlined their operands stay in
// registers.
#define GUI_LAYOUT_INLINE [[gnu::always_inline]] inline
// Length::resolve for lengths whose rems are already pixels.
GUI_LAYOUT_INLINE OptPx res(const Length& l, OptPx parent) {
  // None means the length gives no size, either because it is auto or because it is relative to a
  // parent size not known yet. A relative 0.5 of a parent 200 wide is 100.
  switch (l.kind) {
    case Length::Kind::Auto: return {};
    case Length::Kind::Px: return px(l.value);
    case Length::Kind::Rems: return px(16 * l.value);
    case Length::Kind::Relative: return parent ? OptPx(*parent * l.value) : OptPx();
  }
  return {};
}
// For margins, padding, borders and gaps, where an auto or unresolvable length counts as zero.
GUI_LAYOUT_INLINE Pixels res0(const Length& l, OptPx parent) { return res(l, parent).value_or(px(0)); }
// The minimum is applied last and so wins over a smaller maximum, as in CSS: 50 with a minimum of
// 80 and a maximum of 60 gives 80.
GUI_LAYOUT_INLINE Pixels clamp_px(Pixels v, OptPx lo, OptPx hi) {
  if (hi && v > *hi) v = *hi;
  if (lo && v < *lo) v = *lo;
  return v;
}
// What a measure callback is given.
OptionalSize to_optional(OptSize s) { return {s.width.get(), s.height.get()}; }
// Cache keys are plain floats; -1 stands for a size that is not given.
GUI_LAYOUT_INLINE float key(OptPx p) { return p ? p.v : -1.0f; }
// Vectors reused across calls: laying out thousands of nodes allocates nothing after warm-up.
template <class T>
struct Scratch {
  static std::vector<std::vector<T>>& pool() {
    // One pool per thread, so no locking is needed.
    thread_local std::vector<std::vector<T>> p;
    return p;
  }
  std::vector<T> v;
  Scratch() {
    auto& p = pool();
    if (!p.empty()) {
      // Takes a vector out of the pool along with its capacity. Nested containers each hold their
      // own while they are being laid out, so the pool grows to the deepest nesting that spilled.
      v = std::move(p.back());
      p.pop_back();
    }
    v.clear();
  }
  ~Scratch() { pool().push_back(std::move(v)); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};
// A vector whose first N elements live inline: most containers have a handful of children, so
// laying them out touches no pool. Larger ones spill into a pooled vector.
template <class T, std::size_t N>
class SmallVec {
  // Elements are moved by plain copying and never destroyed one by one, which only trivial types
  // allow.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  SmallVec() = default;
  // `data_` may point into this very object, so a copied one would point into the buffer of its
  // source.
  SmallVec(const SmallVec&) = delete;
  SmallVec& operator=(const SmallVec&) = delete;
  T& emplace_back() {
    if (size_ == cap_) grow();
    // The reference holds only until the next element is added, as growing moves the elements.
    return *::new (static_cast<void*>(data_ + size_++)) T();
  }
  void push_back(const T& v) {
    if (size_ == cap_) grow();
    data_[size_++] = v;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

 private:
  // Doubles the capacity: with eight inline elements, the ninth moves everything to a pooled
  // vector of sixteen.
  void grow() {
    if (!heap_) heap_.emplace();
    std::vector<T>& v = heap_->v;
    // Must be asked before `resize`, which may move the vector's buffer. Once spilled, `resize`
    // carries the elements over itself; only the first time do they have to be copied out of the
    // inline buffer.
    const bool spilled = data_ == v.data();
    v.resize(cap_ * 2);
    if (!spilled) std::copy(data_, data_ + size_, v.data());
    data_ = v.data();
    cap_ = v.size();
  }
  alignas(T) unsigned char inline_[N * sizeof(T)];
  T* data_ = reinterpret_cast<T*>(inline_);
  std::size_t size_ = 0, cap_ = N;
  // Empty until the first spill, so a small container never touches the pool.
  std::optional<Scratch<T>> heap_;
};
// Equal to the bit: a layout of one is the layout of the other.
GUI_LAYOUT_INLINE bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
inline bool is_reverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }
// An unknown size stays unknown, and a known one never goes below zero: a box of 10 with 24 of
// padding has 0 inside.
GUI_LAYOUT_INLINE OptPx sub(OptPx a, Pixels b) {
  if (!a) return {};
  return max(px(0), *a - b);
}
}  // namespace

// A node's box values resolved against its containing block.
struct LayoutEngine::Resolved {
  Edges<Pixels> padding, border;
  OptPx width, height, min_w, min_h, max_w, max_h;
  // The space padding and border take across the width; sizes here include both, so this is also
  // the least width a box can have.
  Pixels pb_w() const { return padding.left + padding.right + border.left + border.right; }
  Pixels pb_h() const { return padding.top + padding.bottom + border.top + border.bottom; }
};

void LayoutEngine::clear() {
  // This frame's results become the ones the next frame compares against.
  prev_nodes_.swap(nodes_);
  prev_boxes_.swap(boxes_);
  prev_children_.swap(children_);
  prev_memo_.swap(memo_);
  prev_out_.swap(out_);
  prev_caches_.swap(caches_);
  // Swapping instead of copying leaves the arrays of two frames ago to be cleared and filled
  // again. Ids handed out before this call must not be used after it, as they index the previous
  // frame.
  nodes_.clear();
  boxes_.clear();
  out_.clear();
  caches_.clear();
  children_.clear();
  // The callbacks are not kept for the next frame: reused results never call them.
  measures_.clear();
  memo_.clear();
  reused_ = 0;
  pair_delta_ = 0;
}

GUI_LAYOUT_INLINE void LayoutEngine::push_memo() {
  // A node is paired with the node of last frame at the same index, shifted by `pair_delta_`:
  // index 7 with a shift of 2 looks at 9. It has to run once per node, right when the node is
  // appended, so that the memo's size is the node's id.
  const int64_t prev = static_cast<int64_t>(memo_.size()) + pair_delta_;
  NodeMemo& m = memo_.emplace_back();
  // The cast turns a negative index into a huge one, so one comparison rejects both ends.
  m.prev = static_cast<uint64_t>(prev) < prev_nodes_.size() ? static_cast<LayoutId>(prev) : kNoPrev;
}

// Covers this node's style alone: children are compared in `request_layout`, measured content by
// its key.
bool LayoutEngine::same_style_as_before(LayoutId id) const {
  // Everything laying out reads of a node; what is derived from these follows. Lengths hold no
  // undefined bytes: equal bytes are equal lengths, and equal lengths lay out the same.
  static_assert(offsetof(Node, margin) == offsetof(Node, width) + 7 * sizeof(Length) && sizeof(Edges<Length>) == 4 * sizeof(Length));
  // These assertions guard the two `memcmp` calls below, which read runs of lengths in one go:
  // eleven from `width` (seven sizes up to the basis, then four margins) and fourteen from `inset`
  // (three times four edges, then two gaps). A member placed inside a run would break the count.
  static_assert(offsetof(NodeBox, padding) == offsetof(NodeBox, inset) + sizeof(Edges<Length>) &&
                offsetof(NodeBox, border) == offsetof(NodeBox, padding) + sizeof(Edges<Length>) &&
                offsetof(NodeBox, row_gap) == offsetof(NodeBox, border) + sizeof(Edges<Length>) &&
                offsetof(NodeBox, column_gap) == offsetof(NodeBox, row_gap) + sizeof(Length));
  const LayoutId p = memo_[id].prev;
  if (p == kNoPrev) return false;
  const Node &a = nodes_[id], &b = prev_nodes_[p];
  const NodeBox &x = boxes_[id], &y = prev_boxes_[p];
  // The index of a measure callback may differ between frames without meaning anything, so only
  // having one is compared.
  return a.display == b.display && a.position == b.position && a.overflow_x == b.overflow_x &&
         a.overflow_y == b.overflow_y && a.direction == b.direction && a.wrap == b.wrap &&
         a.align_items == b.align_items && a.align_self == b.align_self && a.align_content == b.align_content &&
         a.justify == b.justify && same(a.grow, b.grow) && same(a.shrink, b.shrink) &&
         a.aspect_ratio.has_value() == b.aspect_ratio.has_value() &&
         (!a.aspect_ratio || same(*a.aspect_ratio, *b.aspect_ratio)) && (a.measure >= 0) == (b.measure >= 0) &&
         std::memcmp(&a.width, &b.width, 11 * sizeof(Length)) == 0 &&
         std::memcmp(&x.inset, &y.inset, 14 * sizeof(Length)) == 0;
}

// Needs a valid `prev`, which the callers have checked. The mark covers the whole subtree, since a
// parent gets it only after all its children have.
void LayoutEngine::mark_same(LayoutId id) {
  memo_[id].same = true;
  // Only the entries in use: most nodes were never measured, and text leaves are measured
  // directly, without a cache.
  if (nodes_[id].bare) return;
  // Sizes asked for last frame are still right for an unchanged subtree, so their cache comes
  // along and spares the measuring even where the full layout cannot be reused.
  const NodeCache& before = prev_caches_[memo_[id].prev];
  NodeCache& c = caches_[id];
  c.len = before.len;
  c.next = before.next;
  for (int i = 0; i < before.len; ++i) c.entries[i] = before.entries[i];
}

// Appends one entry to each of the parallel arrays, so that the returned id is valid in all of
// them. The flags set near the end are shortcuts for the layout pass and follow from the lengths.
LayoutId LayoutEngine::push_node(const Style& s, Pixels rem) {
  // Filled in place: a node is written once, not built and then copied.
  Node& n = nodes_.emplace_back();
  n.display = s.display;
  n.position = s.position;
  n.overflow_x = s.overflow_x;
  n.overflow_y = s.overflow_y;
  n.direction = s.flex_direction;
  n.wrap = s.flex_wrap;
  n.align_items = s.align_items;
  n.align_self = s.align_self;
  n.align_content = s.align_content;
  n.justify = s.justify_content;
  n.grow = s.flex_grow;
  n.shrink = s.flex_shrink;
  n.aspect_ratio = s.aspect_ratio;
  auto r = [&](const Length& l) { return rem_to_px(l, rem); };
  n.width = r(s.width), n.height = r(s.height);
  n.min_w = r(s.min_width), n.min_h = r(s.min_height), n.max_w = r(s.max_width), n.max_h = r(s.max_height);
  n.basis = r(s.flex_basis);
  n.margin = {r(s.margin_top), r(s.margin_right), r(s.margin_bottom), r(s.margin_left)};
  NodeBox& b = boxes_.emplace_back();
  b.inset = {r(s.inset_top), r(s.inset_right), r(s.inset_bottom), r(s.inset_left)};
  b.padding = {r(s.padding_top), r(s.padding_right), r(s.padding_bottom), r(s.padding_left)};
  b.border = {r(s.border_top), r(s.border_right), r(s.border_bottom), r(s.border_left)};
  b.row_gap = r(s.row_gap), b.column_gap = r(s.column_gap);
  // Boxes in plain pixels (nearly all) skip resolving at every visit.
  auto is_px = [](const Length& l) { return l.kind == Length::Kind::Px; };
  auto all_px = [&](const Edges<Length>& e) { return is_px(e.top) && is_px(e.right) && is_px(e.bottom) && is_px(e.left); };
  // Set only when padding and border are all in pixels, as only then are they independent of the
  // containing block. The pixel copies are left unset otherwise and must not be read.
  b.fixed = all_px(b.padding) && all_px(b.border);
  if (b.fixed) {
    b.padding_px = {px(b.padding.top.value), px(b.padding.right.value), px(b.padding.bottom.value), px(b.padding.left.value)};
    b.border_px = {px(b.border.top.value), px(b.border.right.value), px(b.border.bottom.value), px(b.border.left.value)};
  }
  // An auto margin is not in pixels either, so this flag also says that no margin takes up free
  // space.
  n.margin_fixed = all_px(n.margin);
  n.no_min_max = n.min_w.is_auto() && n.min_h.is_auto() && n.max_w.is_auto() && n.max_h.is_auto();
  n.no_inset = b.inset.top.is_auto() && b.inset.right.is_auto() && b.inset.bottom.is_auto() && b.inset.left.is_auto();
  out_.emplace_back();
  caches_.emplace_back();
  push_memo();
  return static_cast<LayoutId>(nodes_.size() - 1);
}

// The children must have been requested already, as both their ids and their `same` marks are read
// here.
LayoutId LayoutEngine::request_layout(const Style& style, Pixels rem, std::span<const LayoutId> children) {
  LayoutId id = push_node(style, rem);
  // Taken before the insertion: a node's children are one run of `children_`, starting at its
  // present end.
  nodes_[id].first_child = static_cast<uint32_t>(children_.size());
  nodes_[id].child_count = static_cast<uint32_t>(children.size());
  children_.insert(children_.end(), children.begin(), children.end());
  // The same subtree: the same node over the same, unchanged children.
  if (same_style_as_before(id) && prev_nodes_[memo_[id].prev].child_count == children.size()) {
    // Being unchanged is not enough for a child; it must also be paired with the child that stood
    // at this position. Otherwise two children that changed places could pass for the old order.
    const LayoutId* before = prev_children_.data() + prev_nodes_[memo_[id].prev].first_child;
    bool unchanged = true;
    for (std::size_t i = 0; i < children.size() && unchanged; ++i)
      unchanged = memo_[children[i]].same && memo_[children[i]].prev == before[i];
    if (unchanged) mark_same(id);
  }
  return id;
}

LayoutId LayoutEngine::request_measured_layout(const Style& style, Pixels rem, MeasureFn measure, uint64_t content_key) {
  LayoutId id = push_node(style, rem);
  {
    // A leaf with no box of its own (text) is measured directly, without the box arithmetic.
    Node& n = nodes_[id];
    const NodeBox& b = boxes_[id];
    auto zero = [](const Length& l) { return l.kind == Length::Kind::Px && l.value == 0; };
    // Margins and insets do not count, as the parent deals with them. A bare node's size is just
    // what its callback returns, unless the caller imposes one.
    n.bare = n.width.is_auto() && n.height.is_auto() && n.min_w.is_auto() && n.min_h.is_auto() && n.max_w.is_auto() &&
             n.max_h.is_auto() && !n.aspect_ratio && zero(b.padding.top) && zero(b.padding.right) &&
             zero(b.padding.bottom) && zero(b.padding.left) && zero(b.border.top) && zero(b.border.right) &&
             zero(b.border.bottom) && zero(b.border.left);
  }
  // An index of zero or more is what marks a node as measured; `compute` tests for it.
  nodes_[id].measure = static_cast<int32_t>(measures_.size());
  measures_.push_back(std::move(measure));
  memo_[id].key = content_key;
  const LayoutId p = memo_[id].prev;
  // A key of zero means that nothing is known about the content, so the node counts as changed.
  // The key speaks only for the content, hence the style comparison as well.
  if (content_key && p != kNoPrev && prev_memo_[p].key == content_key && !prev_memo_[p].leaf && same_style_as_before(id))
    mark_same(id);
  return id;
}

LayoutId LayoutEngine::request_measured_leaf(MeasureFn measure, uint64_t content_key) {
  // The node a default style gives, built once.
  struct Leaf {
    Node node;
    NodeBox box;
  };
  static const Leaf kLeaf = [] {
    // A throwaway engine builds the template. Nothing is laid out with it, so the null callback is
    // never called.
    LayoutEngine e;
    e.request_measured_layout(Style{}, px(16), nullptr);
    return Leaf{e.nodes_[0], e.boxes_[0]};
  }();
  auto id = static_cast<LayoutId>(nodes_.size());
  nodes_.push_back(kLeaf.node);
  boxes_.push_back(kLeaf.box);
  out_.emplace_back();
  caches_.emplace_back();
  push_memo();
  // The copied node still carries the callback index of the template's engine and needs its own.
  nodes_[id].measure = static_cast<int32_t>(measures_.size());
  measures_.push_back(std::move(measure));
  memo_[id].key = content_key;
  memo_[id].leaf = true;
  // Leaves share one style: the same content is the same leaf.
  const LayoutId p = memo_[id].prev;
  if (content_key && p != kNoPrev && prev_memo_[p].key == content_key && prev_memo_[p].leaf) mark_same(id);
  return id;
}

// Call it after all nodes have been requested: the passes below hold references into the arrays,
// which must not grow meanwhile.
void LayoutEngine::compute_layout(LayoutId root, OptionalSize available) {
  // Window positions are filled in top-down as the layout pass places each child.
  out_[root].abs.origin = {};
  OptSize avail{available.width, available.height};
  // The available size serves twice, as the base for the root's relative lengths and as the space
  // it may fill. No size is imposed, so the root takes its own style's size or that of its
  // content.
  Size<Pixels> size = compute(root, {}, avail, avail, true);
  out_[root].rel = out_[root].abs = {{}, size};
}

// The subtree keeps its sizes and relative places; only window positions are computed again, as
// the node itself may have moved. Used only for a node marked `same` whose inputs equal last
// frame's.
Size<Pixels> LayoutEngine::reuse_layout(LayoutId id) {
  // Its parent has set this node's window position and sets its own box after the call.
  const LayoutId p = memo_[id].prev;
  out_[id].content = prev_out_[p].content;
  // Passed on so that the next frame can compare with it in turn; without it a subtree could be
  // reused only every other frame.
  memo_[id].layout = prev_memo_[p].layout;
  const Node& n = nodes_[id];
  for (uint32_t i = 0; i < n.child_count; ++i) restore(children_[n.first_child + i], out_[id].abs.origin);
  // Counts reused subtrees, not the nodes inside them.
  ++reused_;
  return prev_out_[p].rel.size;
}

void LayoutEngine::restore(LayoutId id, Point<Pixels> origin) {
  NodeOut& o = out_[id];
  const LayoutId p = memo_[id].prev;
  // Every node below a `same` node is itself `same`, so `prev` is valid here.
  o = prev_out_[p];
  // The old window position may be out of date: if the parent moved from 0 to 40, a child at 10
  // inside it goes from 10 to 50.
  o.abs = {origin + o.rel.origin, o.rel.size};
  memo_[id].layout = prev_memo_[p].layout;
  const Node& n = nodes_[id];
  for (uint32_t i = 0; i < n.child_count; ++i) restore(children_[n.first_child + i], o.abs.origin);
}

// Derives window positions from the relative ones, parent first. It is for subtrees laid out
// before their own place was known, and for hidden ones.
void LayoutEngine::finish(LayoutId id, Point<Pixels> origin) {
  const Node& n = nodes_[id];
  NodeOut& o = out_[id];
  o.abs = {origin + o.rel.origin, o.rel.size};
  for (uint32_t i = 0; i < n.child_count; ++i) finish(children_[n.first_child + i], o.abs.origin);
}

// `known` is a size the caller imposes, padding and border included; `parent` is the base for
// relative lengths; `available` is the space to fit into, none meaning no limit. With
// `content_only` the node's own width and height are ignored. Without `layout` only the size is
// found; with it the subtree is placed as well, and the node's window origin has to be set
// beforehand.
Size<Pixels> LayoutEngine::compute(LayoutId id, OptSize known, OptSize parent, OptSize available,
                                   bool layout, bool content_only) {
  Node& n = nodes_[id];
  // A bare leaf asks its callback every time, past the cache and the memo. An imposed size wins
  // over the measured one on its axis.
  if (n.bare) {
    Size<Pixels> content = measures_[n.measure](to_optional(known), to_optional(available));
    Size<Pixels> out{known.width.value_or(content.width), known.height.value_or(content.height)};
    if (layout) out_[id].content = out;
    return out;
  }
  // Content-only probes (the automatic minimum size) get their own cache keys: below -1 (none).
  const float kw = content_only ? -3.0f - key(known.width) : key(known.width);
  // A width of 100 has the key 100 in a normal call and -103 in a content-only one; no width gives
  // -1 and -2. So the two kinds of call never find each other's entries.
  if (!layout) {
    const NodeCache& nc = caches_[id];
    for (int i = 0; i < nc.len; ++i) {
      auto& c = nc.entries[i];
      if (c.kw == kw && c.kh == key(known.height) && c.aw == key(available.width) &&
          c.ah == key(available.height) && c.pw == key(parent.width) && c.ph == key(parent.height))
        return c.size;
    }
  } else {
    // Laid out with the inputs of last frame, the same subtree gets last frame's result.
    NodeMemo& m = memo_[id];
    // The sizes are compared byte by byte below, so the slightest difference in any of the six
    // leads to a fresh layout.
    const LayoutKey k{known.width.v, known.height.v, parent.width.v, parent.height.v, available.width.v, available.height.v, true};
    // `same` also vouches for `prev` being valid.
    if (m.same) {
      const NodeMemo& pm = prev_memo_[m.prev];
      if (pm.layout.set && std::memcmp(&pm.layout, &k, offsetof(LayoutKey, set)) == 0) return reuse_layout(id);
    }
    // Recorded for next frame's comparison.
    m.layout = k;
  }
  Resolved r;
  const NodeBox& box = boxes_[id];
  // Padding and borders resolve against the containing block's width, as in CSS.
  if (box.fixed) {
    r.padding = box.padding_px;
    r.border = box.border_px;
  } else {
    r.padding = {res0(box.padding.top, parent.width), res0(box.padding.right, parent.width),
                 res0(box.padding.bottom, parent.width), res0(box.padding.left, parent.width)};
    r.border = {res0(box.border.top, parent.width), res0(box.border.right, parent.width),
                res0(box.border.bottom, parent.width), res0(box.border.left, parent.width)};
  }
  if (!n.no_min_max) {
    r.min_w = res(n.min_w, parent.width), r.max_w = res(n.max_w, parent.width);
    r.min_h = res(n.min_h, parent.height), r.max_h = res(n.max_h, parent.height);
  }
  // The caller's size comes first, then the style's. A relative size without a known parent size
  // stays open and follows the content.
  r.width = known.width ? known.width : content_only ? std::nullopt : res(n.width, parent.width);
  r.height = known.height ? known.height : content_only ? std::nullopt : res(n.height, parent.height);
  // A content-only probe knows only the cross size it was given; a ratio still carries it over.
  if (n.aspect_ratio && *n.aspect_ratio > 0) {
    // The ratio is width over height: at 2, a width of 100 gives a height of 50. It fills in a
    // missing side only and never overrides one of two given sides.
    if (r.width && !r.height) r.height = *r.width / *n.aspect_ratio;
    else if (r.height && !r.width) r.width = *r.height * *n.aspect_ratio;
  }
  // Limits apply to imposed sizes as well, and no box gets smaller than its padding and border: a
  // width of 10 with 8 of padding on either side becomes 16.
  if (r.width) r.width = max(clamp_px(*r.width, r.min_w, r.max_w), r.pb_w());
  if (r.height) r.height = max(clamp_px(*r.height, r.min_h, r.max_h), r.pb_h());

  Size<Pixels> out;
  // With both sides settled, a size-only call need not look at the children at all.
  if (r.width && r.height && !layout) {
    out = {*r.width, *r.height};
  } else if (n.child_count == 0 && n.measure < 0) {
    // An empty box (an icon, a spacer): its own size, or its padding and border.
    out.width = r.width ? *r.width : max(clamp_px(r.pb_w(), r.min_w, r.max_w), r.pb_w());
    // The outer `max` repeats the floor after clamping, as a maximum may be less than padding and
    // border.
    out.height = r.height ? *r.height : max(clamp_px(r.pb_h(), r.min_h, r.max_h), r.pb_h());
    if (layout) out_[id].content = {r.pb_w(), r.pb_h()};
  } else if (n.measure >= 0) {
    // The callback sees the inside of the box; padding and border are taken off here and added
    // again to what it returns.
    OptSize inner_known{sub(r.width, r.pb_w()), sub(r.height, r.pb_h())};
    OptSize inner_avail{r.width ? sub(r.width, r.pb_w()) : sub(available.width, r.pb_w()),
                             r.height ? sub(r.height, r.pb_h()) : sub(available.height, r.pb_h())};
    // A maximum width has to limit the text before it is measured, or it would be laid out in one
    // long line and then cut. With a maximum of 200 and 20 of padding and border, it wraps at 180.
    if (!r.width && r.max_w) inner_avail.width = min(inner_avail.width.value_or(*r.max_w), *r.max_w - r.pb_w());
    Size<Pixels> content = measures_[n.measure](to_optional(inner_known), to_optional(inner_avail));
    out.width = r.width ? *r.width : max(clamp_px(content.width + r.pb_w(), r.min_w, r.max_w), r.pb_w());
    out.height = r.height ? *r.height : max(clamp_px(content.height + r.pb_h(), r.min_h, r.max_h), r.pb_h());
    // With no height from the caller or the style, the height follows the final width instead of
    // the content: 80 wide at a ratio of 2 is 40 high.
    if (n.aspect_ratio && !known.height && !res(n.height, parent.height) && *n.aspect_ratio > 0)
      out.height = out.width / *n.aspect_ratio;
    out_[id].content = out;
  } else {
    out = compute_flex(id, r, {r.width, r.height}, available, layout);
  }

  if (!layout) {
    NodeCache& m = caches_[id];
    // The entries form a ring: once all are in use, the oldest is overwritten. Losing one costs
    // time, not correctness, as the size is then computed again.
    m.entries[m.next] = {kw, key(known.height), key(parent.width), key(parent.height),
                         key(available.width), key(available.height), out};
    m.next = static_cast<uint8_t>((m.next + 1) % m.entries.size());
    m.len = static_cast<uint8_t>(std::min<std::size_t>(m.len + 1, m.entries.size()));
  }
  return out;
}

// Works in the main and cross axes, so one body serves rows and columns. In turn it finds each
// item's basis, breaks the items into lines, grows or shrinks them, finds the cross sizes and from
// these its own size. A size-only call stops there; a layout call goes on to place the lines, the
// items and last the absolute children.
Size<Pixels> LayoutEngine::compute_flex(LayoutId id, const Resolved& r, OptSize own, OptSize available,
                                        bool layout) {
  const Node& n = nodes_[id];  // nodes_ does not grow while laying out
  const bool row = is_row(n.direction);
  auto main_of = [&](auto s) { return row ? s.width : s.height; };
  auto cross_of = [&](auto s) { return row ? s.height : s.width; };
  const Pixels pb_main = row ? r.pb_w() : r.pb_h();
  const Pixels pb_cross = row ? r.pb_h() : r.pb_w();

  // Stays none for a container sized by its content; much below depends on whether this size is
  // definite.
  OptPx inner_main = sub(main_of(own), pb_main);
  OptPx inner_cross = sub(cross_of(own), pb_cross);
  OptPx avail_main = inner_main ? inner_main : sub(main_of(available), pb_main);
  OptPx avail_cross = inner_cross ? inner_cross : sub(cross_of(available), pb_cross);
  if (!inner_main) {
    OptPx mx = row ? r.max_w : r.max_h;
    // A container that may not exceed a maximum offers its items no more than that, even if there
    // is more room around it.
    if (mx) avail_main = min(avail_main.value_or(*mx - pb_main), *mx - pb_main);
  }
  // The base for the children's relative lengths. Where this container's size is still open, those
  // resolve to none and act as auto, which avoids a circular dependency.
  OptSize inner_parent = row ? OptSize{inner_main, inner_cross} : OptSize{inner_cross, inner_main};
  const NodeBox& nbox = boxes_[id];
  Pixels gap_main = res0(row ? nbox.column_gap : nbox.row_gap, inner_main);
  Pixels gap_cross = res0(row ? nbox.row_gap : nbox.column_gap, inner_cross);

  // `basis` is the size before flexing, `hyp` the same clamped to the item's limits, `target` the
  // main size after flexing. None of them includes the margins, which are kept apart.
  struct Item {
    Item() {}  // every member initialises itself: no zero fill first
    LayoutId id = 0;
    Pixels basis, hyp, target, cross;
    OptPx min_main, max_main, min_cross, max_cross;
    Pixels m_main_start, m_main_end, m_cross_start, m_cross_end;
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    bool frozen = false;
    bool stretch = false;
    Point<Pixels> pos;
  };
  SmallVec<Item, 8> items;
  SmallVec<LayoutId, 4> absolutes;

  for (uint32_t i = 0; i < n.child_count; ++i) {
    LayoutId cid = children_[n.first_child + i];
    const Node& c = nodes_[cid];
    // A hidden child takes no room and no gap. In a layout pass its subtree still gets window
    // positions, so that none are left over from before.
    if (c.display == Display::None) {
      out_[cid].rel = {};
      if (layout) finish(cid, out_[id].abs.origin);
      continue;
    }
    // Set aside until the container's size is final; they do not affect it.
    if (c.position == Position::Absolute) {
      absolutes.push_back(cid);
      continue;
    }
    Item& it = items.emplace_back();
    it.id = cid;
    // Margins resolve against the container's inner width.
    OptPx mref = inner_parent.width;
    const Length& ms = row ? c.margin.left : c.margin.top;
    const Length& me = row ? c.margin.right : c.margin.bottom;
    const Length& cs = row ? c.margin.top : c.margin.left;
    const Length& ce = row ? c.margin.bottom : c.margin.right;
    // The auto flags stay false here, as a margin in pixels is never auto.
    if (c.margin_fixed) {
      it.m_main_start = px(ms.value), it.m_main_end = px(me.value);
      it.m_cross_start = px(cs.value), it.m_cross_end = px(ce.value);
    } else {
      // Auto margins count as zero while sizes are worked out and receive their share of the free
      // space when the items are placed.
      it.auto_main_start = ms.is_auto(), it.auto_main_end = me.is_auto();
      it.auto_cross_start = cs.is_auto(), it.auto_cross_end = ce.is_auto();
      it.m_main_start = res0(ms, mref), it.m_main_end = res0(me, mref);
      it.m_cross_start = res0(cs, mref), it.m_cross_end = res0(ce, mref);
    }
    if (!c.no_min_max) {
      it.min_main = res(row ? c.min_w : c.min_h, main_of(inner_parent));
      it.max_main = res(row ? c.max_w : c.max_h, main_of(inner_parent));
      it.min_cross = res(row ? c.min_h : c.min_w, cross_of(inner_parent));
      it.max_cross = res(row ? c.max_h : c.max_w, cross_of(inner_parent));
    }

    // In order: the flex basis, the item's own main size, the size of its content.
    OptPx basis = res(c.basis, inner_main);
    if (!basis) basis = res(row ? c.width : c.height, main_of(inner_parent));
    if (!basis) {
      OptPx item_cross = res(row ? c.height : c.width, cross_of(inner_parent));
      AlignItems align = c.align_self.value_or(n.align_items);
      // An item that will be stretched is measured at its stretched size from the start, since its
      // main size may depend on it, through a ratio or wrapped text.
      if (!item_cross && align == AlignItems::Stretch && inner_cross && !it.auto_cross_start && !it.auto_cross_end)
        item_cross = max(px(0), *inner_cross - it.m_cross_start - it.m_cross_end);
      OptSize k = row ? OptSize{std::nullopt, item_cross} : OptSize{item_cross, std::nullopt};
      OptSize a = row ? OptSize{std::nullopt, avail_cross} : OptSize{avail_cross, std::nullopt};
      if (!row) a.height = avail_main;  // a column item may wrap its text within the available width
      Size<Pixels> content = compute(cid, k, inner_parent, a, false);
      basis = main_of(content);
    }
    it.basis = *basis;
    // The basis itself stays unclamped, because flexing starts from it, while line breaking uses
    // the clamped size.
    it.hyp = clamp_px(it.basis, it.min_main, it.max_main);
  }

  // Lines.
  struct Line {
    std::size_t begin, end;
    Pixels cross;
  };
  SmallVec<Line, 2> lines;
  // Without any limit there is nothing to wrap at, and all items stay on one line.
  const bool wrap = n.wrap != FlexWrap::NoWrap && avail_main;
  {
    std::size_t begin = 0;
    Pixels used;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Pixels outer = items[i].hyp + items[i].m_main_start + items[i].m_main_end;
      // A line keeps at least one item, even one too wide for it. With 100 available, a gap of 10
      // and three items of 40, two take 90; the third would make it 140 and starts the next line.
      if (wrap && i > begin && used + gap_main + outer > *avail_main) {
        lines.push_back({begin, i, {}});
        begin = i;
        used = {};
      }
      used += (i > begin ? gap_main : px(0)) + outer;
    }
    // Pushed even when there are no items, so code below may rely on `lines[0]`.
    lines.push_back({begin, items.size(), {}});
  }

  // Resolve flexible lengths per line (CSS 9.7).
  for (auto& line : lines) {
    std::size_t count = line.end - line.begin;
    // One gap fewer than items: three items with a gap of 10 leave out 20.
    Pixels gaps = count > 1 ? gap_main * static_cast<float>(count - 1) : px(0);
    if (!inner_main && !(wrap && avail_main)) {
      // No definite main size: items take their hypothetical size, except that an auto-sized
      // container limited by the space available still shrinks them into it.
      for (std::size_t i = line.begin; i < line.end; ++i) items[i].target = items[i].hyp;
      if (!avail_main) continue;
    }
    Pixels space = inner_main ? *inner_main : avail_main ? *avail_main : px(0);
    Pixels used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].hyp + items[i].m_main_start + items[i].m_main_end;
    // A container sized by its content does not spread items that fit: growing needs a definite
    // main size.
    if (!inner_main && used <= space) {
      for (std::size_t i = line.begin; i < line.end; ++i) items[i].target = items[i].hyp;
      continue;
    }
    const bool grow = used < space;
    // Items that fill the line exactly keep their bases unless a minimum pushes one up.
    const bool exact_fit = used == space;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Node& c = nodes_[it.id];
      float factor = grow ? c.grow : c.shrink;
      // Items that cannot flex are fixed at their clamped size from the start: those with a zero
      // factor, and those whose limit already pushed them against the direction of flexing, such
      // as a growing item cut down by its maximum.
      it.frozen = factor == 0 || (grow && it.basis > it.hyp) || (!grow && it.basis < it.hyp);
      it.target = it.hyp;
      // Only for items without an explicit minimum, and only when not growing. An exact fit counts
      // as not growing, hence the check for it below.
      if (!grow && !it.min_main && !it.frozen) {
        // The automatic minimum size: the content's minimum, unless the item clips. A text leaf
        // whose basis is its measured width never has a minimum above it: with no space to take
        // away there is nothing to measure.
        bool clips = row ? c.overflow_x != Overflow::Visible : c.overflow_y != Overflow::Visible;
        bool basis_is_content = row && c.bare && c.basis.is_auto();
        if (!clips && !(exact_fit && basis_is_content)) {
          // Measured at the cross size the item gets (its own, or the line's it is stretched
          // to), as its content then wraps and squares keep their ratio. A row's minimum is the
          // min-content width; a column's is the content's height at that width, with nothing
          // squeezed (a box's height is the same whether asked for least or most).
          OptPx specified = res(row ? c.width : c.height, main_of(inner_parent));
          OptPx item_cross = res(row ? c.height : c.width, cross_of(inner_parent));
          if (!item_cross && c.align_self.value_or(n.align_items) == AlignItems::Stretch && inner_cross &&
              lines.size() == 1 && !it.auto_cross_start && !it.auto_cross_end)
            item_cross = clamp_px(max(px(0), *inner_cross - it.m_cross_start - it.m_cross_end), it.min_cross, it.max_cross);
          else if (item_cross)
            item_cross = clamp_px(*item_cross, it.min_cross, it.max_cross);
          // Only the cross size is imposed; the main size is the question being asked.
          OptSize k = row ? OptSize{std::nullopt, item_cross} : OptSize{item_cross, std::nullopt};
          // A row offers a width of zero, which makes text wrap as tightly as it can.
          OptSize a = row ? OptSize{px(0), avail_cross} : OptSize{avail_cross, std::nullopt};
          Pixels content_min = main_of(compute(it.id, k, inner_parent, a, false, true));
          // A specified size also limits the automatic minimum: content needing 80 gives 80 for an
          // item of width 200, but 50 for one of width 50.
          it.min_main = specified ? min(*specified, content_min) : content_min;
          if (it.max_main && *it.min_main > *it.max_main) it.min_main = it.max_main;
        }
      }
    }
    // Each round shares out the free space and fixes the items whose limits got in the way; the
    // rest share again in the next one. For 300 of space and three growing items of basis 0, one
    // with a maximum of 50, the first round gives 100 each and fixes that one at 50, the second
    // gives the others 125. After eight rounds the last targets stand.
    for (int round = 0; round < 8; ++round) {
      Pixels free = space - gaps;
      float factors = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        // Fixed items take their final size, the others their basis, as all flexing is counted
        // from there.
        free -= it.m_main_start + it.m_main_end + (it.frozen ? it.target : it.basis);
        // Shrinking is weighted by size, so large items give up more: bases of 200 and 100 in a
        // space of 200 with equal factors shrink to about 133 and 67.
        if (!it.frozen) factors += grow ? nodes_[it.id].grow : nodes_[it.id].shrink * it.basis.value;
      }
      // Nothing is left that can flex, and dividing by the sum would be meaningless.
      if (factors <= 0) break;
      // A single item with a factor of 0.5 and 100 free grows by 50 and leaves the rest empty.
      if (grow && factors < 1) free = free * factors;  // sum of grow factors below one: share only that part
      Pixels total_violation;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float f = grow ? nodes_[it.id].grow : nodes_[it.id].shrink * it.basis.value;
        Pixels t = it.basis + free * (f / factors);
        Pixels c = max(px(0), clamp_px(t, it.min_main, it.max_main));
        it.target = c;
        // Positive when minimums added more than maximums took away, negative the other way round.
        total_violation += c - t;
      }
      bool any = false;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        // The same sum as in the loop above: `free` and `factors` are not touched until the next
        // round, so freezing one item here does not alter the shares of the others.
        float f = grow ? nodes_[it.id].grow : nodes_[it.id].shrink * it.basis.value;
        Pixels t = it.basis + free * (f / factors);
        Pixels c = it.target;
        // With no net violation the sizes add up and everyone is done. Otherwise only the side
        // that prevailed is fixed, the raised items or the cut ones, since the next round may free
        // the others from their limit.
        bool freeze = total_violation == px(0) || (total_violation > px(0) ? c > t : c < t);
        if (freeze) it.frozen = true;
        else any = true;
      }
      if (!any) break;
    }
  }

  // Cross sizes.
  for (auto& line : lines) {
    Pixels line_cross;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Node& c = nodes_[it.id];
      OptPx cross = res(row ? c.height : c.width, cross_of(inner_parent));
      AlignItems align = c.align_self.value_or(n.align_items);
      // An item with a cross size of its own, or with an auto margin across, is not stretched.
      it.stretch = !cross && align == AlignItems::Stretch && !it.auto_cross_start && !it.auto_cross_end;
      if (cross) {
        it.cross = clamp_px(*cross, it.min_cross, it.max_cross);
      } else if (it.stretch && inner_cross && lines.size() == 1) {
        // Stretched to a known line: no need to measure.
        it.cross = clamp_px(max(px(0), *inner_cross - it.m_cross_start - it.m_cross_end), it.min_cross, it.max_cross);
      } else {
        // Measured at its flexed main size, as text wraps to that width and gets its height from
        // it.
        OptSize k = row ? OptSize{it.target, std::nullopt} : OptSize{std::nullopt, it.target};
        if (it.stretch && inner_cross && lines.size() == 1) {
          Pixels s = clamp_px(max(px(0), *inner_cross - it.m_cross_start - it.m_cross_end), it.min_cross, it.max_cross);
          (row ? k.height : k.width) = s;
        }
        OptSize a = row ? OptSize{it.target, avail_cross} : OptSize{avail_cross, it.target};
        it.cross = cross_of(compute(it.id, k, inner_parent, a, false));
      }
      // The line is as thick as its thickest item, margins included.
      line_cross = max(line_cross, it.cross + it.m_cross_start + it.m_cross_end);
    }
    line.cross = line_cross;
  }
  // A single line fills a container of known cross size, so items align within the whole container
  // and not just among themselves.
  if (lines.size() == 1 && inner_cross) lines[0].cross = *inner_cross;

  // The container's own size.
  Pixels content_main;
  for (auto& line : lines) {
    Pixels used;
    for (std::size_t i = line.begin; i < line.end; ++i)
      used += items[i].target + items[i].m_main_start + items[i].m_main_end + (i > line.begin ? gap_main : px(0));
    // The longest line decides the main size.
    content_main = max(content_main, used);
  }
  Pixels content_cross;
  for (std::size_t l = 0; l < lines.size(); ++l) content_cross += lines[l].cross + (l > 0 ? gap_cross : px(0));

  Size<Pixels> size;
  // The style's or the caller's size wins; only an open side follows the content.
  Pixels own_main = main_of(own) ? *main_of(own) : content_main + pb_main;
  Pixels own_cross = cross_of(own) ? *cross_of(own) : content_cross + pb_cross;
  if (row) {
    size = {max(clamp_px(own_main, r.min_w, r.max_w), r.pb_w()), max(clamp_px(own_cross, r.min_h, r.max_h), r.pb_h())};
  } else {
    size = {max(clamp_px(own_cross, r.min_w, r.max_w), r.pb_w()), max(clamp_px(own_main, r.min_h, r.max_h), r.pb_h())};
  }
  if (!layout) return size;

  // Taken again from the final size, because a minimum or maximum may have changed it after the
  // lines were measured.
  Pixels final_inner_main = main_of(size) - pb_main;
  Pixels final_inner_cross = cross_of(size) - pb_cross;
  if (lines.size() == 1 && !inner_cross) lines[0].cross = final_inner_cross;
  // Both sides are known by now, so relative lengths that were open while measuring resolve in the
  // final pass.
  OptSize final_parent = row ? OptSize{final_inner_main, final_inner_cross}
                             : OptSize{final_inner_cross, final_inner_main};

  // Align content: distribute the cross space among lines.
  Pixels cross_free = final_inner_cross - content_cross;
  Pixels cross_start, cross_between;
  if (lines.size() > 1 && cross_free > px(0)) {
    float nl = static_cast<float>(lines.size());
    switch (n.align_content) {
      case AlignContent::Start: break;
      case AlignContent::End: cross_start = cross_free; break;
      case AlignContent::Center: cross_start = cross_free / 2; break;
      case AlignContent::Stretch:
        for (auto& l : lines) l.cross += cross_free / nl;
        break;
      case AlignContent::SpaceBetween: cross_between = cross_free / (nl - 1); break;
      case AlignContent::SpaceAround: cross_between = cross_free / nl; cross_start = cross_between / 2; break;
      case AlignContent::SpaceEvenly: cross_between = cross_free / (nl + 1); cross_start = cross_between; break;
    }
  }
  // Only the order of the lines turns round. Each line refers to its items by index, so the items
  // inside keep their order.
  if (n.wrap == FlexWrap::WrapReverse) std::reverse(lines.begin(), lines.end());

  // Positions are relative to the outer corner of the container, so border and padding come first.
  const Pixels origin_main = row ? r.border.left + r.padding.left : r.border.top + r.padding.top;
  const Pixels origin_cross = row ? r.border.top + r.padding.top : r.border.left + r.padding.left;
  Pixels line_pos = cross_start;
  Pixels max_main_extent, max_cross_extent;
  for (auto& line : lines) {
    std::size_t count = line.end - line.begin;
    Pixels used;
    int auto_margins = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += items[i].target + items[i].m_main_start + items[i].m_main_end + (i > line.begin ? gap_main : px(0));
      auto_margins += items[i].auto_main_start + items[i].auto_main_end;
    }
    // Negative when the items overflow. End and Center then shift them back past the start, while
    // the Space variants leave them at the start.
    Pixels free = final_inner_main - used;
    Pixels start, between;
    Pixels auto_share;
    // Auto margins take all free space before the justification gets any.
    if (free > px(0) && auto_margins > 0) {
      auto_share = free / static_cast<float>(auto_margins);
    } else {
      float c = static_cast<float>(count);
      switch (n.justify) {
        case JustifyContent::Start: break;
        case JustifyContent::End: start = free; break;
        case JustifyContent::Center: start = free / 2; break;
        case JustifyContent::SpaceBetween: if (count > 1 && free > px(0)) between = free / (c - 1); break;
        case JustifyContent::SpaceAround: if (free > px(0)) { between = free / c; start = between / 2; } break;
        case JustifyContent::SpaceEvenly: if (free > px(0)) { between = free / (c + 1); start = between; } break;
      }
    }
    Pixels pos = start;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Node& c = nodes_[it.id];
      // The gap is always kept; what the justification adds comes on top of it.
      if (i > line.begin) pos += gap_main + between;
      pos += it.m_main_start + (it.auto_main_start ? auto_share : px(0));
      Pixels main_pos = pos;
      pos += it.target + it.m_main_end + (it.auto_main_end ? auto_share : px(0));

      Pixels cross = it.cross;
      // Only now is the line's final thickness known, including its share from the line alignment,
      // so stretched items get their cross size again.
      if (it.stretch) cross = clamp_px(max(px(0), line.cross - it.m_cross_start - it.m_cross_end), it.min_cross, it.max_cross);
      Pixels cfree = line.cross - cross - it.m_cross_start - it.m_cross_end;
      Pixels cpos = it.m_cross_start;
      // Auto margins across the line override the alignment: both centre the item, one at the
      // start pushes it to the end, and one at the end alone leaves it at the start.
      if (it.auto_cross_start && it.auto_cross_end) cpos += cfree / 2;
      else if (it.auto_cross_start) cpos += cfree;
      else if (!it.auto_cross_end) {
        switch (c.align_self.value_or(n.align_items)) {
          case AlignItems::End: cpos += cfree; break;
          case AlignItems::Center: cpos += cfree / 2; break;
          default: break;
        }
      }
      // Reversed directions use the same sums and mirror the outcome: in 300 of space, an item of
      // 50 at position 0 moves to 250.
      if (is_reverse(n.direction)) main_pos = final_inner_main - main_pos - it.target;
      Size<Pixels> child_size = row ? Size<Pixels>{it.target, cross} : Size<Pixels>{cross, it.target};
      Point<Pixels> origin = row ? Point<Pixels>{origin_main + main_pos, origin_cross + line_pos + cpos}
                                 : Point<Pixels>{origin_cross + line_pos + cpos, origin_main + main_pos};
      // Relative offsets (insets of a relatively positioned item).
      if (!c.no_inset) {
        const Edges<Length>& ci = boxes_[it.id].inset;
        // The left inset wins over the right one, and a right inset moves the other way: 10 from
        // the right is -10. Siblings and the container's content size are not affected by the
        // shift.
        Pixels dx = res(ci.left, final_parent.width) ? res0(ci.left, final_parent.width) : -res0(ci.right, final_parent.width);
        Pixels dy = res(ci.top, final_parent.height) ? res0(ci.top, final_parent.height) : -res0(ci.bottom, final_parent.height);
        origin += Point<Pixels>{dx, dy};
      }
      // The child's window position is known before its own children are placed.
      out_[it.id].abs.origin = out_[id].abs.origin + origin;
      Size<Pixels> got;
      if (c.bare) {
        // A text leaf has nothing inside to place: its size is final.
        got = child_size;
        // Done here because `compute`, which would set it, is skipped for a bare leaf.
        out_[it.id].content = child_size;
      } else {
        // Both sides are imposed, so the child lays out its inside at the size flexing gave it.
        got = compute(it.id, {child_size.width, child_size.height}, final_parent, {child_size.width, child_size.height}, true);
      }
      // `compute` leaves the rectangle of the node it is called for to its caller, and the size
      // may still differ after the child's own limits.
      out_[it.id].rel = {origin, got};
      out_[it.id].abs.size = got;
      max_main_extent = max(max_main_extent, main_pos + it.target + it.m_main_end);
      max_cross_extent = max(max_cross_extent, line_pos + cpos + cross + it.m_cross_end);
    }
    line_pos += line.cross + gap_cross + cross_between;
  }

  // Last, as insets from the right or bottom need the container's final size.
  for (LayoutId a : absolutes) layout_absolute(id, a, size, r);

  Size<Pixels> content_box = row ? Size<Pixels>{max_main_extent, max_cross_extent} : Size<Pixels>{max_cross_extent, max_main_extent};
  // The extent of the items in the flow with padding and border added. It may exceed the
  // container's size when they overflow; absolute children are not counted.
  out_[id].content = {content_box.width + r.pb_w(), content_box.height + r.pb_h()};
  return size;
}

// Moves `reach` out to the farthest right and bottom edges, in window coordinates, of this node
// and what shows outside it. It reads final window positions, so it belongs after the layout.
void LayoutEngine::extend_reach(LayoutId id, bool along_x, bool along_y, Point<Pixels>& reach) const {
  const Bounds<Pixels>& b = out_[id].abs;
  if (along_x) reach.x = max(reach.x, b.right());
  if (along_y) reach.y = max(reach.y, b.bottom());
  const Node& n = nodes_[id];
  if (n.display == Display::None) return;
  // A node that clips along an axis ends the search on that axis only. Its own box has been
  // counted by then, and its children may still extend the other one.
  along_x = along_x && n.overflow_x == Overflow::Visible;
  along_y = along_y && n.overflow_y == Overflow::Visible;
  if (!along_x && !along_y) return;
  for (uint32_t i = 0; i < n.child_count; ++i) extend_reach(children_[n.first_child + i], along_x, along_y, reach);
}

void LayoutEngine::layout_absolute(LayoutId parent, LayoutId cid, Size<Pixels> size, const Resolved& pr) {
  const Node& c = nodes_[cid];
  // The containing block is the parent's padding box.
  Pixels cb_w = size.width - pr.border.left - pr.border.right;
  Pixels cb_h = size.height - pr.border.top - pr.border.bottom;
  OptSize cb{cb_w, cb_h};
  const Edges<Length>& ci = boxes_[cid].inset;
  OptPx l = res(ci.left, cb_w), rr = res(ci.right, cb_w);
  OptPx t = res(ci.top, cb_h), b = res(ci.bottom, cb_h);
  // Vertical margins resolve against the width too, as in CSS.
  Pixels ml = res0(c.margin.left, cb_w), mr = res0(c.margin.right, cb_w);
  Pixels mt = res0(c.margin.top, cb_w), mb = res0(c.margin.bottom, cb_w);
  OptPx w = res(c.width, cb_w), h = res(c.height, cb_h);
  // Two opposite insets determine an open size: left 10 and right 20 in a block of 200 leave 170,
  // less the margins.
  if (!w && l && rr) w = max(px(0), cb_w - *l - *rr - ml - mr);
  if (!h && t && b) h = max(px(0), cb_h - *t - *b - mt - mb);
  OptSize avail{w ? w : OptPx(max(px(0), cb_w - l.value_or(px(0)) - rr.value_or(px(0)) - ml - mr)),
                     h ? h : OptPx(max(px(0), cb_h - t.value_or(px(0)) - b.value_or(px(0)) - mt - mb))};
  // An axis with neither a size nor two insets is measured with no limit.
  if (!w) avail.width.reset();
  if (!h) avail.height.reset();
  // The first call only finds the size; the second imposes it on both sides and lays out the
  // inside.
  Size<Pixels> got = compute(cid, {w, h}, cb, avail, false);
  got = compute(cid, {got.width, got.height}, cb, {got.width, got.height}, true);
  // The left inset wins. From the right, a box 50 wide in a parent of 300 with a border of 1 and
  // an inset of 10 starts at 239. With neither, it starts at the parent's content corner.
  Pixels x = l ? pr.border.left + *l + ml
               : rr ? size.width - pr.border.right - *rr - mr - got.width : pr.border.left + pr.padding.left + ml;
  Pixels y = t ? pr.border.top + *t + mt
               : b ? size.height - pr.border.bottom - *b - mb - got.height : pr.border.top + pr.padding.top + mt;
  // Has to be set first, because `finish` adds it to the parent's window origin.
  out_[cid].rel = {{x, y}, got};
  // Its place depends on its size: position the subtree once it is laid out.
  finish(cid, out_[parent].abs.origin);
}

}  // namespace gui
