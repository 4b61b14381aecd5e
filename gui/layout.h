#pragma once
// Our flexbox engine, after the CSS Flexible Box Layout rules. Nodes are requested bottom-up
// while elements are built, laid out once from the root, then read back by id. Nodes live for
// one frame; measurements are cached within the frame.
//
// Across frames: a node whose style, measured content (a leaf's key) and children's ids equal
// those of the node at its id last frame, with all its children unchanged in the same way, is
// the same subtree. It keeps last frame's measurements, and when it is laid out with the same
// inputs its subtree's result is copied instead of computed. Layout is a pure function of those,
// so the result is the one computing would give; a leaf measured without a key (0) is never the
// same, nor are its ancestors.
//
// A subtree laid out apart from the tree (a list row, as its own root) gets other ids each frame
// when the rows before it change or scroll away. `pair_next` names where its nodes began last
// frame, and they are compared with those instead: the comparison is as exact, so a wrong pairing
// only misses.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gui/geometry.h"
#include "gui/style.h"

namespace gui {

using LayoutId = uint32_t;
using OptionalSize = Size<std::optional<Pixels>>;

// A leaf's content size: `known` are sizes already fixed (content box), `available` the space it
// may use (none: as much as it wants, max-content; zero: as little as it can, min-content).
using MeasureFn = std::function<Size<Pixels>(OptionalSize known, OptionalSize available)>;

namespace layout_detail {
// An optional length in pixels held in one float, NaN for none. Laying out passes thousands of
// these by value; a std::optional<Pixels> is written as two halves and read back whole, and that
// reload stalls on the stores.
struct OptPx {
  static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  float v = kNone;
  constexpr OptPx() = default;
  constexpr OptPx(std::nullopt_t) {}
  constexpr OptPx(Pixels p) : v(p.value) {}
  constexpr OptPx(const std::optional<Pixels>& o) : v(o ? o->value : kNone) {}
  constexpr explicit operator bool() const { return v == v; }
  constexpr Pixels operator*() const { return Pixels(v); }
  constexpr Pixels value_or(Pixels d) const { return v == v ? Pixels(v) : d; }
  void reset() { v = kNone; }
  std::optional<Pixels> get() const { return v == v ? std::optional<Pixels>(Pixels(v)) : std::nullopt; }
};
using OptSize = Size<OptPx>;
// Folds a word into a hash (a multiply-fold, as fast hashes do): for measured leaves' keys.
inline uint64_t mix(uint64_t h, uint64_t v) {
  __uint128_t m = static_cast<__uint128_t>(h ^ v) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}
}  // namespace layout_detail

class LayoutEngine {
 public:
  void clear();
  LayoutId request_layout(const Style& style, Pixels rem, std::span<const LayoutId> children);
  // `content_key`: a hash of everything `measure` depends on, or 0 when that is not known.
  LayoutId request_measured_layout(const Style& style, Pixels rem, MeasureFn measure, uint64_t content_key = 0);
  // A measured leaf in the default style (text): the same as request_measured_layout(Style{}, ...)
  // without resolving a style.
  LayoutId request_measured_leaf(MeasureFn measure, uint64_t content_key = 0);

  void compute_layout(LayoutId root, OptionalSize available);

  // The id the next requested node gets.
  LayoutId next_id() const { return static_cast<LayoutId>(nodes_.size()); }
  // Compares the nodes requested from now on with last frame's from `before` on, in order (the
  // first of them with `before`), rather than with those at their own ids. Returns the pairing
  // it replaces, for `restore_pairing` once the subtree is requested.
  int64_t pair_next(LayoutId before) { return std::exchange(pair_delta_, int64_t(before) - int64_t(nodes_.size())); }
  void restore_pairing(int64_t saved) { pair_delta_ = saved; }

  // Bounds relative to the root of the computed tree.
  Bounds<Pixels> bounds(LayoutId id) const { return out_[id].abs; }
  // The size the children occupy, padding included (what a scroll container can scroll).
  Size<Pixels> content_size(LayoutId id) const { return out_[id].content; }
  // Widens `reach` (the far right and bottom edges, in the same coordinates as `bounds`) by the
  // node's box and, along each axis it does not clip (`along_x`, `along_y`), by what its
  // descendants reach: what a scroll container holding this node can scroll to, as in CSS, where
  // the content that overflows a child is scrollable too.
  void extend_reach(LayoutId id, bool along_x, bool along_y, Point<Pixels>& reach) const;
  std::size_t node_count() const { return nodes_.size(); }
  // Subtrees of this frame laid out by copying last frame's result (for tests and benchmarks).
  std::size_t reused_layouts() const { return reused_; }

 private:
  struct Resolved;
  struct CacheEntry {
    float kw, kh, pw, ph, aw, ah;
    Size<Pixels> size;
  };
  // The inputs of a node's layout pass.
  struct LayoutKey {
    float kw, kh, pw, ph, aw, ah;
    bool set = false;
  };
  struct NodeMemo {
    NodeMemo() {}
    uint64_t key = 0;     // a measured leaf's content key
    LayoutId prev = 0;    // the node of last frame it is compared with
    bool leaf = false;    // a measured leaf in the default style
    bool same = false;    // the same subtree as at this id last frame
    LayoutKey layout;
  };
  // The constructors are empty on purpose: a node is filled in place right after it is made,
  // and zeroing it first (as value-initialising would) is a measurable part of building a tree.
  struct Node {
    Node() {}
    Display display;
    Position position;
    Overflow overflow_x, overflow_y;
    FlexDirection direction;
    FlexWrap wrap;
    AlignItems align_items;
    std::optional<AlignItems> align_self;
    AlignContent align_content;
    JustifyContent justify;
    float grow, shrink;
    std::optional<float> aspect_ratio;
    // Lengths with rems resolved to pixels; relative ones stay relative.
    Length width, height, min_w, min_h, max_w, max_h, basis;
    Edges<Length> margin;

    uint32_t first_child = 0, child_count = 0;
    int32_t measure = -1;
    bool bare = false;
    bool margin_fixed = false;  // no auto or relative margin
    bool no_min_max = false;    // no minimum or maximum size: nothing to resolve or clamp to
    bool no_inset = false;      // every inset auto: no relative offset
  };
  // Kept apart from Node, which a parent reads for every child: fewer cache lines per visit.
  struct NodeBox {
    NodeBox() {}
    Edges<Length> inset, padding, border;
    Length row_gap, column_gap;
    bool fixed = false;  // padding and border all in pixels, as below
    Edges<Pixels> padding_px, border_px;
  };
  struct NodeOut {
    Bounds<Pixels> rel;
    Bounds<Pixels> abs;
    Size<Pixels> content;
  };
  struct NodeCache {
    NodeCache() {}  // entries past `len` are never read
    // Enough for the sizes one frame asks of a node (basis, minimum, stretched, final): with
    // fewer, a node asked for one more than it keeps misses every time, and the misses multiply
    // down a nested tree (a row of cut titles in a half-width column took seconds to lay out).
    std::array<CacheEntry, 8> entries;
    uint8_t len = 0, next = 0;
  };

  LayoutId push_node(const Style& style, Pixels rem);
  // Appends a new node's memo, paired with last frame's node by the current pairing.
  void push_memo();
  static constexpr LayoutId kNoPrev = std::numeric_limits<LayoutId>::max();
  // Whether a new node's own style and box are those of the node at its id last frame.
  bool same_style_as_before(LayoutId id) const;
  // Marks a new node as the same subtree as last frame's, which keeps its measurements.
  void mark_same(LayoutId id);
  using OptSize = layout_detail::OptSize;
  Size<Pixels> compute(LayoutId id, OptSize known, OptSize parent, OptSize available, bool layout,
                       bool content_only = false);
  Size<Pixels> compute_flex(LayoutId id, const Resolved& r, OptSize known, OptSize available, bool layout);
  void layout_absolute(LayoutId parent, LayoutId child, Size<Pixels> parent_size, const Resolved& pr);
  void finish(LayoutId id, Point<Pixels> origin);
  Size<Pixels> reuse_layout(LayoutId id);
  void restore(LayoutId id, Point<Pixels> origin);

  std::vector<Node> nodes_;
  std::vector<NodeBox> boxes_;
  std::vector<NodeOut> out_;
  std::vector<NodeCache> caches_;
  std::vector<LayoutId> children_;
  std::vector<MeasureFn> measures_;
  std::vector<NodeMemo> memo_;
  // Last frame's.
  std::vector<Node> prev_nodes_;
  std::vector<NodeBox> prev_boxes_;
  std::vector<LayoutId> prev_children_;
  std::vector<NodeMemo> prev_memo_;
  std::vector<NodeOut> prev_out_;
  std::vector<NodeCache> prev_caches_;
  std::size_t reused_ = 0;
  int64_t pair_delta_ = 0;
};

}  // namespace gui
