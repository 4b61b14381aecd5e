/*
 * Drives an app in tests without a real display or real time. TestDispatcher holds a main queue, a
 * heap of timers on a virtual clock and a count of background jobs; work runs when a test pumps
 * it. TestPlatform keeps clipboard, prompts and notifications in memory and posts its answers to
 * that queue. TestApp owns the App and alternates pumping with drawing, and TestWindow turns
 * simulated input into window events, mostly in the order draw, dispatch, pump, so that handlers
 * see a current layout.
 */
#include "gui/test_platform.h"

#include <algorithm>

namespace gui {

namespace {
// The standard heap functions keep the largest element in front, so the comparison is reversed to
// put the earliest timer there. Equal due times fall back to seq: of 3 and 5, timer 3 fires first,
// in the order they were added.
struct TimerLater {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

// The virtual clock starts one hour past Instant{} and moves through advance_clock, not with real
// time.
TestDispatcher::TestDispatcher() : main_(std::this_thread::get_id()), now_(Instant{} + std::chrono::hours(1)) {}

void TestDispatcher::dispatch_on_main(Runnable r) {
  {
    std::lock_guard lock(mutex_);
    main_queue_.push_back(std::move(r));
  }
  cv_.notify_all();
}

// The delay counts from the virtual clock, so even a zero delay waits for advance_clock;
// run_until_parked does not look at timers.
void TestDispatcher::dispatch_after(Duration delay, Runnable r) {
  std::lock_guard lock(mutex_);
  timers_.push_back({now_ + delay, seq_++, std::move(r)});
  std::push_heap(timers_.begin(), timers_.end(), TimerLater{});
}

void TestDispatcher::dispatch_background(Runnable r) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the job reaches the pool, so run_until_parked cannot see zero while the job
    // is still waiting for a thread.
    ++background_running_;
  }
  pool_.post([this, r = std::move(r)]() mutable {
    r();
    // Released before the work counts as done: what it holds (a task's hold on the dispatcher)
    // must not outlive a test that stops waiting once the count is zero.
    r = nullptr;
    {
      std::lock_guard lock(mutex_);
      --background_running_;
    }
    cv_.notify_all();
  });
}

Instant TestDispatcher::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool TestDispatcher::run_one_main() {
  Runnable r;
  {
    std::lock_guard lock(mutex_);
    if (main_queue_.empty()) return false;
    r = std::move(main_queue_.front());
    main_queue_.pop_front();
  }
  // Runs with the mutex released, because the work may itself dispatch and take the lock again.
  r();
  return true;
}

// Returns once the main queue is empty and no background job is left, both checked under one lock.
// A finishing job may have posted to the main queue, so each wakeup goes back to draining it.
// Blocks for as long as a background job runs.
void TestDispatcher::run_until_parked() {
  for (;;) {
    while (run_one_main()) {
    }
    std::unique_lock lock(mutex_);
    if (main_queue_.empty() && background_running_ == 0) return;
    cv_.wait(lock, [&] { return !main_queue_.empty() || background_running_ == 0; });
  }
}

// Steps the clock from timer to timer instead of jumping, so each callback sees its own due time.
// With timers due at 10 and 30 and a clock at 0, advancing by 20 runs the first at 10 and then
// sets the clock to 20. A callback that adds a timer of 5 at time 10 gets it run at 15, within the
// same call.
void TestDispatcher::advance_clock(Duration d) {
  Instant target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + d;
  }
  for (;;) {
    run_until_parked();
    Runnable r;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.front().due > target) {
        now_ = target;
        break;
      }
      std::pop_heap(timers_.begin(), timers_.end(), TimerLater{});
      // pop_heap has moved the earliest timer to the back. The max keeps the clock from going
      // backwards if that timer is already overdue.
      now_ = std::max(now_, timers_.back().due);
      r = std::move(timers_.back().run);
      timers_.pop_back();
    }
    r();
  }
  run_until_parked();
}

std::size_t TestDispatcher::pending_timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

TestPlatformWindow::TestPlatformWindow(const WindowOptions& o) : title(o.title), app_id(o.app_id), min_size(o.min_size) {
  if (o.bounds) size = o.bounds->size;
}

TestPlatformWindow::~TestPlatformWindow() {
  // The platform's list holds raw pointers, so a window takes itself out before it goes. The
  // platform must still be alive here.
  if (platform_) std::erase(platform_->windows, this);
}

void TestPlatformWindow::resize(Size<Pixels> s) {
  // Stored before the callback, so a handler that reads the size gets the new one.
  size = s;
  if (callbacks.on_resize) callbacks.on_resize(s, scale);
}

TestPlatform::TestPlatform() : dispatcher_(std::make_shared<TestDispatcher>()) {}

Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(const WindowOptions& options) {
  auto w = std::make_unique<TestPlatformWindow>(options);
  w->appearance_ = appearance_;
  w->platform_ = this;
  windows.push_back(w.get());
  return std::unique_ptr<PlatformWindow>(std::move(w));
}

std::optional<std::string> TestPlatform::read_from_clipboard() {
  // A stored item wins over the plain string: an item without text gives nullopt rather than
  // falling back to clipboard.
  if (clipboard_item) return clipboard_item->text() ? std::optional(*clipboard_item->text()) : std::nullopt;
  return clipboard;
}

std::optional<std::string> TestPlatform::read_from_primary() {
  if (primary_item) return primary_item->text() ? std::optional(*primary_item->text()) : std::nullopt;
  return primary;
}

// Takes a copy of the contents now and delivers it from the main queue, so done never runs inside
// this call and a later write does not change the answer. Plain text with no item is wrapped as
// one.
void TestPlatform::read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) {
  const bool is_primary = kind == ClipboardKind::Primary;
  std::optional<ClipboardItem> item = is_primary ? primary_item : clipboard_item;
  if (!item) {
    if (auto text = is_primary ? primary : clipboard) item = ClipboardItem::of_text(*text);
  }
  dispatcher_->dispatch_on_main([done = std::move(done), item = std::move(item)]() mutable { done(std::move(item)); });
}

void TestPlatform::write_clipboard_item(ClipboardKind kind, ClipboardItem item) {
  std::optional<std::string> text;
  // The text is copied out before the item is moved. An item without text resets the string, so
  // both fields describe the same write.
  if (item.text()) text = *item.text();
  if (kind == ClipboardKind::Primary) {
    primary = text;
    primary_item = std::move(item);
  } else {
    clipboard = text;
    clipboard_item = std::move(item);
  }
}

void TestPlatform::prompt_for_paths(PathPromptOptions options, PathPromptDone done) {
  path_prompts.push_back(std::move(options));
  waiting_prompts_.push_back(std::move(done));
}

// Answers the oldest waiting prompt, first in, first out, and returns false if there is none. The
// callback runs when the main queue is next pumped; the recorded options stay in path_prompts.
bool TestPlatform::answer_path_prompt(PathPromptResult result) {
  if (waiting_prompts_.empty()) return false;
  PathPromptDone done = std::move(waiting_prompts_.front());
  waiting_prompts_.pop_front();
  dispatcher_->dispatch_on_main([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  return true;
}

void TestPlatform::show_notification(const std::string& id, NotificationContent content) {
  shown_notifications.push_back({id, std::move(content)});
}

void TestPlatform::simulate_notification_action(const std::string& id, std::optional<std::string> action) {
  // The handler is looked up when the queued work runs, so one installed after this call but
  // before pumping is still used.
  dispatcher_->dispatch_on_main([this, id, action = std::move(action)] {
    if (notification_handlers_.on_action) notification_handlers_.on_action(id, action);
  });
}

void TestPlatform::simulate_notification_closed(const std::string& id, NotificationCloseReason reason) {
  dispatcher_->dispatch_on_main([this, id, reason] {
    if (notification_handlers_.on_closed) notification_handlers_.on_closed(id, reason);
  });
}

void TestPlatform::simulate_appearance_change(Appearance a) {
  // Set first, so a window opened from one of the callbacks below starts with the new appearance.
  appearance_ = a;
  std::vector<TestPlatformWindow*> ws = windows;
  for (auto* w : ws) {
    w->appearance_ = a;
    if (std::find(windows.begin(), windows.end(), w) != windows.end() && w->callbacks.on_appearance_change)
      w->callbacks.on_appearance_change(a);
  }
}

// ---- TestApp

TestApp::TestApp() {
  auto p = std::make_unique<TestPlatform>();
  // The raw pointer is taken before ownership moves to the App; it is valid only as long as the
  // App keeps the platform.
  platform_ = p.get();
  dispatcher_ = p->test_dispatcher();
  app_ = std::make_unique<App>(std::move(p));
  // Lets a test close its last window and go on using the app.
  app_->set_quit_when_last_window_closes(false);
}

TestApp::~TestApp() {
  app_->shutdown();
  // Runs what shutdown queued and waits for background jobs while the App object still exists.
  dispatcher_->run_until_parked();
}

TestWindow TestApp::open_window(std::function<AnyView(Window&, App&)> build, WindowOptions options) {
  auto id = app_->open_window(std::move(options), std::move(build));
  TestWindow w(*this, id.value());
  w.draw();
  return w;
}

// Drawing can queue new work, hence the second drain. If that work makes a window dirty, the
// window is drawn at the next draw, not here.
void TestApp::run_until_parked() {
  dispatcher_->run_until_parked();
  draw_windows();
  dispatcher_->run_until_parked();
}

void TestApp::advance_clock(Duration d) {
  dispatcher_->advance_clock(d);
  draw_windows();
}

void TestApp::draw_windows() {
  // Goes by id and looks each window up again, since one may have closed while another was drawn.
  for (WindowId id : app_->windows())
    if (Window* w = app_->window(id); w && w->is_dirty()) w->draw();
}

// ---- TestWindow

Window& TestWindow::window() { return *app_.app().window(id_); }

void TestWindow::draw() {
  Window& w = window();
  // A window that has never produced a frame is drawn even if it is not dirty.
  if (w.is_dirty() || w.frame_count() == 0) w.draw();
}

const Scene& TestWindow::scene() {
  draw();
  return window().scene();
}

std::optional<Bounds<Pixels>> TestWindow::bounds_of(std::string_view element_id) {
  draw();
  return window().bounds_of(element_id);
}

// An unknown id is not reported: it gives (-1, -1), and a simulated click then goes to that point.
Point<Pixels> TestWindow::center_of(std::string_view element_id) {
  auto b = bounds_of(element_id);
  return b ? b->center() : Point<Pixels>{px(-1), px(-1)};
}

// Splits on spaces, so "a  b" sends a, then b. Runs of spaces count as one separator, and a part
// that does not parse is skipped.
void TestWindow::simulate_keystrokes(std::string_view keystrokes) {
  std::size_t i = 0;
  while (i < keystrokes.size()) {
    while (i < keystrokes.size() && keystrokes[i] == ' ') ++i;
    std::size_t start = i;
    while (i < keystrokes.size() && keystrokes[i] != ' ') ++i;
    if (i == start) break;
    auto k = Keystroke::parse(keystrokes.substr(start, i - start));
    if (!k) continue;
    // A one-byte key without control, alt or platform also types text. Shift turns a into A, but
    // leaves 1 as 1, as no keyboard layout is applied.
    if (k->key.size() == 1 && !k->modifiers.control && !k->modifiers.alt && !k->modifiers.platform) {
      std::string ch = k->key;
      if (k->modifiers.shift && ch[0] >= 'a' && ch[0] <= 'z') ch[0] = static_cast<char>(ch[0] - 'a' + 'A');
      k->key_char = ch;
    }
    simulate_key_down(KeyDownEvent{*k, false});
  }
}

void TestWindow::simulate_key_down(const KeyDownEvent& e) {
  draw();
  bool handled = window().dispatch_input(e);
  // Text goes to the input handler only if no key handler took the event, so a bound key does not
  // also type its character.
  if (!handled && e.keystroke.key_char)
    if (auto* h = window().input_handler()) {
      std::string text = *e.keystroke.key_char;
      app_.app().update([&](App&) { h->replace_text_in_range(std::nullopt, text); });
    }
  app_.run_until_parked();
}

// Inserts the whole text in one call without any key events, so key bindings do not see it. With
// no input handler, nothing is inserted.
void TestWindow::simulate_input(std::string_view text) {
  draw();
  if (auto* h = window().input_handler()) {
    std::string t(text);
    app_.app().update([&](App&) { h->replace_text_in_range(std::nullopt, t); });
  }
  app_.run_until_parked();
}

void TestWindow::simulate_mouse_down(Point<Pixels> at, MouseButton b, int count, Modifiers m) {
  draw();
  window().dispatch_input(MouseDownEvent{b, at, m, count, false});
  app_.run_until_parked();
}

void TestWindow::simulate_mouse_up(Point<Pixels> at, MouseButton b, int count, Modifiers m) {
  draw();
  window().dispatch_input(MouseUpEvent{b, at, m, count});
  app_.run_until_parked();
}

void TestWindow::simulate_mouse_move(Point<Pixels> at, std::optional<MouseButton> pressed) {
  draw();
  window().dispatch_input(MouseMoveEvent{at, pressed, {}});
  app_.run_until_parked();
}

// The move comes first so that hover state is in place before the press. A count of 2 sends one
// press and release marked as 2, not two clicks.
void TestWindow::simulate_click_at(Point<Pixels> at, MouseButton b, int count, Modifiers m) {
  simulate_mouse_move(at);
  simulate_mouse_down(at, b, count, m);
  simulate_mouse_up(at, b, count, m);
}

void TestWindow::simulate_click(std::string_view element_id, MouseButton b, int count, Modifiers m) {
  simulate_click_at(center_of(element_id), b, count, m);
}

void TestWindow::simulate_hover(std::string_view element_id) { simulate_mouse_move(center_of(element_id)); }

void TestWindow::simulate_scroll(std::string_view element_id, ScrollDelta delta, TouchPhase phase, Modifiers modifiers) {
  Point<Pixels> at = center_of(element_id);
  // This move also pumps and draws, so the scroll meets a layout that already reflects the hover.
  simulate_mouse_move(at);
  window().dispatch_input(ScrollWheelEvent{at, delta, modifiers, phase});
  app_.run_until_parked();
}

// Pumps the dispatcher directly and never draws, so several events in a row can reach the window
// between two frames. simulate_scroll would draw around each one.
void TestWindow::dispatch_scroll_at(Point<Pixels> at, ScrollDelta delta, TouchPhase phase) {
  window().dispatch_input(ScrollWheelEvent{at, delta, {}, phase});
  app_.dispatcher().run_until_parked();
}

void TestWindow::dispatch_mouse_move_at(Point<Pixels> at, std::optional<MouseButton> pressed) {
  window().dispatch_input(MouseMoveEvent{at, pressed, {}});
  app_.dispatcher().run_until_parked();
}

void TestWindow::simulate_pinch(std::string_view element_id, std::vector<float> deltas) {
  Point<Pixels> at = center_of(element_id);
  simulate_mouse_move(at);
  // A full gesture has one Started, a Moved for each delta and one Ended. The queue is pumped only
  // after the last event.
  window().dispatch_input(PinchEvent{at, 0, {}, TouchPhase::Started});
  for (float d : deltas) window().dispatch_input(PinchEvent{at, d, {}, TouchPhase::Moved});
  window().dispatch_input(PinchEvent{at, 0, {}, TouchPhase::Ended});
  app_.run_until_parked();
}

void TestWindow::simulate_file_drag_enter(Point<Pixels> at, std::vector<std::string> mime_types,
                                          std::vector<std::filesystem::path> paths) {
  draw();
  window().dispatch_input(FileDropEvent{FileDropEvent::Phase::Entered, at, std::move(paths), std::move(mime_types)});
  app_.run_until_parked();
}

void TestWindow::simulate_file_drag_move(Point<Pixels> at) {
  draw();
  window().dispatch_input(FileDropEvent{FileDropEvent::Phase::Moved, at, {}, {}});
  app_.run_until_parked();
}

void TestWindow::simulate_file_drag_leave() {
  draw();
  // The position lies far off the window, so no ordinary element contains it.
  window().dispatch_input(FileDropEvent{FileDropEvent::Phase::Exited, {px(-1e6f), px(-1e6f)}, {}, {}});
  app_.run_until_parked();
}

// Sends the drop alone; a test that needs the enter and move events first can use
// simulate_file_drop_on.
void TestWindow::simulate_file_drop(Point<Pixels> at, std::vector<std::filesystem::path> paths) {
  draw();
  window().dispatch_input(FileDropEvent{FileDropEvent::Phase::Dropped, at, std::move(paths), {}});
  app_.run_until_parked();
}

void TestWindow::simulate_file_drop_on(std::string_view element_id, std::vector<std::filesystem::path> paths) {
  Point<Pixels> to = center_of(element_id);
  Point<Pixels> from{px(1), px(1)};
  simulate_file_drag_enter(from);
  constexpr int kSteps = 3;
  // Moves in equal steps that end on the target: from x 1 to x 31 they are 11, 21 and 31. The
  // caller's paths are passed only with the final drop.
  for (int i = 1; i <= kSteps; ++i) {
    float t = static_cast<float>(i) / kSteps;
    simulate_file_drag_move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  simulate_file_drop(to, std::move(paths));
}

// Passes through points between the ends so that drag handling sees movement: from 0 to 100 it
// visits 25, 50, 75 and 100. With release false the button stays down, and the test can examine
// the drag in progress.
void TestWindow::simulate_drag_to(Point<Pixels> from, Point<Pixels> to, bool release) {
  simulate_mouse_move(from);
  simulate_mouse_down(from);
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    float t = static_cast<float>(i) / kSteps;
    Point<Pixels> p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    simulate_mouse_move(p, MouseButton::Left);
  }
  if (release) simulate_mouse_up(to);
}

void TestWindow::simulate_drag(std::string_view from_id, std::string_view to_id) {
  // Both centers are read before the press, so a layout change during the drag does not move the
  // target point.
  Point<Pixels> from = center_of(from_id);
  Point<Pixels> to = center_of(to_id);
  simulate_drag_to(from, to, true);
}

void TestWindow::dispatch_action(const Action& action) {
  draw();
  window().dispatch_action(action);
  app_.run_until_parked();
}

}  // namespace gui
