// SDL's events, and the drags and pinches read beside SDL (XDND, XInput, our Wayland seat),
// turned into the windows' input.
#include "gui/platform_sdl/sdl_platform_impl.h"

namespace gui {

namespace {

// Converts a count of characters (code points) into UTF-16 units, reading each character's length
// from its first UTF-8 byte. Four-byte characters need a surrogate pair and count as 2: for "a",
// an emoji and "b" with `chars` 2, the result is 1 + 2 = 3. A count beyond the end gives the
// length of the whole text.
std::size_t utf16_units_of_chars(std::string_view text, std::size_t chars) {
  std::size_t units = 0, i = 0, seen = 0;
  while (i < text.size() && seen < chars) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += len == 4 ? 2 : 1;
    i += len;
    ++seen;
  }
  return units;
}

}  // namespace

// Reads a pinch's data while SDL is still delivering the event and queues it in `pinch_steps_`;
// `handle` later takes one step from the front for each pinch event. SDL ignores what an event
// watch returns, so 0 does not drop the event.
int SdlPlatformImpl::watch_pinches(void* self, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 0;
  if (auto step = sdl::x11_pinch_step(e->syswm.msg)) static_cast<SdlPlatformImpl*>(self)->pinch_steps_.push_back(*step);
  return 0;
}

void SdlPlatformImpl::handle_window_event(SdlWindow* w, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      w->notify_resize();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
      // Show the last frame at once (a new window maps with its first one); a frame of new
      // content follows if the framework has one.
      w->frame_requested_ = true;
      // When the last frame cannot be shown again, `exposed_` records that the window still needs
      // one.
      if (!w->present_again()) w->exposed_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      w->frame_requested_ = true;
      w->exposed_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Typing goes to the window in front: its field takes the input method.
      if (w->wants_text_ && input_window_ != w) {
        input_window_ = w;
        w->apply_ime_rect();
      }
      // `active_` filters repeats, so the callback hears only of real changes.
      if (!w->active_) {
        w->active_ = true;
        if (w->cb_.on_active_change) w->cb_.on_active_change(true);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (w->active_) {
        w->active_ = false;
        if (w->cb_.on_active_change) w->cb_.on_active_change(false);
      }
      break;
    case SDL_WINDOWEVENT_ENTER:
      if (w->cb_.on_hover_change) w->cb_.on_hover_change(true);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (w->cb_.on_hover_change) w->cb_.on_hover_change(false);
      // SDL's leave event has no position, so the last known one is sent.
      w->input(MouseExitEvent{w->mouse_, w->modifiers_});
      break;
    case SDL_WINDOWEVENT_CLOSE: {
      // A window without an `on_should_close` callback closes at once.
      bool close = w->cb_.on_should_close ? w->cb_.on_should_close() : true;
      if (!close) break;
      // Copied out because it is called last, when the window has already been taken apart.
      auto on_close = w->cb_.on_close;
      SDL_Window* sw = w->window_;
      // Cleared first, so that code which looks for windows with a live `window_` passes over this
      // one during the teardown.
      w->window_ = nullptr;
      text_input_for(w, false);
      window_gone(w);
      // Another window's surface becomes current, if there is one, before this window's surface is
      // destroyed. The CPU frame is dropped while the SDL window still exists, because that clears
      // the X11 window's background.
      adopt_gl_host(sw);
      destroy_surface(std::exchange(w->egl_surface_, nullptr));
      w->drop_cpu_frame();
      w->destroy_sdl_window(sw);
      if (on_close) on_close();
      break;
    }
    default:
      break;
  }
}

// Follows an X11 drag over one window. `xdnd_active_` is true from Enter until the drag has been
// reported as exited or dropped, and Position and Leave do nothing outside that span. The paths do
// not come through here: SDL fetches them and `handle_sdl_drop` ends the drag with them.
void SdlPlatformImpl::handle_xdnd(SdlWindow* w, const sdl::XdndStep& step) {
  using Kind = sdl::XdndStep::Kind;
  switch (step.kind) {
    case Kind::Enter:
      // A drag still open when another enters is ended first, so that its Entered is not left
      // without an end.
      if (w->xdnd_active_) w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
      w->xdnd_active_ = true;
      // Numbers the drags, so that a timer left by an earlier drop can tell that its drag is over.
      ++w->xdnd_serial_;
      w->drops_.clear();
      w->input(FileDropEvent{FileDropEvent::Phase::Entered, w->mouse_, {}, step.types});
      break;
    case Kind::Position: {
      if (!w->xdnd_active_) break;
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(w->window_, &wx, &wy);
      // XDND gives root coordinates, so the window's origin is subtracted: root x 500 with the
      // window at 300 gives 200.
      w->mouse_ = {px(float(step.root_x - wx)), px(float(step.root_y - wy))};
      w->input(FileDropEvent{FileDropEvent::Phase::Moved, w->mouse_, {}, {}});
      break;
    }
    case Kind::Leave:
      if (!w->xdnd_active_) break;
      w->xdnd_active_ = false;
      w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
      break;
    case Kind::Drop: {
      // SDL fetches the data and reports it; when it took none of the offered types it reports
      // nothing, and the drag ends here after a while.
      uint64_t serial = w->xdnd_serial_;
      dispatcher_->dispatch_after(std::chrono::seconds(3), [this, w, serial] {
        // The window may have closed within the three seconds, so the pointer is looked up among
        // the live windows before it is used.
        if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) return;
        // Nothing is left to do if SDL's report already ended this drag, or if a newer one has
        // begun and changed the serial.
        if (!w->xdnd_active_ || w->xdnd_serial_ != serial) return;
        w->xdnd_active_ = false;
        w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
      });
      break;
    }
  }
}

void SdlPlatformImpl::start_wayland_seat(wl_display* display) {
  // Set before the start, so that an attempt which yields no seat counts as tried too.
  wl_seat_tried_ = true;
  // Steps arrive on the seat's threads and are handled on the loop, in order.
  auto dispatcher = dispatcher_;
  wayland::SeatCallbacks cb;
  cb.on_drag = [this, dispatcher](wayland::DragStep step) {
    dispatcher->dispatch_on_main([this, step = std::move(step)] { handle_wayland_drag(step); });
  };
  cb.on_pinch = [this, dispatcher](wayland::PinchStep step) {
    dispatcher->dispatch_on_main([this, step] { handle_wayland_pinch(step); });
  };
  wl_seat_ = wayland::Seat::start(display, std::move(cb));
}

// Follows a Wayland drag across the windows. `wl_drag_window_` is the window that was told Entered
// and not yet told the end; it is null while the drag is over none of ours, and Motion and Drop
// are then ignored.
void SdlPlatformImpl::handle_wayland_drag(const wayland::DragStep& step) {
  using Kind = wayland::DragStep::Kind;
  const Point<Pixels> at{px(float(step.x)), px(float(step.y))};
  SdlWindow* over = window_of_surface(step.surface);
  // Over a surface that is not a window's own (its decorations): the drag has left the window.
  auto end = [&] {
    // The pointer is cleared before the window hears of it, so one drag cannot be ended twice.
    if (SdlWindow* w = std::exchange(wl_drag_window_, nullptr)) w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
  };
  switch (step.kind) {
    case Kind::Enter:
      // Nothing here sets this back: from the first drag the seat reports, `handle` discards SDL's
      // own drop events.
      wl_drags_ours_ = true;
      end();
      if (!over) break;
      wl_drag_window_ = over;
      over->mouse_ = at;
      over->input(FileDropEvent{FileDropEvent::Phase::Entered, at, {}, step.types});
      break;
    case Kind::Motion:
      if (!wl_drag_window_) break;
      wl_drag_window_->mouse_ = at;
      wl_drag_window_->input(FileDropEvent{FileDropEvent::Phase::Moved, at, {}, {}});
      break;
    case Kind::Leave:
      end();
      break;
    case Kind::Drop: {
      // Taking the window out here means that a Leave following the drop finds none and sends no
      // Exited after Dropped.
      SdlWindow* w = std::exchange(wl_drag_window_, nullptr);
      if (!w) break;
      // A drop that yielded no paths is reported as the drag leaving.
      if (step.paths.empty()) w->input(FileDropEvent{FileDropEvent::Phase::Exited, at, {}, {}});
      else w->input(FileDropEvent{FileDropEvent::Phase::Dropped, at, step.paths, {}});
      break;
    }
  }
}

void SdlPlatformImpl::handle_wayland_pinch(const wayland::PinchStep& step) {
  SdlWindow* w = window_of_surface(step.surface);
  if (!w) return;
  using Phase = wayland::PinchStep::Phase;
  PinchEvent ev;
  ev.position = {px(float(step.x)), px(float(step.y))};
  ev.modifiers = w->modifiers_;
  ev.phase = step.phase == Phase::Begin ? TouchPhase::Started : step.phase == Phase::Update ? TouchPhase::Moved : TouchPhase::Ended;
  // Each gesture starts from scale 1; the updates pass `pinch_scale_` to `pinch_delta` together
  // with the step's own scale. Begin and end set no delta.
  if (step.phase == Phase::Begin) w->pinch_scale_ = 1;
  if (step.phase == Phase::Update) ev.delta = sdl::pinch_delta(step.scale, w->pinch_scale_);
  w->mouse_ = ev.position;
  w->input(ev);
}

// Turns one SDL event into input for the window it names. Synthesised events are finished in the
// first part and return; the rest go through the switch. Events for an unknown window are mostly
// dropped, but text falls back to `input_window_` and dropped files to the first window.
void SdlPlatformImpl::handle(const SDL_Event& e) {
  if (e.type == g_wake_event) return;  // the loop runs the dispatcher next time round
  if (e.type == g_synth_event) {
    // The event carries an owning raw pointer. It is taken over before the window is looked up, so
    // it is freed even when that window has gone.
    std::unique_ptr<Synthesized> s(static_cast<Synthesized*>(e.user.data1));
    SdlWindow* w = window_for(s->window_id);
    if (!w) return;
    if (auto* input = std::get_if<PlatformInput>(&s->what)) {
      if (auto* k = std::get_if<KeyDownEvent>(input)) {
        w->update_modifiers(k->keystroke.modifiers);
        // Keys go through `key_down` like real ones, not straight to `input`.
        w->key_down(*k);
      } else {
        std::visit([&](const auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          // The `requires` checks let one visitor serve all the event types: each piece of window
          // state is updated only from events that have the field.
          if constexpr (requires { ev.position; }) w->mouse_ = ev.position;
          if constexpr (std::is_same_v<T, MouseDownEvent>) w->pressed_ = ev.button;
          if constexpr (std::is_same_v<T, MouseUpEvent>) w->pressed_.reset();
          if constexpr (requires { ev.modifiers; }) {
            // A `ModifiersChangedEvent` is left out here and reaches the window through `input`
            // below.
            if constexpr (!std::is_same_v<T, ModifiersChangedEvent>) w->update_modifiers(ev.modifiers);
          }
        }, *input);
        w->input(*input);
      }
    } else if (auto* c = std::get_if<Composition>(&s->what)) {
      if (w->input_handler_)
        w->input_handler_->replace_and_mark_text_in_range(std::nullopt, c->text,
                                                          Utf16Range{c->cursor_utf16, c->cursor_utf16});
    } else if (auto* t = std::get_if<Commit>(&s->what)) {
      if (w->input_handler_) w->input_handler_->replace_text_in_range(std::nullopt, t->text);
    }
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      quit_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (auto* w = window_for(e.window.windowID)) handle_window_event(w, e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SdlWindow* w = window_for(e.key.windowID);
      if (!w) break;
      // Done before the key is reported, so that the window's modifiers already match it.
      w->update_modifiers(sdl::modifiers_from(e.key.keysym.mod));
      // A modifier on its own changes the window's modifiers and sends no key event from here.
      if (sdl::is_modifier_key(e.key.keysym.sym)) {
        // The key's own modifier is not in `mod` yet on press, and still in it on release.
        w->update_modifiers(sdl::modifiers_from(static_cast<Uint16>(SDL_GetModState())));
        break;
      }
      if (e.type == SDL_KEYUP) {
        if (auto k = sdl::keystroke_from(e.key.keysym, std::nullopt)) w->input(KeyUpEvent{*k});
        break;
      }
      // SDL queues the text a key types right behind its key event.
      std::optional<std::string> typed;
      SDL_Event next;
      // The peek covers every event type and removes nothing, so text counts as this key's only
      // when it is the very next event and for the same window. Any other text stays queued and
      // arrives as `SDL_TEXTINPUT`.
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT &&
          next.text.windowID == e.key.windowID) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        typed = std::string(next.text.text);
      }
      // Without text (no field has the focus, or Ctrl is held) the layout's shifted character
      // still names the key, so that a binding to "?" or "ctrl-+" can be pressed.
      std::optional<std::string> shifted;
      const SDL_Keycode sym = e.key.keysym.sym;
      const bool letter = (sym >= 'a' && sym <= 'z');
      // Letters are left out, and so is a key pressed with Shift alone while text input is on. On
      // a US layout Ctrl+Shift+"=" types no text and is not a letter, so the lookup can name it
      // "+".
      if (!typed && !letter && (e.key.keysym.mod & KMOD_SHIFT) &&
          (!SDL_IsTextInputActive() || (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))))
        shifted = sdl::x11_shifted_text(w->window_, sym);
      auto k = sdl::keystroke_from(e.key.keysym, typed ? typed : shifted);
      if (!k) {
        // The text has already left the queue, so it is inserted here or it would be lost.
        if (typed && w->input_handler_) w->input_handler_->replace_text_in_range(std::nullopt, *typed);
        break;
      }
      w->key_down(KeyDownEvent{*k, e.key.repeat != 0, typed && sdl::typed_as_character(e.key.keysym, *typed)});
      break;
    }
    case SDL_TEXTINPUT: {
      // Text with no key of its own: an input method's commit.
      SdlWindow* w = window_for(e.text.windowID);
      if (!w) w = input_window_;
      if (w && w->input_handler_) w->input_handler_->replace_text_in_range(std::nullopt, e.text.text);
      break;
    }
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT: {
      const bool ext = e.type == SDL_TEXTEDITING_EXT;
      const char* text = ext ? e.editExt.text : e.edit.text;
      const int start = ext ? e.editExt.start : e.edit.start;
      SdlWindow* w = window_for(ext ? e.editExt.windowID : e.edit.windowID);
      if (!w) w = input_window_;
      if (w && w->input_handler_) {
        std::string t = text ? text : "";
        // SDL gives the cursor in characters and the handler wants UTF-16 units: `start` 1 after a
        // single emoji becomes 2. A negative start counts as 0.
        std::size_t cursor = utf16_units_of_chars(t, static_cast<std::size_t>(std::max(0, start)));
        w->input_handler_->replace_and_mark_text_in_range(std::nullopt, t, Utf16Range{cursor, cursor});
      }
      // The extended event's text is allocated for the receiver, so it is freed here whether or
      // not a field took it; `t` is already a copy.
      if (ext && e.editExt.text) SDL_free(e.editExt.text);
      break;
    }
    case SDL_MOUSEMOTION: {
      SdlWindow* w = window_for(e.motion.windowID);
      if (!w) break;
      w->mouse_ = {px(float(e.motion.x)), px(float(e.motion.y))};
      std::optional<MouseButton> pressed;
      // Only one held button is reported, in this order of preference: with left and right both
      // down, the move says Left.
      if (e.motion.state & SDL_BUTTON_LMASK) pressed = MouseButton::Left;
      else if (e.motion.state & SDL_BUTTON_RMASK) pressed = MouseButton::Right;
      else if (e.motion.state & SDL_BUTTON_MMASK) pressed = MouseButton::Middle;
      else if (e.motion.state & SDL_BUTTON_X1MASK) pressed = MouseButton::Back;
      else if (e.motion.state & SDL_BUTTON_X2MASK) pressed = MouseButton::Forward;
      w->input(MouseMoveEvent{w->mouse_, pressed, w->modifiers_});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      SdlWindow* w = window_for(e.button.windowID);
      auto button = sdl::mouse_button(e.button.button);
      if (!w || !button) break;
      w->mouse_ = {px(float(e.button.x)), px(float(e.button.y))};
      // The count is at least 1, even if SDL reports 0.
      int clicks = std::max<int>(1, e.button.clicks);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        w->pressed_ = button;
        MouseDownEvent ev;
        ev.button = *button;
        ev.position = w->mouse_;
        ev.modifiers = w->modifiers_;
        ev.click_count = clicks;
        w->input(ev);
      } else {
        w->pressed_.reset();
        w->input(MouseUpEvent{*button, w->mouse_, w->modifiers_, clicks});
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      SdlWindow* w = window_for(e.wheel.windowID);
      if (!w) break;
      // SDL counts right as positive; a delta here counts the way up does, towards what lies
      // before (left), so that content follows the wheel on both axes.
      float dx = -e.wheel.preciseX, dy = e.wheel.preciseY;
      // A flipped wheel reverses both axes after the change above: `preciseX` 1 gives -1 normally
      // and 1 when flipped.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
      ScrollWheelEvent ev;
      ev.position = {px(float(e.wheel.mouseX)), px(float(e.wheel.mouseY))};
      ev.delta = ScrollDelta::of_lines(dx, dy);
      ev.modifiers = w->modifiers_;
      w->input(ev);
      break;
    }
    case SDL_SYSWMEVENT: {
      if (sdl::is_x11_pinch(e.syswm.msg)) {
        // Its data was read by the event watch, in the same order.
        if (pinch_steps_.empty()) break;
        sdl::X11PinchStep p = pinch_steps_.front();
        // Removed before the window is looked up, so that a step for an unknown window cannot be
        // taken for the next event's.
        pinch_steps_.pop_front();
        SdlWindow* w = nullptr;
        for (auto* c : windows_)
          if (c->x11_window_ && c->x11_window_ == p.window) w = c;
        if (!w || !w->window_) break;
        PinchEvent ev;
        ev.position = {px(float(p.x)), px(float(p.y))};
        ev.modifiers = w->modifiers_;
        ev.phase = p.phase == 0 ? TouchPhase::Started : p.phase == 1 ? TouchPhase::Moved : TouchPhase::Ended;
        if (p.phase == 0) w->pinch_scale_ = 1;
        if (p.phase == 1) ev.delta = sdl::pinch_delta(p.scale, w->pinch_scale_);
        w->mouse_ = ev.position;
        w->input(ev);
        break;
      }
      auto step = sdl::xdnd_step(e.syswm.msg);
      if (!step) break;
      SdlWindow* w = nullptr;
      for (auto* c : windows_)
        if (c->x11_window_ && c->x11_window_ == step->target) w = c;
      if (!w || !w->window_) break;
      handle_xdnd(w, *step);
      break;
    }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      // Where the compositor gives drags to our data device, they are ours alone: never twice.
      if (wl_drags_ours_) {
        // The receiver owns the string of a file or text drop, so it is freed even though the
        // event is ignored; begin and complete are not treated as carrying one.
        if (e.type != SDL_DROPBEGIN && e.type != SDL_DROPCOMPLETE && e.drop.file) SDL_free(e.drop.file);
        break;
      }
      handle_sdl_drop(e);
      break;
    default:
      break;
  }
}

// Gathers the files SDL reports one by one in the window's `drops_` and delivers them together:
// begin, two files and complete make a single Dropped with two paths. On X11 this also ends the
// drag that `handle_xdnd` has been following.
void SdlPlatformImpl::handle_sdl_drop(const SDL_Event& e) {
  switch (e.type) {
    case SDL_DROPBEGIN:
      if (auto* w = window_for(e.drop.windowID)) w->drops_.clear();
      break;
    case SDL_DROPFILE: {
      SdlWindow* w = window_for(e.drop.windowID);
      // A file whose window is unknown goes to the first window, if there is one.
      if (!w && !windows_.empty()) w = windows_.front();
      if (w && e.drop.file) w->drops_.emplace_back(e.drop.file);
      if (e.drop.file) SDL_free(e.drop.file);
      // No complete event is expected for such a drop, so it is delivered at once, file by file.
      if (w && e.drop.windowID == 0) {  // a drop outside a begin/complete pair
        w->input(FileDropEvent{FileDropEvent::Phase::Dropped, w->mouse_, std::move(w->drops_)});
        w->drops_.clear();
      }
      break;
    }
    case SDL_DROPTEXT:
      if (e.drop.file) SDL_free(e.drop.file);
      // Dropped text is not passed on; only its string is freed.
      break;
    case SDL_DROPCOMPLETE: {
      SdlWindow* w = window_for(e.drop.windowID);
      if (w && w->xdnd_active_) {
        // The drag was followed from its enter: this is its end, with the paths SDL fetched.
        w->xdnd_active_ = false;
        auto paths = std::move(w->drops_);
        w->drops_.clear();
        if (paths.empty()) w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
        else w->input(FileDropEvent{FileDropEvent::Phase::Dropped, w->mouse_, std::move(paths), {}});
      } else if (w && !w->drops_.empty()) {
        int x = 0, y = 0;
        // No drag steps were seen for this drop, so SDL is asked where the pointer is.
        SDL_GetMouseState(&x, &y);
        Point<Pixels> at{px(float(x)), px(float(y))};
        // The window has heard nothing of this drag yet, so Entered is sent just before Dropped.
        // It gets a copy of the paths, because the second event moves them away.
        w->input(FileDropEvent{FileDropEvent::Phase::Entered, at, w->drops_});
        w->input(FileDropEvent{FileDropEvent::Phase::Dropped, at, std::move(w->drops_)});
        w->drops_.clear();
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace gui
