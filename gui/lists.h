#pragma once
// Virtual lists: only the rows in view are built.
//
//   gui::uniform_list("issues", rows.size(), [this](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
//     std::vector<gui::AnyElement> v; for (auto i = from; i < to; ++i) v.push_back(row(i)); return v;
//   }).track_scroll(handle).h_full();
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "gui/element.h"

namespace gui {

enum class ScrollStrategy : uint8_t { Nearest, Top, Center };

// Where the rows a list drew began in the layout's node order. Rows are laid out as roots of
// their own after the tree, so a scroll or a row before them moves their nodes; the next frame
// pairs each row with its own nodes of the frame before, and an unchanged row keeps its layout.
class RowLayoutPairs {
 public:
  // Lays out row `ix` as a root, paired with where it began last frame.
  Size<Pixels> layout(AnyElement& row, std::size_t ix, Window& w, App& cx, OptionalSize available);
  // Rows [from, to) replaced by `count` new ones: the rows after keep their pairing.
  void splice(std::size_t from, std::size_t to, std::size_t count);
  void clear() { now_.clear(), before_.clear(); }

 private:
  void begin(uint64_t frame);
  std::optional<LayoutId> before(std::size_t ix);
  std::vector<std::pair<std::size_t, LayoutId>> now_, before_;
  uint64_t frame_ = 0;
  std::size_t hint_ = 0;
};

// The scroll state of a uniform list, shared with its owner.
class UniformListScrollHandle {
 public:
  UniformListScrollHandle() : s_(std::make_shared<State>()) {}
  Pixels offset() const { return s_->offset; }
  void set_offset(Pixels y) { s_->offset = y; }
  Pixels item_height() const { return s_->item_height; }
  // Scrolls so that item `ix` is in view (applied at the next layout).
  void scroll_to_item(std::size_t ix, ScrollStrategy s = ScrollStrategy::Nearest) { s_->pending = {ix, s}; }
  // The rows drawn in the last frame: [first, last).
  std::pair<std::size_t, std::size_t> visible_range() const { return s_->visible; }

  struct State {
    Pixels offset;
    Pixels item_height;
    Pixels viewport;
    std::optional<std::pair<std::size_t, ScrollStrategy>> pending;
    std::pair<std::size_t, std::size_t> visible{0, 0};
    RowLayoutPairs pairs;
  };
  std::shared_ptr<State> s_;
};

using RenderRange = std::function<std::vector<AnyElement>(std::size_t from, std::size_t to, Window&, App&)>;

class UniformList : public Element, public Styled<UniformList> {
 public:
  UniformList(SharedString id, std::size_t count, RenderRange render);
  StyleRefinement& style() { return style_; }
  UniformList&& track_scroll(const UniformListScrollHandle& h) { handle_ = h; return std::move(*this); }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override;

 private:
  SharedString id_;
  std::size_t count_;
  RenderRange render_;
  StyleRefinement style_;
  UniformListScrollHandle handle_;
  std::vector<AnyElement> rows_;
  Pixels item_height_;
  TextStyle text_style_;  // the list's own, which its rows inherit
  uint32_t hitbox_ = 0;
};
// Rows inherit the list's text style and stretch across its width (a row with a width of its
// own keeps it); one notch of the wheel moves `wheel_scroll_lines` lines of default text.
UniformList uniform_list(SharedString id, std::size_t count, RenderRange render);

// The measured heights of a list's rows, with running totals kept as rows are measured, so that
// the height above a row and the row at an offset cost O(log n) however many rows there are: a
// scrollbar over 50,000 rows need not walk them every frame. Rows not yet measured count as an
// estimate the caller gives. Reads like a vector of optional heights; a write goes through `set`
// or the element proxy, which keeps the totals.
class RowHeights {
 public:
  using value_type = std::optional<Pixels>;

  class Ref {
   public:
    Ref(RowHeights* h, std::size_t i) : h_(h), i_(i) {}
    const Ref& operator=(const value_type& v) const { h_->set(i_, v); return *this; }
    const Ref& operator=(const Ref& o) const { return *this = o.get(); }
    const value_type& get() const { return h_->h_[i_]; }
    operator const value_type&() const { return get(); }
    explicit operator bool() const { return get().has_value(); }
    bool has_value() const { return get().has_value(); }
    const Pixels& operator*() const { return *get(); }
    const Pixels* operator->() const { return &*get(); }
    Pixels value_or(Pixels d) const { return get().value_or(d); }

   private:
    RowHeights* h_;
    std::size_t i_;
  };
  // Walks the rows handing out proxies (`std::fill` over them keeps the totals).
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RowHeights::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Ref;
    Iterator() = default;
    Iterator(RowHeights* h, std::size_t i) : h_(h), i_(i) {}
    Ref operator*() const { return {h_, i_}; }
    Iterator& operator++() { ++i_; return *this; }
    Iterator operator++(int) { Iterator t = *this; ++i_; return t; }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    RowHeights* h_ = nullptr;
    std::size_t i_ = 0;
  };

  std::size_t size() const { return h_.size(); }
  bool empty() const { return h_.empty(); }
  const value_type& operator[](std::size_t i) const { return h_[i]; }
  Ref operator[](std::size_t i) { return {this, i}; }
  std::vector<value_type>::const_iterator begin() const { return h_.cbegin(); }
  std::vector<value_type>::const_iterator end() const { return h_.cend(); }
  Iterator begin() { return {this, 0}; }
  Iterator end() { return {this, h_.size()}; }

  void set(std::size_t i, value_type h);
  void assign(std::size_t n, value_type h);
  // Replaces rows [from, to) with `count` unmeasured ones.
  void replace(std::size_t from, std::size_t to, std::size_t count);

  std::size_t measured() const { return measured_; }
  Pixels measured_total() const { return Pixels(static_cast<float>(total_)); }
  // Of rows [0, ix): the sum of the measured heights and how many were measured.
  std::pair<Pixels, std::size_t> measured_above(std::size_t ix) const;
  // The first measured row, if any.
  std::optional<std::size_t> first_measured() const;
  // The row that offset `y` from the top falls in, and `y` less the rows above it, with the rows
  // not measured at `estimate`; none past the last row.
  std::optional<std::pair<std::size_t, Pixels>> row_at(Pixels y, Pixels estimate) const;

 private:
  struct Node {
    double sum = 0;  // exact for float heights at any practical size
    std::size_t count = 0;
  };
  void rebuild();
  std::vector<value_type> h_;
  std::vector<Node> tree_;  // a Fenwick tree over the rows, 1-based
  double total_ = 0;
  std::size_t measured_ = 0;
};

// The state of a list of rows of varying height: the scroll position as a top row and an offset
// into it, the heights measured so far, and the rows drawn last.
class ListState {
 public:
  using RenderItem = std::function<AnyElement(std::size_t ix, Window&, App&)>;
  ListState(std::size_t count, RenderItem render, Pixels overdraw = px(100));

  std::size_t item_count() const { return s_->heights.size(); }
  // Replaces rows [from, to) with `count` new rows of unknown height; the others keep theirs.
  void splice(std::size_t from, std::size_t to, std::size_t count);
  void reset(std::size_t count);
  struct ScrollTop {
    std::size_t item_ix = 0;
    Pixels offset_in_item;
    bool operator==(const ScrollTop&) const = default;
  };
  ScrollTop scroll_top() const { return s_->top; }
  void scroll_to(ScrollTop top) { s_->top = top; }
  // Puts row `ix` at the top.
  void scroll_to_item(std::size_t ix) { s_->top = {ix, px(0)}; }
  // Scrolls as little as brings row `ix` wholly into the view the list had in its last frame: to
  // the top when it lies above, to the bottom when it was drawn below or cut there; a row beyond
  // what was drawn, or taller than the view, goes to the top.
  void scroll_into_view(std::size_t ix);
  // Scrolls by `delta` pixels (down when positive) over the measured heights.
  void scroll_by(Pixels delta);
  // Window bounds of a row drawn in the last frame.
  std::optional<Bounds<Pixels>> bounds_for_item(std::size_t ix) const;
  std::vector<std::pair<std::size_t, Bounds<Pixels>>> drawn_items() const { return s_->drawn; }

  struct State {
    RenderItem render;
    RowHeights heights;
    ScrollTop top;
    Pixels overdraw;
    std::vector<std::pair<std::size_t, Bounds<Pixels>>> drawn;
    Bounds<Pixels> view;  // the list's bounds in its last frame
    RowLayoutPairs pairs;
  };
  std::shared_ptr<State> s_;
};

class List : public Element, public Styled<List> {
 public:
  explicit List(ListState state) : state_(std::move(state)) {}
  StyleRefinement& style() { return style_; }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override;

 private:
  ListState state_;
  StyleRefinement style_;
  std::vector<AnyElement> rows_;
  TextStyle text_style_;
  uint32_t hitbox_ = 0;
};
// Rows inherit the list's text style and stretch across its width, as in `uniform_list`.
inline List list(ListState state) { return List(std::move(state)); }

enum class Corner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

// Places its child with one corner at a point (window coordinates; default: where the anchored
// element itself is laid out), shifted to stay inside the window. Painted above the tree.
class Anchored : public Element {
 public:
  Anchored&& position(Point<Pixels> p) { position_ = p; return std::move(*this); }
  Anchored&& anchor(Corner c) { anchor_ = c; return std::move(*this); }
  Anchored&& child(AnyElement e) { child_ = std::move(e); return std::move(*this); }
  // Flips to the other side instead of sliding when it does not fit.
  Anchored&& snap_to_window(bool snap = true) { snap_ = snap; return std::move(*this); }
  // Places the child `gap` below `b` (window coordinates), left-aligned with it; where that does
  // not fit, above `b`, and right-aligned with it, before sliding inside the window. A popup of
  // a trigger (a hover card, a tooltip at the pointer) so never covers what opened it when it
  // can go to its other side. Replaces `position` and `anchor`.
  Anchored&& around(Bounds<Pixels> b, Pixels gap = px(0)) { around_ = b; gap_ = gap; return std::move(*this); }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels>, Window&, App&) override {}
  // Its child is laid out on its own, inheriting nothing.
  bool inherit_text_paint(const TextPaint&, Window&) override { return true; }

 private:
  std::optional<Point<Pixels>> position_;
  std::optional<Bounds<Pixels>> around_;
  Pixels gap_;
  Corner anchor_ = Corner::TopLeft;
  AnyElement child_;
  bool snap_ = true;
};
inline Anchored anchored() { return Anchored(); }

// Animations keyed by element id: the element is rebuilt every frame from the eased progress,
// read from the window's frame clock. A transition asks for every frame the platform draws; a
// repeating animation (a spinner, a pulse) for `kRepeatingFramesPerSecond` unless it names its
// own rate: a loop's motion is small and runs for long, and fifteen frames a second are smooth
// to the eye at a fraction of the cost. Under reduced motion a repeating animation shows its
// first frame and a transition its last, and neither asks for frames.
struct Animation {
  static constexpr int kRepeatingFramesPerSecond = 15;
  Duration duration = std::chrono::milliseconds(200);
  bool repeat = false;
  int frames_per_second = 0;  // 0: every frame for a transition, the repeating rate for a loop
  std::function<float(float)> easing;  // none: linear
  // Drawn alone: what the build function makes depends on the progress alone (no hitbox,
  // listener or hover style in it; its size fixed by its parent), and it captures by value, as it
  // is called again in later frames. A frame nothing else asked for then rebuilds only it, in
  // its last bounds, instead of every view (a spinner costs the same however big the window's
  // tree). Where it breaks the first condition it is drawn with the rest, as without.
  bool alone = false;
  explicit Animation(Duration d) : duration(d) {}
  Animation&& repeating() { repeat = true; return std::move(*this); }
  Animation&& drawn_alone() { alone = true; return std::move(*this); }
  Animation&& with_easing(std::function<float(float)> e) { easing = std::move(e); return std::move(*this); }
  Animation&& at_frames_per_second(int fps) { frames_per_second = fps; return std::move(*this); }
  // The interval between its frames: zero for every frame.
  Duration frame_interval() const {
    const int fps = frames_per_second > 0 ? frames_per_second : repeat ? kRepeatingFramesPerSecond : 0;
    return fps > 0 ? std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / fps)) : Duration::zero();
  }
};
float ease_in_out(float t);
float ease_out_quint(float t);

class AnimationElement : public Element {
 public:
  AnimationElement(SharedString id, Animation a, std::function<AnyElement(float progress)> build)
      : id_(std::move(id)), animation_(std::move(a)), build_(std::move(build)) {}
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels>, Window& w, App& cx) override;
  void paint(Bounds<Pixels>, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override {
    return !child_ || child_.get()->inherit_text_paint(inherited, w);
  }

 private:
  // The progress at the window's frame clock, asking for the next frame while it runs.
  static float progress(const Animation& a, Instant start, const SharedString& id, bool alone, Window& w, App& cx);
  SharedString id_;
  Animation animation_;
  std::function<AnyElement(float)> build_;
  AnyElement child_;
  // Drawn alone in later frames: what this frame's layout and prepaint saw.
  struct Alone;
  std::shared_ptr<Alone> alone_;  // shared: its type is complete only in lists.cpp
};
inline AnimationElement with_animation(SharedString id, Animation a, std::function<AnyElement(float)> build) {
  return AnimationElement(std::move(id), std::move(a), std::move(build));
}

// A part of a view that its entity may repaint alone (`Context::repaint`): a frame nothing else
// asked for rebuilds it from `build` in its last bounds and swaps its band of the last scene,
// keeping the rest of that frame (every other view's primitives, the layout, hitboxes and
// listeners). What `build` makes reads its state when painted, captures by value (it is called
// again in later frames) and only paints: no hitbox, listener, hover style or input handler, its
// size fixed by its parent, its primitives inside its bounds. Where it breaks that, it is drawn
// with the rest, as without.
class RepaintElement : public Element {
 public:
  RepaintElement(EntityId owner, std::function<AnyElement()> build) : owner_(owner), build_(std::move(build)) {}
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels>, Window& w, App& cx) override;
  void paint(Bounds<Pixels>, Window& w, App& cx) override;

 private:
  EntityId owner_;
  std::function<AnyElement()> build_;
  AnyElement child_;
  struct Kept;
  std::shared_ptr<Kept> kept_;
};
inline RepaintElement repaintable(EntityId owner, std::function<AnyElement()> build) {
  return RepaintElement(owner, std::move(build));
}

}  // namespace gui
