/*
 * Lays out, places and paints scrolling rows, window-level popups and parts that can be redrawn
 * apart from the tree. Both lists take part in layout as childless boxes, lay out the rows in view
 * during prepaint, and keep them in `rows_` for paint. Scroll state sits behind a shared pointer,
 * so wheel listeners registered in paint change what the next prepaint reads. Popups are handed to
 * the window's deferred layer. Animated and repaintable elements decide in request_layout whether
 * they are drawn alone, and prepaint and paint follow that choice.
 */
#include "gui/lists.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "gui/window.h"

namespace gui {

// ---- row layout pairs

void RowLayoutPairs::begin(uint64_t frame) {
  // layout() calls this for every row, so calls after the first in a frame must leave the pairs
  // gathered so far untouched.
  if (frame == frame_) return;
  // Only last frame's nodes are kept to compare with; older pairs name nodes long gone.
  if (frame == frame_ + 1) before_.swap(now_);
  else before_.clear();
  // After the swap this holds the pairs from two frames ago, which must go before this frame's
  // rows are recorded.
  now_.clear();
  frame_ = frame;
  hint_ = 0;
}

// Returns the id at which row `ix` began last frame, or none if it was not laid out then. The
// search wraps round from the hint, so a jump backwards still finds its row; with no pairs the
// loop never runs, and the modulo never sees zero.
std::optional<LayoutId> RowLayoutPairs::before(std::size_t ix) {
  // Rows are laid out mostly in order: look on from the last match first.
  for (std::size_t n = 0; n < before_.size(); ++n) {
    const std::size_t k = (hint_ + n) % before_.size();
    if (before_[k].first == ix) {
      hint_ = k + 1;
      return before_[k].second;
    }
  }
  return std::nullopt;
}

// The first id has to be read before the row is laid out, because the row's nodes are numbered
// from there on. The pairing is put back afterwards so that nodes requested later are not compared
// with this row's old ones.
Size<Pixels> RowLayoutPairs::layout(AnyElement& row, std::size_t ix, Window& w, App& cx, OptionalSize available) {
  begin(w.frame_count());
  LayoutEngine& engine = w.layout_engine();
  const LayoutId first = engine.next_id();
  std::optional<int64_t> saved;
  if (auto b = before(ix)) saved = engine.pair_next(*b);
  Size<Pixels> size = row.layout_as_root(w, cx, available, true);
  if (saved) engine.restore_pairing(*saved);
  now_.push_back({ix, first});
  return size;
}

// Keeps pairs matched to row numbers when rows [from, to) are replaced by `count` others. Pairs of
// removed rows are dropped and later ones shift: after splice(2, 4, 5), row 6 is row 9. Both
// vectors need it, since `now_` serves as `before_` in the next frame.
void RowLayoutPairs::splice(std::size_t from, std::size_t to, std::size_t count) {
  for (auto* v : {&now_, &before_}) {
    std::erase_if(*v, [&](const auto& p) { return p.first >= from && p.first < to; });
    for (auto& p : *v)
      if (p.first >= to) p.first = p.first - (to - from) + count;
  }
}

// ---- uniform list

UniformList::UniformList(SharedString id, std::size_t count, RenderRange render)
    : id_(std::move(id)), count_(count), render_(std::move(render)) {}

UniformList uniform_list(SharedString id, std::size_t count, RenderRange render) {
  return UniformList(std::move(id), count, std::move(render));
}

// The row built here is used for its height and then dropped; prepaint renders the visible rows
// again. The list's own width is not known yet, so the window's width stands in for it.
LayoutId UniformList::request_layout(Window& w, App& cx) {
  // Rows share one height: measure the first row on its own.
  item_height_ = px(0);
  Style s;
  s.overflow_y = Overflow::Scroll;
  s.refine(style_);
  // Rows are laid out in prepaint, after the parents have popped their text styles: keep the
  // style they would have inherited, this list's own included.
  text_style_ = w.text_style();
  s.text.apply_to(text_style_);
  if (count_ > 0) {
    auto first = render_(0, 1, w, cx);
    if (!first.empty()) {
      w.push_text_style(text_style_);
      item_height_ = first[0].layout_as_root(w, cx, OptionalSize{w.viewport_size().width, std::nullopt}, true).height;
      w.pop_text_style();
    }
  }
  // The wheel listener works out its scroll limit from this shared copy, as it has no access to
  // the element.
  handle_.s_->item_height = item_height_;
  // No children are passed, so the rows do not contribute to the list's size; that comes from its
  // style and its parent.
  return w.layout_engine().request_layout(s, w.rem_size(), {});
}

void UniformList::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  w.record_bounds(id_, bounds);
  w.push_element_id(id_);
  uint64_t key = w.element_key();
  w.pop_element_id();
  hitbox_ = w.insert_hitbox(bounds, false, key);
  auto& st = *handle_.s_;
  st.viewport = bounds.size.height;
  Pixels content = item_height_ * static_cast<float>(count_);
  Pixels max_offset = max(px(0), content - bounds.size.height);
  // A requested scroll stays pending while there is no row height, because its target offset
  // cannot be worked out without one.
  if (st.pending && item_height_ > px(0)) {
    auto [ix, strategy] = *st.pending;
    ix = std::min(ix, count_ ? count_ - 1 : 0);
    Pixels top = item_height_ * static_cast<float>(ix);
    Pixels bottom = top + item_height_;
    switch (strategy) {
      case ScrollStrategy::Top: st.offset = top; break;
      case ScrollStrategy::Center: st.offset = top - (bounds.size.height - item_height_) / 2; break;
      case ScrollStrategy::Nearest:
        // Moves as little as possible: a row already in full view changes nothing, one above is
        // brought to the top edge, and one below to the bottom edge.
        if (top < st.offset) st.offset = top;
        else if (bottom > st.offset + bounds.size.height) st.offset = bottom - bounds.size.height;
        break;
    }
    st.pending.reset();
  }
  // Runs each time, not just after a pending scroll, so an offset left over from a longer list or
  // a smaller viewport is pulled back into range.
  st.offset = max(px(0), min(st.offset, max_offset));
  rows_.clear();
  if (item_height_ <= px(0) || count_ == 0) {
    st.visible = {0, 0};
    return;
  }
  // With 20 px rows, an offset of 50 and a 100 px viewport, first is floor(2.5) = 2 and last is
  // ceil(7.5) + 1 = 9, so rows 2 to 8 are rendered: those in view and one spare below.
  std::size_t first = static_cast<std::size_t>(std::floor(st.offset / item_height_));
  std::size_t last = std::min(count_, static_cast<std::size_t>(std::ceil((st.offset + bounds.size.height) / item_height_)) + 1);
  first = std::min(first, last);
  st.visible = {first, last};
  rows_ = render_(first, last, w, cx);
  w.push_content_mask(bounds);
  w.push_text_style(text_style_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Row i of the rendered slice is row first + i of the list. Subtracting the offset puts a
    // partly scrolled first row above the top edge, where the content mask cuts it.
    Point<Pixels> origin{bounds.origin.x, bounds.origin.y + item_height_ * static_cast<float>(first + i) - st.offset};
    st.pairs.layout(rows_[i], first + i, w, cx, OptionalSize{bounds.size.width, item_height_});
    rows_[i].prepaint_at(w, cx, origin);
  }
  w.pop_text_style();
  w.pop_content_mask();
}

namespace {
// Rows inherit the list's own text style, kept for them: it takes on what its parent now hands down.
bool rows_inherit(TextStyle& text_style, const StyleRefinement& own, std::vector<AnyElement>& rows, const TextPaint& inherited,
                  Window& w) {
  // The list's own refinement goes on after the inherited paint, so what the list sets itself
  // wins. A false result comes at the first row that cannot take the paint, when the text style
  // and the rows before it have already been changed.
  TextPaint p = inherited;
  p.refine(own.text);
  p.apply_to(text_style);
  for (auto& r : rows)
    if (r && !r.get()->inherit_text_paint(p, w)) return false;
  return true;
}
}  // namespace

bool UniformList::inherit_text_paint(const TextPaint& inherited, Window& w) {
  return rows_inherit(text_style_, style_, rows_, inherited, w);
}

bool List::inherit_text_paint(const TextPaint& inherited, Window& w) {
  return rows_inherit(text_style_, style_, rows_, inherited, w);
}

namespace {
// Shift turns a plain wheel sideways, as over a div that scrolls sideways: a list, which scrolls
// only up and down, leaves such a wheel to the area around it (a wide table's sideways scroll).
bool turned_sideways(const ScrollWheelEvent& e, Window& w) {
  // A wheel with sideways movement of its own does not count as turned, even with shift held.
  return e.modifiers.shift && w.wheel_scroll_pixels(e.delta).x.value == 0;
}
}  // namespace

void UniformList::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  // Registered before the rows, as a div registers before its children: a row's own wheel
  // listener hears the wheel first and may keep it.
  auto state = handle_.s_;
  HitboxId hb = hitbox_;
  std::size_t count = count_;
  // The listener captures the shared state, hitbox and count by value, because it runs on later
  // input and must not depend on this element still existing.
  w.on_mouse_event([state, hb, count](const PlatformInput& in, DispatchPhase ph, Window& w, App&) {
    auto* e = std::get_if<ScrollWheelEvent>(&in);
    if (!e || ph != DispatchPhase::Bubble || !w.is_hitbox_hovered(hb) || turned_sideways(*e, w)) return;
    Pixels before = state->offset;
    Pixels max_offset = max(px(0), state->item_height * static_cast<float>(count) - state->viewport);
    // The limit is recomputed from the height and viewport of the latest prepaint. A positive
    // wheel y lowers the offset, which moves towards the first row.
    state->offset = max(px(0), min(state->offset - w.wheel_scroll_pixels(e->delta).y, max_offset));
    // At either end the offset does not change and the event is let through, so a scroll area
    // around the list can take it.
    if (state->offset != before) {
      w.refresh();
      w.stop_propagation();
    }
  });
  w.push_content_mask(bounds);
  for (auto& r : rows_) r.paint(w, cx);
  w.pop_content_mask();
}

// ---- list of varying heights

void RowHeights::rebuild() {
  // Builds a Fenwick tree in one pass. Node i, counted from 1, holds the height sum and the number
  // of measured rows for the lowbit(i) rows ending at row i - 1; slot 0 stays empty. Unmeasured
  // rows add nothing to either.
  const std::size_t n = h_.size();
  tree_.assign(n + 1, {});
  total_ = 0;
  measured_ = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    if (const auto& h = h_[i - 1]) {
      tree_[i].sum += h->value;
      tree_[i].count += 1;
      total_ += h->value;
      ++measured_;
    }
    // Adding the lowest set bit gives the next node that covers this one: 6 has lowest bit 2, so
    // it feeds node 8. Node i is complete by the time it is passed on, since its contributors have
    // smaller indices.
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) {
      tree_[parent].sum += tree_[i].sum;
      tree_[parent].count += tree_[i].count;
    }
  }
}

void RowHeights::set(std::size_t i, value_type h) {
  auto& old = h_[i];
  if (old == h) return;
  // The changes are taken before `old`, a reference into the array, is overwritten. Going from
  // unmeasured to 30 px gives dh = 30 and dn = 1; forgetting the height again gives -30 and -1.
  const double dh = (h ? h->value : 0.0) - (old ? old->value : 0.0);
  const std::ptrdiff_t dn = std::ptrdiff_t(h.has_value()) - std::ptrdiff_t(old.has_value());
  old = h;
  total_ += dh;
  measured_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(measured_) + dn);
  // Visits just the nodes that cover row i: for row 4 in a list of ten, nodes 5, 6 and 8.
  for (std::size_t k = i + 1; k < tree_.size(); k += k & (~k + 1)) {
    tree_[k].sum += dh;
    tree_[k].count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(tree_[k].count) + dn);
  }
}

void RowHeights::assign(std::size_t n, value_type h) {
  h_.assign(n, h);
  rebuild();
}

// Swaps rows [from, to) for `count` unmeasured ones, clamping a range that runs past the end. In
// the first half nearly all nodes would change, so the whole tree is rebuilt.
void RowHeights::replace(std::size_t from, std::size_t to, std::size_t count) {
  to = std::min(to, h_.size());
  from = std::min(from, to);
  const std::size_t moved = h_.size() - to;
  if (from < h_.size() / 2) {
    h_.erase(h_.begin() + static_cast<std::ptrdiff_t>(from), h_.begin() + static_cast<std::ptrdiff_t>(to));
    h_.insert(h_.begin() + static_cast<std::ptrdiff_t>(from), count, std::nullopt);
    rebuild();
    return;
  }
  // Near the end (a streamed reply, rows appended): the rows before `from` keep their nodes, and
  // only the rest is laid again.
  std::vector<value_type> tail(h_.begin() + static_cast<std::ptrdiff_t>(to), h_.end());
  // Takes both the removed rows and the saved tail out of the totals; the loop below adds the
  // tail's heights back as it appends them.
  for (std::size_t i = from; i < h_.size(); ++i)
    if (h_[i]) total_ -= h_[i]->value, --measured_;
  h_.resize(from);
  // Nodes 1 to `from` cover rows before `from` and nothing else, so they remain correct as they
  // are.
  tree_.resize(from + 1);
  for (std::size_t i = 0; i < count + moved; ++i) {
    const value_type h = i < count ? std::nullopt : tail[i - count];
    h_.push_back(h);
    // Node k covers rows (k - lowbit(k), k]: this row and the nodes below it within that span.
    const std::size_t k = h_.size(), low = k - (k & (~k + 1));
    Node n;
    if (h) n.sum = h->value, n.count = 1, total_ += h->value, ++measured_;
    // Gathers the smaller nodes that make up the rest of node k's span. For k = 8, low is 0 and j
    // takes 7, 6 and 4, covering one, two and four rows; with the row itself that makes eight.
    for (std::size_t j = k - 1; j > low; j -= j & (~j + 1)) {
      n.sum += tree_[j].sum;
      n.count += tree_[j].count;
    }
    tree_.push_back(n);
  }
}

// Returns the summed height of the measured rows before `ix` and how many there are, so a caller
// can supply its own estimate for the others. An `ix` past the end counts as the end. For 7 it
// adds nodes 7, 6 and 4.
std::pair<Pixels, std::size_t> RowHeights::measured_above(std::size_t ix) const {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t k = std::min(ix, h_.size()); k > 0; k -= k & (~k + 1)) {
    sum += tree_[k].sum;
    count += tree_[k].count;
  }
  return {Pixels(static_cast<float>(sum)), count};
}

namespace {
// Largest power of two not above n, or 0 for 0: 10 gives 8. It is the first step of the tree
// descents below, and 0 makes them end at once on an empty list.
std::size_t top_bit(std::size_t n) {
  std::size_t b = 1;
  while (b <= n / 2) b <<= 1;
  return n ? b : 0;
}
}  // namespace

std::optional<std::size_t> RowHeights::first_measured() const {
  if (measured_ == 0) return std::nullopt;
  // The longest prefix with nothing measured ends right before the first measured row.
  std::size_t pos = 0;
  // Each step is taken if the next `step` rows hold no measurement. With six rows and only row 3
  // measured, step 4 is refused, then 2 and 1 are taken, giving 3.
  for (std::size_t step = top_bit(h_.size()); step; step >>= 1)
    if (pos + step <= h_.size() && tree_[pos + step].count == 0) pos += step;
  return pos;
}

// Finds the row holding `y` and how far into it `y` lies, counting unmeasured rows at the
// estimate. For heights 10, unmeasured and 30, an estimate of 20 and y = 35, the first two rows
// span 30 and the result is row 2 at 5 px.
std::optional<std::pair<std::size_t, Pixels>> RowHeights::row_at(Pixels y, Pixels estimate) const {
  // The longest prefix of rows that ends at or above `y`; the row after it holds `y`.
  const double v = y.value, e = estimate.value;
  std::size_t pos = 0;
  double above = 0;
  for (std::size_t step = top_bit(h_.size()); step; step >>= 1) {
    if (pos + step > h_.size()) continue;
    const Node& n = tree_[pos + step];
    const double span = n.sum + e * static_cast<double>(step - n.count);
    // Equality moves on, so a `y` exactly on a boundary belongs to the row below it.
    if (above + span <= v) {
      pos += step;
      above += span;
    }
  }
  // At or beyond the end of the last row there is no row to name.
  if (pos >= h_.size()) return std::nullopt;
  return std::pair{pos, Pixels(static_cast<float>(v - above))};
}

ListState::ListState(std::size_t count, RenderItem render, Pixels overdraw) : s_(std::make_shared<State>()) {
  s_->render = std::move(render);
  s_->heights.assign(count, std::nullopt);
  s_->overdraw = overdraw;
}

// Replaces rows while keeping the view steady: if the change is above the top row, the anchor
// moves with its row and keeps its offset. Heights, pairs and anchor must change together, as all
// three go by row number.
void ListState::splice(std::size_t from, std::size_t to, std::size_t count) {
  auto& h = s_->heights;
  to = std::min(to, h.size());
  from = std::min(from, to);
  h.replace(from, to, count);
  s_->pairs.splice(from, to, count);
  auto& top = s_->top;
  // Rows inserted exactly at the top row also push the anchor down, so the row being read stays
  // put and the new ones land above the view.
  if (top.item_ix >= to) top.item_ix = top.item_ix - (to - from) + count;
  else if (top.item_ix >= from) top = {from, px(0)};
  if (top.item_ix >= h.size()) top = {h.empty() ? 0 : h.size() - 1, px(0)};
}

void ListState::reset(std::size_t count) {
  s_->heights.assign(count, std::nullopt);
  s_->pairs.clear();
  s_->top = {};
}

// The position is a row and an offset into it, not a distance from the top, so learning the
// heights of rows above does not move the view. Unmeasured rows are taken to be as tall as the
// first measured one, or 20 px if there is none.
void ListState::scroll_by(Pixels delta) {
  auto& st = *s_;
  if (st.heights.empty()) return;
  const auto first = st.heights.first_measured();
  const Pixels estimate = first ? *st.heights[*first] : px(20);
  Pixels off = st.top.offset_in_item + delta;
  std::size_t ix = st.top.item_ix;
  // With 30 px rows, a top of row 2 at 10 px and a delta of -25, the offset becomes -15 and one
  // step back gives row 1 at 15 px.
  while (off < px(0) && ix > 0) {
    --ix;
    off += st.heights[ix].value_or(estimate);
  }
  if (off < px(0)) off = px(0);
  // Stops at the last row and leaves it any remaining distance; List::prepaint takes back what
  // goes past the end.
  while (ix + 1 < st.heights.size() && off >= st.heights[ix].value_or(estimate)) {
    off -= st.heights[ix].value_or(estimate);
    ++ix;
  }
  st.top = {ix, off};
}

void ListState::scroll_into_view(std::size_t ix) {
  auto& st = *s_;
  if (ix >= st.heights.size()) return;
  if (ix < st.top.item_ix || (ix == st.top.item_ix && st.top.offset_in_item > px(0))) {
    scroll_to_item(ix);
    return;
  }
  const Pixels view_bottom = st.view.origin.y + st.view.size.height;
  // These bounds date from the last prepaint and cover the overdraw as well, so a row can have
  // bounds and still lie below the visible edge.
  if (auto b = bounds_for_item(ix)) {
    const Pixels bottom = b->origin.y + b->size.height;
    if (bottom <= view_bottom) return;
    // A row at least as tall as the view cannot fit whole, so its start is shown instead of its
    // end.
    if (b->size.height >= st.view.size.height) scroll_to_item(ix);
    else scroll_by(bottom - view_bottom);
    return;
  }
  // Far below what was drawn, where the heights between are not known: at the top.
  scroll_to_item(ix);
}

std::optional<Bounds<Pixels>> ListState::bounds_for_item(std::size_t ix) const {
  for (auto& [i, b] : s_->drawn)
    if (i == ix) return b;
  return std::nullopt;
}

LayoutId List::request_layout(Window& w, App&) {
  Style s;
  s.overflow_y = Overflow::Scroll;
  s.refine(style_);
  text_style_ = w.text_style();
  s.text.apply_to(text_style_);
  return w.layout_engine().request_layout(s, w.rem_size(), {});
}

// Works in two passes: rows are laid out first, which may move the anchor, and are then placed
// from the final anchor downwards.
void List::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  hitbox_ = w.insert_hitbox(bounds, false, 0);
  auto& st = *state_.s_;
  rows_.clear();
  st.drawn.clear();
  st.view = bounds;
  if (st.heights.empty()) return;
  if (st.top.item_ix >= st.heights.size()) st.top = {st.heights.size() - 1, px(0)};
  // Lay out the rows in view (and the overdraw below) before placing any.
  struct Laid {
    std::size_t ix;
    AnyElement row;
    Pixels height;
  };
  // A deque, since filling a gap at the bottom adds rows at the front.
  std::deque<Laid> laid;
  w.push_text_style(text_style_);
  // Renders a row and measures it at the list's width with its height left free. Storing the
  // height replaces any estimate in later scrolling.
  auto lay = [&](std::size_t ix) {
    AnyElement row = st.render(ix, w, cx);
    Pixels h = st.pairs.layout(row, ix, w, cx, OptionalSize{bounds.size.width, std::nullopt}).height;
    st.heights[ix] = h;
    return Laid{ix, std::move(row), h};
  };
  // Starts above the top edge by the hidden part of the first row, so that `y` counts just the
  // height that fills the view.
  Pixels y = -st.top.offset_in_item;
  for (std::size_t ix = st.top.item_ix; ix < st.heights.size() && y < bounds.size.height + st.overdraw; ++ix) {
    laid.push_back(lay(ix));
    y += laid.back().height;
  }
  // Past the end: pull the rows down so that the last one ends at the bottom.
  if (!laid.empty() && laid.back().ix + 1 == st.heights.size() && y < bounds.size.height) {
    Pixels deficit = bounds.size.height - y;
    // Uncovers the hidden part of the top row before adding earlier rows. With a 100 px view, a
    // top of row 5 at 10 px and rows ending at 70, the gap is 30: 10 comes from row 5, and a 50 px
    // row 4 covers the other 20 with its offset at 30.
    Pixels take = min(deficit, st.top.offset_in_item);
    st.top.offset_in_item -= take;
    deficit -= take;
    while (deficit > px(0) && st.top.item_ix > 0) {
      laid.push_front(lay(st.top.item_ix - 1));
      Pixels h = laid.front().height;
      if (h <= deficit) {
        deficit -= h;
        st.top = {laid.front().ix, px(0)};
      } else {
        st.top = {laid.front().ix, h - deficit};
        deficit = px(0);
      }
    }
  }
  w.push_content_mask(bounds);
  Pixels top = bounds.origin.y - st.top.offset_in_item;
  for (auto& l : laid) {
    if (l.ix < st.top.item_ix) continue;
    l.row.prepaint_at(w, cx, {bounds.origin.x, top});
    // Recorded in the coordinates rows are placed in, for bounds_for_item and scroll_into_view
    // until the next prepaint clears them.
    st.drawn.push_back({l.ix, {{bounds.origin.x, top}, {bounds.size.width, l.height}}});
    top += l.height;
    rows_.push_back(std::move(l.row));
  }
  w.pop_text_style();
  w.pop_content_mask();
}

void List::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  // Before the rows, so that a row's own wheel listener hears the wheel first.
  auto s = state_.s_;
  HitboxId hb = hitbox_;
  w.on_mouse_event([s, hb](const PlatformInput& in, DispatchPhase ph, Window& w, App&) {
    auto* e = std::get_if<ScrollWheelEvent>(&in);
    if (!e || ph != DispatchPhase::Bubble || !w.is_hitbox_hovered(hb) || turned_sideways(*e, w)) return;
    // A temporary handle pointed at the shared state, so that the wheel goes through the same
    // scroll_by as other callers.
    ListState state(0, {});
    state.s_ = s;
    auto before = s->top;
    state.scroll_by(-w.wheel_scroll_pixels(e->delta).y);
    if (!(s->top == before)) {
      w.refresh();
      w.stop_propagation();
    }
  });
  w.push_content_mask(bounds);
  for (auto& r : rows_) r.paint(w, cx);
  w.pop_content_mask();
}

// ---- anchored

LayoutId Anchored::request_layout(Window& w, App&) {
  Style s;
  // Absolute and childless, so it takes no room among its siblings; its bounds serve as the
  // fallback point when no position is given.
  s.position = Position::Absolute;
  return w.layout_engine().request_layout(s, w.rem_size(), {});
}

void Anchored::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  if (!child_) return;
  Size<Pixels> vp = w.viewport_size();
  // The child is moved out because the deferred layer takes it over; a second prepaint would find
  // none and return.
  AnyElement child = std::move(child_);
  Size<Pixels> size = child.layout_as_root(w, cx, OptionalSize{vp.width, vp.height});
  if (around_) {
    const Bounds<Pixels>& b = *around_;
    Point<Pixels> origin{b.left(), b.bottom() + gap_};
    if (snap_) {
      // Goes above the rectangle only if it fits there. In a 600 px window, with the rectangle
      // from 500 to 530, a gap of 4 and a 100 px child, below would end at 634, so the child goes
      // to 396.
      if (origin.y + size.height > vp.height && b.top() - gap_ - size.height >= px(0)) origin.y = b.top() - gap_ - size.height;
      if (origin.x + size.width > vp.width && b.right() - size.width >= px(0)) origin.x = b.right() - size.width;
    }
    // The outer max wins when the child is wider than the window, which keeps its left edge
    // visible.
    origin.x = max(px(0), min(origin.x, vp.width - size.width));
    origin.y = max(px(0), min(origin.y, vp.height - size.height));
    w.defer_draw(std::move(child), origin, 0);
    return;
  }
  Point<Pixels> at = position_.value_or(bounds.origin);
  Point<Pixels> origin = at;
  // The anchor names the child's corner that sits on the point, so a right or bottom corner moves
  // the origin back by the child's size.
  bool right = anchor_ == Corner::TopRight || anchor_ == Corner::BottomRight;
  bool bottom = anchor_ == Corner::BottomLeft || anchor_ == Corner::BottomRight;
  if (right) origin.x -= size.width;
  if (bottom) origin.y -= size.height;
  if (snap_) {
    // Flip to the other side of the point when it does not fit, then slide inside the window.
    if (origin.x + size.width > vp.width && !right && at.x - size.width >= px(0)) origin.x = at.x - size.width;
    if (origin.x < px(0) && right && at.x + size.width <= vp.width) origin.x = at.x;
    if (origin.y + size.height > vp.height && !bottom && at.y - size.height >= px(0)) origin.y = at.y - size.height;
    if (origin.y < px(0) && bottom && at.y + size.height <= vp.height) origin.y = at.y;
  }
  origin.x = max(px(0), min(origin.x, vp.width - size.width));
  origin.y = max(px(0), min(origin.y, vp.height - size.height));
  // Drawn above the tree: hand the placed child to the window's deferred layer.
  w.defer_draw(std::move(child), origin, 0);
}

// ---- animation

float ease_in_out(float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2; }
// Most of the movement comes early: t = 0.5 already gives about 0.97.
float ease_out_quint(float t) { return 1 - std::pow(1 - t, 5.0f); }

namespace {
struct AnimationState {
  Instant start{};
  bool started = false;
};
}  // namespace

// Turns the time since `start` into an eased position and asks for another frame while there is
// more to show. A zero duration counts as finished.
float AnimationElement::progress(const Animation& a, Instant start, const SharedString& id, bool alone, Window& w, App& cx) {
  const Instant now = w.frame_time();
  double total = std::chrono::duration<double>(a.duration).count();
  double elapsed = std::chrono::duration<double>(now - start).count();
  float t = total > 0 ? static_cast<float>(elapsed / total) : 1.0f;
  const bool runs = !cx.reduced_motion() && (a.repeat || t < 1);
  // Under reduced motion a repeating animation rests at its beginning and a single one shows its
  // end; neither asks for frames.
  if (cx.reduced_motion()) t = a.repeat ? 0.0f : 1.0f;
  else if (a.repeat) t = t - std::floor(t);
  if (runs) {
    // Raised for this one request and lowered again, so that later requests do not inherit it.
    w.alone_request_ = alone;
    w.request_animation_frame(a.frame_interval(), id.view());
    w.alone_request_ = false;
  }
  // The clamp comes before easing, so the easing function receives 0 to 1 while its own result may
  // go outside that range.
  t = std::clamp(t, 0.0f, 1.0f);
  if (a.easing) t = a.easing(t);
  return t;
}

// What the child inherited at this place in the tree, kept so that it can be built again later
// without its parents.
struct AnimationElement::Alone {
  Instant start;
  TextStyle text_style;
  std::vector<Window::IdEntry> ids;
  Window::FrameMarks marks;
  bool holds = true;  // what its child added to the frame so far allows drawing it alone
};

LayoutId AnimationElement::request_layout(Window& w, App& cx) {
  w.push_element_id(id_);
  auto& st = w.element_state<AnimationState>(w.element_key());
  w.pop_element_id();
  Instant now = w.frame_time();
  // The start is stamped once and kept under the element's key, so rebuilding the element does not
  // restart the animation.
  if (!st.started) st.start = now, st.started = true;
  // One inside another drawn alone is redrawn with it.
  const bool alone = animation_.alone && !cx.reduced_motion() && w.alone_depth_ == 0;
  child_ = build_(progress(animation_, st.start, id_, alone, w, cx));
  if (!alone) return child_.request_layout(w, cx);
  // Text style and ids are copied while the parents' entries are still on the window's stacks. A
  // null `alone_` sends prepaint and paint down the ordinary path.
  alone_ = std::make_shared<Alone>(Alone{st.start, w.text_style(), w.id_stack_, {}, true});
  return w.alone_request_layout(child_, cx);
}

void AnimationElement::prepaint(Bounds<Pixels>, Window& w, App& cx) {
  if (!alone_) return child_.prepaint(w, cx);
  alone_->holds = w.alone_prepaint(child_, cx);
}

void AnimationElement::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  if (!alone_) return child_.paint(w, cx);
  const auto band = w.alone_paint(child_, bounds, cx);
  if (!alone_->holds || !band) {
    // Its next frame is drawn with every view.
    w.full_frame_asked_ = true;
    return;
  }
  // The patch rebuilds the child from the same start, so progress follows on from this frame, and
  // calling progress() again requests the frame after it. The builder is moved in, as this element
  // has no further use for it.
  w.patches_.push_back({[a = animation_, start = alone_->start, id = id_, build = std::move(build_)](Window& win, App& app) {
                          return build(progress(a, start, id, true, win, app));
                        },
                        bounds, std::move(alone_->text_style), std::move(alone_->ids), w.content_mask(), w.opacity(), band->region,
                        band->base});
}

// ---- repaintable parts

struct RepaintElement::Kept {
  TextStyle text_style;
  std::vector<Window::IdEntry> ids;
  bool holds = true;
};

LayoutId RepaintElement::request_layout(Window& w, App& cx) {
  child_ = build_();
  // One inside a part drawn alone is redrawn with it.
  if (w.alone_depth_ > 0) return child_.request_layout(w, cx);
  // Left null when nested in a part drawn alone, and the later phases then treat the child as an
  // ordinary one.
  kept_ = std::make_shared<Kept>(Kept{w.text_style(), w.id_stack_, true});
  return w.alone_request_layout(child_, cx);
}

void RepaintElement::prepaint(Bounds<Pixels>, Window& w, App& cx) {
  if (!kept_) return child_.prepaint(w, cx);
  kept_->holds = w.alone_prepaint(child_, cx);
}

void RepaintElement::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  if (!kept_) return child_.paint(w, cx);
  const auto band = w.alone_paint(child_, bounds, cx);
  // Not kept: its entity's next repaint draws the whole window.
  if (!kept_->holds || !band) return;
  // The patch calls the builder afresh for each redraw. It also carries the mask and opacity in
  // force here, which a redraw outside the tree could not get from its parents, and the owner
  // whose repaint it answers.
  w.patches_.push_back({[build = build_](Window&, App&) { return build(); }, bounds, std::move(kept_->text_style),
                        std::move(kept_->ids), w.content_mask(), w.opacity(), band->region, band->base, owner_});
}

}  // namespace gui
