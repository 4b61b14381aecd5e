#pragma once
// A window: its root view, focus, the last frame's layout, hitboxes and dispatch tree, and input.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/scene.h"

namespace gui {

using HitboxId = uint32_t;

class Window {
 public:
  Window(App& app, WindowId id, std::unique_ptr<PlatformWindow> platform, WindowOptions options);
  ~Window();

  WindowId id() const { return id_; }
  App& app() { return app_; }
  PlatformWindow& platform_window() { return *platform_; }

  // ---- root and window state
  const AnyView& root() const { return root_; }
  void replace_root(AnyView view);
  Size<Pixels> viewport_size() const { return viewport_; }
  float scale_factor() const { return scale_; }
  Pixels rem_size() const { return rem_size_; }
  void set_rem_size(Pixels rem) { rem_size_ = rem; refresh(); }
  // The line height of the default text style at this window's rem size.
  Pixels default_line_height() const;
  // What a wheel event moves content by: a notch (a line of the platform's delta) is
  // `kWheelScrollLines` lines of default text; a pixel delta stands as it is.
  Point<Pixels> wheel_scroll_pixels(const ScrollDelta& delta) const {
    return delta.to_pixels(default_line_height() * kWheelScrollLines);
  }
  bool is_active() const { return active_; }
  void activate();
  void set_title(std::string_view title);
  const std::string& title() const { return title_; }
  void close() { app_.close_window(id_); }
  // Redraw at the next opportunity.
  void refresh();
  // Redraw what the entity's `repaintable` parts paint: alone when the last frame kept them,
  // else the whole window.
  void repaint(EntityId owner);
  // Something changed, or an animation wants the next frame.
  bool is_dirty() const { return dirty_ || animation_requested_ || !repaints_.empty(); }
  // Runs `f` just before the next frame is built (and asks for that frame).
  void on_next_frame(std::function<void(Window&, App&)> f);
  // Runs `f` once the frame being built is drawn.
  void after_frame(std::function<void(Window&, App&)> f);
  // Keeps drawing frames (animations); each frame asks again while it wants more. Without an
  // interval the next frame comes as soon as the platform draws one (at most its frame rate);
  // with one, on the window's frame clock: ticks of `kFrameTick` from a fixed epoch, the next
  // multiple of the interval's ticks after this frame. Animations of one rate so land in the
  // same frames, and those whose intervals divide one another (60, 30, 15 a second) share them
  // too. `who` names the asker for the frame meter.
  void request_animation_frame(std::string_view who = {});
  void request_animation_frame(Duration interval, std::string_view who = {});
  static constexpr Duration kFrameTick = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60));
  // The clock of the frame being built (the same for every element of it): animations read it,
  // so those of one frame move together. Between frames, the last frame's.
  Instant frame_time() const { return frame_time_; }
  // When the next animation frame is due on the frame clock (none: no animation asked for one).
  std::optional<Instant> next_animation_frame() const { return timer_due_; }

  // ---- focus
  void focus(const FocusHandle& handle);
  void focus_id(FocusId id);
  void blur();
  std::optional<FocusId> focused() const { return focused_; }
  // A focus change seen from a window: the focus paths before and after it, focus ids from the
  // outermost focusable element to the focused one (empty when nothing is focused).
  struct FocusChange {
    std::vector<FocusId> previous, current;
  };
  // Runs after each focus change of this window, once the update that made it is over.
  Subscription observe_focus(std::function<void(const FocusChange&, Window&, App&)> f);
  // Runs when the window becomes active or inactive.
  Subscription observe_activation(std::function<void(Window&, App&)> f);
  // Tab order (of the last frame): the next or previous stop after the focus, wrapping around;
  // with no focus, the first or the last. A focus whose element is gone goes on from the place it
  // had in the tab order. `within`: only the stops inside that handle's element. False when there
  // is no such stop.
  bool focus_next(std::optional<FocusId> within = std::nullopt);
  bool focus_previous(std::optional<FocusId> within = std::nullopt);
  // The focus is `ancestor` or inside its element; a focus no longer drawn counts where the last
  // frame that drew it had it.
  bool focus_within(FocusId ancestor) const;
  // The tab stops in tab order.
  std::vector<FocusId> tab_order() const;
  // Where the last frame drew the focused element (none: nothing focused, or not drawn).
  std::optional<Bounds<Pixels>> focused_bounds() const;
  // Is `ancestor`'s element the focus or an ancestor of the focus (in the last frame)?
  bool focus_contains(FocusId ancestor, FocusId descendant) const;
  // A focus whose element the last frame did not draw (its control went with a stage or a page)
  // is none for keys: they go to its nearest focusable ancestor that is still drawn, as last seen
  // around it, else to the root. A focus moved while a key is handled (Tab, a shortcut) brings
  // its element into view: its nearest scroll container scrolls the least that shows it whole.

  // ---- actions and input
  // Dispatches to the focused element and up through its ancestors, then the app.
  bool dispatch_action(const Action& action);
  // Input from the platform, or synthesized (the test driver): handled exactly alike.
  bool dispatch_input(const PlatformInput& input);
  // Listeners call this to stop the event going to further listeners.
  void stop_propagation() { propagate_event_ = false; }
  bool propagation_stopped() const { return !propagate_event_; }
  bool has_pending_keystrokes() const { return !pending_keys_.empty(); }
  // The context names on the focused path, root first.
  std::vector<KeyContext> context_stack() const;
  // The text input handler of a focus handle (registered while painting the focused field).
  PlatformInputHandler* input_handler();
  Point<Pixels> mouse_position() const { return mouse_; }
  Modifiers modifiers() const { return modifiers_; }

  // ---- drag and drop
  bool has_active_drag() const { return active_drag_.has_value(); }
  template <class T>
  const T* active_drag() const {
    return active_drag_ && active_drag_->type == typeid(T) ? static_cast<const T*>(active_drag_->value.get()) : nullptr;
  }
  std::optional<std::type_index> active_drag_type() const {
    return active_drag_ ? std::optional(active_drag_->type) : std::nullopt;
  }
  void cancel_drag();

  // ---- the frame
  void draw();
  const Scene& scene() const { return scene_; }
  // Where the last frame's time went (wall clock).
  struct FrameTimings {
    Duration build, layout, prepaint, paint, total;
  };
  const FrameTimings& last_frame_timings() const { return timings_; }
  uint64_t frame_count() const { return frame_; }
  // The frame meter's count for this window (while `App::frame_meter` is on): frames drawn in
  // the current second and, for each, what asked for it ("notify Type", "animation id", "input",
  // "resize", ...), how many frames each cause took part in.
  struct FrameMeterCount {
    uint64_t frames = 0;
    std::map<std::string, uint64_t> causes;
  };
  const FrameMeterCount& frame_meter_count() const { return meter_; }
  // Hands over the count so far and starts a new one (the app's meter does this once a second).
  FrameMeterCount take_frame_meter_count() { return std::exchange(meter_, {}); }
  // Notes what asks for the next frame, while the meter is on.
  void note_frame_cause(std::string_view kind, std::string_view who = {});
  // The bounds an element with this id had in the last frame (its last id component).
  std::optional<Bounds<Pixels>> bounds_of(std::string_view element_id) const;
  std::optional<CursorStyle> cursor() const { return cursor_; }

  // ---- for elements, during a frame
  LayoutEngine& layout_engine() { return layout_; }
  void dependencies_hook(EntityId id) { dependencies_.insert(id); }
  Bounds<Pixels> layout_bounds(LayoutId id) const;
  void push_element_id(const SharedString& id);
  // An element without an id: keyed by its position among its parent's anonymous children.
  void push_anonymous_id();
  void pop_element_id();
  uint64_t element_key() const { return id_stack_.empty() ? 0 : id_stack_.back().key; }
  // Keeps the state under `key` for another frame without making it.
  void touch_element_state(uint64_t key) {
    if (auto it = states_.find(key); it != states_.end()) it->second.frame = frame_;
  }
  // State kept across frames under the current element id path (default-made on first use).
  template <class S>
  S& element_state(uint64_t key) {
    auto& slot = states_[key];
    slot.frame = frame_;
    if (!slot.value.has_value() || slot.value.type() != typeid(S)) slot.value = S{};
    return *std::any_cast<S>(&slot.value);
  }
  const TextStyle& text_style() const { return text_styles_.back(); }
  void push_text_style(const TextStyleRefinement& r);
  // A whole style, as captured earlier in the frame (lists lay out their rows after their parent
  // has popped its own).
  void push_text_style(const TextStyle& t) { text_styles_.push_back(t); }
  void pop_text_style() { text_styles_.pop_back(); }
  // What the tree and every overlay (menus, tooltips, drag ghosts) inherit. Overlays are laid out
  // apart from the element that raised them, so without it they would fall back to the bare
  // defaults instead of the program's font and colour. Set it while drawing the root: overlays of
  // that same frame already take it.
  void set_base_text_style(const TextStyleRefinement& r) {
    TextStyle base;
    r.apply_to(base);
    base_text_style_ = std::move(base);
  }
  Point<Pixels> element_offset() const { return offsets_.back(); }
  void push_element_offset(Point<Pixels> delta) { offsets_.push_back(offsets_.back() + delta); }
  void pop_element_offset() { offsets_.pop_back(); }
  ContentMask content_mask() const { return masks_.back(); }
  void push_content_mask(Bounds<Pixels> bounds);
  void pop_content_mask() { masks_.pop_back(); }
  float opacity() const { return opacities_.back(); }
  void push_opacity(float o) { opacities_.push_back(opacities_.back() * o); }
  void pop_opacity() { opacities_.pop_back(); }

  HitboxId insert_hitbox(Bounds<Pixels> bounds, bool occlude, uint64_t key);
  bool is_hitbox_hovered(HitboxId id) const;
  // Hovered in the last hit test: the element with this key, the group with this name.
  bool is_key_hovered(uint64_t key) const { return key && hovered_keys_.count(key); }
  bool is_group_hovered(const SharedString& group) const;
  void register_group(const SharedString& group, uint64_t key);
  // A div laid out with a style that follows the hover (`refined`: a state style applies, so its
  // base is kept), and one that is gone before the frame ends (a row measured and dropped).
  void note_hover_style(Div::Data& div, bool refined, bool paints_text);
  void forget_hover_style(const Div::Data* div);
  // What the element with this key shows for being hovered cannot change once prepainted (a tooltip).
  void note_hover_shown(uint64_t key) { hover_shown_.push_back(key); }
  void record_bounds(const SharedString& id, Bounds<Pixels> bounds) { element_bounds_.emplace_back(id, bounds); }

  using MouseListener = std::function<void(const PlatformInput&, DispatchPhase, Window&, App&)>;
  void on_mouse_event(MouseListener f) { mouse_listeners_->fns.push_back(std::move(f)); }
  // An object that lives exactly as long as this frame's mouse listeners (what a listener
  // points at instead of owning it). Its memory is reused from frame to frame.
  template <class T, class... A>
  T* make_listener_state(A&&... a) {
    MouseListeners& l = *mouse_listeners_;
    T* p = ::new (l.arena.allocate(sizeof(T))) T(std::forward<A>(a)...);
    if constexpr (!std::is_trivially_destructible_v<T>) l.destroy.push_back({p, [](void* q) { static_cast<T*>(q)->~T(); }});
    return p;
  }
  // The memory `make_listener_state` objects may use for their own containers.
  std::pmr::memory_resource* listener_resource() { return &mouse_listeners_->arena; }
  void set_cursor_style(CursorStyle style, HitboxId hitbox);

  // Dispatch tree: pushed while prepainting.
  struct DispatchNode {
    int parent = -1;
    KeyContext context;
    FocusId focus = 0;
    bool tab_stop = false;
    int tab_index = 0;
    // A focusable element's: its bounds as drawn and its nearest scroll container (-1: none).
    Bounds<Pixels> bounds;
    int scroll_scope = -1;
    std::vector<std::pair<std::type_index, std::function<void(const Action&, Window&, App&)>>> actions;
    std::vector<std::pair<DispatchPhase, std::function<void(const KeyDownEvent&, Window&, App&)>>> key_down;
    std::vector<std::function<void(const KeyUpEvent&, Window&, App&)>> key_up;
    std::vector<std::function<void(Window&, App&)>> on_focus, on_blur, on_focus_in, on_focus_out;
  };
  DispatchNode& push_dispatch_node();
  void pop_dispatch_node() { dispatch_stack_.pop_back(); }
  void register_input_handler(FocusId focus, std::shared_ptr<PlatformInputHandler> handler);
  void defer_draw(AnyElement element, Point<Pixels> origin, int priority);
  void start_drag(std::type_index type, std::shared_ptr<void> value, AnyView ghost, Point<Pixels> offset);
  const std::shared_ptr<void>* active_drag_value() const { return active_drag_ ? &active_drag_->value : nullptr; }

  // Painting.
  void paint_quad(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const Fill& fill,
                  const Edges<Pixels>& border_widths, Hsla border_color);
  // A box with a solid fill and one border all round, for painting many at once.
  struct QuadPaint {
    Bounds<Pixels> bounds;
    Pixels radius;
    Hsla fill, border_color;
    Pixels border_width = px(1);
  };
  // Many boxes of one painter as one layer, each at `origin` plus its bounds, in order: as many
  // paint_quad calls, but ordered against the rest of the frame once, by their joint bounds.
  void paint_quads(Point<Pixels> origin, std::span<const QuadPaint> quads);
  void paint_shadows(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const std::vector<BoxShadow>& shadows);
  void paint_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, Hsla color, bool emoji);
  void paint_underline(Point<Pixels> origin, Pixels width, const UnderlineStyle& style, Hsla color);
  void paint_svg(const Bounds<Pixels>& bounds, SharedString path, Hsla color, uint8_t quarter_turns = 0);
  void paint_image(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, std::shared_ptr<const RenderImage> image, bool grayscale);
  // Paints `line` with its baseline at `origin.y + ascent`: its glyphs of bytes [from, to), the
  // first of them at `origin.x`.
  void paint_line(Point<Pixels> origin, const LineLayout& line, Hsla color, std::size_t from = 0,
                  std::size_t to = SIZE_MAX);
  // Bytes [from, to) of a line in one colour.
  struct LineColor {
    std::size_t from, to;
    Hsla color;
  };
  // Paints the glyphs of `line` that fall in `colors` (in byte order, not overlapping), each in
  // its colour, in one pass over the line; the line's start at `origin.x`.
  void paint_line_colors(Point<Pixels> origin, const LineLayout& line, std::span<const LineColor> colors);
  // A path in window coordinates (logical pixels); `dashes` empty for solid strokes.
  void paint_path(std::vector<std::vector<Point<Pixels>>> contours, Hsla color, bool fill, Pixels stroke_width = px(1),
                  std::vector<Pixels> dashes = {});
  // One path of many contours laid end to end in `points`, contour i ending before `ends[i]`:
  // no container a contour for the painter to build.
  void paint_contours(std::span<const Point<Pixels>> points, std::span<const std::size_t> ends, Hsla color, bool fill,
                      Pixels stroke_width = px(1), std::span<const Pixels> dashes = {});

 private:
  friend class App;
  friend class Div;
  friend class AnimationElement;
  friend class RepaintElement;
  struct Hitbox {
    Bounds<Pixels> bounds;
    ContentMask mask;
    bool occlude;
    uint64_t key;
  };
  struct IdEntry {
    uint64_t key;
    uint32_t anonymous_children;
  };
  struct StateSlot {
    std::any value;
    uint64_t frame = 0;
  };
  struct ActiveDrag {
    std::type_index type;
    std::shared_ptr<void> value;
    AnyView ghost;
    Point<Pixels> offset;
  };
  struct DeferredDraw {
    AnyElement element;
    Point<Pixels> origin;
    int priority;
    std::size_t dispatch_parent;
  };

  void install_callbacks();
  // Animations that may be drawn alone: a frame only they asked for reuses the last frame's
  // layout and scene and swaps each one's band of the scene for its child rebuilt at the new
  // clock, in its last bounds. What it needs for that, kept from the frame that laid it out.
  struct AnimationPatch {
    std::function<AnyElement(Window&, App&)> rebuild;  // the child at this frame's clock
    Bounds<Pixels> bounds;                              // window coordinates
    TextStyle text_style;
    std::vector<IdEntry> ids;
    ContentMask mask;
    float opacity = 1;
    DeviceBounds region;  // device pixels its band covers
    uint32_t base = 0;
    EntityId owner = 0;  // a repaintable part's entity; 0: an animation, rebuilt in every frame drawn alone
  };
  // What else an element may add to a frame: an animation that adds any is not drawn alone.
  struct FrameMarks {
    std::size_t hitboxes, dispatch_nodes, mouse_listeners, deferred, hover_styles, input_handlers, bounds, groups;
    bool cursor;
    bool operator==(const FrameMarks&) const = default;
  };
  FrameMarks frame_marks() const;
  // Draws a frame of animations alone; false (and nothing shown) when it cannot stand for a whole one.
  bool draw_animations_alone();
  // A part that later frames may draw alone (an animation, a repaintable part): its child laid
  // out and prepainted inside the depth that keeps nested ones with it; true when the prepaint
  // added nothing but paint.
  LayoutId alone_request_layout(AnyElement& child, App& cx);
  bool alone_prepaint(AnyElement& child, App& cx);
  // Paints the child in a band of its own, reaching a little past its bounds (strokes and
  // antialiasing over the edge): the band's region and base, or nothing when what it painted or
  // added does not stay in them.
  struct Band {
    DeviceBounds region;
    uint32_t base;
  };
  std::optional<Band> alone_paint(AnyElement& child, Bounds<Pixels> bounds, App& cx);
  // Runs what asked to run once the frame is drawn.
  void run_after_frame();
  std::vector<AnimationPatch> patches_;
  // Entities whose repaintable parts the next frame drawn alone rebuilds.
  std::vector<EntityId> repaints_;
  // A frame was asked for by something other than an animation drawn alone.
  bool full_frame_asked_ = false;
  // Set by an animation drawn alone around its request for a frame.
  bool alone_request_ = false;
  // Inside an animation drawn alone: one nested in it is drawn with it.
  int alone_depth_ = 0;
  Scene patch_scene_;
  LayoutEngine patch_layout_;
  // True when the hovered elements changed.
  bool hit_test();
  // This frame's hit test found other elements hovered than its styles were resolved for: true
  // when restyling them in place shows what a frame built afresh would.
  bool follow_hover(App& cx);
  std::vector<int> focus_path() const;
  // The node keys go to for the focus: its own, or its nearest ancestor still drawn; -1: none.
  int focus_node() const;
  // The focus path's focus ids of the last frame that drew the focus, outermost first.
  void note_focus_lineage();
  // Before a frame replaces the last one: where a focus drawn there stands in its tab order.
  void note_focus_place();
  // The stop Tab (forward) or Shift+Tab reaches from the place of a focus no longer drawn.
  std::optional<FocusId> stop_from_focus_place(const std::vector<FocusId>& order, bool forward) const;
  bool focus_step(bool forward, std::optional<FocusId> within);
  // Scrolls the focused element's nearest scroll container to show it; false when the last frame
  // did not draw it.
  bool reveal_focused();
  bool dispatch_key_down(const KeyDownEvent& e);
  // `capture` is false for keys replayed from a pending sequence: their capture phase ran when they arrived.
  bool dispatch_keystroke(const KeyDownEvent& e, bool allow_pending, bool capture = true);
  bool dispatch_action_on_path(const Action& a, const std::vector<int>& path);
  bool run_key_listeners(const KeyDownEvent& e, const std::vector<int>& path, DispatchPhase phase);
  void dispatch_mouse(const PlatformInput& input);
  // Tells the elements the pointer now rests on, and those it no longer does, after a frame moved
  // them under it: their hover listeners hear it as from a move to the same point.
  void dispatch_hover_moved();
  // That move, where the pointer is now (also where it is gone: nothing is under it).
  void dispatch_hover_move();
  void flush_pending_keys();
  void fire_focus_change(std::optional<FocusId> old_focus);
  void set_active(bool active);
  template <class Fn>
  struct WindowObserver {
    bool live = true;
    Fn fn;
  };
  using FocusObserver = WindowObserver<std::function<void(const FocusChange&, Window&, App&)>>;
  using ActivationObserver = WindowObserver<std::function<void(Window&, App&)>>;
  std::vector<std::shared_ptr<FocusObserver>> focus_observers_;
  std::vector<std::shared_ptr<ActivationObserver>> activation_observers_;

  App& app_;
  WindowId id_;
  std::unique_ptr<PlatformWindow> platform_;
  std::string title_;
  AnyView root_;
  Size<Pixels> viewport_;
  float scale_ = 1;
  Pixels rem_size_ = px(16);
  bool active_ = false;
  bool dirty_ = true;
  bool drawing_ = false;
  bool animation_requested_ = false;
  // Animation frames on the frame clock: the due time asked for since the last frame began, and
  // the one a timer waits for (a timer whose generation is no longer `timer_generation_` lapsed).
  std::optional<Instant> animation_due_, timer_due_;
  uint64_t timer_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void schedule_animation_timer();
  Instant frame_time_{};
  FrameMeterCount meter_;
  std::vector<std::string> pending_causes_, due_causes_;
  // What input and other entry points are doing, for the causes of the refreshes they make.
  const char* cause_scope_ = nullptr;
  uint64_t frame_ = 0;
  FrameTimings timings_{};

  std::optional<FocusId> focused_;
  std::vector<FocusId> focus_lineage_;
  // The stops after and before the focus in the tab order of the last frame that drew it, nearest
  // first (wrapping around): once its element is gone, Tab goes on from the place it had.
  struct FocusPlace {
    FocusId focus = 0;
    std::vector<FocusId> after, before;
  };
  FocusPlace focus_place_;
  // Focuses left for another (a menu, a dialog) that may be given back once their element went:
  // their lineage and place as last drawn, newest last.
  struct LeftFocus {
    std::vector<FocusId> lineage;
    FocusPlace place;
  };
  std::vector<LeftFocus> left_focuses_;
  // Before the focus changes: keeps the leaving focus's lineage and place.
  void leave_focus();
  // Keys being handled: a focus they move is brought into view (once drawn, if not yet).
  int key_dispatch_depth_ = 0;
  std::optional<FocusId> reveal_pending_;
  // Scroll containers of the frame, the one each element is prepainted in, and the offsets asked
  // of them (by element key) for the next frame.
  struct ScrollScope {
    uint64_t key;
    std::shared_ptr<ScrollHandle::State> handle;
    Bounds<Pixels> viewport;
    Point<Pixels> offset;
    Size<Pixels> max;
  };
  std::vector<ScrollScope> scroll_scopes_;
  std::vector<int> scroll_scope_stack_;
  std::unordered_map<uint64_t, Point<Pixels>> scroll_requests_;
  std::vector<Keystroke> pending_keys_;
  Task<void> pending_timeout_;
  uint64_t keymap_version_ = 0;
  bool propagate_event_ = true;
  Point<Pixels> mouse_;
  // The platform has told where the pointer is, and it has not left: only then do elements hear
  // of content moving under it.
  bool pointer_known_ = false;
  // While the hover listeners alone hear a move (content moved, not the pointer): no move
  // listener runs, no drag starts.
  bool hover_only_ = false;
  Modifiers modifiers_;
  std::optional<MouseButton> pressed_button_;
  std::optional<ActiveDrag> active_drag_;

  bool place_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, bool emoji,
                   RenderGlyphParams& params, DeviceBounds& bounds);

  // The frame.
  Scene scene_;
  LayoutEngine layout_;
  FrameArena arena_;
  std::unordered_set<EntityId> dependencies_;
  std::vector<EntityId> frame_reads_;  // entities read while building the frame (see detail::frame_reads)
  std::unordered_set<std::type_index> global_dependencies_;
  std::vector<std::type_index> frame_global_reads_;
  std::vector<IdEntry> id_stack_;
  uint32_t root_anonymous_ = 0;
  std::unordered_map<uint64_t, StateSlot> states_;
  std::vector<TextStyle> text_styles_;
  TextStyle base_text_style_;
  std::vector<Point<Pixels>> offsets_{Point<Pixels>{}};
  std::vector<ContentMask> masks_;
  std::vector<float> opacities_{1.0f};
  std::vector<Hitbox> hitboxes_;
  std::vector<HitboxId> hovered_hitboxes_;
  std::unordered_set<uint64_t> hovered_keys_;
  std::unordered_map<SharedString, uint64_t> groups_, prev_groups_;
  struct HoverStyle {
    Div::Data* div;  // null once the div is gone
    FrameBox<Style> base;  // the style before state styles, once one applies
    // What it inherits, kept when a state style of its changes what its text paints with.
    std::optional<TextPaint> inherited;
  };
  std::vector<HoverStyle> hover_styles_;
  std::vector<uint64_t> hover_shown_;
  std::vector<std::pair<SharedString, Bounds<Pixels>>> element_bounds_;
  // One frame's mouse listeners and the state they point at. A dispatch holds the set it runs,
  // so a listener that redraws the window leaves it intact; an unshared set is reused in place.
  struct MouseListeners {
    MouseListeners() = default;
    MouseListeners(const MouseListeners&) = delete;
    MouseListeners& operator=(const MouseListeners&) = delete;
    ~MouseListeners() { clear(); }
    void clear() {
      fns.clear();
      for (auto it = destroy.rbegin(); it != destroy.rend(); ++it) it->second(it->first);
      destroy.clear();
      arena.reset();
    }
    std::vector<MouseListener> fns;
    FrameArena arena;
    std::vector<std::pair<void*, void (*)(void*)>> destroy;
  };
  std::shared_ptr<MouseListeners> mouse_listeners_ = std::make_shared<MouseListeners>();
  std::vector<DispatchNode> dispatch_nodes_;
  std::vector<int> dispatch_stack_;
  std::unordered_map<FocusId, int> focus_nodes_;
  std::unordered_map<FocusId, std::shared_ptr<PlatformInputHandler>> input_handlers_;
  std::vector<DeferredDraw> deferred_;
  std::vector<std::function<void(Window&, App&)>> next_frame_, after_frame_;
  std::optional<CursorStyle> cursor_;
  HitboxId cursor_hitbox_ = 0;
  std::unique_ptr<PlatformInputHandler> input_proxy_;
  std::optional<FocusId> last_input_focus_;  // the field that had text input last frame
};

}  // namespace gui
