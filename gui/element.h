#pragma once
// Elements: built afresh by `render` on every frame, laid out, prepainted, painted, thrown away.
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "gui/input.h"
#include "gui/layout.h"
#include "gui/style.h"

namespace gui {

class Window;

// Elements live for one frame: while a window draws they come from its frame arena, which is
// reset (not freed) after the frame, so building a tree allocates nothing once warmed up.
class FrameArena : public std::pmr::memory_resource {
 public:
  FrameArena() = default;
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;
  ~FrameArena();
  void* allocate(std::size_t size) {
    // Inline: every element, div box and child list of a frame comes through here.
    size = (size + kAlign - 1) / kAlign * kAlign;
    if (current_ < chunks_.size()) {
      Chunk& c = chunks_[current_];
      if (c.used + size <= c.size) {
        void* p = c.data + c.used;
        c.used += size;
        return p;
      }
    }
    return allocate_slow(size);
  }
  // Everything allocated is gone: only call once no element of the frame is alive.
  void reset();
  std::size_t used() const;

  // The arena elements are allocated from on this thread (null: the heap).
  static FrameArena* current();
  // The arena as a memory resource for an element's own vectors; the heap outside a frame.
  static std::pmr::memory_resource* resource();
  struct Scope {
    explicit Scope(FrameArena* a);
    ~Scope();
    FrameArena* previous;
  };

 private:
  struct Chunk {
    char* data;
    std::size_t size, used;
  };
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  void* allocate_slow(std::size_t size);
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
};

// One owned object from the frame arena while a frame is built, else from the heap: a box for
// what an element holds that is too big to move around with it.
template <class T>
class FrameBox {
 public:
  FrameBox() = default;
  template <class... A>
  static FrameBox make(A&&... a) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    FrameBox b;
    if (FrameArena* arena = FrameArena::current()) {
      b.p_ = ::new (arena->allocate(sizeof(T))) T(std::forward<A>(a)...);
    } else {
      b.p_ = new T(std::forward<A>(a)...);
      b.heap_ = true;
    }
    return b;
  }
  FrameBox(FrameBox&& o) noexcept : p_(std::exchange(o.p_, nullptr)), heap_(o.heap_) {}
  FrameBox& operator=(FrameBox&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
      heap_ = o.heap_;
    }
    return *this;
  }
  ~FrameBox() { reset(); }
  void reset() {
    if (!p_) return;
    if (heap_) delete p_;
    else p_->~T();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
  bool heap_ = false;
};

class Element {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  virtual ~Element() = default;
  virtual LayoutId request_layout(Window& w, App& cx) = 0;
  // `bounds` are in window coordinates; register hitboxes, dispatch nodes and children here.
  virtual void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) = 0;
  virtual void paint(Bounds<Pixels> bounds, Window& w, App& cx) = 0;
  // After prepaint, an ancestor's hover changed the text colour or lines it hands down: take on
  // `inherited` for painting. False when the element cannot without being laid out again.
  virtual bool inherit_text_paint(const TextPaint& inherited, Window& w) {
    (void)inherited, (void)w;
    return false;
  }
};

// An element of any type, owned.
class AnyElement {
 public:
  AnyElement() = default;
  explicit AnyElement(std::unique_ptr<Element> e) : e_(std::move(e)) {}
  template <class E, class = std::enable_if_t<std::is_base_of_v<Element, std::decay_t<E>>>>
  AnyElement(E&& e) : e_(std::make_unique<std::decay_t<E>>(std::forward<E>(e))) {}
  AnyElement(SharedString text);
  // A string literal is referenced, not copied (it outlives every frame); a char array that may
  // change is copied, and so is the text a `const char*` points at.
  template <std::size_t N>
  AnyElement(const char (&literal)[N]) : AnyElement(SharedString(literal)) {}
  template <std::size_t N>
  AnyElement(char (&text)[N]) : AnyElement(SharedString(std::string(text))) {}
  template <class P, std::enable_if_t<std::is_pointer_v<std::decay_t<P>> && !std::is_array_v<std::remove_reference_t<P>> &&
                                          std::is_convertible_v<P, const char*>,
                                      int> = 0>
  AnyElement(P&& text) : AnyElement(SharedString(std::string(static_cast<const char*>(text)))) {}
  AnyElement(std::string text) : AnyElement(SharedString(std::move(text))) {}
  AnyElement(const AnyView& view);

  explicit operator bool() const { return bool(e_); }
  LayoutId request_layout(Window& w, App& cx);
  void prepaint(Window& w, App& cx);  // at its laid-out bounds
  void paint(Window& w, App& cx);
  // Lays out and prepaints a detached tree (the root, deferred children, drag ghosts) at `origin`;
  // `paint` follows once every tree is prepainted.
  void layout_and_prepaint(Window& w, App& cx, Point<Pixels> origin, OptionalSize available);
  // The same in two steps, for elements that place a child by its size (anchored, lists).
  // `fill_width`: laid out as the one child of a column as wide as `available` (list rows):
  // a row of automatic width stretches across it, margins and `align_self` apply, and the size
  // returned is its margin box.
  Size<Pixels> layout_as_root(Window& w, App& cx, OptionalSize available, bool fill_width = false);
  void prepaint_at(Window& w, App& cx, Point<Pixels> origin);
  LayoutId layout_id() const { return layout_id_; }
  Bounds<Pixels> bounds() const { return bounds_; }
  Element* get() const { return e_.get(); }

 private:
  std::unique_ptr<Element> e_;
  LayoutId layout_id_ = 0;
  // The node laid out as the root: the element's own, or the column that stretches it.
  LayoutId root_id_ = 0;
  Bounds<Pixels> bounds_;
};

// A type-erased view: an entity that renders. `T` has `AnyElement render(Window&, Context<T>&)`.
class AnyView {
 public:
  AnyView() = default;
  template <class T>
  AnyView(const Entity<T>& e)
      : id_(e.id()), type_(type_tag<T>()), ref_(e.ref()), render_([](const std::shared_ptr<detail::EntityRef>& ref, Window& w, App& cx) {
          return Entity<T>(ref).update(cx, [&](T& me, Context<T>& c) -> AnyElement { return me.render(w, c); });
        }) {}
  EntityId id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  AnyElement render(Window& w, App& cx) const { return render_(ref_, w, cx); }
  // The entity, when the view is one of `T`; none for a view of another type or none at all.
  template <class T>
  std::optional<Entity<T>> downcast() const {
    if (!ref_ || type_ != type_tag<T>()) return std::nullopt;
    return Entity<T>(ref_);
  }

 private:
  // One address per view type, the same in every translation unit.
  template <class T>
  static const void* type_tag() {
    static const char tag = 0;
    return &tag;
  }
  EntityId id_ = 0;
  const void* type_ = nullptr;
  std::shared_ptr<detail::EntityRef> ref_;
  AnyElement (*render_)(const std::shared_ptr<detail::EntityRef>&, Window&, App&) = nullptr;
};

// A listener bound to a view: `gui::listener(cx.weak_entity(), [](T& me, const ClickEvent& e, Window& w, Context<T>& cx) {...})`.
template <class T, class F>
struct EntityListener {
  WeakEntity<T> self;
  F f;
  template <class E>
  void operator()(const E& e, Window& w, App& cx) {
    self.update(cx, [&](T& me, Context<T>& c) { f(me, e, w, c); });
  }
};
template <class T, class F>
EntityListener<T, F> listener(const WeakEntity<T>& self, F f) {
  return {self, std::move(f)};
}

enum class DispatchPhase : uint8_t { Capture, Bubble };

struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;
  bool keyboard = false;  // Enter or Space on the focused element
  int click_count() const { return keyboard ? 1 : up.click_count; }
};

// A drag in progress carries a typed value; external files arrive as ExternalPaths.
// While files are dragged over the window from another program the paths may not be known yet
// (X11 and Wayland hand them over at the drop): `paths` is then empty until the drop, and
// `mime_types` says what the source offers.
struct ExternalPaths {
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> mime_types = {};
};

// A drag of a typed value moved: every `on_drag_move<T>` listener hears it, wherever the pointer is.
struct DragMoveEvent {
  Point<Pixels> position;   // the pointer
  Bounds<Pixels> bounds;    // the listening element's bounds
  const void* value;
  template <class T>
  const T& drag() const { return *static_cast<const T*>(value); }
};

// Scroll offsets of a scroll container, shared with whoever moves it.
class ScrollHandle {
 public:
  ScrollHandle() : s_(std::make_shared<State>()) {}
  Point<Pixels> offset() const { return s_->offset; }
  void set_offset(Point<Pixels> o) { s_->offset = o; }
  Size<Pixels> max_offset() const { return s_->max_offset; }
  Bounds<Pixels> bounds() const { return s_->bounds; }
  // Bounds of the container's children, as last laid out (window coordinates, unscrolled).
  std::optional<Bounds<Pixels>> child_bounds(std::size_t ix) const {
    return ix < s_->children.size() ? std::optional(s_->children[ix]) : std::nullopt;
  }
  // Scrolls the least distance that shows child `ix` whole.
  void scroll_to_child(std::size_t ix);

  struct State {
    Point<Pixels> offset;
    Size<Pixels> max_offset;
    Bounds<Pixels> bounds;
    std::vector<Bounds<Pixels>> children;
    std::optional<std::size_t> pending_child;
  };
  std::shared_ptr<State> s_;
};

struct ScrollWheelListenerEvent {
  ScrollWheelEvent event;
};

class Div;
Div div();

// The colours of `Div::tooltip_text`'s box, an app global: a component kit sets it with its
// theme, so that plain tooltips look like its own. Unset, a dark box with white text.
struct TextTooltipStyle {
  Hsla background;
  Hsla text;
  std::optional<Hsla> border;
};

// The styled, interactive container.
class Div : public Element, public Styled<Div, Style> {
 public:
  Div();
  ~Div() override;
  Div(Div&&) noexcept;
  Div& operator=(Div&&) noexcept;

  // The element's own style, from the defaults; state styles refine it when it is laid out.
  Style& style() { return d().style_; }

  // Identity and structure.
  Div&& id(SharedString id);
  Div&& group(SharedString name);
  Div&& key_context(std::string_view context);
  Div&& track_focus(const FocusHandle& handle);
  // A focus handle of the element's own, kept by the window under the element's id (which it
  // needs): a control built afresh each frame (a button) is a tab stop whose focus lasts.
  Div&& focusable();
  // The tracked handle's place in the window's tab order: ascending index, tree order among
  // equals (every tracked handle is a stop at index 0 unless told otherwise).
  Div&& tab_index(int index);
  // False: the tracked handle takes focus by click or code, never by tab.
  Div&& tab_stop(bool stop);
  Div&& track_scroll(const ScrollHandle& handle);
  // Blocks hover and clicks of what is painted below it.
  Div&& occlude();
  Div&& child(AnyElement e);
  template <class It>
  Div&& children(It begin, It end) {
    for (; begin != end; ++begin) child(AnyElement(std::move(*begin)));
    return std::move(*this);
  }
  Div&& children(std::vector<AnyElement> v);

  // States.
  Div&& hover(std::function<void(StyleRefinement&)> f);
  Div&& active(std::function<void(StyleRefinement&)> f);
  Div&& focus(std::function<void(StyleRefinement&)> f);
  Div&& group_hover(SharedString group, std::function<void(StyleRefinement&)> f);
  template <class T>
  Div&& drag_over(std::function<void(StyleRefinement&)> f) { return drag_over_type(typeid(T), std::move(f)); }

  // Mouse.
  using MouseDownFn = std::function<void(const MouseDownEvent&, Window&, App&)>;
  using MouseUpFn = std::function<void(const MouseUpEvent&, Window&, App&)>;
  using MouseMoveFn = std::function<void(const MouseMoveEvent&, Window&, App&)>;
  Div&& on_mouse_down(MouseButton b, MouseDownFn f);
  Div&& capture_mouse_down(MouseButton b, MouseDownFn f);
  Div&& on_mouse_up(MouseButton b, MouseUpFn f);
  Div&& capture_mouse_up(MouseButton b, MouseUpFn f);
  // Mouse down outside this element.
  Div&& on_mouse_down_out(MouseDownFn f);
  // Button `b` released while the pointer is not over this element (a drag that ends elsewhere).
  // Runs in the capture phase, so no other listener can keep it from the element.
  Div&& on_mouse_up_out(MouseButton b, MouseUpFn f);
  // Modifier keys pressed or released, wherever the pointer is (hover that depends on Ctrl).
  Div&& on_modifiers_changed(std::function<void(const ModifiersChangedEvent&, Window&, App&)> f);
  Div&& on_mouse_move(MouseMoveFn f);
  Div&& on_click(std::function<void(const ClickEvent&, Window&, App&)> f);
  Div&& on_hover(std::function<void(const bool&, Window&, App&)> f);
  Div&& on_scroll_wheel(std::function<void(const ScrollWheelEvent&, Window&, App&)> f);
  // A touchpad pinch over this element (bubbles like the wheel; `w.stop_propagation()` keeps it).
  Div&& on_pinch(std::function<void(const PinchEvent&, Window&, App&)> f);
  Div&& tooltip(std::function<AnyView(Window&, App&)> build);
  // A plain text tooltip, drawn in the app's `TextTooltipStyle` when one is set.
  Div&& tooltip_text(SharedString text);

  // Drag and drop.
  template <class T>
  Div&& on_drag(T value, std::function<AnyView(const T&, Point<Pixels> offset, Window&, App&)> ghost) {
    auto v = std::make_shared<T>(std::move(value));
    ix().drag_ = DragSource{typeid(T), v, [v, ghost = std::move(ghost)](Point<Pixels> o, Window& w, App& cx) {
                         return ghost(*v, o, w, cx);
                       }};
    return std::move(*this);
  }
  // f(event, w, cx) on every move of a drag of T; `event.drag<T>()` is the value.
  template <class T>
  Div&& on_drag_move(std::function<void(const DragMoveEvent&, Window&, App&)> f) {
    ix().drag_moves_.push_back({typeid(T), std::move(f)});
    return std::move(*this);
  }
  template <class T>
  Div&& on_drop(std::function<void(const T&, Window&, App&)> f) {
    ix().drops_.push_back({typeid(T), [f = std::move(f)](const void* v, Window& w, App& cx) { f(*static_cast<const T*>(v), w, cx); }});
    return std::move(*this);
  }
  // Whether a drag (its type and value) may drop here; drag-over styles and drops follow it.
  Div&& can_drop(std::function<bool(std::type_index, const void*, Window&, App&)> pred);

  // Keys, actions and focus.
  // `f(const A&, Window&, App&)`, held as it is: wrapping it in a std::function of its own
  // first would make two of every handler (many a frame: a text field binds dozens).
  template <class A, class F>
  Div&& on_action(F f) {
    ix().actions_.push_back({typeid(A), [f = std::move(f)](const Action& a, Window& w, App& cx) mutable { f(static_cast<const A&>(a), w, cx); }});
    return std::move(*this);
  }
  Div&& on_key_down(std::function<void(const KeyDownEvent&, Window&, App&)> f);
  Div&& capture_key_down(std::function<void(const KeyDownEvent&, Window&, App&)> f);
  Div&& on_key_up(std::function<void(const KeyUpEvent&, Window&, App&)> f);
  Div&& on_focus(std::function<void(Window&, App&)> f);
  Div&& on_blur(std::function<void(Window&, App&)> f);
  Div&& on_focus_in(std::function<void(Window&, App&)> f);
  Div&& on_focus_out(std::function<void(Window&, App&)> f);

  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override;

  struct Impl;

 private:
  friend class Window;
  Div&& drag_over_type(std::type_index t, std::function<void(StyleRefinement&)> f);
  struct DragSource {
    std::type_index type;
    std::shared_ptr<void> value;
    std::function<AnyView(Point<Pixels>, Window&, App&)> ghost;
  };
  struct TypedDragMove {
    std::type_index type;
    std::function<void(const DragMoveEvent&, Window&, App&)> f;
  };
  struct TypedDrop {
    std::type_index type;
    std::function<void(const void*, Window&, App&)> f;
  };
  struct TypedAction {
    std::type_index type;
    std::function<void(const Action&, Window&, App&)> f;
  };
  friend struct Impl;

  // Listeners and state styles, made on first use: most divs have none.
  // The empty constructors keep value-initialisation from zeroing the whole object before
  // every member initialises itself.
  // The lists of state styles and mouse listeners live in the frame arena with the div (the
  // listeners are moved to the window's listener state when painted).
  template <class T>
  using FrameVec = std::pmr::vector<T>;
  struct Interactivity {
    Interactivity() {}
    FrameBox<StyleRefinement> hover_, active_, focus_style_;
    FrameVec<std::pair<SharedString, StyleRefinement>> group_hover_{FrameArena::resource()};
    FrameVec<std::pair<std::type_index, StyleRefinement>> drag_over_{FrameArena::resource()};
    FrameVec<std::tuple<MouseButton, DispatchPhase, MouseDownFn>> mouse_down_{FrameArena::resource()};
    FrameVec<std::tuple<MouseButton, DispatchPhase, MouseUpFn>> mouse_up_{FrameArena::resource()};
    FrameVec<MouseDownFn> mouse_down_out_{FrameArena::resource()};
    FrameVec<std::pair<MouseButton, MouseUpFn>> mouse_up_out_{FrameArena::resource()};
    FrameVec<std::function<void(const ModifiersChangedEvent&, Window&, App&)>> modifiers_changed_{FrameArena::resource()};
    FrameVec<MouseMoveFn> mouse_move_{FrameArena::resource()};
    FrameVec<std::function<void(const ClickEvent&, Window&, App&)>> click_{FrameArena::resource()};
    std::function<void(const bool&, Window&, App&)> hover_listener_;
    FrameVec<std::function<void(const ScrollWheelEvent&, Window&, App&)>> scroll_{FrameArena::resource()};
    FrameVec<std::function<void(const PinchEvent&, Window&, App&)>> pinch_{FrameArena::resource()};
    std::function<AnyElement(Window&, App&)> tooltip_;
    std::optional<DragSource> drag_;
    FrameVec<TypedDragMove> drag_moves_{FrameArena::resource()};
    FrameVec<TypedDrop> drops_{FrameArena::resource()};
    std::function<bool(std::type_index, const void*, Window&, App&)> can_drop_;
    FrameVec<TypedAction> actions_{FrameArena::resource()};
    std::vector<std::pair<DispatchPhase, std::function<void(const KeyDownEvent&, Window&, App&)>>> key_down_;
    std::vector<std::function<void(const KeyUpEvent&, Window&, App&)>> key_up_;
    std::vector<std::function<void(Window&, App&)>> on_focus_, on_blur_, on_focus_in_, on_focus_out_;
  };
  // Everything a div holds lives in one box, so that building a tree (every builder call and
  // `child` moves the div) moves a pointer, not the style.
  struct Data {
    Data() {}
    ~Data();
    Style style_;
    std::pmr::vector<AnyElement> children_{FrameArena::resource()};
    std::optional<SharedString> id_, group_;
    std::optional<KeyContext> key_context_;
    std::optional<FocusHandle> focus_handle_;
    bool own_focus_ = false;
    int tab_index_ = 0;
    bool tab_stop_ = true;
    std::optional<ScrollHandle> scroll_handle_;
    bool occlude_ = false;
    FrameBox<Interactivity> ix_;
    // Frame state.
    uint64_t key_ = 0;  // the element id path's key, 0 without an id
    uint32_t hitbox_ = 0;
    bool has_hitbox_ = false;
    // The state styles applied (`state_styles`), and where the window keeps this div's entry
    // while its style follows the hover (1 + index; 0: none).
    uint64_t states_ = 0;
    uint32_t hover_entry_ = 0;
    Window* hover_window_ = nullptr;
  };
  // State styles by bit: 0 focus, 1 hover, 2 active, then each group hover and each drag-over.
  static uint64_t state_styles(Data& d, Window& w, App& cx);
  // Whether a state style that follows the hover sets what the div's text paints with.
  static bool paints_text(const Interactivity& I);
  static void apply_state_styles(const Data& d, Style& s, uint64_t states);
  // The hover seen by this frame's hit test differs from the one the div was laid out with:
  // restyle in place when what changes only paints. False when the frame must be built again.
  static bool follow_hover(Data& d, Window& w, App& cx);
  FrameBox<Data> d_;
  // A moved-from div starts afresh when used again.
  Data& d() {
    if (!d_) [[unlikely]] renew();
    return *d_;
  }
  // Out of line, so that `d()` (behind every builder call) inlines to a test.
  [[gnu::noinline]] void renew();
  Interactivity& ix() {
    Data& x = d();
    if (!x.ix_) x.ix_ = FrameBox<Interactivity>::make();
    return *x.ix_;
  }
};

inline Div div() { return Div(); }

// Text with the inherited text style.
// A stretch of `len` bytes of styled text; unset fields take the inherited text style.
struct TextRun {
  std::size_t len = 0;
  std::optional<Hsla> color;
  std::optional<Hsla> background;
  std::optional<FontWeight> weight;
  std::optional<FontStyle> style;
  std::optional<SharedString> family;
  std::optional<UnderlineStyle> underline;
  std::optional<UnderlineStyle> strikethrough;
};

// Text in the inherited text style; with runs, styled text; with click ranges, interactive text.
class TextElement : public Element {
 public:
  explicit TextElement(SharedString text);
  TextElement(SharedString text, std::vector<TextRun> runs);
  TextElement(TextElement&&) noexcept;
  TextElement& operator=(TextElement&&) noexcept;
  ~TextElement() override;

  // Clicks on the byte ranges call `f(index of the range)`. Needs an element id (for `bounds_of`
  // and the press state).
  TextElement&& id(SharedString id) { id_ = std::move(id); return std::move(*this); }
  TextElement&& on_click(std::vector<std::pair<std::size_t, std::size_t>> ranges,
                         std::function<void(std::size_t, Window&, App&)> f) {
    click_ranges_ = std::move(ranges);
    on_click_ = std::move(f);
    return std::move(*this);
  }

  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override;

 private:
  struct Shaped;
  void paint_range(Window& w, Point<Pixels> origin, Pixels start_x, std::size_t from, std::size_t to);
  SharedString text_;
  std::vector<TextRun> runs_;
  std::optional<SharedString> id_;
  std::vector<std::pair<std::size_t, std::size_t>> click_ranges_;
  std::function<void(std::size_t, Window&, App&)> on_click_;
  FrameBox<Shaped> shaped_;  // from the frame arena while a frame is built
  uint32_t hitbox_ = 0;
};
inline TextElement styled_text(SharedString text, std::vector<TextRun> runs) {
  return TextElement(std::move(text), std::move(runs));
}
inline TextElement interactive_text(SharedString id, SharedString text, std::vector<TextRun> runs = {}) {
  return std::move(TextElement(std::move(text), std::move(runs)).id(std::move(id)));
}

// An SVG icon (an asset path) tinted by the text colour; an image from decoded pixels.
class Svg : public Element, public Styled<Svg, Style> {
 public:
  explicit Svg(SharedString path) : path_(std::move(path)) {}
  Style& style() { return style_; }
  // Turns the drawing counter-clockwise by quarter turns (a fold caret pointing right).
  Svg&& rotate_quarter_turns(int turns) { turns_ = static_cast<uint8_t>(((turns % 4) + 4) % 4); return std::move(*this); }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels>, Window&, App&) override {}
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window&) override {
    color_ = style_.text.color.value_or(inherited.color);
    return true;
  }

 private:
  SharedString path_;
  Style style_;
  Hsla color_;
  uint8_t turns_ = 0;
};
inline Svg svg(SharedString path) { return Svg(std::move(path)); }

class Img : public Element, public Styled<Img> {
 public:
  explicit Img(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
  StyleRefinement& style() { return style_; }
  Img&& grayscale(bool g = true) { grayscale_ = g; return std::move(*this); }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels>, Window&, App&) override {}
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint&, Window&) override { return true; }

 private:
  std::shared_ptr<const RenderImage> image_;
  StyleRefinement style_;
  Style computed_;
  bool grayscale_ = false;
};
inline Img img(std::shared_ptr<const RenderImage> image) { return Img(std::move(image)); }

// Custom painting: `prepaint(bounds, w, cx)` then `paint(bounds, w, cx)`.
class Canvas : public Element, public Styled<Canvas> {
 public:
  Canvas(std::function<void(Bounds<Pixels>, Window&, App&)> prepaint,
         std::function<void(Bounds<Pixels>, Window&, App&)> paint)
      : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}
  StyleRefinement& style() { return style_; }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> b, Window& w, App& cx) override { if (prepaint_) prepaint_(b, w, cx); }
  void paint(Bounds<Pixels> b, Window& w, App& cx) override { if (paint_) paint_(b, w, cx); }
  // What it paints comes from its functions, not from the text style.
  bool inherit_text_paint(const TextPaint&, Window&) override { return true; }

 private:
  std::function<void(Bounds<Pixels>, Window&, App&)> prepaint_, paint_;
  StyleRefinement style_;
};
inline Canvas canvas(std::function<void(Bounds<Pixels>, Window&, App&)> prepaint,
                     std::function<void(Bounds<Pixels>, Window&, App&)> paint) {
  return Canvas(std::move(prepaint), std::move(paint));
}

// An invisible element that reports its bounds after layout.
inline Canvas probe(std::function<void(Bounds<Pixels>, Window&, App&)> on_bounds) {
  return Canvas(std::move(on_bounds), {});
}

// Paints its child after the rest of the tree, higher priority later (menus, popovers).
class Deferred : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}
  Deferred&& priority(int p) { priority_ = p; return std::move(*this); }
  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels>, Window&, App&) override {}
  // Its child is laid out on its own, inheriting nothing.
  bool inherit_text_paint(const TextPaint&, Window&) override { return true; }

 private:
  AnyElement child_;
  int priority_ = 0;
};
inline Deferred deferred(AnyElement child) { return Deferred(std::move(child)); }

}  // namespace gui
