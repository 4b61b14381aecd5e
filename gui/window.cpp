#include "gui/window.h"

#include <algorithm>
#include <cmath>

#include "gui/hover_leave.h"

namespace gui {

namespace {
uint64_t hash_combine(uint64_t seed, std::string_view s) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h ? h : 1;
}

// Where the pointer sits within a drag ghost. The grab point within the source is kept where
// it falls inside the ghost (a ghost the size of its source stays where it was taken); a ghost
// smaller than its source along an axis is centred on the pointer, so it is always under it.
Point<Pixels> ghost_grab(Point<Pixels> grab, Size<Pixels> ghost) {
  auto axis = [](Pixels at, Pixels extent) {
    return at >= px(0) && at <= extent ? at : Pixels(extent.value / 2);
  };
  return {axis(grab.x, ghost.width), axis(grab.y, ghost.height)};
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
    if (is_dirty()) draw();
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

void Window::repaint(EntityId owner) {
  const bool kept = std::any_of(patches_.begin(), patches_.end(), [&](const AnimationPatch& p) { return p.owner == owner; });
  if (drawing_ || !kept) {
    refresh();
    return;
  }
  if (std::find(repaints_.begin(), repaints_.end(), owner) != repaints_.end()) return;
  repaints_.push_back(owner);
  if (repaints_.size() == 1) platform_->request_frame();
}

void Window::on_next_frame(std::function<void(Window&, App&)> f) {
  next_frame_.push_back(std::move(f));
  request_animation_frame();
}

void Window::after_frame(std::function<void(Window&, App&)> f) { after_frame_.push_back(std::move(f)); }

void Window::request_animation_frame(std::string_view who) {
  if (!alone_request_) full_frame_asked_ = true;
  note_frame_cause("animation", who);
  animation_requested_ = true;
  platform_->request_frame();
}

void Window::request_animation_frame(Duration interval, std::string_view who) {
  if (!alone_request_) full_frame_asked_ = true;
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

bool Window::focus_next(std::optional<FocusId> within) { return focus_step(true, within); }
bool Window::focus_previous(std::optional<FocusId> within) { return focus_step(false, within); }

bool Window::focus_step(bool forward, std::optional<FocusId> within) {
  if (dirty_ && frame_ == 0) draw();
  auto order = tab_order();
  if (within)
    order.erase(std::remove_if(order.begin(), order.end(), [&](FocusId f) { return f == *within || !focus_contains(*within, f); }),
                order.end());
  if (order.empty()) return false;
  const std::size_t n = order.size();
  std::size_t at = forward ? 0 : n - 1;
  if (focused_) {
    auto it = std::find(order.begin(), order.end(), *focused_);
    if (it != order.end()) {
      const auto i = static_cast<std::size_t>(it - order.begin());
      at = forward ? (i + 1) % n : (i + n - 1) % n;
    } else if (auto from_place = stop_from_focus_place(order, forward)) {
      at = static_cast<std::size_t>(std::find(order.begin(), order.end(), *from_place) - order.begin());
    } else if (int node = focus_node(); node >= 0) {
      // The focus is no stop (or not drawn: its nearest drawn ancestor stands for it): the first
      // stop after it in tree order, or the last before it.
      if (forward) {
        for (std::size_t i = 0; i < n; ++i)
          if (focus_nodes_.at(order[i]) > node) {
            at = i;
            break;
          }
      } else {
        for (std::size_t i = n; i-- > 0;)
          if (focus_nodes_.at(order[i]) < node) {
            at = i;
            break;
          }
      }
    }
  }
  focus_id(order[at]);
  return true;
}

bool Window::focus_within(FocusId ancestor) const {
  if (!focused_) return false;
  if (focus_nodes_.count(*focused_)) return focus_contains(ancestor, *focused_);
  if (focus_lineage_.empty() || focus_lineage_.back() != *focused_) return ancestor == *focused_;
  return std::find(focus_lineage_.begin(), focus_lineage_.end(), ancestor) != focus_lineage_.end();
}

void Window::note_focus_place() {
  if (!focused_) return;
  auto drawn = focus_nodes_.find(*focused_);
  if (drawn == focus_nodes_.end()) return;  // not drawn: the place it had holds
  const auto order = tab_order();
  const std::size_t n = order.size();
  // The first stop after it and the last before it: its neighbours when it is a stop, else by
  // tree order around its element.
  std::size_t next = n, prev = n;
  auto it = std::find(order.begin(), order.end(), *focused_);
  if (it != order.end()) {
    next = static_cast<std::size_t>(it - order.begin()) + 1;
    prev = static_cast<std::size_t>(it - order.begin()) + n - 1;
  } else {
    for (std::size_t i = 0; i < n && next == n; ++i)
      if (focus_nodes_.at(order[i]) > drawn->second) next = i;
    for (std::size_t i = n; i-- > 0 && prev == n;)
      if (focus_nodes_.at(order[i]) < drawn->second) prev = i;
    if (prev == n) prev = n - 1;
  }
  focus_place_.focus = *focused_;
  focus_place_.after.clear();
  focus_place_.before.clear();
  for (std::size_t k = 0; k < n; ++k) {
    if (FocusId f = order[(next + k) % n]; f != *focused_) focus_place_.after.push_back(f);
    if (FocusId f = order[(prev + n - k) % n]; f != *focused_) focus_place_.before.push_back(f);
  }
}

std::optional<FocusId> Window::stop_from_focus_place(const std::vector<FocusId>& order, bool forward) const {
  if (!focused_ || focus_place_.focus != *focused_ || focus_nodes_.count(*focused_)) return std::nullopt;
  for (FocusId f : forward ? focus_place_.after : focus_place_.before)
    if (std::find(order.begin(), order.end(), f) != order.end()) return f;
  return std::nullopt;
}

int Window::focus_node() const {
  if (!focused_) return -1;
  if (auto it = focus_nodes_.find(*focused_); it != focus_nodes_.end()) return it->second;
  if (focus_lineage_.empty() || focus_lineage_.back() != *focused_) return -1;
  for (std::size_t i = focus_lineage_.size() - 1; i-- > 0;)
    if (auto it = focus_nodes_.find(focus_lineage_[i]); it != focus_nodes_.end()) return it->second;
  return -1;
}

void Window::note_focus_lineage() {
  if (!focused_) return focus_lineage_.clear();
  auto it = focus_nodes_.find(*focused_);
  if (it == focus_nodes_.end()) {
    // Not drawn: the lineage of an earlier frame holds, if it is this focus's.
    if (!focus_lineage_.empty() && focus_lineage_.back() != *focused_) focus_lineage_.clear();
    return;
  }
  focus_lineage_.clear();
  for (int n = it->second; n >= 0; n = dispatch_nodes_[n].parent)
    if (FocusId f = dispatch_nodes_[n].focus; f && (focus_lineage_.empty() || focus_lineage_.back() != f)) focus_lineage_.push_back(f);
  std::reverse(focus_lineage_.begin(), focus_lineage_.end());
}

std::optional<Bounds<Pixels>> Window::focused_bounds() const {
  if (!focused_) return std::nullopt;
  auto it = focus_nodes_.find(*focused_);
  if (it == focus_nodes_.end()) return std::nullopt;
  return dispatch_nodes_[it->second].bounds;
}

bool Window::reveal_focused() {
  if (!focused_) return false;
  auto it = focus_nodes_.find(*focused_);
  if (it == focus_nodes_.end()) return false;
  const DispatchNode& n = dispatch_nodes_[it->second];
  if (n.scroll_scope < 0 || n.scroll_scope >= static_cast<int>(scroll_scopes_.size())) return true;
  ScrollScope& s = scroll_scopes_[n.scroll_scope];
  // In the content's coordinates, along each axis: the least move that shows the element whole
  // with a quarter rem around it (where a focus ring stands), its start when it is larger than
  // the view.
  const Pixels margin = rem_size_ * 0.25f;
  auto axis = [margin](Pixels start, Pixels length, Pixels view_start, Pixels view_length, Pixels offset, Pixels max_offset) {
    Pixels a = start - view_start + offset - margin, b = a + length + margin * 2.0f, o = offset;
    if (b > o + view_length) o = b - view_length;
    if (a < o) o = a;
    return gui::max(px(0), gui::min(o, max_offset));
  };
  Point<Pixels> o{axis(n.bounds.left(), n.bounds.size.width, s.viewport.left(), s.viewport.size.width, s.offset.x, s.max.width),
                  axis(n.bounds.top(), n.bounds.size.height, s.viewport.top(), s.viewport.size.height, s.offset.y, s.max.height)};
  if (o == s.offset) return true;
  s.offset = o;
  if (s.handle) s.handle->offset = o;
  else scroll_requests_[s.key] = o;
  refresh();
  return true;
}

std::vector<int> Window::focus_path() const {
  std::vector<int> path;
  int node = focus_node();
  if (node < 0 && !dispatch_nodes_.empty()) {
    // Nothing focused: the root element's own node (the first child of the window's node), and
    // below it the nodes that hold all the others (a program's frame inside a root of its own),
    // down to the first that branches: their contexts are the whole window's.
    node = 0;
    for (std::size_t i = 1; i < dispatch_nodes_.size(); ++i)
      if (dispatch_nodes_[i].parent == 0) {
        node = static_cast<int>(i);
        break;
      }
    for (int only = -1; node > 0; node = only, only = -1) {
      bool branches = false;
      for (std::size_t i = static_cast<std::size_t>(node) + 1; i < dispatch_nodes_.size() && !branches; ++i)
        if (dispatch_nodes_[i].parent == node) {
          if (only >= 0) branches = true;
          only = static_cast<int>(i);
        }
      if (branches || only < 0) break;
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

void Window::leave_focus() {
  if (!focused_) return;
  note_focus_place();  // from the last frame, while it is still the focus
  if (focus_lineage_.empty() || focus_lineage_.back() != *focused_) return;
  const FocusId f = *focused_;
  std::erase_if(left_focuses_, [&](const LeftFocus& l) { return l.lineage.back() == f; });
  left_focuses_.push_back({focus_lineage_, focus_place_.focus == f ? focus_place_ : FocusPlace{}});
  if (left_focuses_.size() > 8) left_focuses_.erase(left_focuses_.begin());
}

void Window::focus_id(FocusId id) {
  if (focused_ == id) return;  // already focused: nothing happens
  auto old = focused_;
  leave_focus();
  focused_ = id;
  focus_place_ = {};
  // A focus given back (a menu or dialog closed) whose element went meanwhile: keys and Tab go
  // on from where it last was.
  if (!focus_nodes_.count(id))
    for (auto it = left_focuses_.rbegin(); it != left_focuses_.rend(); ++it)
      if (it->lineage.back() == id) {
        focus_lineage_ = it->lineage;
        focus_place_ = it->place;
        break;
      }
  note_focus_lineage();
  pending_keys_.clear();
  reveal_pending_.reset();
  if (key_dispatch_depth_ > 0 && !reveal_focused()) reveal_pending_ = id;
  fire_focus_change(old);
  refresh();
}

void Window::blur() {
  if (!focused_) return;
  auto old = focused_;
  leave_focus();
  focused_.reset();
  focus_lineage_.clear();
  focus_place_ = {};
  reveal_pending_.reset();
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

Window::FrameMarks Window::frame_marks() const {
  return {hitboxes_.size(), dispatch_nodes_.size(), mouse_listeners_->fns.size(), deferred_.size(), hover_styles_.size(),
          input_handlers_.size(), element_bounds_.size(), groups_.size(), cursor_.has_value()};
}

bool Window::draw_animations_alone() {
  if (dirty_ || full_frame_asked_ || patches_.empty() || !next_frame_.empty() || !after_frame_.empty() || active_drag_)
    return false;
  // A frame only repaints asked for leaves the animations, and their next frame's time, as they are.
  const bool animate = animation_requested_ || repaints_.empty();
  const bool repainted = !repaints_.empty();
  drawing_ = true;
  frame_time_ = app_.now();
  if (animate) {
    animation_requested_ = false;
    animation_due_.reset();
    due_causes_.clear();
  }
  const auto t0 = Clock::now();
  const FrameMarks before = frame_marks();
  bool ok = true;
  {
    FrameArena::Scope arena_scope(&arena_);
    app_.update([&](App& cx) {
      // The last frame's layout stays for what reads it between frames.
      std::swap(layout_, patch_layout_);
      for (AnimationPatch& p : patches_) {
        if (p.owner ? std::find(repaints_.begin(), repaints_.end(), p.owner) == repaints_.end() : !animate) continue;
        layout_.clear();
        text_styles_.assign(1, p.text_style);
        offsets_.assign(1, Point<Pixels>{});
        masks_.assign(1, p.mask);
        opacities_.assign(1, p.opacity);
        id_stack_ = p.ids;
        patch_scene_.clear();
        AnyElement child = p.rebuild(*this, cx);
        child.layout_and_prepaint(*this, cx, p.bounds.origin, OptionalSize{p.bounds.size.width, p.bounds.size.height});
        const Bounds<Pixels> b = child.bounds();
        if (b.origin.x != p.bounds.origin.x || b.origin.y != p.bounds.origin.y || b.size.width != p.bounds.size.width ||
            b.size.height != p.bounds.size.height) {
          ok = false;
          break;
        }
        std::swap(scene_, patch_scene_);
        child.paint(*this, cx);
        std::swap(scene_, patch_scene_);
        if (!(frame_marks() == before) || !scene_.replace_band(p.region, p.base, patch_scene_)) {
          ok = false;
          break;
        }
      }
      std::swap(layout_, patch_layout_);
    });
    hover_styles_.resize(std::min(hover_styles_.size(), before.hover_styles));
    element_bounds_.resize(std::min(element_bounds_.size(), before.bounds));
  }
  arena_.reset();
  id_stack_.clear();
  repaints_.clear();
  drawing_ = false;
  if (!ok) {
    // The scene may be half swapped: a whole frame follows at once, from nothing of this one.
    full_frame_asked_ = true;
    return false;
  }
  if (app_.frame_meter()) {
    ++meter_.frames;
    if (pending_causes_.empty()) pending_causes_.emplace_back("unknown");
    for (auto& c : pending_causes_) ++meter_.causes[c];
  }
  pending_causes_.clear();
  ++frame_;
  // A repainted part may have moved the caret: the input method's window follows it.
  if (PlatformInputHandler* h = repainted ? input_handler() : nullptr)
    if (auto sel = h->selected_text_range())
      if (auto b = h->bounds_for_range(*sel)) platform_->update_ime_position(*b);
  platform_->draw(scene_);
  app_.text_system().end_frame();
  timings_ = {};
  timings_.total = Clock::now() - t0;
  schedule_animation_timer();
  if (dirty_) platform_->request_frame();
  run_after_frame();
  return true;
}

void Window::run_after_frame() {
  auto callbacks = std::move(after_frame_);
  after_frame_.clear();
  if (!callbacks.empty())
    app_.update([&](App& cx) {
      for (auto& f : callbacks) f(*this, cx);
    });
}

void Window::draw() {
  if (drawing_ || !root_) return;
  if (draw_animations_alone()) return;
  full_frame_asked_ = false;
  patches_.clear();
  repaints_.clear();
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
  global_dependencies_.clear();
  hitboxes_.clear();
  prev_groups_ = std::move(groups_);
  groups_.clear();
  element_bounds_.clear();
  if (mouse_listeners_.use_count() == 1) mouse_listeners_->clear();
  else mouse_listeners_ = std::make_shared<MouseListeners>();  // a dispatch still runs the last frame's
  note_focus_place();
  dispatch_nodes_.clear();
  dispatch_stack_.clear();
  focus_nodes_.clear();
  scroll_scopes_.clear();
  scroll_scope_stack_.clear();
  input_handlers_.clear();
  deferred_.clear();
  id_stack_.clear();
  root_anonymous_ = 0;
  cursor_.reset();
  cursor_hitbox_ = 0;
  text_styles_.assign(1, base_text_style_);
  offsets_.assign(1, Point<Pixels>{});
  masks_.assign(1, ContentMask{scale(Bounds<Pixels>{{}, viewport_}, scale_)});
  opacities_.assign(1, 1.0f);

  auto t0 = Clock::now();
  bool hover_moved = false;
  FrameArena::Scope arena_scope(&arena_);
  app_.update([&](App& cx) {
    frame_reads_.clear();
    frame_global_reads_.clear();
    struct Reads {
      Reads(std::vector<EntityId>* to, std::vector<std::type_index>* globals) {
        detail::frame_reads = to;
        detail::frame_global_reads = globals;
      }
      ~Reads() {
        detail::frame_reads = nullptr;
        detail::frame_global_reads = nullptr;
      }
    } reads(&frame_reads_, &frame_global_reads_);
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
    text_styles_.assign(1, base_text_style_);
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      dispatch_stack_.assign(1, static_cast<int>(deferred_[i].dispatch_parent));
      AnyElement el = std::move(deferred_[i].element);
      el.layout_and_prepaint(*this, cx, deferred_[i].origin, avail);
      overlays.push_back(std::move(el));
    }
    dispatch_stack_.assign(1, 0);
    if (active_drag_ && active_drag_->ghost) {
      AnyElement ghost(active_drag_->ghost);
      Size<Pixels> size = ghost.layout_as_root(*this, cx, avail);
      ghost.prepaint_at(*this, cx, mouse_ - ghost_grab(active_drag_->offset, size));
      overlays.push_back(std::move(ghost));
    }
    dispatch_stack_.clear();
    // Styles were resolved for the hover of the last hit test; where the pointer is over
    // something else now (content moved under it), restyle, or draw again.
    if (hit_test()) {
      hover_moved = true;
      if (!follow_hover(cx)) refresh();
    }
    auto t4 = Clock::now();
    root.paint(*this, cx);
    for (auto& o : overlays) o.paint(*this, cx);
    timings_.paint = Clock::now() - t4;
    dependencies_.insert(frame_reads_.begin(), frame_reads_.end());
    global_dependencies_.insert(frame_global_reads_.begin(), frame_global_reads_.end());
  });
  // Every element of the frame is gone by now.
  hover_styles_.clear();
  hover_shown_.clear();
  arena_.reset();
  auto t5 = Clock::now();
  for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i)
    if (dispatch_nodes_[i].focus) focus_nodes_[dispatch_nodes_[i].focus] = static_cast<int>(i);
  note_focus_lineage();
  // An offset asked of a container this frame did not draw lapses.
  scroll_requests_.clear();
  if (reveal_pending_ && reveal_pending_ == focused_ && reveal_focused()) reveal_pending_.reset();
  // Element state not used by this frame is dropped. A hovered element that stopped being drawn
  // (scrolled out of a list, taken out of the tree) hears its leave, as if the pointer had left it.
  std::vector<std::function<void(const bool&, Window&, App&)>> owed_leaves;
  for (auto it = states_.begin(); it != states_.end();) {
    if (it->second.frame == frame_) {
      ++it;
      continue;
    }
    if (auto leave = detail::take_owed_leave(it->second.value)) owed_leaves.push_back(std::move(leave));
    it = states_.erase(it);
  }
  if (!owed_leaves.empty())
    app_.defer([wid = id_, leaves = std::move(owed_leaves)](App& cx) {
      if (Window* w = cx.window(wid))
        for (const auto& leave : leaves) leave(false, *w, cx);
    });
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
  run_after_frame();
  // The listeners of this frame hear what its hit test found: a row scrolled under the pointer
  // is entered, the one scrolled away left (its hover card and tooltip go).
  if (hover_moved) dispatch_hover_moved();
}

std::optional<Bounds<Pixels>> Window::bounds_of(std::string_view element_id) const {
  // The last element drawn with the id wins (an overlay over the tree).
  for (auto it = element_bounds_.rbegin(); it != element_bounds_.rend(); ++it)
    if (it->first == element_id) return it->second;
  return std::nullopt;
}

}  // namespace gui
