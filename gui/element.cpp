#include "gui/element.h"

#include <bit>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "gui/hover_leave.h"
#include "gui/lists.h"
#include "gui/press.h"
#include "gui/tooltip_slot.h"
#include "gui/window.h"

namespace gui {

// ---- frame arena

namespace {
thread_local FrameArena* g_arena = nullptr;
// Every element starts with a header saying where it came from.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kChunk = 256 * 1024;
}  // namespace

FrameArena::~FrameArena() {
  for (auto& c : chunks_) ::operator delete(c.data);
}

void* FrameArena::allocate_slow(std::size_t size) {
  while (current_ < chunks_.size() && chunks_[current_].used + size > chunks_[current_].size) ++current_;
  if (current_ == chunks_.size()) {
    std::size_t n = std::max(kChunk, size);
    chunks_.push_back({static_cast<char*>(::operator new(n)), n, 0});
  }
  Chunk& c = chunks_[current_];
  void* p = c.data + c.used;
  c.used += size;
  return p;
}

void FrameArena::reset() {
  for (auto& c : chunks_) c.used = 0;
  current_ = 0;
}

std::size_t FrameArena::used() const {
  std::size_t n = 0;
  for (auto& c : chunks_) n += c.used;
  return n;
}

FrameArena* FrameArena::current() { return g_arena; }
std::pmr::memory_resource* FrameArena::resource() {
  return g_arena ? static_cast<std::pmr::memory_resource*>(g_arena) : std::pmr::new_delete_resource();
}

void* FrameArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  (void)alignment;  // every allocation is aligned to max_align_t
  return allocate(bytes);
}
FrameArena::Scope::Scope(FrameArena* a) : previous(g_arena) { g_arena = a; }
FrameArena::Scope::~Scope() { g_arena = previous; }

void* Element::operator new(std::size_t size) {
  char* p;
  if (g_arena) {
    p = static_cast<char*>(g_arena->allocate(size + kHeader));
    p[0] = 1;
  } else {
    p = static_cast<char*>(::operator new(size + kHeader));
    p[0] = 0;
  }
  return p + kHeader;
}

void Element::operator delete(void* ptr, std::size_t) {
  if (!ptr) return;
  char* p = static_cast<char*>(ptr) - kHeader;
  if (p[0] == 0) ::operator delete(p);
}

// ---- AnyElement

AnyElement::AnyElement(SharedString text) : e_(std::make_unique<TextElement>(std::move(text))) {}

namespace {
// A view as a child: renders the entity when laid out.
class ViewElement : public Element {
 public:
  explicit ViewElement(AnyView v) : view_(std::move(v)) {}
  LayoutId request_layout(Window& w, App& cx) override {
    w.dependencies_hook(view_.id());
    child_ = view_.render(w, cx);
    return child_.request_layout(w, cx);
  }
  void prepaint(Bounds<Pixels>, Window& w, App& cx) override { child_.prepaint(w, cx); }
  void paint(Bounds<Pixels>, Window& w, App& cx) override { child_.paint(w, cx); }
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override {
    return !child_ || child_.get()->inherit_text_paint(inherited, w);
  }

 private:
  AnyView view_;
  AnyElement child_;
};
}  // namespace

AnyElement::AnyElement(const AnyView& view) : e_(std::make_unique<ViewElement>(view)) {}

LayoutId AnyElement::request_layout(Window& w, App& cx) {
  layout_id_ = e_->request_layout(w, cx);
  return layout_id_;
}

void AnyElement::prepaint(Window& w, App& cx) {
  bounds_ = w.layout_bounds(layout_id_);
  e_->prepaint(bounds_, w, cx);
}

void AnyElement::paint(Window& w, App& cx) { e_->paint(bounds_, w, cx); }

void AnyElement::layout_and_prepaint(Window& w, App& cx, Point<Pixels> origin, OptionalSize available) {
  layout_as_root(w, cx, available);
  prepaint_at(w, cx, origin);
}

Size<Pixels> AnyElement::layout_as_root(Window& w, App& cx, OptionalSize available, bool fill_width) {
  LayoutId id = request_layout(w, cx);
  root_id_ = id;
  if (fill_width && available.width) {
    Style column;
    column.flex_direction = FlexDirection::Column;
    column.width = *available.width;
    root_id_ = w.layout_engine().request_layout(column, w.rem_size(), std::span<const LayoutId>(&id, 1));
  }
  w.layout_engine().compute_layout(root_id_, available);
  return w.layout_engine().bounds(root_id_).size;
}

void AnyElement::prepaint_at(Window& w, App& cx, Point<Pixels> origin) {
  // Layout bounds of a detached root start at zero; place them at `origin`.
  Point<Pixels> base = w.layout_engine().bounds(root_id_ ? root_id_ : layout_id_).origin;
  w.push_element_offset(origin - base - w.element_offset());
  prepaint(w, cx);
  w.pop_element_offset();
}

// ---- scroll handle

void ScrollHandle::scroll_to_child(std::size_t ix) {
  auto& s = *s_;
  if (ix >= s.children.size()) {
    s.pending_child = ix;
    return;
  }
  Bounds<Pixels> c = s.children[ix];
  Pixels top = c.top() - s.bounds.top(), bottom = c.bottom() - s.bounds.top();
  if (top < s.offset.y) s.offset.y = top;
  else if (bottom > s.offset.y + s.bounds.size.height) s.offset.y = bottom - s.bounds.size.height;
  Pixels left = c.left() - s.bounds.left(), right = c.right() - s.bounds.left();
  if (left < s.offset.x) s.offset.x = left;
  else if (right > s.offset.x + s.bounds.size.width) s.offset.x = right - s.bounds.size.width;
}

// ---- Div

namespace {
// A press on an element holds its tooltip back until the pointer leaves and comes again.
constexpr uint64_t kTooltipHeld = ~uint64_t{0};

struct DivState {
  bool pressed = false;
  std::optional<MouseDownEvent> pending_down;
  bool hover_reported = false;
  // The listener that heard the enter, kept for the leave should the element stop being drawn.
  std::function<void(const bool&, Window&, App&)> owed_leave;
  Point<Pixels> scroll;
  std::shared_ptr<Task<void>> tooltip_timer;
  bool tooltip_visible = false;
  // The window's hiding generation when the pointer entered (`kTooltipHeld`: pressed since).
  uint64_t tooltip_generation = 0;
  bool tooltip_held = false;  // hidden when the element was lost without the pointer moving
  std::optional<FocusHandle> own_focus;  // `focusable()`'s handle
};

StyleRefinement make_refinement(const std::function<void(StyleRefinement&)>& f) {
  StyleRefinement r;
  f(r);
  return r;
}
// Built where it is kept.
void set_refinement(FrameBox<StyleRefinement>& slot, const std::function<void(StyleRefinement&)>& f) {
  slot = FrameBox<StyleRefinement>::make();
  f(*slot);
}
}  // namespace

std::function<void(const bool&, Window&, App&)> detail::take_owed_leave(std::any& element_state) {
  auto* st = std::any_cast<DivState>(&element_state);
  if (!st || !st->hover_reported) return nullptr;
  return std::exchange(st->owed_leave, nullptr);
}

// The listeners of one painted div, moved out of the element (which dies with the frame) into
// the window's listener state (which lives as long as the frame's listeners).
struct Div::Impl {
  explicit Impl(std::pmr::memory_resource* r)
      : mouse_down(r), mouse_up(r), mouse_down_out(r), mouse_up_out(r), modifiers_changed(r), mouse_move(r),
        click(r), scroll(r), pinch(r), drag_moves(r), drops(r) {}
  FrameVec<std::tuple<MouseButton, DispatchPhase, MouseDownFn>> mouse_down;
  FrameVec<std::tuple<MouseButton, DispatchPhase, MouseUpFn>> mouse_up;
  FrameVec<MouseDownFn> mouse_down_out;
  FrameVec<std::pair<MouseButton, MouseUpFn>> mouse_up_out;
  FrameVec<std::function<void(const ModifiersChangedEvent&, Window&, App&)>> modifiers_changed;
  FrameVec<MouseMoveFn> mouse_move;
  FrameVec<std::function<void(const ClickEvent&, Window&, App&)>> click;
  std::function<void(const bool&, Window&, App&)> hover;
  FrameVec<std::function<void(const ScrollWheelEvent&, Window&, App&)>> scroll;
  FrameVec<std::function<void(const PinchEvent&, Window&, App&)>> pinch;
  std::optional<DragSource> drag;
  FrameVec<TypedDragMove> drag_moves;
  FrameVec<TypedDrop> drops;
  std::function<bool(std::type_index, const void*, Window&, App&)> can_drop;
  std::function<AnyElement(Window&, App&)> tooltip;
  bool has_active_style = false;
  bool scrollable_x = false, scrollable_y = false;
  std::optional<ScrollHandle> scroll_handle;
  Size<Pixels> max_scroll;
  HitboxId hitbox = 0;
  uint64_t key = 0;
  Bounds<Pixels> bounds;

  void handle(const PlatformInput& in, DispatchPhase ph, Window& w, App& cx);
};

Div::Data::~Data() {
  if (hover_window_) hover_window_->forget_hover_style(this);
}

Div::Div() : d_(FrameBox<Data>::make()) {}
Div::~Div() = default;
void Div::renew() { d_ = FrameBox<Data>::make(); }
Div::Div(Div&&) noexcept = default;
Div& Div::operator=(Div&&) noexcept = default;

Div&& Div::id(SharedString id) { d().id_ = std::move(id); return std::move(*this); }
Div&& Div::group(SharedString name) { d().group_ = std::move(name); return std::move(*this); }
Div&& Div::key_context(std::string_view c) { d().key_context_ = KeyContext::parse(c); return std::move(*this); }
Div&& Div::track_focus(const FocusHandle& h) { d().focus_handle_ = h; return std::move(*this); }
Div&& Div::focusable() { d().own_focus_ = true; return std::move(*this); }
Div&& Div::tab_index(int index) { d().tab_index_ = index; d().tab_stop_ = true; return std::move(*this); }
Div&& Div::tab_stop(bool stop) { d().tab_stop_ = stop; return std::move(*this); }
Div&& Div::track_scroll(const ScrollHandle& h) { d().scroll_handle_ = h; return std::move(*this); }
Div&& Div::occlude() { d().occlude_ = true; return std::move(*this); }
Div&& Div::child(AnyElement e) {
  if (!e) return std::move(*this);
  auto& c = d().children_;
  if (c.capacity() == 0) c.reserve(4);  // a handful is the common case: skip growing 1, 2, 4
  c.push_back(std::move(e));
  return std::move(*this);
}
Div&& Div::children(std::vector<AnyElement> v) {
  for (auto& e : v) child(std::move(e));
  return std::move(*this);
}
Div&& Div::hover(std::function<void(StyleRefinement&)> f) { set_refinement(ix().hover_, f); return std::move(*this); }
Div&& Div::active(std::function<void(StyleRefinement&)> f) { set_refinement(ix().active_, f); return std::move(*this); }
Div&& Div::focus(std::function<void(StyleRefinement&)> f) { set_refinement(ix().focus_style_, f); return std::move(*this); }
Div&& Div::group_hover(SharedString g, std::function<void(StyleRefinement&)> f) {
  ix().group_hover_.emplace_back(std::move(g), make_refinement(f));
  return std::move(*this);
}
Div&& Div::drag_over_type(std::type_index t, std::function<void(StyleRefinement&)> f) {
  ix().drag_over_.emplace_back(t, make_refinement(f));
  return std::move(*this);
}
Div&& Div::on_mouse_down(MouseButton b, MouseDownFn f) { ix().mouse_down_.emplace_back(b, DispatchPhase::Bubble, std::move(f)); return std::move(*this); }
Div&& Div::capture_mouse_down(MouseButton b, MouseDownFn f) { ix().mouse_down_.emplace_back(b, DispatchPhase::Capture, std::move(f)); return std::move(*this); }
Div&& Div::on_mouse_up(MouseButton b, MouseUpFn f) { ix().mouse_up_.emplace_back(b, DispatchPhase::Bubble, std::move(f)); return std::move(*this); }
Div&& Div::capture_mouse_up(MouseButton b, MouseUpFn f) { ix().mouse_up_.emplace_back(b, DispatchPhase::Capture, std::move(f)); return std::move(*this); }
Div&& Div::on_mouse_down_out(MouseDownFn f) { ix().mouse_down_out_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_modifiers_changed(std::function<void(const ModifiersChangedEvent&, Window&, App&)> f) {
  ix().modifiers_changed_.push_back(std::move(f));
  return std::move(*this);
}
Div&& Div::on_mouse_up_out(MouseButton b, MouseUpFn f) { ix().mouse_up_out_.emplace_back(b, std::move(f)); return std::move(*this); }
Div&& Div::on_mouse_move(MouseMoveFn f) { ix().mouse_move_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_click(std::function<void(const ClickEvent&, Window&, App&)> f) { ix().click_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_hover(std::function<void(const bool&, Window&, App&)> f) { ix().hover_listener_ = std::move(f); return std::move(*this); }
Div&& Div::on_scroll_wheel(std::function<void(const ScrollWheelEvent&, Window&, App&)> f) { ix().scroll_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_pinch(std::function<void(const PinchEvent&, Window&, App&)> f) { ix().pinch_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::tooltip(std::function<AnyView(Window&, App&)> build) {
  ix().tooltip_ = [build = std::move(build)](Window& w, App& cx) { return AnyElement(build(w, cx)); };
  return std::move(*this);
}
Div&& Div::tooltip_text(SharedString text) {
  // A plain tooltip; the component kit styles its own through `tooltip`. Each line of the text is
  // a line of its own. Its sizes are in rems (12 px text at a 16 px rem), so it follows the
  // window's interface size as the content does.
  ix().tooltip_ = [text = std::move(text)](Window&, App& cx) {
    TextTooltipStyle style{rgb(0x202020), white(), std::nullopt};
    if (cx.has_global<TextTooltipStyle>()) style = cx.global<TextTooltipStyle>();
    auto box = div();
    box.id("tooltip").occlude().flex().flex_col().px_(rems(0.5f)).py(rems(0.25f)).rounded(rems(0.25f)).bg(style.background)
        .text_color(style.text).text_size(rems(0.75f)).whitespace_nowrap();
    if (style.border) box.border_1().border_color(*style.border);
    std::string_view rest = text.view();
    for (;;) {
      std::size_t nl = rest.find('\n');
      box.child(SharedString(std::string(rest.substr(0, nl))));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    return AnyElement(std::move(box));
  };
  return std::move(*this);
}

namespace tooltip_slot {
namespace {
// The owner of each window's one tooltip place; a window that is not listed has none.
struct Holder {
  uint64_t owner = 0;
  Bounds<Pixels> around;
  uint64_t drawn = 0;  // the window's last frame that drew it
  bool hidden = false;  // by `hide_all`, until its owner takes the place again
};
using Holders = std::unordered_map<WindowId, Holder>;
using Generations = std::unordered_map<WindowId, uint64_t>;
struct Slots {
  std::shared_ptr<Holders> holders = std::make_shared<Holders>();
  std::shared_ptr<Generations> generations = std::make_shared<Generations>();
};
Holders* slots(const App& cx) { return cx.has_global<Slots>() ? cx.global<Slots>().holders.get() : nullptr; }
struct Hold {
  std::function<bool(Window&, App&)> fn;
};
uint64_t frame_of(App& cx, WindowId window) {
  Window* w = cx.window(window);
  return w ? w->frame_count() : 0;
}
bool live(const Holder& h, uint64_t frame) { return h.drawn + 1 >= frame; }
bool inside(const Bounds<Pixels>& inner, const Bounds<Pixels>& outer) {
  return inner.size.width.value > 0 && inner.size.height.value > 0 && inner.left() >= outer.left() &&
         inner.right() <= outer.right() && inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}
}  // namespace

void set_hold(App& cx, std::function<bool(Window&, App&)> hold) { cx.set_global(Hold{std::move(hold)}); }

bool held(Window& w, App& cx) {
  if (!cx.has_global<Hold>()) return false;
  const auto& fn = cx.global<Hold>().fn;
  return fn && fn(w, cx);
}

void take(App& cx, WindowId window, uint64_t owner, Bounds<Pixels> around) {
  if (!cx.has_global<Slots>()) cx.set_global(Slots{});
  Holder& h = (*slots(cx))[window];
  const uint64_t frame = frame_of(cx, window);
  if (h.owner != 0 && h.owner != owner && live(h, frame) && inside(h.around, around)) return;
  h = Holder{owner, around, frame};
}

void release(App& cx, WindowId window, uint64_t owner) {
  auto* s = slots(cx);
  if (!s) return;
  auto it = s->find(window);
  if (it != s->end() && it->second.owner == owner) s->erase(it);
}

bool shows(App& cx, WindowId window, uint64_t owner, Bounds<Pixels> around) {
  auto* s = slots(cx);
  if (!s) return true;
  auto it = s->find(window);
  if (it == s->end()) return true;
  const uint64_t frame = frame_of(cx, window);
  Holder& h = it->second;
  if (h.owner != owner) {
    if (live(h, frame)) return false;
    h = Holder{owner, around, frame};
  }
  if (h.hidden) return false;
  h.drawn = frame;
  return true;
}

void hide_all(App& cx, WindowId window) {
  if (!cx.has_global<Slots>()) cx.set_global(Slots{});
  const Slots& s = cx.global<Slots>();
  ++(*s.generations)[window];
  if (auto it = s.holders->find(window); it != s.holders->end()) it->second.hidden = true;
  if (Window* w = cx.window(window)) w->refresh();
}

uint64_t generation(const App& cx, WindowId window) {
  if (!cx.has_global<Slots>()) return 0;
  const Generations& g = *cx.global<Slots>().generations;
  auto it = g.find(window);
  return it == g.end() ? 0 : it->second;
}

}  // namespace tooltip_slot
Div&& Div::can_drop(std::function<bool(std::type_index, const void*, Window&, App&)> p) { ix().can_drop_ = std::move(p); return std::move(*this); }
Div&& Div::on_key_down(std::function<void(const KeyDownEvent&, Window&, App&)> f) { ix().key_down_.emplace_back(DispatchPhase::Bubble, std::move(f)); return std::move(*this); }
Div&& Div::capture_key_down(std::function<void(const KeyDownEvent&, Window&, App&)> f) { ix().key_down_.emplace_back(DispatchPhase::Capture, std::move(f)); return std::move(*this); }
Div&& Div::on_key_up(std::function<void(const KeyUpEvent&, Window&, App&)> f) { ix().key_up_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_focus(std::function<void(Window&, App&)> f) { ix().on_focus_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_blur(std::function<void(Window&, App&)> f) { ix().on_blur_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_focus_in(std::function<void(Window&, App&)> f) { ix().on_focus_in_.push_back(std::move(f)); return std::move(*this); }
Div&& Div::on_focus_out(std::function<void(Window&, App&)> f) { ix().on_focus_out_.push_back(std::move(f)); return std::move(*this); }

LayoutId Div::request_layout(Window& w, App& cx) {
  if (d_->id_) w.push_element_id(*d_->id_);
  else w.push_anonymous_id();
  d_->key_ = w.element_key();
  if (d_->own_focus_ && !d_->focus_handle_ && d_->id_) {
    auto& st = w.element_state<DivState>(d_->key_);
    if (!st.own_focus) st.own_focus = cx.focus_handle();
    d_->focus_handle_ = *st.own_focus;
  }
  // State styles refine the element's own style in place: an element is laid out once.
  if (Interactivity* I = d_->ix_.get()) {
    const uint64_t states = state_styles(*d_, w, cx);
    // A style that follows the hover is noted (with its base, when a state refines it), so that
    // the hover this frame's hit test finds can restyle it before it paints.
    if (I->hover_ || I->active_ || !I->group_hover_.empty() || !I->drag_over_.empty())
      if (3 + I->group_hover_.size() + I->drag_over_.size() <= 64) w.note_hover_style(*d_, states != 0, paints_text(*I));
    if (states) apply_state_styles(*d_, d_->style_, states);
    d_->states_ = states;
  }
  // Most divs set no text property: inherit without copying the text style.
  const bool text_styled = !d_->style_.text.empty();
  if (text_styled) w.push_text_style(d_->style_.text);
  LayoutId ids_small[16];
  std::vector<LayoutId> ids_big;
  std::span<const LayoutId> ids;
  if (d_->children_.size() <= 16) {
    for (std::size_t i = 0; i < d_->children_.size(); ++i) ids_small[i] = d_->children_[i].request_layout(w, cx);
    ids = {ids_small, d_->children_.size()};
  } else {
    ids_big.reserve(d_->children_.size());
    for (auto& c : d_->children_) ids_big.push_back(c.request_layout(w, cx));
    ids = ids_big;
  }
  if (text_styled) w.pop_text_style();
  w.pop_element_id();
  return w.layout_engine().request_layout(d_->style_, w.rem_size(), ids);
}

namespace {
bool text_paint_set(const StyleRefinement& r) { return r.text.color || r.text.underline || r.text.strikethrough; }
}  // namespace

bool Div::paints_text(const Interactivity& I) {
  if ((I.hover_ && text_paint_set(*I.hover_)) || (I.active_ && text_paint_set(*I.active_))) return true;
  for (auto& [g, r] : I.group_hover_)
    if (text_paint_set(r)) return true;
  for (auto& [t, r] : I.drag_over_)
    if (text_paint_set(r)) return true;
  return false;
}

uint64_t Div::state_styles(Data& d, Window& w, App& cx) {
  Interactivity* I = d.ix_.get();
  if (!I) return 0;
  uint64_t states = 0;
  auto set = [&](std::size_t bit) {
    if (bit < 64) states |= uint64_t(1) << bit;
  };
  if (I->focus_style_ && d.focus_handle_ && d.focus_handle_->is_focused(w)) set(0);
  const bool hovered = w.is_key_hovered(d.key_);
  if (I->hover_ && hovered) set(1);
  if (I->active_ && hovered && w.element_state<DivState>(d.key_).pressed) set(2);
  std::size_t bit = 3;
  for (auto& [g, r] : I->group_hover_) {
    if (w.is_group_hovered(g)) set(bit);
    ++bit;
  }
  if (auto type = w.active_drag_type(); type && hovered) {
    for (auto& [t, r] : I->drag_over_) {
      if (t == *type) {
        const auto* value = w.active_drag_value();
        if (!I->can_drop_ || I->can_drop_(t, value ? value->get() : nullptr, w, cx)) set(bit);
      }
      ++bit;
    }
  }
  return states;
}

void Div::apply_state_styles(const Data& d, Style& s, uint64_t states) {
  const Interactivity& I = *d.ix_;
  auto on = [&](std::size_t bit) { return bit < 64 && (states >> bit & 1); };
  // Focus, hover, group hovers, press, drag-over: later ones win.
  if (on(0)) s.refine(*I.focus_style_);
  if (on(1)) s.refine(*I.hover_);
  std::size_t bit = 3;
  for (auto& [g, r] : I.group_hover_)
    if (on(bit++)) s.refine(r);
  if (on(2)) s.refine(*I.active_);
  for (auto& [t, r] : I.drag_over_)
    if (on(bit++)) s.refine(r);
}

bool Div::follow_hover(Data& d, Window& w, App& cx) {
  const uint64_t states = state_styles(d, w, cx);
  if (states == d.states_) return true;
  // Every state style that comes or goes must leave the layout as it is.
  const Interactivity& I = *d.ix_;
  const uint64_t changed = states ^ d.states_;
  auto paints_only = [&](const StyleRefinement& r) {
    return r.paints_only() && (!r.StyleFields::cursor || d.has_hitbox_);
  };
  auto moved = [&](std::size_t bit) { return bit < 64 && (changed >> bit & 1); };
  if (moved(0) || (moved(1) && !paints_only(*I.hover_)) || (moved(2) && !paints_only(*I.active_))) return false;
  std::size_t bit = 3;
  for (auto& [g, r] : I.group_hover_)
    if (moved(bit++) && !paints_only(r)) return false;
  for (auto& [t, r] : I.drag_over_)
    if (moved(bit++) && !paints_only(r)) return false;
  Window::HoverStyle& entry = w.hover_styles_[d.hover_entry_ - 1];
  if (!entry.base) entry.base = FrameBox<Style>::make(d.style_);  // no state refined it yet
  Style next = *entry.base;
  apply_state_styles(d, next, states);
  const TextStyleRefinement& was = d.style_.text;
  const bool text = next.text.color != was.color || next.text.underline != was.underline ||
                    next.text.strikethrough != was.strikethrough;
  d.style_ = std::move(next);
  d.states_ = states;
  if (!text) return true;
  TextPaint inner = *entry.inherited;  // kept: a state style that changes the text's paint came or went
  inner.refine(d.style_.text);
  for (auto& c : d.children_)
    if (!c.get()->inherit_text_paint(inner, w)) return false;
  return true;
}

bool Div::inherit_text_paint(const TextPaint& inherited, Window& w) {
  // A div that follows the hover itself restyles from what it now inherits.
  if (d_->hover_entry_)
    if (auto& kept = w.hover_styles_[d_->hover_entry_ - 1].inherited) *kept = inherited;
  if (d_->style_.text.empty()) {
    for (auto& c : d_->children_)
      if (!c.get()->inherit_text_paint(inherited, w)) return false;
    return true;
  }
  TextPaint inner = inherited;
  inner.refine(d_->style_.text);
  for (auto& c : d_->children_)
    if (!c.get()->inherit_text_paint(inner, w)) return false;
  return true;
}

void Div::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  if (d_->id_) w.record_bounds(*d_->id_, bounds);
  Interactivity* I = d_->ix_.get();
  bool interactive = d_->group_ || d_->occlude_ || d_->style_.cursor || d_->style_.overflow_x == Overflow::Scroll ||
                     d_->style_.overflow_y == Overflow::Scroll ||
                     (I && (!I->mouse_down_.empty() || !I->mouse_up_.empty() || !I->mouse_down_out_.empty() ||
                            !I->mouse_up_out_.empty() || !I->modifiers_changed_.empty() ||
                            !I->mouse_move_.empty() || !I->click_.empty() || I->hover_listener_ || I->hover_ || I->active_ ||
                            !I->scroll_.empty() || !I->pinch_.empty() || I->tooltip_ || I->drag_ || !I->drag_moves_.empty() || !I->drops_.empty() ||
                            !I->drag_over_.empty()));
  d_->has_hitbox_ = interactive;
  if (interactive) {
    d_->hitbox_ = w.insert_hitbox(bounds, d_->occlude_, d_->key_);
    w.touch_element_state(d_->key_);  // a press, a hover or a scroll offset outlives the frame
  }
  if (d_->group_) w.register_group(*d_->group_, d_->key_);

  bool dispatch = d_->key_context_ || d_->focus_handle_ ||
                  (I && (!I->actions_.empty() || !I->key_down_.empty() || !I->key_up_.empty()));
  if (dispatch) {
    auto& node = w.push_dispatch_node();
    if (d_->key_context_) node.context = *d_->key_context_;
    if (d_->focus_handle_) {
      node.focus = d_->focus_handle_->id();
      node.tab_stop = d_->tab_stop_;
      node.tab_index = d_->tab_index_;
      node.bounds = bounds;
      node.scroll_scope = w.scroll_scope_stack_.empty() ? -1 : w.scroll_scope_stack_.back();
    }
    if (I) {
      node.actions.reserve(I->actions_.size());
      for (auto& a : I->actions_) node.actions.emplace_back(a.type, std::move(a.f));
      for (auto& k : I->key_down_) node.key_down.push_back(std::move(k));
      node.key_up = std::move(I->key_up_);
      node.on_focus = std::move(I->on_focus_);
      node.on_blur = std::move(I->on_blur_);
      node.on_focus_in = std::move(I->on_focus_in_);
      node.on_focus_out = std::move(I->on_focus_out_);
    }
    if (I && !I->click_.empty() && d_->focus_handle_) {
      // Enter or Space on the focused element is a click.
      std::vector<std::function<void(const ClickEvent&, Window&, App&)>> clicks(I->click_.begin(), I->click_.end());
      FocusId fid = d_->focus_handle_->id();
      node.key_down.emplace_back(DispatchPhase::Bubble, [clicks, fid](const KeyDownEvent& e, Window& w, App& cx) {
        if (w.focused() != fid || e.keystroke.modifiers.any()) return;
        if (e.keystroke.key != "enter" && e.keystroke.key != "space") return;
        ClickEvent c;
        c.keyboard = true;
        for (auto& f : clicks) f(c, w, cx);
        w.stop_propagation();
      });
    }
  }

  bool clip_x = d_->style_.overflow_x != Overflow::Visible, clip_y = d_->style_.overflow_y != Overflow::Visible;
  if (clip_x || clip_y) {
    Bounds<Pixels> mask = bounds;
    if (!clip_x) mask.origin.x = px(-1e6f), mask.size.width = px(2e6f);
    if (!clip_y) mask.origin.y = px(-1e6f), mask.size.height = px(2e6f);
    w.push_content_mask(mask);
  }
  Point<Pixels> scroll{};
  bool scrolls = d_->style_.overflow_x == Overflow::Scroll || d_->style_.overflow_y == Overflow::Scroll;
  if (scrolls) {
    // Content extent: the children's boxes and whatever of theirs overflows them unclipped (a
    // stretched child whose own children run past it still scrolls).
    const bool sx = d_->style_.overflow_x == Overflow::Scroll, sy = d_->style_.overflow_y == Overflow::Scroll;
    Pixels right = bounds.size.width, bottom = bounds.size.height;
    for (auto& c : d_->children_) {
      const Bounds<Pixels> cb = w.layout_bounds(c.layout_id());
      const Bounds<Pixels> engine = w.layout_engine().bounds(c.layout_id());
      Point<Pixels> reach = {engine.right(), engine.bottom()};
      w.layout_engine().extend_reach(c.layout_id(), sx, sy, reach);
      // Back to this frame's offsets, which the children's window bounds carry.
      reach += cb.origin - engine.origin;
      right = max(right, reach.x - bounds.left() + px(d_->style_.padding_right.value));
      bottom = max(bottom, reach.y - bounds.top() + px(d_->style_.padding_bottom.value));
    }
    Size<Pixels> max_scroll{d_->style_.overflow_x == Overflow::Scroll ? right - bounds.size.width : px(0),
                            d_->style_.overflow_y == Overflow::Scroll ? bottom - bounds.size.height : px(0)};
    Point<Pixels> offset = d_->scroll_handle_ ? d_->scroll_handle_->offset() : w.element_state<DivState>(d_->key_).scroll;
    if (!w.scroll_requests_.empty())
      if (auto it = w.scroll_requests_.find(d_->key_); it != w.scroll_requests_.end()) {
        offset = it->second;  // to show the element the keys focused
        w.scroll_requests_.erase(it);
      }
    if (d_->scroll_handle_) {
      auto& st = *d_->scroll_handle_->s_;
      st.bounds = bounds;
      st.max_offset = max_scroll;
      st.children.clear();
      for (auto& c : d_->children_) st.children.push_back(w.layout_bounds(c.layout_id()));
      if (st.pending_child) {
        auto ix = *st.pending_child;
        st.pending_child.reset();
        d_->scroll_handle_->scroll_to_child(ix);
        offset = st.offset;
      }
    }
    offset.x = max(px(0), min(offset.x, max_scroll.width));
    offset.y = max(px(0), min(offset.y, max_scroll.height));
    if (d_->scroll_handle_) d_->scroll_handle_->set_offset(offset);
    else w.element_state<DivState>(d_->key_).scroll = offset;
    scroll = offset;
    w.push_element_offset({-offset.x, -offset.y});
    w.scroll_scopes_.push_back({d_->key_, d_->scroll_handle_ ? d_->scroll_handle_->s_ : nullptr, bounds, offset, max_scroll});
    w.scroll_scope_stack_.push_back(static_cast<int>(w.scroll_scopes_.size() - 1));
  }
  for (auto& c : d_->children_) c.prepaint(w, cx);
  if (scrolls) {
    w.pop_element_offset();
    w.scroll_scope_stack_.pop_back();
  }
  if (clip_x || clip_y) w.pop_content_mask();
  if (dispatch) w.pop_dispatch_node();

  if (I && I->tooltip_ && w.is_key_hovered(d_->key_) && w.element_state<DivState>(d_->key_).tooltip_visible &&
      w.element_state<DivState>(d_->key_).tooltip_generation == tooltip_slot::generation(cx, w.id()) &&
      tooltip_slot::shows(cx, w.id(), d_->key_, bounds) && !tooltip_slot::held(w, cx) && !w.has_active_drag()) {
    // A drag passing over an element shows no tooltip: it would cover where the drag can land.
    w.note_hover_shown(d_->key_);
    // Below the pointer, clear of its arrow; above it where the window ends.
    Point<Pixels> m = w.mouse_position();
    Bounds<Pixels> pointer{{m.x, m.y - px(4)}, {px(0), px(24)}};
    w.defer_draw(AnyElement(anchored().around(pointer).child(I->tooltip_(w, cx))), {}, 1000);
  }
  (void)scroll;
}

void Div::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  if (d_->style_.display == Display::None) return;
  w.push_opacity(d_->style_.opacity);
  Pixels rem = w.rem_size();
  auto r = [&](const Length& l) { return l.resolve(bounds.size.width, rem).value_or(px(0)); };
  const bool has_bg = d_->style_.visible && d_->style_.background &&
                      (d_->style_.background->gradient || !d_->style_.background->color.is_transparent());
  const bool may_border = d_->style_.visible && d_->style_.border_color && !d_->style_.border_color->is_transparent();
  // Most divs paint nothing of their own: their radii and borders are not resolved.
  if (has_bg || may_border || (d_->style_.visible && !d_->style_.box_shadow.empty())) {
    Pixels maxr = min(bounds.size.width, bounds.size.height) / 2;
    Corners<Pixels> radii{min(r(d_->style_.radius_top_left), maxr), min(r(d_->style_.radius_top_right), maxr),
                          min(r(d_->style_.radius_bottom_right), maxr), min(r(d_->style_.radius_bottom_left), maxr)};
    if (!d_->style_.box_shadow.empty()) w.paint_shadows(bounds, radii, d_->style_.box_shadow);
    Edges<Pixels> bw;
    if (may_border)
      bw = {r(d_->style_.border_top), r(d_->style_.border_right), r(d_->style_.border_bottom), r(d_->style_.border_left)};
    bool has_border = may_border && (bw.top > px(0) || bw.right > px(0) || bw.bottom > px(0) || bw.left > px(0));
    if (has_bg || has_border)
      w.paint_quad(bounds, radii, has_bg ? *d_->style_.background : Fill(transparent()), has_border ? bw : Edges<Pixels>{},
                   d_->style_.border_color.value_or(transparent()));
  }
  if (d_->has_hitbox_) {
    if (d_->style_.cursor) w.set_cursor_style(*d_->style_.cursor, d_->hitbox_);
    Impl* impl = w.make_listener_state<Impl>(w.listener_resource());
    if (Interactivity* I = d_->ix_.get()) {
      // Element by element: the lists move from the frame arena to the listener state's memory.
      auto take = [](auto& to, auto& from) {
        if (from.empty()) return;
        to.reserve(from.size());
        for (auto& x : from) to.push_back(std::move(x));
        from.clear();
      };
      take(impl->mouse_down, I->mouse_down_);
      take(impl->mouse_up, I->mouse_up_);
      take(impl->mouse_down_out, I->mouse_down_out_);
      take(impl->mouse_up_out, I->mouse_up_out_);
      take(impl->modifiers_changed, I->modifiers_changed_);
      take(impl->mouse_move, I->mouse_move_);
      take(impl->click, I->click_);
      impl->hover = std::move(I->hover_listener_);
      take(impl->scroll, I->scroll_);
      take(impl->pinch, I->pinch_);
      impl->drag = std::move(I->drag_);
      take(impl->drag_moves, I->drag_moves_);
      take(impl->drops, I->drops_);
      impl->can_drop = std::move(I->can_drop_);
      impl->tooltip = I->tooltip_;
      impl->has_active_style = bool(I->active_);
    }
    impl->scrollable_x = d_->style_.overflow_x == Overflow::Scroll;
    impl->scrollable_y = d_->style_.overflow_y == Overflow::Scroll;
    impl->scroll_handle = d_->scroll_handle_;
    impl->hitbox = d_->hitbox_;
    impl->key = d_->key_;
    impl->bounds = bounds;
    // A pointer to state the listener set owns: the closure fits in the function, unallocated.
    w.on_mouse_event([impl](const PlatformInput& in, DispatchPhase ph, Window& w, App& cx) { impl->handle(in, ph, w, cx); });
  }
  bool clip = d_->style_.overflow_x != Overflow::Visible || d_->style_.overflow_y != Overflow::Visible;
  if (clip) {
    Bounds<Pixels> mask = bounds;
    if (d_->style_.overflow_x == Overflow::Visible) mask.origin.x = px(-1e6f), mask.size.width = px(2e6f);
    if (d_->style_.overflow_y == Overflow::Visible) mask.origin.y = px(-1e6f), mask.size.height = px(2e6f);
    w.push_content_mask(mask);
  }
  if (d_->style_.visible)
    for (auto& c : d_->children_) c.paint(w, cx);
  if (clip) w.pop_content_mask();
  w.pop_opacity();
}

void Div::Impl::handle(const PlatformInput& in, DispatchPhase ph, Window& w, App& cx) {
  bool hovered = w.is_hitbox_hovered(hitbox);
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, MouseDownEvent>) {
          // A press elsewhere ends this element's press: a release whose bubbling a child
          // stopped (a button inside a row) must not leave a press from which a later drag starts.
          if (ph == DispatchPhase::Capture && !hovered && e.button == MouseButton::Left &&
              (!click.empty() || drag || has_active_style)) {
            auto& st = w.element_state<DivState>(key);
            st.pending_down.reset();
            st.pressed = false;
          }
          // A press on the element (or in it) answers what the tooltip was there for: it goes,
          // and comes back only once the pointer has left and entered again.
          if (ph == DispatchPhase::Capture && hovered && tooltip) {
            auto& st = w.element_state<DivState>(key);
            if (st.tooltip_visible) w.refresh();
            st.tooltip_visible = false;
            st.tooltip_timer.reset();
            st.tooltip_generation = kTooltipHeld;
            tooltip_slot::release(cx, w.id(), key);
          }
          // A left press on a listener is taken; another button's only when its listener acted on
          // it (stopped it, as an opened menu does): a right press that found nothing to offer is a
          // press on the page, which moves the focus out of a field as any other does.
          if (hovered)
            for (auto& [b, p, f] : mouse_down)
              if (b == e.button && p == ph) {
                if (e.button == MouseButton::Left) press::taken();
                f(e, w, cx);
                if (e.button != MouseButton::Left && w.propagation_stopped()) press::taken();
              }
          if (ph != DispatchPhase::Bubble) return;
          if (!hovered)
            for (auto& f : mouse_down_out) f(e, w, cx);
          if (hovered && e.button == MouseButton::Left && (!click.empty() || drag || has_active_style)) {
            press::taken();
            auto& st = w.element_state<DivState>(key);
            st.pending_down = e;
            st.pressed = true;
            if (has_active_style) w.refresh();
          }
        } else if constexpr (std::is_same_v<E, MouseUpEvent>) {
          if (hovered) {
            for (auto& [b, p, f] : mouse_up)
              if (b == e.button && p == ph) f(e, w, cx);
          } else if (ph == DispatchPhase::Capture) {
            for (auto& [b, f] : mouse_up_out)
              if (b == e.button) f(e, w, cx);
          }
          if (ph != DispatchPhase::Bubble) return;
          if (auto type = w.active_drag_type(); type && hovered) {
            const void* value = w.active_drag_value()->get();
            for (auto& d : drops)
              if (d.type == *type && (!can_drop || can_drop(d.type, value, w, cx))) d.f(value, w, cx);
          }
          auto& st = w.element_state<DivState>(key);
          bool was_pending = st.pending_down.has_value();
          if (st.pressed && has_active_style) w.refresh();
          st.pressed = false;
          if (was_pending && e.button == MouseButton::Left) {
            MouseDownEvent down = *st.pending_down;
            st.pending_down.reset();
            if (hovered && !w.has_active_drag()) {
              ClickEvent c{down, e, false};
              for (auto& f : click) f(c, w, cx);
            }
          }
        } else if constexpr (std::is_same_v<E, MouseMoveEvent>) {
          // Drag moves run in the capture phase: every one of them hears every move of the drag,
          // whatever a listener above it does with the event.
          if (ph == DispatchPhase::Capture) {
            if (auto type = w.active_drag_type())
              for (auto& m : drag_moves)
                if (m.type == *type) m.f(DragMoveEvent{e.position, bounds, w.active_drag_value()->get()}, w, cx);
            return;
          }
          // Content moved under a still pointer: what it now rests on is told, but nothing moved.
          if (hovered && !w.hover_only_)
            for (auto& f : mouse_move) f(e, w, cx);
          auto& st = w.element_state<DivState>(key);
          if (st.hover_reported != hovered) {
            st.hover_reported = hovered;
            st.owed_leave = hovered ? hover : nullptr;
            if (hover) hover(hovered, w, cx);
            if (tooltip) {
              // Only a tooltip that was shown needs a frame to go: a wheel step that brings a row
              // under the pointer stays one frame.
              const bool was_visible = st.tooltip_visible;
              st.tooltip_visible = false;
              st.tooltip_timer.reset();
              // A hidden tooltip that its element lost and got back without the pointer moving
              // (a dialog over it came and went) stays hidden.
              const bool hidden = st.tooltip_generation != tooltip_slot::generation(cx, w.id());
              if (!hovered) st.tooltip_held = w.hover_only_ && hidden;
              if (hovered && w.hover_only_ && st.tooltip_held) {
                st.tooltip_generation = kTooltipHeld;
              } else if (hovered) {
                st.tooltip_held = false;
                WindowId wid = w.id();
                uint64_t k = key;
                st.tooltip_generation = tooltip_slot::generation(cx, wid);
                auto t = cx.spawn([wid, k, around = bounds](AsyncApp a) -> Task<void> {
                  co_await a.timer(std::chrono::milliseconds(500));
                  a.update([&](App& app) {
                    if (Window* win = app.window(wid)) {
                      auto& s = win->element_state<DivState>(k);
                      if (s.tooltip_generation != tooltip_slot::generation(app, wid)) return;  // hidden since
                      s.tooltip_visible = true;
                      tooltip_slot::take(app, wid, k, around);  // the newest replaces the one shown
                      win->refresh();
                    }
                  });
                });
                st.tooltip_timer = std::make_shared<Task<void>>(std::move(t));
              } else {
                tooltip_slot::release(cx, w.id(), key);
              }
              if (was_visible) w.refresh();
            }
          }
          if (w.hover_only_) return;
          if (drag && st.pending_down && e.pressed_button == MouseButton::Left && !w.has_active_drag()) {
            Point<Pixels> d = e.position - st.pending_down->position;
            if (std::fabs(d.x.value) + std::fabs(d.y.value) > 3) {
              Point<Pixels> offset = st.pending_down->position - bounds.origin;
              st.pending_down.reset();
              st.pressed = false;
              AnyView ghost = drag->ghost(offset, w, cx);
              w.start_drag(drag->type, drag->value, ghost, offset);
            }
          }
        } else if constexpr (std::is_same_v<E, ScrollWheelEvent>) {
          if (ph != DispatchPhase::Bubble || !hovered) return;
          for (auto& f : scroll) f(e, w, cx);
          if (scrollable_x || scrollable_y) {
            Point<Pixels> delta = w.wheel_scroll_pixels(e.delta);
            // A plain wheel turns only vertically: with shift held, or over content that scrolls
            // only sideways, it scrolls sideways, or such content could not be reached with it.
            if (scrollable_x && delta.x.value == 0 && (e.modifiers.shift || !scrollable_y)) {
              delta.x = delta.y;
              delta.y = px(0);
            }
            Point<Pixels> offset = scroll_handle ? scroll_handle->offset() : w.element_state<DivState>(key).scroll;
            Point<Pixels> before = offset;
            // A wheel moves content: a positive delta (up) shows what is above.
            if (scrollable_y) offset.y -= delta.y;
            if (scrollable_x) offset.x -= delta.x;
            Size<Pixels> mx = scroll_handle ? scroll_handle->max_offset() : max_scroll;
            if (!scroll_handle) mx = {px(1e9f), px(1e9f)};
            offset.x = max(px(0), min(offset.x, mx.width));
            offset.y = max(px(0), min(offset.y, mx.height));
            if (scroll_handle) scroll_handle->set_offset(offset);
            else w.element_state<DivState>(key).scroll = offset;
            if (offset != before) {
              w.refresh();
              w.stop_propagation();
            }
          }
        } else if constexpr (std::is_same_v<E, PinchEvent>) {
          if (ph != DispatchPhase::Bubble || !hovered) return;
          for (auto& f : pinch) f(e, w, cx);
        } else if constexpr (std::is_same_v<E, ModifiersChangedEvent>) {
          if (ph != DispatchPhase::Bubble) return;
          for (auto& f : modifiers_changed) f(e, w, cx);
        }
      },
      in);
}

// ---- text

// What laying out and painting read of the inherited text style: the family only picks the font,
// so it is not copied (a family from settings is a shared string, and copying one is two atomic
// operations for every text of every frame).
struct TextPaintStyle {
  Hsla color;
  std::optional<UnderlineStyle> underline, strikethrough;
  WhiteSpace white_space;
  bool ellipsis;
  std::optional<int> line_clamp;
  TextAlign align;
};

struct TextElement::Shaped {
  TextPaintStyle style;
  FontId font;
  Pixels font_size, line_height;
  std::shared_ptr<const LineLayout> line;
  std::vector<WrapBoundary> wraps;
};

TextElement::TextElement(SharedString text) : text_(std::move(text)) {}
TextElement::TextElement(SharedString text, std::vector<TextRun> runs) : text_(std::move(text)), runs_(std::move(runs)) {}
TextElement::TextElement(TextElement&&) noexcept = default;
TextElement& TextElement::operator=(TextElement&&) noexcept = default;
TextElement::~TextElement() = default;

LayoutId TextElement::request_layout(Window& w, App& cx) {
  auto sh = FrameBox<Shaped>::make();
  const TextStyle& st = w.text_style();
  sh->style = {st.color, st.underline, st.strikethrough, st.white_space, st.ellipsis, st.line_clamp, st.align};
  Pixels rem = w.rem_size();
  sh->font_size = st.font_size.resolve(rem, rem).value_or(rem);
  sh->line_height = st.line_height.kind == Length::Kind::Relative ? sh->font_size * st.line_height.value
                                                                  : st.line_height.resolve(std::nullopt, rem).value_or(sh->font_size);
  TextSystem& ts = cx.text_system();
  sh->font = ts.resolve_font(Font{st.font_family, st.font_weight, st.font_style});
  if (runs_.empty()) {
    FontRun run{text_.size(), sh->font};
    sh->line = ts.shape_line(text_, sh->font_size, std::span<const FontRun>(&run, 1));
  } else {
    // One font run per change of face; the runs cover the text exactly.
    std::vector<FontRun> fonts;
    std::size_t covered = 0;
    for (auto& r : runs_) {
      std::size_t len = std::min(r.len, text_.size() - covered);
      if (len == 0) continue;
      FontId f = ts.resolve_font(Font{r.family.value_or(st.font_family), r.weight.value_or(st.font_weight),
                                      r.style.value_or(st.font_style)});
      if (!fonts.empty() && fonts.back().font == f) fonts.back().len += len;
      else fonts.push_back({len, f});
      covered += len;
    }
    if (covered < text_.size()) {
      if (!fonts.empty() && fonts.back().font == sh->font) fonts.back().len += text_.size() - covered;
      else fonts.push_back({text_.size() - covered, sh->font});
    }
    sh->line = ts.shape_line(text_, sh->font_size, fonts);
  }
  TextSystem* tsp = &ts;
  // What the measurement reads: the shaped line (its width and fonts, and its text where it may
  // wrap), the line height, wrapping and clamping.
  using layout_detail::mix;
  auto fbits = [](Pixels p) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(p.value)); };
  const bool wraps = sh->style.white_space == WhiteSpace::Normal;
  uint64_t key = mix(reinterpret_cast<uintptr_t>(tsp), fbits(sh->line->width) | fbits(sh->line_height) << 32);
  key = mix(key, static_cast<uint64_t>(wraps) | static_cast<uint64_t>(sh->style.line_clamp.value_or(-1)) << 8 |
                     static_cast<uint64_t>(sh->line->runs.size()) << 40);
  for (const ShapedRun& r : sh->line->runs) key = mix(key, r.font.value | static_cast<uint64_t>(r.glyphs.size()) << 32);
  if (wraps) key = mix(key, mix(std::hash<std::string_view>()(sh->line->text.view()), fbits(sh->line->font_size)));
  // The element (and its shaped text) lives until the frame ends, after layout: a raw pointer keeps
  // the closure small enough for std::function to hold without allocating.
  Shaped* shp = sh.get();
  shaped_ = std::move(sh);
  return w.layout_engine().request_measured_leaf([shp, tsp](OptionalSize known, OptionalSize avail) {
    Shaped* sh = shp;
    Pixels width = sh->line->width;
    std::size_t lines = 1;
    std::optional<Pixels> wrap_at = known.width ? known.width : avail.width;
    // Flex arithmetic can hand a text back its own width less a rounding error; that must not wrap
    // (prepaint, which draws the lines, allows the same slack).
    if (sh->style.white_space == WhiteSpace::Normal && wrap_at && width > *wrap_at + px(0.01f)) {
      sh->wraps = tsp->wrap_line(*sh->line, *wrap_at);
      if (sh->style.line_clamp && static_cast<int>(sh->wraps.size()) >= *sh->style.line_clamp)
        sh->wraps.resize(static_cast<std::size_t>(std::max(0, *sh->style.line_clamp - 1)));
      lines = sh->wraps.size() + 1;
      Pixels widest, start;
      for (auto& b : sh->wraps) {
        widest = max(widest, b.x - start);
        start = b.x;
      }
      widest = max(widest, sh->line->width - start);
      width = min(widest, *wrap_at);
    } else {
      sh->wraps.clear();
    }
    return Size<Pixels>{known.width ? *known.width : width, sh->line_height * static_cast<float>(lines)};
  }, key ? key : 1);
}

namespace {
struct TextPressState {
  std::optional<std::size_t> pressed_range;
};

// The byte index under `p` in a laid-out (possibly wrapped) line; none outside the text.
std::optional<std::size_t> text_index_at(const LineLayout& line, const std::vector<WrapBoundary>& wraps,
                                         Pixels line_height, Bounds<Pixels> bounds, Point<Pixels> p) {
  if (!bounds.contains(p) || line_height <= px(0)) return std::nullopt;
  auto row = static_cast<std::size_t>((p.y - bounds.top()) / line_height);
  if (row > wraps.size()) return std::nullopt;
  Pixels start_x = row == 0 ? px(0) : wraps[row - 1].x;
  Pixels end_x = row < wraps.size() ? wraps[row].x : line.width;
  Pixels x = start_x + (p.x - bounds.left());
  if (x >= end_x) return std::nullopt;
  return line.index_for_x(x);
}
}  // namespace

void TextElement::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  // Measuring may have tried other widths: wrap for the width the text got.
  auto& sh = *shaped_;
  if (sh.style.white_space == WhiteSpace::Normal && sh.line->width > bounds.size.width + px(0.01f)) {
    sh.wraps = cx.text_system().wrap_line(*sh.line, bounds.size.width);
    if (sh.style.line_clamp && static_cast<int>(sh.wraps.size()) >= *sh.style.line_clamp)
      sh.wraps.resize(static_cast<std::size_t>(std::max(0, *sh.style.line_clamp - 1)));
  } else {
    sh.wraps.clear();
  }
  if (!id_) return;
  w.record_bounds(*id_, bounds);
  if (!on_click_) return;
  w.push_element_id(*id_);
  uint64_t key = w.element_key();
  w.pop_element_id();
  hitbox_ = w.insert_hitbox(bounds, false, key);
  w.touch_element_state(key);
}

bool TextElement::inherit_text_paint(const TextPaint& inherited, Window&) {
  if (!shaped_) return true;
  shaped_->style.color = inherited.color;
  shaped_->style.underline = inherited.underline;
  shaped_->style.strikethrough = inherited.strikethrough;
  return true;
}

void TextElement::paint_range(Window& w, Point<Pixels> origin, Pixels start_x, std::size_t from, std::size_t to) {
  auto& sh = *shaped_;
  const LineLayout& line = *sh.line;
  // Behind the glyphs' own box (the line's leading is above and below it), as the text sits; a
  // stretch's ends are walks over the line's glyphs: only found when something needs them.
  auto decorate = [&](std::size_t a, std::size_t b, const TextRun* r, bool behind) {
    Hsla color = r && r->color ? *r->color : sh.style.color;
    auto underline = r && r->underline ? r->underline : sh.style.underline;
    auto strike = r && r->strikethrough ? r->strikethrough : sh.style.strikethrough;
    if (behind ? !(r && r->background) : !underline && !strike) return;
    Pixels x0 = line.x_for_index(a) - start_x, x1 = line.x_for_index(b) - start_x;
    Point<Pixels> o{origin.x + x0, origin.y};
    if (behind) {
      w.paint_quad({o, {x1 - x0, line.ascent + line.descent}}, {}, Fill(*r->background), {}, transparent());
      return;
    }
    if (underline) w.paint_underline({o.x, o.y + line.ascent + sh.font_size * 0.1f}, x1 - x0, *underline, color);
    if (strike) w.paint_underline({o.x, o.y + line.ascent - sh.font_size * 0.3f}, x1 - x0, *strike, color);
  };
  const Point<Pixels> line_origin{origin.x - start_x, origin.y};
  if (runs_.empty()) {
    if (from >= to) return;
    const Window::LineColor all{from, to, sh.style.color};
    w.paint_line_colors(line_origin, line, std::span<const Window::LineColor>(&all, 1));
    decorate(from, to, nullptr, false);
    return;
  }
  // Each run's part of the range, and what follows the runs in the inherited style.
  auto each = [&](auto&& f) {
    std::size_t pos = 0;
    for (auto& r : runs_) {
      std::size_t a = std::max(pos, from), b = std::min(pos + r.len, to);
      if (a < b) f(a, b, &r);
      pos += r.len;
      if (pos >= to) return;
    }
    if (std::max(pos, from) < to) f(std::max(pos, from), to, nullptr);
  };
  // Backgrounds, then the glyphs of every colour in one pass, then the lines over them.
  each([&](std::size_t a, std::size_t b, const TextRun* r) { decorate(a, b, r, true); });
  std::pmr::vector<Window::LineColor> colors(FrameArena::resource());
  colors.reserve(runs_.size() + 1);
  each([&](std::size_t a, std::size_t b, const TextRun* r) {
    Hsla color = r && r->color ? *r->color : sh.style.color;
    if (!colors.empty() && colors.back().to == a && colors.back().color == color) colors.back().to = b;
    else colors.push_back({a, b, color});
  });
  w.paint_line_colors(line_origin, line, colors);
  each([&](std::size_t a, std::size_t b, const TextRun* r) { decorate(a, b, r, false); });
}

void TextElement::paint(Bounds<Pixels> bounds, Window& w, App& cx) {
  auto& sh = *shaped_;
  const LineLayout& line = *sh.line;
  Pixels pad = (sh.line_height - (line.ascent + line.descent)) / 2;
  // A plain line whose baseline lies two ems or more outside the content mask is one that
  // `paint_line` drops whole (rows scrolled out of a clipped box): it is not walked at all. The
  // test is paint_line's own, on the same numbers.
  const bool plain = runs_.empty() && !sh.style.underline && !sh.style.strikethrough;
  const DeviceBounds mask = w.content_mask().bounds;
  const float scale = w.scale_factor();
  const float reach = 2 * line.font_size.value * scale;
  // A line with the ellipsis style ends in "…" wherever it is cut: at its own box, or at the edge
  // of whatever clips it (a label whose box did not shrink inside a narrower, clipping parent).
  Pixels visible_right = bounds.right();
  if (sh.style.ellipsis && !mask.empty()) visible_right = min(visible_right, px(mask.right() / scale));
  std::size_t start = 0;
  Pixels start_x;
  for (std::size_t i = 0; i <= sh.wraps.size(); ++i) {
    std::size_t end = i < sh.wraps.size() ? sh.wraps[i].index : line.text.size();
    Pixels end_x = i < sh.wraps.size() ? sh.wraps[i].x : line.width;
    Point<Pixels> origin{bounds.origin.x, bounds.origin.y + sh.line_height * static_cast<float>(i) + pad};
    Pixels seg_width = end_x - start_x;
    if (sh.style.align == TextAlign::Center) origin.x += (bounds.size.width - seg_width) / 2;
    if (sh.style.align == TextAlign::Right) origin.x += bounds.size.width - seg_width;
    bool last = i == sh.wraps.size();
    bool clamped_cut = last && sh.style.line_clamp && end < line.text.size();
    const Pixels room_for_line = visible_right - origin.x;
    const bool ellipsis = sh.style.ellipsis && (seg_width > room_for_line + px(0.5f) || clamped_cut);
    if (plain && !ellipsis) {
      const float by = (origin.y + line.ascent).value * scale;
      if (mask.empty() || by + reach <= mask.top() || by - reach >= mask.bottom()) {
        start = end;
        start_x = end_x;
        continue;
      }
    }
    if (ellipsis) {
      // Keep the glyphs that end before the room left for the ellipsis.
      FontRun run{3, sh.font};
      auto ell = cx.text_system().shape_line(SharedString("\xE2\x80\xA6"), sh.font_size, std::span<const FontRun>(&run, 1));
      Pixels room = min(bounds.size.width, room_for_line) - ell->width;
      std::size_t cut = end;
      const ShapedGlyph* prev = nullptr;
      auto visit = [&](const ShapedGlyph* g, Pixels next_x) {
        if (g && g->index >= start && g->index < end && cut == end && next_x - start_x > room) cut = g->index;
      };
      for (auto& r : line.runs)
        for (auto& g : r.glyphs) {
          if (prev) visit(prev, g.position.x);
          prev = &g;
        }
      if (prev) visit(prev, line.width);
      paint_range(w, origin, start_x, start, cut);
      Pixels cut_x = line.x_for_index(cut) - start_x;
      w.paint_line({origin.x + cut_x, origin.y}, *ell, sh.style.color);
    } else {
      paint_range(w, origin, start_x, start, end);
    }
    start = end;
    start_x = end_x;
  }

  if (on_click_ && id_) {
    // Clicks on the ranges: press and release on the same range.
    auto ranges = click_ranges_;
    auto f = on_click_;
    auto line_ptr = sh.line;
    auto wraps = sh.wraps;
    Pixels lh = sh.line_height;
    HitboxId hb = hitbox_;
    w.push_element_id(*id_);
    uint64_t key = w.element_key();
    w.pop_element_id();
    w.on_mouse_event([=](const PlatformInput& in, DispatchPhase ph, Window& w, App& cx) {
      if (ph != DispatchPhase::Bubble || !w.is_hitbox_hovered(hb)) return;
      auto range_at = [&](Point<Pixels> p) -> std::optional<std::size_t> {
        auto ix = text_index_at(*line_ptr, wraps, lh, bounds, p);
        if (!ix) return std::nullopt;
        for (std::size_t r = 0; r < ranges.size(); ++r)
          if (*ix >= ranges[r].first && *ix < ranges[r].second) return r;
        return std::nullopt;
      };
      if (auto* d = std::get_if<MouseDownEvent>(&in); d && d->button == MouseButton::Left) {
        auto& pressed = w.element_state<TextPressState>(key).pressed_range;
        pressed = range_at(d->position);
        if (pressed) press::taken();
      } else if (auto* u = std::get_if<MouseUpEvent>(&in); u && u->button == MouseButton::Left) {
        auto pressed = std::exchange(w.element_state<TextPressState>(key).pressed_range, std::nullopt);
        if (pressed && range_at(u->position) == pressed) f(*pressed, w, cx);
      }
    });
  }
}

// ---- svg, img, canvas, deferred

LayoutId Svg::request_layout(Window& w, App&) {
  color_ = style_.text.color.value_or(w.text_style().color);
  return w.layout_engine().request_layout(style_, w.rem_size(), {});
}
void Svg::paint(Bounds<Pixels> bounds, Window& w, App&) { w.paint_svg(bounds, path_, color_, turns_); }

LayoutId Img::request_layout(Window& w, App&) {
  computed_ = Style{};
  computed_.refine(style_);
  if (image_ && !computed_.aspect_ratio && image_->size.height > 0)
    computed_.aspect_ratio = static_cast<float>(image_->size.width) / static_cast<float>(image_->size.height);
  return w.layout_engine().request_layout(computed_, w.rem_size(), {});
}
void Img::paint(Bounds<Pixels> bounds, Window& w, App&) {
  if (!image_) return;
  Pixels rem = w.rem_size();
  auto r = [&](const Length& l) { return l.resolve(bounds.size.width, rem).value_or(px(0)); };
  w.paint_image(bounds, {r(computed_.radius_top_left), r(computed_.radius_top_right), r(computed_.radius_bottom_right),
                         r(computed_.radius_bottom_left)},
                image_, grayscale_);
}

LayoutId Canvas::request_layout(Window& w, App&) {
  Style s;
  s.refine(style_);
  return w.layout_engine().request_layout(s, w.rem_size(), {});
}

LayoutId Deferred::request_layout(Window& w, App&) {
  Style s;
  return w.layout_engine().request_layout(s, w.rem_size(), {});
}
void Deferred::prepaint(Bounds<Pixels> bounds, Window& w, App&) { w.defer_draw(std::move(child_), bounds.origin, priority_); }

}  // namespace gui
