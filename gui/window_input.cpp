// A window's input: keystrokes through the key bindings and listeners, mouse events through the
// hitboxes and hover, and in-process drags.
#include "gui/window.h"

#include <algorithm>
#include <cmath>

#include "gui/press.h"

namespace gui {

namespace press {
namespace {
// One flag for each thread, not for each window. A press clears it before its listeners run and
// reads it once they are done, so it tells only whether something claimed that one press.
thread_local bool taken_flag = false;
}
void begin() { taken_flag = false; }
void taken() { taken_flag = true; }
bool was_taken() { return taken_flag; }
}  // namespace press

// ---- keys

bool Window::run_key_listeners(const KeyDownEvent& e, const std::vector<int>& path, DispatchPhase phase) {
  // Each pass starts with propagation on, so a stop from an earlier dispatch does not carry over.
  // A listener that turns it off ends the pass at once, skipping the node's remaining listeners
  // too, and the return value reports that stop.
  propagate_event_ = true;
  bool any = false;
  app_.update([&](App& cx) {
    auto visit = [&](int n) {
      const auto& own = dispatch_nodes_[n].key_down;
      // Nodes without a listener for this phase are passed over before the copy below is made;
      // true means go on to the next node.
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
  // Held keys were a prefix of some binding in the old keymap and may lead nowhere in the new one,
  // so they are dropped rather than replayed.
  if (keymap_version_ != app_.keymap().version()) {
    keymap_version_ = app_.keymap().version();
    pending_keys_.clear();
  }
  // Escape during a drag is used up here, before listeners and bindings can see it.
  if (active_drag_ && e.keystroke.key == "escape") {
    cancel_drag();
    return true;
  }
  return dispatch_keystroke(e, true);
}

// One key goes through capture listeners, then the keymap, then bubble listeners. Replayed keys
// come with both flags false: they must not be held a second time, and capture listeners already
// heard them when they were typed.
bool Window::dispatch_keystroke(const KeyDownEvent& e, bool allow_pending, bool capture) {
  auto path = focus_path();
  if (capture && run_key_listeners(e, path, DispatchPhase::Capture)) return true;
  std::vector<KeyContext> contexts = context_stack();

  // The match runs on a copy with the new key appended; the held keys change only once the outcome
  // is known.
  std::vector<Keystroke> input = pending_keys_;
  input.push_back(e.keystroke);
  Keymap::Match m = app_.keymap().match(input, contexts);
  // Waiting wins over a complete match. With "a" and "a b" both bound, pressing a is held even
  // though it has a binding, and flush_pending_keys runs that binding if no b follows in time.
  if (allow_pending && m.pending) {
    pending_keys_ = std::move(input);
    // Without a further key the sequence ends after the time-out.
    pending_timeout_ = app_.spawn([id = id_, n = pending_keys_.size()](AsyncApp cx) -> Task<void> {
      co_await cx.timer(cx.app()->key_sequence_timeout());
      cx.update([&](App& app) {
        // The window is looked up by id because it may have closed during the wait. The size check
        // leaves a sequence that has grown alone: a timer begun with one held key finds two and
        // does nothing.
        if (Window* w = app.window(id); w && w->pending_keys_.size() == n) w->flush_pending_keys();
      });
    });
    return true;
  }
  if (!m.bindings.empty()) {
    // Cleared before any action runs, so that a keystroke dispatched from within an action is not
    // appended to this finished sequence.
    pending_keys_.clear();
    pending_timeout_.reset();
    for (const KeyBinding* b : m.bindings) {
      auto action = b->action_ptr();  // the keymap may change while dispatching
      if (dispatch_action_on_path(*action, path)) return true;
    }
  } else if (!pending_keys_.empty()) {
    // The sequence broke: replay its keys on their own, then this one afresh.
    auto replay = std::move(pending_keys_);
    // A moved-from vector has no guaranteed content, and the nested calls below build their input
    // from this member. With a held and x breaking the sequence, a is matched alone, then x is
    // matched alone and may itself begin a new sequence.
    pending_keys_.clear();
    pending_timeout_.reset();
    for (auto& k : replay) dispatch_keystroke(KeyDownEvent{k, false}, false, false);
    return dispatch_keystroke(e, true, false);
  }
  // Reached when nothing matched, and also when bindings matched but none of their actions was
  // handled.
  return run_key_listeners(e, path, DispatchPhase::Bubble);
}

void Window::flush_pending_keys() {
  auto keys = std::move(pending_keys_);
  pending_keys_.clear();
  if (keys.empty()) return;
  // The time-out gets here outside dispatch_input, which raises this depth for a key-down, so it
  // is raised here as well. The guard lowers it again on each way out.
  ++key_dispatch_depth_;
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{key_dispatch_depth_};
  auto path = focus_path();
  // Only complete bindings count now; whether a longer sequence is still possible is ignored, as
  // the wait is over.
  auto m = app_.keymap().match(keys, context_stack());
  for (const KeyBinding* b : m.bindings) {
    auto action = b->action_ptr();
    if (dispatch_action_on_path(*action, path)) return;
  }
  // No action took the sequence, so its keys are dispatched one at a time, in the order typed.
  for (auto& k : keys) dispatch_keystroke(KeyDownEvent{k, false}, false, false);
}

// ---- input

namespace {
// Names are looked up by the variant's index, so they must stand in the order of its alternatives.
// The assertion checks their number, not their order.
const char* input_cause(const PlatformInput& input) {
  static constexpr const char* kNames[] = {"input key-down", "input key-up", "input modifiers", "input mouse-down",
                                           "input mouse-up", "input mouse-move", "input mouse-exit", "input scroll",
                                           "input file-drop", "input pinch"};
  static_assert(std::size(kNames) == std::variant_size_v<PlatformInput>);
  return kNames[input.index()];
}
}  // namespace

bool Window::dispatch_input(const PlatformInput& input) {
  // Hit testing and dispatch use the hitboxes, nodes and listeners of the last drawn frame, so a
  // missing or outdated frame is drawn first.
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
          ++key_dispatch_depth_;
          handled = dispatch_key_down(e);
          --key_dispatch_depth_;
        } else if constexpr (std::is_same_v<E, KeyUpEvent>) {
          auto path = focus_path();
          app_.update([&](App& cx) {
            // Key-up listeners run from the end of the path to its start. Nothing here checks
            // propagation, so one cannot stop the next, and the event is reported as unhandled.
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
          pointer_known_ = e.phase != FileDropEvent::Phase::Exited;
          const bool external = active_drag_ && active_drag_->type == typeid(ExternalPaths);
          // A drop may come with no external drag under way; one is started then, so that the
          // release below has something to deliver.
          if (e.phase == FileDropEvent::Phase::Entered || (e.phase == FileDropEvent::Phase::Dropped && !external)) {
            active_drag_ = ActiveDrag{typeid(ExternalPaths), std::make_shared<ExternalPaths>(ExternalPaths{e.paths, e.mime_types}), {}, {}};
          } else if (e.phase == FileDropEvent::Phase::Dropped && external) {
            // Window systems hand the paths over only at the drop.
            auto& value = *static_cast<ExternalPaths*>(active_drag_->value.get());
            // Empty lists at the drop keep what the drag already carried.
            if (!e.paths.empty()) value.paths = e.paths;
            if (!e.mime_types.empty()) value.mime_types = e.mime_types;
          }
          if (hit_test()) refresh();
          if (e.phase == FileDropEvent::Phase::Dropped) {
            // The drop is played as a left-button release, so the mouse listeners receive it like
            // the end of an in-process drag. The drag is cleared only afterwards, since they need
            // its value.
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
            // A point far outside any ordinary hitbox, so the hit test below finds nothing
            // hovered.
            mouse_ = {px(-1e6f), px(-1e6f)};
          }
          pointer_known_ = !std::is_same_v<E, MouseExitEvent>;
          // Hover is brought up to date before the listeners run, because they may ask which
          // hitbox is under the pointer.
          if (hit_test()) refresh();
          if constexpr (std::is_same_v<E, MouseDownEvent>) {
            press::begin();
            // Compared after the dispatch: if a listener moved the focus, that choice stands.
            const std::optional<FocusId> before = focused_;
            dispatch_mouse(input);
            // A press on the empty page ends the editing of a field as leaving it any other way
            // does, so a field that commits on blur sees it; the nearest focusable ancestor takes
            // the focus, and with it keeps its key context.
            // A press inside the focused element itself (a menu's padding, a field's margin) leaves
            // the focus where it is.
            if (!press::was_taken() && focused_ && focused_ == before) {
              if (auto it = focus_nodes_.find(*focused_);
                  it != focus_nodes_.end() && !dispatch_nodes_[it->second].bounds.contains(e.position)) {
                std::optional<FocusId> up;
                // Climbs from the focused node's parent until a different focus is found; a
                // negative parent ends the climb, and the focus is then dropped.
                for (int n = dispatch_nodes_[it->second].parent; n >= 0 && !up; n = dispatch_nodes_[n].parent)
                  if (FocusId f = dispatch_nodes_[n].focus; f && f != *focused_) up = f;
                if (up) focus_id(*up);
                else blur();
              }
            }
          } else {
            dispatch_mouse(input);
          }
          // A pointer gone from the window rests on nothing: what it hovered hears its leave (a
          // hover card, a tooltip go) now, not when it comes back.
          if constexpr (std::is_same_v<E, MouseExitEvent>) dispatch_hover_move();
          if constexpr (std::is_same_v<E, MouseUpEvent>) {
            // The button and the drag outlive the dispatch so that release listeners can still see
            // them. A drag that nobody accepted ends here too.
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

// Walks the hitboxes from last to first, so later ones count as in front, and stops at one that
// occludes. With 0, 1 and 2 all under the pointer and 1 occluding, the result is 2, 1. Returns
// true only if the set of hovered keys changed, though the hovered ids are replaced either way.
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
  // Ids are positions in the current hitbox list, so keys are what is compared with the previous
  // test. A zero key means none and is left out.
  std::unordered_set<uint64_t> keys;
  for (HitboxId id : hovered)
    if (hitboxes_[id].key) keys.insert(hitboxes_[id].key);
  hovered_hitboxes_ = std::move(hovered);
  if (keys == hovered_keys_) return false;
  hovered_keys_ = std::move(keys);
  return true;
}

// False as soon as one shown hover is no longer under the pointer or one element cannot follow the
// change. Entries whose element was forgotten are skipped.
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
  // The position plus one, so zero can mean no entry: the first element noted gets 1 and lives at
  // index 0.
  div.hover_entry_ = static_cast<uint32_t>(hover_styles_.size());
  div.hover_window_ = this;
}

void Window::forget_hover_style(const Div::Data* div) {
  const uint32_t ix = div->hover_entry_;
  // The entry is emptied, not erased, since erasing would shift the positions other elements hold.
  // The range and pointer checks turn a number that no longer fits the list into a no-op.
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
    // Each listener is called in both phases, in order for capture and in reverse for bubble. A
    // stop during capture leaves the whole update, so no bubble call follows.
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

void Window::dispatch_hover_moved() {
  // After the pointer has left, its position is only a placeholder. The exit branch of
  // dispatch_input therefore calls dispatch_hover_move directly, as this check would already
  // refuse it.
  if (pointer_known_) dispatch_hover_move();
}

void Window::dispatch_hover_move() {
  const char* outer_scope = cause_scope_;
  cause_scope_ = "hover";
  // It may run inside another dispatch (a listener that draws): that one's propagation stands.
  const bool propagate = propagate_event_;
  std::optional<MouseButton> pressed = pressed_button_;
  if (!pressed && active_drag_) pressed = MouseButton::Left;  // files dragged in from elsewhere
  const bool outer_hover_only = hover_only_;
  hover_only_ = true;
  // Replays the pointer where it rests as a move, so listeners re-evaluate hover without real
  // input. The flag set above marks it as hover only, and its former value returns afterwards
  // because these calls can nest.
  dispatch_mouse(PlatformInput(MouseMoveEvent{mouse_, pressed, modifiers_}));
  hover_only_ = outer_hover_only;
  propagate_event_ = propagate;
  cause_scope_ = outer_scope;
}

void Window::set_cursor_style(CursorStyle style, HitboxId hitbox) {
  // The highest hovered hitbox id decides, and on a tie the later call wins. After a style from
  // hitbox 5, one from hitbox 3 is ignored.
  if (is_hitbox_hovered(hitbox) && (!cursor_ || hitbox >= cursor_hitbox_)) {
    cursor_ = style;
    cursor_hitbox_ = hitbox;
  }
}

// ---- drag and drop

void Window::start_drag(std::type_index type, std::shared_ptr<void> value, AnyView ghost, Point<Pixels> offset) {
  // Replaces any drag already running. The value is untyped, so the type stored beside it is what
  // a receiver must check before casting.
  active_drag_ = ActiveDrag{type, std::move(value), std::move(ghost), offset};
  refresh();
}

void Window::cancel_drag() {
  if (!active_drag_) return;
  active_drag_.reset();
  refresh();
}

}  // namespace gui
