#include "gui/window.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {
uint64_t hash_combine(uint64_t seed, std::string_view s) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h ? h : 1;
}

// Forwards the platform's text input to the handler of the focused field.
class InputProxy : public PlatformInputHandler {
 public:
  explicit InputProxy(Window& w) : w_(w) {}
  PlatformInputHandler* h() { return w_.input_handler(); }
  std::optional<Utf16Range> selected_text_range(bool* reversed) override {
    auto* x = h();
    return x ? x->selected_text_range(reversed) : std::nullopt;
  }
  std::optional<Utf16Range> marked_text_range() override {
    auto* x = h();
    return x ? x->marked_text_range() : std::nullopt;
  }
  std::optional<std::string> text_for_range(Utf16Range r) override {
    auto* x = h();
    return x ? x->text_for_range(r) : std::nullopt;
  }
  void replace_text_in_range(std::optional<Utf16Range> r, std::string_view t) override {
    w_.app().update([&](App&) {
      if (auto* x = h()) x->replace_text_in_range(r, t);
    });
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::string_view t,
                                      std::optional<Utf16Range> sel) override {
    w_.app().update([&](App&) {
      if (auto* x = h()) x->replace_and_mark_text_in_range(r, t, sel);
    });
  }
  void unmark_text() override {
    w_.app().update([&](App&) {
      if (auto* x = h()) x->unmark_text();
    });
  }
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range r) override {
    auto* x = h();
    return x ? x->bounds_for_range(r) : std::nullopt;
  }

 private:
  Window& w_;
};
}  // namespace

Window::Window(App& app, WindowId id, std::unique_ptr<PlatformWindow> platform, WindowOptions options)
    : app_(app), id_(id), platform_(std::move(platform)), title_(options.title) {
  viewport_ = platform_->content_size();
  scale_ = platform_->scale_factor();
  input_proxy_ = std::make_unique<InputProxy>(*this);
  install_callbacks();
}

Window::~Window() {
  platform_->set_input_handler(nullptr);
  platform_->set_callbacks({});
}

void Window::install_callbacks() {
  PlatformWindowCallbacks cb;
  cb.on_request_frame = [this] {
    if (dirty_ || animation_requested_) draw();
  };
  cb.on_input = [this](const PlatformInput& in) { return dispatch_input(in); };
  cb.on_resize = [this](Size<Pixels> size, float scale) {
    viewport_ = size;
    scale_ = scale;
    note_frame_cause("resize");
    refresh();
  };
  cb.on_active_change = [this](bool active) { set_active(active); };
  cb.on_should_close = [] { return true; };
  cb.on_appearance_change = [this](Appearance a) { app_.set_appearance(a); };
  cb.on_close = [this] { app_.dispatcher().dispatch_on_main([app = &app_, id = id_] { app->close_window(id); }); };
  platform_->set_callbacks(std::move(cb));
}

void Window::replace_root(AnyView view) {
  root_ = std::move(view);
  refresh();
}

void Window::activate() {
  platform_->activate();
  set_active(true);
}

void Window::set_active(bool active) {
  if (active) app_.active_window_ = id_;
  else if (app_.active_window_ == id_) app_.active_window_.reset();
  note_frame_cause("activation");
  refresh();
  if (active_ == active) return;
  active_ = active;
  std::erase_if(activation_observers_, [](const auto& o) { return !o->live; });
  if (activation_observers_.empty()) return;
  app_.defer([observers = activation_observers_, id = id_](App& cx) {
    for (auto& o : observers) {
      Window* w = cx.window(id);
      if (!w) return;
      if (o->live) o->fn(*w, cx);
    }
  });
}

namespace {
template <class O>
Subscription unsubscribe(const std::shared_ptr<O>& o) {
  return Subscription([weak = std::weak_ptr<O>(o)] {
    if (auto s = weak.lock()) s->live = false;
  });
}
}  // namespace

Subscription Window::observe_focus(std::function<void(const FocusChange&, Window&, App&)> f) {
  std::erase_if(focus_observers_, [](const auto& o) { return !o->live; });
  auto o = std::make_shared<FocusObserver>(FocusObserver{true, std::move(f)});
  focus_observers_.push_back(o);
  return unsubscribe(o);
}

Subscription Window::observe_activation(std::function<void(Window&, App&)> f) {
  std::erase_if(activation_observers_, [](const auto& o) { return !o->live; });
  auto o = std::make_shared<ActivationObserver>(ActivationObserver{true, std::move(f)});
  activation_observers_.push_back(o);
  return unsubscribe(o);
}

void Window::set_title(std::string_view title) {
  title_ = std::string(title);
  platform_->set_title(title);
}

void Window::note_frame_cause(std::string_view kind, std::string_view who) {
  if (!app_.frame_meter()) return;
  std::string cause(kind);
  if (!who.empty()) cause.append(" ").append(who);
  if (std::find(pending_causes_.begin(), pending_causes_.end(), cause) == pending_causes_.end())
    pending_causes_.push_back(std::move(cause));
}

void Window::refresh() {
  if (app_.frame_meter()) {
    if (cause_scope_) note_frame_cause(cause_scope_);
    else if (pending_causes_.empty()) note_frame_cause(drawing_ ? "redraw-in-frame" : "refresh");
  }
  if (drawing_) {
    // Changed while drawing (a probe recorded new bounds, the pointer is over something new):
    // draw once more when this frame is done.
    dirty_ = true;
    return;
  }
  bool was = dirty_;
  dirty_ = true;
  if (!was || frame_ == 0) platform_->request_frame();
}

void Window::on_next_frame(std::function<void(Window&, App&)> f) {
  next_frame_.push_back(std::move(f));
  request_animation_frame();
}

void Window::after_frame(std::function<void(Window&, App&)> f) { after_frame_.push_back(std::move(f)); }

void Window::request_animation_frame(std::string_view who) {
  note_frame_cause("animation", who);
  animation_requested_ = true;
  platform_->request_frame();
}

void Window::request_animation_frame(Duration interval, std::string_view who) {
  const auto ticks = std::max<int64_t>(1, static_cast<int64_t>(std::llround(double(interval.count()) / double(kFrameTick.count()))));
  if (ticks == 1) return request_animation_frame(who);
  // The next multiple of the interval on the frame clock after this frame (or after now).
  const Instant from = drawing_ ? frame_time_ : app_.now();
  const int64_t period = ticks * kFrameTick.count();
  const int64_t since_epoch = from.time_since_epoch().count();
  const int64_t next = (since_epoch / period + 1) * period;
  const Instant due{Duration(next)};
  if (!animation_due_ || due < *animation_due_) animation_due_ = due;
  if (app_.frame_meter()) {
    std::string cause = who.empty() ? std::string("animation") : "animation " + std::string(who);
    if (std::find(due_causes_.begin(), due_causes_.end(), cause) == due_causes_.end()) due_causes_.push_back(std::move(cause));
  }
  if (!drawing_) schedule_animation_timer();
}

void Window::schedule_animation_timer() {
  if (!animation_due_) {
    if (timer_due_) {
      ++timer_generation_;  // the animation ended: its timer lapses
      timer_due_.reset();
    }
    return;
  }
  if (timer_due_ && *timer_due_ == *animation_due_) return;
  timer_due_ = animation_due_;
  const uint64_t generation = ++timer_generation_;
  const Instant now = app_.now();
  const Duration delay = *animation_due_ > now ? Duration(*animation_due_ - now) : Duration::zero();
  app_.dispatcher().dispatch_after(delay, [this, alive = std::weak_ptr<bool>(alive_), generation] {
    if (alive.expired() || generation != timer_generation_) return;
    timer_due_.reset();
    for (auto& c : due_causes_)
      if (std::find(pending_causes_.begin(), pending_causes_.end(), c) == pending_causes_.end()) pending_causes_.push_back(c);
    animation_requested_ = true;
    platform_->request_frame();
  });
}

// ---- focus

namespace {
struct TabStop {
  int node;
  int index;
};
}  // namespace

std::vector<FocusId> Window::tab_order() const {
  std::vector<TabStop> stops;
  for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i) {
    const auto& n = dispatch_nodes_[i];
    if (n.focus != 0 && n.tab_stop) stops.push_back({static_cast<int>(i), n.tab_index});
  }
  // Nodes are pushed in tree order; the index reorders, equals keep tree order.
  std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return a.index < b.index; });
  std::vector<FocusId> out;
  out.reserve(stops.size());
  for (const auto& s : stops) {
    FocusId f = dispatch_nodes_[s.node].focus;
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);  // one stop per handle
  }
  return out;
}

bool Window::focus_next() {
  if (dirty_ && frame_ == 0) draw();
  auto order = tab_order();
  if (order.empty()) return false;
  std::size_t at = 0;
  if (focused_) {
    auto it = std::find(order.begin(), order.end(), *focused_);
    if (it != order.end()) {
      at = static_cast<std::size_t>(it - order.begin() + 1) % order.size();
    } else if (auto node = focus_nodes_.find(*focused_); node != focus_nodes_.end()) {
      // The focus is no stop (or not shown): the first stop after it in tree order.
      for (std::size_t i = 0; i < order.size(); ++i)
        if (focus_nodes_.at(order[i]) > node->second) {
          at = i;
          break;
        }
    }
  }
  focus_id(order[at]);
  return true;
}

bool Window::focus_previous() {
  if (dirty_ && frame_ == 0) draw();
  auto order = tab_order();
  if (order.empty()) return false;
  std::size_t at = order.size() - 1;
  if (focused_) {
    auto it = std::find(order.begin(), order.end(), *focused_);
    if (it != order.end()) {
      at = (static_cast<std::size_t>(it - order.begin()) + order.size() - 1) % order.size();
    } else if (auto node = focus_nodes_.find(*focused_); node != focus_nodes_.end()) {
      for (std::size_t i = order.size(); i-- > 0;)
        if (focus_nodes_.at(order[i]) < node->second) {
          at = i;
          break;
        }
    }
  }
  focus_id(order[at]);
  return true;
}

std::vector<int> Window::focus_path() const {
  std::vector<int> path;
  int node = -1;
  if (focused_) {
    auto it = focus_nodes_.find(*focused_);
    if (it != focus_nodes_.end()) node = it->second;
  }
  if (node < 0 && !dispatch_nodes_.empty()) {
    // Nothing focused: the root element's own node (the first child of the window's node).
    node = 0;
    for (std::size_t i = 1; i < dispatch_nodes_.size(); ++i)
      if (dispatch_nodes_[i].parent == 0) {
        node = static_cast<int>(i);
        break;
      }
  }
  for (; node >= 0; node = dispatch_nodes_[node].parent) path.push_back(node);
  std::reverse(path.begin(), path.end());
  return path;
}

bool Window::focus_contains(FocusId ancestor, FocusId descendant) const {
  auto a = focus_nodes_.find(ancestor), d = focus_nodes_.find(descendant);
  if (a == focus_nodes_.end() || d == focus_nodes_.end()) return ancestor == descendant;
  for (int n = d->second; n >= 0; n = dispatch_nodes_[n].parent)
    if (n == a->second) return true;
  return false;
}

void Window::focus(const FocusHandle& handle) { focus_id(handle.id()); }

void Window::focus_id(FocusId id) {
  if (focused_ == id) return;  // already focused: nothing happens
  auto old = focused_;
  focused_ = id;
  pending_keys_.clear();
  fire_focus_change(old);
  refresh();
}

void Window::blur() {
  if (!focused_) return;
  auto old = focused_;
  focused_.reset();
  fire_focus_change(old);
  refresh();
}

void Window::fire_focus_change(std::optional<FocusId> old_focus) {
  auto path_of = [&](std::optional<FocusId> f) {
    std::vector<int> p;
    if (!f) return p;
    auto it = focus_nodes_.find(*f);
    if (it == focus_nodes_.end()) return p;
    for (int n = it->second; n >= 0; n = dispatch_nodes_[n].parent) p.push_back(n);
    std::reverse(p.begin(), p.end());
    return p;
  };
  std::vector<int> before = path_of(old_focus), after = path_of(focused_);
  std::size_t common = 0;
  while (common < before.size() && common < after.size() && before[common] == after[common]) ++common;
  // Copy the listeners: they may change the tree.
  std::vector<std::function<void(Window&, App&)>> calls;
  if (!before.empty())
    for (auto& f : dispatch_nodes_[before.back()].on_blur) calls.push_back(f);
  for (std::size_t i = before.size(); i-- > common;)
    for (auto& f : dispatch_nodes_[before[i]].on_focus_out) calls.push_back(f);
  for (std::size_t i = common; i < after.size(); ++i)
    for (auto& f : dispatch_nodes_[after[i]].on_focus_in) calls.push_back(f);
  if (!after.empty())
    for (auto& f : dispatch_nodes_[after.back()].on_focus) calls.push_back(f);
  std::erase_if(focus_observers_, [](const auto& o) { return !o->live; });
  FocusChange change;
  if (!focus_observers_.empty()) {
    auto ids = [&](const std::vector<int>& path) {
      std::vector<FocusId> out;
      for (int n : path)
        if (dispatch_nodes_[n].focus) out.push_back(dispatch_nodes_[n].focus);
      return out;
    };
    change.previous = ids(before);
    change.current = ids(after);
    // A focus the last frame has not drawn yet is still the focus.
    if (old_focus && (change.previous.empty() || change.previous.back() != *old_focus)) change.previous.push_back(*old_focus);
    if (focused_ && (change.current.empty() || change.current.back() != *focused_)) change.current.push_back(*focused_);
  }
  if (calls.empty() && focus_observers_.empty()) return;
  app_.defer([calls = std::move(calls), observers = focus_observers_, change = std::move(change), id = id_](App& cx) {
    Window* w = cx.window(id);
    if (!w) return;
    for (auto& f : calls) f(*w, cx);
    for (auto& o : observers) {
      if (!(w = cx.window(id))) return;
      if (o->live) o->fn(change, *w, cx);
    }
  });
}

std::vector<KeyContext> Window::context_stack() const {
  std::vector<KeyContext> out;
  for (int n : focus_path())
    if (!dispatch_nodes_[n].context.empty()) out.push_back(dispatch_nodes_[n].context);
  return out;
}

PlatformInputHandler* Window::input_handler() {
  if (!focused_) return nullptr;
  auto it = input_handlers_.find(*focused_);
  return it == input_handlers_.end() ? nullptr : it->second.get();
}

// ---- actions

bool Window::dispatch_action_on_path(const Action& a, const std::vector<int>& path) {
  bool handled = false;
  app_.update([&](App& cx) {
    for (std::size_t i = path.size(); i-- > 0 && !handled;) {
      const auto& own = dispatch_nodes_[path[i]].actions;
      if (std::none_of(own.begin(), own.end(), [&](const auto& l) { return l.first == a.type(); })) continue;
      // A copy: a listener may draw the window, which makes the next frame's nodes.
      auto listeners = own;
      for (auto& [type, f] : listeners) {
        if (type != a.type()) continue;
        cx.propagate_ = false;
        f(a, *this, cx);
        if (!cx.propagate_) {
          handled = true;
          break;
        }
      }
    }
    cx.propagate_ = false;
    // Tab traversal is the window's own, after the focused path and before the app.
    if (!handled && a.type() == typeid(FocusNext)) handled = focus_next();
    if (!handled && a.type() == typeid(FocusPrevious)) handled = focus_previous();
    if (!handled) handled = cx.dispatch_to_app_handlers(a);
  });
  return handled;
}

bool Window::dispatch_action(const Action& action) {
  if (dirty_ && frame_ == 0) draw();
  return dispatch_action_on_path(action, focus_path());
}

// ---- keys

bool Window::run_key_listeners(const KeyDownEvent& e, const std::vector<int>& path, DispatchPhase phase) {
  propagate_event_ = true;
  bool any = false;
  app_.update([&](App& cx) {
    auto visit = [&](int n) {
      const auto& own = dispatch_nodes_[n].key_down;
      if (std::none_of(own.begin(), own.end(), [&](const auto& l) { return l.first == phase; })) return true;
      // A copy: a listener may draw the window, which makes the next frame's nodes.
      auto listeners = own;
      for (auto& [ph, f] : listeners) {
        if (ph != phase) continue;
        f(e, *this, cx);
        any = true;
        if (!propagate_event_) return false;
      }
      return true;
    };
    if (phase == DispatchPhase::Capture) {
      for (int n : path)
        if (!visit(n)) return;
    } else {
      for (std::size_t i = path.size(); i-- > 0;)
        if (!visit(path[i])) return;
    }
  });
  (void)any;
  return !propagate_event_;
}

bool Window::dispatch_key_down(const KeyDownEvent& e) {
  if (keymap_version_ != app_.keymap().version()) {
    keymap_version_ = app_.keymap().version();
    pending_keys_.clear();
  }
  if (active_drag_ && e.keystroke.key == "escape") {
    cancel_drag();
    return true;
  }
  return dispatch_keystroke(e, true);
}

bool Window::dispatch_keystroke(const KeyDownEvent& e, bool allow_pending, bool capture) {
  auto path = focus_path();
  if (capture && run_key_listeners(e, path, DispatchPhase::Capture)) return true;
  std::vector<KeyContext> contexts = context_stack();

  std::vector<Keystroke> input = pending_keys_;
  input.push_back(e.keystroke);
  Keymap::Match m = app_.keymap().match(input, contexts);
  if (allow_pending && m.pending) {
    pending_keys_ = std::move(input);
    // Without a further key the sequence ends after the time-out.
    pending_timeout_ = app_.spawn([id = id_, n = pending_keys_.size()](AsyncApp cx) -> Task<void> {
      co_await cx.timer(cx.app()->key_sequence_timeout());
      cx.update([&](App& app) {
        if (Window* w = app.window(id); w && w->pending_keys_.size() == n) w->flush_pending_keys();
      });
    });
    return true;
  }
  if (!m.bindings.empty()) {
    pending_keys_.clear();
    pending_timeout_.reset();
    for (const KeyBinding* b : m.bindings) {
      auto action = b->action_ptr();  // the keymap may change while dispatching
      if (dispatch_action_on_path(*action, path)) return true;
    }
  } else if (!pending_keys_.empty()) {
    // The sequence broke: replay its keys on their own, then this one afresh.
    auto replay = std::move(pending_keys_);
    pending_keys_.clear();
    pending_timeout_.reset();
    for (auto& k : replay) dispatch_keystroke(KeyDownEvent{k, false}, false, false);
    return dispatch_keystroke(e, true, false);
  }
  return run_key_listeners(e, path, DispatchPhase::Bubble);
}

void Window::flush_pending_keys() {
  auto keys = std::move(pending_keys_);
  pending_keys_.clear();
  if (keys.empty()) return;
  auto path = focus_path();
  auto m = app_.keymap().match(keys, context_stack());
  for (const KeyBinding* b : m.bindings) {
    auto action = b->action_ptr();
    if (dispatch_action_on_path(*action, path)) return;
  }
  for (auto& k : keys) dispatch_keystroke(KeyDownEvent{k, false}, false, false);
}

// ---- input

namespace {
const char* input_cause(const PlatformInput& input) {
  static constexpr const char* kNames[] = {"input key-down", "input key-up", "input modifiers", "input mouse-down",
                                           "input mouse-up", "input mouse-move", "input mouse-exit", "input scroll",
                                           "input file-drop", "input pinch"};
  static_assert(std::size(kNames) == std::variant_size_v<PlatformInput>);
  return kNames[input.index()];
}
}  // namespace

bool Window::dispatch_input(const PlatformInput& input) {
  if (frame_ == 0 || dirty_) draw();
  const char* outer_scope = cause_scope_;
  cause_scope_ = input_cause(input);
  struct RestoreScope {
    const char*& scope;
    const char* was;
    ~RestoreScope() { scope = was; }
  } restore{cause_scope_, outer_scope};
  bool handled = false;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, KeyDownEvent>) {
          modifiers_ = e.keystroke.modifiers;
          handled = dispatch_key_down(e);
        } else if constexpr (std::is_same_v<E, KeyUpEvent>) {
          auto path = focus_path();
          app_.update([&](App& cx) {
            for (std::size_t i = path.size(); i-- > 0;) {
              auto ls = dispatch_nodes_[path[i]].key_up;
              for (auto& f : ls) f(e, *this, cx);
            }
          });
        } else if constexpr (std::is_same_v<E, ModifiersChangedEvent>) {
          modifiers_ = e.modifiers;
          dispatch_mouse(input);
        } else if constexpr (std::is_same_v<E, FileDropEvent>) {
          mouse_ = e.position;
          const bool external = active_drag_ && active_drag_->type == typeid(ExternalPaths);
          if (e.phase == FileDropEvent::Phase::Entered || (e.phase == FileDropEvent::Phase::Dropped && !external)) {
            active_drag_ = ActiveDrag{typeid(ExternalPaths), std::make_shared<ExternalPaths>(ExternalPaths{e.paths, e.mime_types}), {}, {}};
          } else if (e.phase == FileDropEvent::Phase::Dropped && external) {
            // Window systems hand the paths over only at the drop.
            auto& value = *static_cast<ExternalPaths*>(active_drag_->value.get());
            if (!e.paths.empty()) value.paths = e.paths;
            if (!e.mime_types.empty()) value.mime_types = e.mime_types;
          }
          if (hit_test()) refresh();
          if (e.phase == FileDropEvent::Phase::Dropped) {
            MouseUpEvent up{MouseButton::Left, e.position, modifiers_, 1};
            dispatch_mouse(PlatformInput(up));
            active_drag_.reset();
          } else if (e.phase == FileDropEvent::Phase::Exited) {
            active_drag_.reset();
          } else {
            dispatch_mouse(PlatformInput(MouseMoveEvent{e.position, MouseButton::Left, modifiers_}));
          }
          refresh();
          handled = true;
        } else {
          if constexpr (std::is_same_v<E, MouseDownEvent>) {
            mouse_ = e.position, modifiers_ = e.modifiers, pressed_button_ = e.button;
          } else if constexpr (std::is_same_v<E, MouseUpEvent>) {
            mouse_ = e.position, modifiers_ = e.modifiers;
          } else if constexpr (std::is_same_v<E, MouseMoveEvent>) {
            mouse_ = e.position, modifiers_ = e.modifiers;
          } else if constexpr (std::is_same_v<E, ScrollWheelEvent> || std::is_same_v<E, PinchEvent>) {
            mouse_ = e.position, modifiers_ = e.modifiers;
          } else if constexpr (std::is_same_v<E, MouseExitEvent>) {
            mouse_ = {px(-1e6f), px(-1e6f)};
          }
          if (hit_test()) refresh();
          dispatch_mouse(input);
          if constexpr (std::is_same_v<E, MouseUpEvent>) {
            pressed_button_.reset();
            if (active_drag_) {
              active_drag_.reset();
              refresh();
            }
          }
          handled = true;
        }
      },
      input);
  return handled;
}

bool Window::hit_test() {
  std::vector<HitboxId> hovered;
  for (std::size_t i = hitboxes_.size(); i-- > 0;) {
    const Hitbox& h = hitboxes_[i];
    Bounds<Pixels> clip = h.bounds.intersect(Bounds<Pixels>{{px(h.mask.bounds.origin.x), px(h.mask.bounds.origin.y)},
                                                           {px(h.mask.bounds.size.width), px(h.mask.bounds.size.height)}});
    if (clip.contains(mouse_)) {
      hovered.push_back(static_cast<HitboxId>(i));
      if (h.occlude) break;
    }
  }
  std::unordered_set<uint64_t> keys;
  for (HitboxId id : hovered)
    if (hitboxes_[id].key) keys.insert(hitboxes_[id].key);
  hovered_hitboxes_ = std::move(hovered);
  if (keys == hovered_keys_) return false;
  hovered_keys_ = std::move(keys);
  return true;
}

bool Window::follow_hover(App& cx) {
  for (uint64_t key : hover_shown_)
    if (!is_key_hovered(key)) return false;
  for (auto& e : hover_styles_)
    if (e.div && !Div::follow_hover(*e.div, *this, cx)) return false;
  return true;
}

void Window::note_hover_style(Div::Data& div, bool refined, bool paints_text) {
  HoverStyle& e = hover_styles_.emplace_back();
  e.div = &div;
  if (refined) e.base = FrameBox<Style>::make(div.style_);
  if (paints_text) e.inherited.emplace(text_style());
  div.hover_entry_ = static_cast<uint32_t>(hover_styles_.size());
  div.hover_window_ = this;
}

void Window::forget_hover_style(const Div::Data* div) {
  const uint32_t ix = div->hover_entry_;
  if (ix && ix <= hover_styles_.size() && hover_styles_[ix - 1].div == div) hover_styles_[ix - 1].div = nullptr;
}

bool Window::is_hitbox_hovered(HitboxId id) const {
  return std::find(hovered_hitboxes_.begin(), hovered_hitboxes_.end(), id) != hovered_hitboxes_.end();
}

bool Window::is_group_hovered(const SharedString& group) const {
  // Styles are computed before this frame's groups are placed: fall back to the last frame's.
  auto it = groups_.find(group);
  if (it == groups_.end()) {
    it = prev_groups_.find(group);
    if (it == prev_groups_.end()) return false;
  }
  return hovered_keys_.count(it->second) != 0;
}

void Window::register_group(const SharedString& group, uint64_t key) { groups_[group] = key; }

void Window::dispatch_mouse(const PlatformInput& input) {
  // Held while it runs: a listener may redraw the window, which makes the next frame's set.
  std::shared_ptr<MouseListeners> held = mouse_listeners_;
  const std::vector<MouseListener>& listeners = held->fns;
  propagate_event_ = true;
  app_.update([&](App& cx) {
    for (auto& l : listeners) {
      l(input, DispatchPhase::Capture, *this, cx);
      if (!propagate_event_) return;
    }
    for (std::size_t i = listeners.size(); i-- > 0;) {
      listeners[i](input, DispatchPhase::Bubble, *this, cx);
      if (!propagate_event_) return;
    }
  });
}

void Window::set_cursor_style(CursorStyle style, HitboxId hitbox) {
  if (is_hitbox_hovered(hitbox) && (!cursor_ || hitbox >= cursor_hitbox_)) {
    cursor_ = style;
    cursor_hitbox_ = hitbox;
  }
}

// ---- drag and drop

void Window::start_drag(std::type_index type, std::shared_ptr<void> value, AnyView ghost, Point<Pixels> offset) {
  active_drag_ = ActiveDrag{type, std::move(value), std::move(ghost), offset};
  refresh();
}

void Window::cancel_drag() {
  if (!active_drag_) return;
  active_drag_.reset();
  refresh();
}

// ---- frame

Bounds<Pixels> Window::layout_bounds(LayoutId id) const {
  Bounds<Pixels> b = layout_.bounds(id);
  return b.offset(offsets_.back());
}

void Window::push_element_id(const SharedString& id) { id_stack_.push_back({hash_combine(element_key(), id.view()), 0}); }

void Window::push_anonymous_id() {
  uint32_t& n = id_stack_.empty() ? root_anonymous_ : id_stack_.back().anonymous_children;
  // Mixed so that it never equals the key of a named child ("#" keeps the two apart).
  uint64_t k = hash_combine(element_key(), "#") ^ ((uint64_t(n++) + 1) * 0x9e3779b97f4a7c15ull);
  id_stack_.push_back({k ? k : 1, 0});
}
void Window::pop_element_id() { id_stack_.pop_back(); }

Pixels Window::default_line_height() const {
  static const TextStyle kBase;
  Pixels size = kBase.font_size.resolve(rem_size_, rem_size_).value_or(rem_size_);
  return kBase.line_height.resolve(size, rem_size_).value_or(size);
}

void Window::push_text_style(const TextStyleRefinement& r) {
  // Refined where it is kept (a push of an element of the vector itself is safe).
  text_styles_.push_back(text_styles_.back());
  r.apply_to(text_styles_.back());
}

void Window::push_content_mask(Bounds<Pixels> bounds) {
  ContentMask m{scale(bounds, scale_)};
  m.bounds = m.bounds.intersect(masks_.back().bounds);
  masks_.push_back(m);
}

HitboxId Window::insert_hitbox(Bounds<Pixels> bounds, bool occlude, uint64_t key) {
  hitboxes_.push_back({bounds, ContentMask{masks_.back().bounds.empty() ? masks_.back().bounds : DeviceBounds{
      {masks_.back().bounds.origin.x / scale_, masks_.back().bounds.origin.y / scale_},
      {masks_.back().bounds.size.width / scale_, masks_.back().bounds.size.height / scale_}}}, occlude, key});
  return static_cast<HitboxId>(hitboxes_.size() - 1);
}

Window::DispatchNode& Window::push_dispatch_node() {
  DispatchNode n;
  n.parent = dispatch_stack_.empty() ? -1 : dispatch_stack_.back();
  dispatch_nodes_.push_back(std::move(n));
  dispatch_stack_.push_back(static_cast<int>(dispatch_nodes_.size() - 1));
  return dispatch_nodes_.back();
}

void Window::register_input_handler(FocusId focus, std::shared_ptr<PlatformInputHandler> handler) {
  input_handlers_[focus] = std::move(handler);
}

void Window::defer_draw(AnyElement element, Point<Pixels> origin, int priority) {
  deferred_.push_back({std::move(element), origin, priority,
                       dispatch_stack_.empty() ? 0 : static_cast<std::size_t>(dispatch_stack_.back())});
}

void Window::draw() {
  if (drawing_ || !root_) return;
  if (!next_frame_.empty()) {
    auto callbacks = std::move(next_frame_);
    next_frame_.clear();
    app_.update([&](App& cx) {
      for (auto& f : callbacks) f(*this, cx);
    });
  }
  drawing_ = true;
  dirty_ = false;
  animation_requested_ = false;
  // The frame clock of this frame; animations ask again for what they still want.
  frame_time_ = app_.now();
  animation_due_.reset();
  due_causes_.clear();
  if (app_.frame_meter()) {
    ++meter_.frames;
    if (pending_causes_.empty()) pending_causes_.emplace_back("unknown");
    for (auto& c : pending_causes_) ++meter_.causes[c];
  }
  pending_causes_.clear();
  ++frame_;
  scene_.clear();
  layout_.clear();
  dependencies_.clear();
  hitboxes_.clear();
  prev_groups_ = std::move(groups_);
  groups_.clear();
  element_bounds_.clear();
  if (mouse_listeners_.use_count() == 1) mouse_listeners_->clear();
  else mouse_listeners_ = std::make_shared<MouseListeners>();  // a dispatch still runs the last frame's
  dispatch_nodes_.clear();
  dispatch_stack_.clear();
  focus_nodes_.clear();
  input_handlers_.clear();
  deferred_.clear();
  id_stack_.clear();
  root_anonymous_ = 0;
  cursor_.reset();
  cursor_hitbox_ = 0;
  TextStyle base;
  text_styles_.assign(1, base);
  offsets_.assign(1, Point<Pixels>{});
  masks_.assign(1, ContentMask{scale(Bounds<Pixels>{{}, viewport_}, scale_)});
  opacities_.assign(1, 1.0f);

  auto t0 = Clock::now();
  FrameArena::Scope arena_scope(&arena_);
  app_.update([&](App& cx) {
    dependencies_.insert(root_.id());
    AnyElement root = root_.render(*this, cx);
    OptionalSize avail{viewport_.width, viewport_.height};
    // The window's own dispatch node: the root of every path.
    push_dispatch_node();
    LayoutId root_id = root.request_layout(*this, cx);
    auto t1 = Clock::now();
    layout_.compute_layout(root_id, avail);
    auto t2 = Clock::now();
    root.prepaint_at(*this, cx, {});
    auto t3 = Clock::now();
    timings_.build = t1 - t0;
    timings_.layout = t2 - t1;
    timings_.prepaint = t3 - t2;
    // Deferred elements (menus, popovers) go on top, lowest priority first.
    std::stable_sort(deferred_.begin(), deferred_.end(), [](auto& a, auto& b) { return a.priority < b.priority; });
    std::vector<AnyElement> overlays;
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      dispatch_stack_.assign(1, static_cast<int>(deferred_[i].dispatch_parent));
      AnyElement el = std::move(deferred_[i].element);
      el.layout_and_prepaint(*this, cx, deferred_[i].origin, avail);
      overlays.push_back(std::move(el));
    }
    dispatch_stack_.assign(1, 0);
    if (active_drag_ && active_drag_->ghost) {
      AnyElement ghost(active_drag_->ghost);
      ghost.layout_and_prepaint(*this, cx, mouse_ - active_drag_->offset, avail);
      overlays.push_back(std::move(ghost));
    }
    dispatch_stack_.clear();
    // Styles were resolved for the hover of the last hit test; where the pointer is over
    // something else now (content moved under it), restyle, or draw again.
    if (hit_test() && !follow_hover(cx)) refresh();
    auto t4 = Clock::now();
    root.paint(*this, cx);
    for (auto& o : overlays) o.paint(*this, cx);
    timings_.paint = Clock::now() - t4;
  });
  // Every element of the frame is gone by now.
  hover_styles_.clear();
  hover_shown_.clear();
  arena_.reset();
  auto t5 = Clock::now();
  for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i)
    if (dispatch_nodes_[i].focus) focus_nodes_[dispatch_nodes_[i].focus] = static_cast<int>(i);
  // Element state not used by this frame is dropped.
  std::erase_if(states_, [&](const auto& kv) { return kv.second.frame != frame_; });
  scene_.finish();
  app_.platform().set_cursor_style(cursor_.value_or(CursorStyle::Arrow));
  PlatformInputHandler* h = input_handler();
  // Another field took the focus: switch the input method off and on again, so an unfinished
  // composition ends instead of carrying over into the new field.
  const std::optional<FocusId> input_focus = h ? focused_ : std::nullopt;
  if (input_focus && last_input_focus_ && input_focus != last_input_focus_) platform_->set_input_handler(nullptr);
  last_input_focus_ = input_focus;
  if (h) {
    platform_->set_input_handler(input_proxy_.get());
    // The input method's candidate window follows the caret.
    if (auto sel = h->selected_text_range())
      if (auto b = h->bounds_for_range(*sel)) platform_->update_ime_position(*b);
  } else {
    platform_->set_input_handler(nullptr);
  }
  platform_->draw(scene_);
  app_.text_system().end_frame();
  timings_.total = Clock::now() - t0;
  (void)t5;
  drawing_ = false;
  schedule_animation_timer();
  if (dirty_) platform_->request_frame();
  auto callbacks = std::move(after_frame_);
  after_frame_.clear();
  if (!callbacks.empty())
    app_.update([&](App& cx) {
      for (auto& f : callbacks) f(*this, cx);
    });
}

std::optional<Bounds<Pixels>> Window::bounds_of(std::string_view element_id) const {
  // The last element drawn with the id wins (an overlay over the tree).
  for (auto it = element_bounds_.rbegin(); it != element_bounds_.rend(); ++it)
    if (it->first == element_id) return it->second;
  return std::nullopt;
}

// ---- painting

void Window::paint_quad(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const Fill& fill,
                        const Edges<Pixels>& bw, Hsla border_color) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Quad q;
  q.bounds = scale(bounds, scale_);
  q.content_mask = masks_.back();
  if (!q.bounds.intersects(q.content_mask.bounds)) return;
  if (fill.gradient) {
    q.background.kind = Background::Kind::LinearGradient;
    q.background.angle = fill.gradient->angle;
    q.background.stop_count = static_cast<uint8_t>(std::min<std::size_t>(4, fill.gradient->stops.size()));
    for (int i = 0; i < q.background.stop_count; ++i)
      q.background.stops[i] = {fill.gradient->stops[i].first.to_rgba(), fill.gradient->stops[i].second};
  } else {
    q.background = Background::color(fill.color.to_rgba());
  }
  q.border_widths = {bw.top.value * scale_, bw.right.value * scale_, bw.bottom.value * scale_, bw.left.value * scale_};
  Rgba bc = border_color.to_rgba();
  q.border_colors = Edges<Rgba>::all(bc);
  q.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                    radii.bottom_left.value * scale_};
  q.opacity = opacities_.back();
  scene_.insert(std::move(q));
}

void Window::paint_quads(Point<Pixels> origin, std::span<const QuadPaint> quads) {
  const ContentMask& mask = masks_.back();
  if (mask.bounds.empty() || quads.empty()) return;  // clipped away whole
  const float sc = scale_, opacity = opacities_.back();
  const std::size_t first = scene_.begin_quad_run();
  DeviceBounds joint;
  bool any = false;
  // Many boxes share a few colours, and a colour's conversion costs more than the rest of a box.
  struct Converted {
    Hsla from;
    Rgba to;
  };
  std::array<Converted, 8> seen;
  std::size_t seen_n = 0, next = 0;
  auto rgba = [&](const Hsla& c) {
    for (std::size_t i = 0; i < seen_n; ++i)
      if (seen[i].from == c) return seen[i].to;
    const Rgba to = c.to_rgba();
    seen[next] = {c, to};
    next = (next + 1) % seen.size();
    if (seen_n < seen.size()) ++seen_n;
    return to;
  };
  for (const QuadPaint& qp : quads) {
    const Bounds<Pixels> at{{origin.x + qp.bounds.origin.x, origin.y + qp.bounds.origin.y}, qp.bounds.size};
    const DeviceBounds b = scale(at, sc);
    if (!b.intersects(mask.bounds)) continue;
    joint = any ? joint.union_with(b) : b;
    any = true;
    const float r = qp.radius.value * sc, bw = qp.border_width.value * sc;
    Quad q;
    q.bounds = b;
    q.content_mask = mask;
    q.background = Background::color(rgba(qp.fill));
    q.border_widths = Edges<float>::all(bw);
    q.border_colors = Edges<Rgba>::all(rgba(qp.border_color));
    q.corner_radii = Corners<float>::all(r);
    q.opacity = opacity;
    scene_.push_run_quad(std::move(q));
  }
  scene_.end_quad_run(first, joint);
}

void Window::paint_shadows(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const std::vector<BoxShadow>& shadows) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  for (auto& s : shadows) {
    Bounds<Pixels> b{{bounds.origin.x + s.offset.x - s.spread_radius, bounds.origin.y + s.offset.y - s.spread_radius},
                     {bounds.size.width + s.spread_radius * 2, bounds.size.height + s.spread_radius * 2}};
    Shadow sh;
    sh.bounds = scale(b, scale_);
    sh.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                       radii.bottom_left.value * scale_};
    sh.content_mask = masks_.back();
    sh.color = s.color.to_rgba();
    sh.blur_radius = s.blur_radius.value * scale_;
    sh.opacity = opacities_.back();
    scene_.insert(std::move(sh));
  }
}

namespace {
// std::floor, for coordinates in a window: without SSE4.1 the library's is a long sequence, and
// glyphs need two each. The same value for every float (below 2^23 a truncation corrects it;
// from there on floats are whole); the sign of a zero may differ, which no sum it enters shows.
[[gnu::always_inline]] inline float floor_coord(float v) {
  if (!(std::fabs(v) < 8388608.0f)) [[unlikely]] return std::floor(v);
  float t = static_cast<float>(static_cast<int32_t>(v));
  return t > v ? t - 1.0f : t;
}
// Where a glyph's bitmap lands; false when it has no ink or the content mask hides it. `x` is the
// glyph's origin in device pixels and `fy` the floor of its y there. `p` comes with its font, size
// and scale set; the glyph and its subpixel phase are filled in here.
[[gnu::always_inline]] inline bool place_glyph_in(TextSystem& ts, const DeviceBounds& mask, float x, float fy,
                                                  GlyphId glyph, RenderGlyphParams& p, DeviceBounds& b) {
  p.glyph = glyph;
  float fx = floor_coord(x);
  p.subpixel_x = static_cast<uint8_t>(std::min<int>(kSubpixelVariantsX - 1, static_cast<int>((x - fx) * kSubpixelVariantsX)));
  p.subpixel_y = 0;
  Bounds<int> rb = ts.glyph_raster_bounds(p);
  if (rb.size.width <= 0 || rb.size.height <= 0) return false;
  b = DeviceBounds{{fx + rb.origin.x, fy + rb.origin.y}, {static_cast<float>(rb.size.width), static_cast<float>(rb.size.height)}};
  return b.intersects(mask);
}
}  // namespace

bool Window::place_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, bool emoji,
                         RenderGlyphParams& p, DeviceBounds& b) {
  p.font = font;
  p.font_size = font_size.value;
  p.scale_factor = scale_;
  p.is_emoji = emoji;
  return place_glyph_in(app_.text_system(), masks_.back().bounds, origin.x.value * scale_,
                        floor_coord(origin.y.value * scale_), glyph, p, b);
}

void Window::paint_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, Hsla color, bool emoji) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  RenderGlyphParams p;
  DeviceBounds b;
  if (!place_glyph(origin, font, glyph, font_size, emoji, p, b)) return;
  if (emoji) {
    PolychromeSprite s;
    s.bounds = b;
    s.content_mask = masks_.back();
    s.source = p;
    s.opacity = opacities_.back();
    scene_.insert(std::move(s));
  } else {
    MonochromeSprite s;
    s.bounds = b;
    s.content_mask = masks_.back();
    s.color = color.to_rgba();
    s.source = p;
    s.opacity = opacities_.back();
    scene_.insert(std::move(s));
  }
}

void Window::paint_underline(Point<Pixels> origin, Pixels width, const UnderlineStyle& style, Hsla color) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Underline u;
  u.bounds = scale(Bounds<Pixels>{origin, {width, style.thickness}}, scale_);
  u.content_mask = masks_.back();
  u.color = style.color.value_or(color).to_rgba();
  u.wavy = style.wavy;
  u.opacity = opacities_.back();
  scene_.insert(std::move(u));
}

void Window::paint_svg(const Bounds<Pixels>& bounds, SharedString path, Hsla color, uint8_t quarter_turns) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  MonochromeSprite s;
  s.bounds = scale(bounds, scale_);
  s.bounds.origin = {std::floor(s.bounds.origin.x), std::floor(s.bounds.origin.y)};
  s.bounds.size = {std::round(s.bounds.size.width), std::round(s.bounds.size.height)};
  s.content_mask = masks_.back();
  s.color = color.to_rgba();
  s.source = SvgKey{std::move(path), {static_cast<int>(s.bounds.size.width), static_cast<int>(s.bounds.size.height)},
                    static_cast<uint8_t>(quarter_turns % 4)};
  s.opacity = opacities_.back();
  scene_.insert(std::move(s));
}

void Window::paint_image(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, std::shared_ptr<const RenderImage> image,
                         bool grayscale) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  PolychromeSprite s;
  s.bounds = scale(bounds, scale_);
  s.content_mask = masks_.back();
  s.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                    radii.bottom_left.value * scale_};
  s.grayscale = grayscale;
  s.source = std::move(image);
  s.opacity = opacities_.back();
  scene_.insert(std::move(s));
}

void Window::paint_line(Point<Pixels> origin, const LineLayout& line, Hsla color, std::size_t from, std::size_t to) {
  const LineColor all{from, to, color};
  paint_line_colors({origin.x - line.x_for_index(from), origin.y}, line, std::span<const LineColor>(&all, 1));
}

void Window::paint_line_colors(Point<Pixels> origin, const LineLayout& line, std::span<const LineColor> colors) {
  if (colors.empty()) return;
  Point<Pixels> baseline{origin.x, origin.y + line.ascent};
  // Glyphs whose ink cannot reach the content mask (the cut-off part of a truncated line, lines
  // scrolled out of a clipped box) are skipped before any raster query. No glyph's ink reaches
  // two ems from its origin, so the margin keeps every glyph that could show.
  // Copies: what every glyph of the line shares stays in registers, not reloaded after each store.
  const ContentMask content_mask = masks_.back();
  const DeviceBounds mask = content_mask.bounds;
  const float sc = scale_;
  if (mask.empty()) return;  // a box clipped away whole (a row scrolled out of its list)
  const float reach = 2 * line.font_size.value * sc;
  const float by = baseline.y.value * sc;
  if (by + reach <= mask.top() || by - reach >= mask.bottom()) return;
  // The line's glyphs share a mask and, not overlapping one another, a layer whatever their
  // colours: the scene orders them as one run (emoji, drawn from colour bitmaps, go one by one).
  const std::size_t first = scene_.begin_run();
  const float opacity = opacities_.back();
  TextSystem& ts = app_.text_system();
  RenderGlyphParams p;
  p.font_size = line.font_size.value;
  p.scale_factor = sc;
  p.is_emoji = false;
  // Glyphs on the baseline (nearly all) share the floor of their device y.
  const float fy_baseline = floor_coord(by);
  // The colour of the glyph before is nearly always that of the next: a search only on a change.
  const std::size_t lo = colors.front().from, hi = colors.back().to;
  std::size_t k = 0;
  std::size_t from = colors[0].from, to = colors[0].to;
  Rgba rgba = colors[0].color.to_rgba();
  DeviceBounds joint;
  bool any = false;
  for (auto& run : line.runs) {
    p.font = run.font;
    for (auto& g : run.glyphs) {
      if (g.index < from || g.index >= to) [[unlikely]] {
        if (g.index < lo || g.index >= hi || colors.size() == 1) continue;
        std::size_t j = k;
        if (g.index >= to) {
          while (j + 1 < colors.size() && colors[j].to <= g.index) ++j;
        } else {  // right to left: an earlier colour
          auto it = std::upper_bound(colors.begin(), colors.end(), g.index,
                                     [](std::size_t ix, const LineColor& c) { return ix < c.from; });
          j = static_cast<std::size_t>(it - colors.begin()) - 1;
        }
        if (g.index < colors[j].from || g.index >= colors[j].to) continue;  // between two
        k = j, from = colors[k].from, to = colors[k].to;
        rgba = colors[k].color.to_rgba();
      }
      float gx = (baseline.x + g.position.x).value * sc;
      if (gx - reach >= mask.right() || gx + reach <= mask.left()) continue;
      if (g.is_emoji) {
        paint_glyph(baseline + g.position, run.font, g.id, line.font_size, colors[k].color, true);
        continue;
      }
      const float fy = g.position.y.value == 0 ? fy_baseline : floor_coord((baseline.y + g.position.y).value * sc);
      DeviceBounds b;
      if (!place_glyph_in(ts, mask, gx, fy, g.id, p, b)) continue;
      joint = any ? joint.union_with(b) : b;
      any = true;
      // Written whole: a sprite made empty first is zeroed and then written again.
      scene_.push_run_sprite(MonochromeSprite{0, b, content_mask, rgba, MonochromeSource(p), opacity});
    }
  }
  scene_.end_run(first, joint);
}

void Window::paint_path(std::vector<std::vector<Point<Pixels>>> contours, Hsla color, bool fill, Pixels stroke_width,
                        std::vector<Pixels> dashes) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Path p;
  p.mode = fill ? Path::Mode::Fill : Path::Mode::Stroke;
  for (auto& c : contours) {
    std::vector<DevicePoint> pts;
    pts.reserve(c.size());
    for (auto& pt : c) pts.push_back(scale(pt, scale_));
    p.contours.push_back(std::move(pts));
  }
  p.stroke_width = stroke_width.value * scale_;
  for (auto d : dashes) p.dashes.push_back(d.value * scale_);
  p.content_mask = masks_.back();
  p.color = color.to_rgba();
  p.opacity = opacities_.back();
  scene_.insert(std::move(p));
}

void Window::paint_contours(std::span<const Point<Pixels>> points, std::span<const std::size_t> ends, Hsla color,
                            bool fill, Pixels stroke_width, std::span<const Pixels> dashes) {
  if (masks_.back().bounds.empty() || ends.empty()) return;  // clipped away whole
  Path p;
  p.mode = fill ? Path::Mode::Fill : Path::Mode::Stroke;
  p.contours.reserve(ends.size());
  const float sc = scale_;
  // The bounds made with the copy: the scene would walk every point again for them.
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  std::size_t from = 0;
  for (std::size_t end : ends) {
    std::vector<DevicePoint>& pts = p.contours.emplace_back(end - from);
    DevicePoint* out = pts.data();
    for (; from < end; ++from) {
      const DevicePoint q = scale(points[from], sc);
      *out++ = q;
      l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    }
  }
  p.stroke_width = stroke_width.value * scale_;
  p.dashes.reserve(dashes.size());
  for (auto d : dashes) p.dashes.push_back(d.value * scale_);
  p.content_mask = masks_.back();
  p.color = color.to_rgba();
  p.opacity = opacities_.back();
  if (l > r) return;  // no points
  const float pad = fill ? 0 : p.stroke_width / 2;
  const DeviceBounds bounds = DeviceBounds::from_corners({l - pad, t - pad}, {r + pad, b + pad});
  scene_.insert(std::move(p), bounds);
}

}  // namespace gui
