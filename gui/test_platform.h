#pragma once
// The test platform: no window system, a manual clock, deterministic queues. Background work runs
// on real threads; `run_until_parked` waits for it.
//
//   gui::TestApp app;
//   auto w = app.open_window([](gui::Window&, gui::App& cx) { return gui::AnyView(make_view(cx)); });
//   w.simulate_click("tab.t2");
//   app.run_until_parked();
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "gui/loop_dispatcher.h"
#include "gui/test_text_system.h"
#include "gui/window.h"

namespace gui {

class TestDispatcher : public Dispatcher {
 public:
  TestDispatcher();
  bool is_main_thread() const override { return std::this_thread::get_id() == main_; }
  void dispatch_on_main(Runnable r) override;
  void dispatch_after(Duration delay, Runnable r) override;
  void dispatch_background(Runnable r) override;
  Instant now() const override;

  // Runs main-thread work until none is left and no background work is running.
  void run_until_parked();
  void advance_clock(Duration d);
  std::size_t pending_timers() const;

 private:
  bool run_one_main();
  std::thread::id main_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Runnable> main_queue_;
  struct Timer {
    Instant due;
    uint64_t seq;
    Runnable run;
  };
  std::vector<Timer> timers_;
  uint64_t seq_ = 0;
  Instant now_;
  std::size_t background_running_ = 0;
  ThreadPool pool_{2};
};

class TestPlatform;

class TestPlatformWindow : public PlatformWindow {
 public:
  explicit TestPlatformWindow(const WindowOptions& o);
  ~TestPlatformWindow() override;
  void set_callbacks(PlatformWindowCallbacks c) override { callbacks = std::move(c); }
  Size<Pixels> content_size() const override { return size; }
  float scale_factor() const override { return scale; }
  Point<Pixels> mouse_position() const override { return {}; }
  Modifiers modifiers() const override { return {}; }
  bool is_active() const override { return active; }
  Appearance appearance() const override { return appearance_; }
  void set_title(std::string_view t) override { title = std::string(t); }
  void set_app_id(std::string_view a) override { app_id = std::string(a); }
  void set_min_size(Size<Pixels> s) override { min_size = s; }
  void resize(Size<Pixels> s) override;
  void activate() override { active = true; }
  void minimize() override {}
  void zoom() override {}
  void toggle_fullscreen() override { fullscreen = !fullscreen; }
  bool is_fullscreen() const override { return fullscreen; }
  void set_input_handler(PlatformInputHandler* h) override {
    if (input_handler && !h) ++input_method_stops;
    input_handler = h;
  }
  void update_ime_position(Bounds<Pixels> b) override { ime_position = b; }
  void request_frame() override { frame_requested = true; }
  void draw(const Scene&) override { ++frames_drawn; }
  std::optional<RenderImage> read_frame() override { return std::nullopt; }

  PlatformWindowCallbacks callbacks;
  Size<Pixels> size{px(1280), px(800)};
  float scale = 1;
  bool active = false, fullscreen = false, frame_requested = false;
  std::string title, app_id;
  std::optional<Size<Pixels>> min_size;
  PlatformInputHandler* input_handler = nullptr;
  int input_method_stops = 0;  // how often text input was switched off while on
  std::optional<Bounds<Pixels>> ime_position;  // where the input method's window was last put
  int frames_drawn = 0;
  Appearance appearance_ = Appearance::Dark;
  TestPlatform* platform_ = nullptr;  // drops this window from its list when it goes
};

class TestPlatform : public Platform {
 public:
  TestPlatform();
  std::shared_ptr<Dispatcher> dispatcher() override { return dispatcher_; }
  TextSystem& text_system() override { return text_; }
  void run(std::function<void()> on_launch) override { on_launch(); }
  void quit() override { quit_requested = true; }
  Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) override;
  std::optional<Bounds<Pixels>> primary_display_bounds() const override { return Bounds<Pixels>{{}, {px(1920), px(1080)}}; }
  void set_cursor_style(CursorStyle s) override {
    if (cursor != s) cursor_history.push_back(s);
    cursor = s;
  }
  // Text written or read here is `clipboard` / `primary`; typed contents are `clipboard_item` /
  // `primary_item` (a test sets them to what another program copied). A text write drops the
  // item; an item write sets the text to its text entry.
  void write_to_clipboard(std::string_view t) override {
    clipboard = std::string(t);
    clipboard_item.reset();
  }
  std::optional<std::string> read_from_clipboard() override;
  void write_to_primary(std::string_view t) override {
    primary = std::string(t);
    primary_item.reset();
  }
  std::optional<std::string> read_from_primary() override;
  // Answered later on the main thread, as real clipboards do.
  void read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) override;
  void write_clipboard_item(ClipboardKind kind, ClipboardItem item) override;
  void open_url(std::string_view url) override { opened_urls.emplace_back(url); }
  void reveal_path(const std::filesystem::path& p) override { revealed.push_back(p); }
  Appearance appearance() const override { return appearance_; }
  void prompt_for_paths(PathPromptOptions options, PathPromptDone done) override;
  void show_notification(const std::string& id, NotificationContent content) override;
  void withdraw_notification(const std::string& id) override { withdrawn_notifications.push_back(id); }
  void set_notification_handlers(NotificationHandlers handlers) override { notification_handlers_ = std::move(handlers); }

  // The desktop switches between light and dark: every window hears of it.
  void simulate_appearance_change(Appearance a);
  // Answers the oldest prompt still waiting, later on the main thread (no paths: the user
  // cancelled); false when none waits.
  bool answer_path_prompt(PathPromptResult result);
  // The user clicked a notification (an action button, or the body for none) or it was closed.
  void simulate_notification_action(const std::string& id, std::optional<std::string> action = std::nullopt);
  void simulate_notification_closed(const std::string& id, NotificationCloseReason reason);

  std::shared_ptr<TestDispatcher> test_dispatcher() { return dispatcher_; }
  FixedAdvanceTextSystem& fixed_text() { return text_; }

  bool quit_requested = false;
  std::optional<CursorStyle> cursor;
  std::optional<std::string> clipboard, primary;
  std::optional<ClipboardItem> clipboard_item, primary_item;
  std::vector<CursorStyle> cursor_history;  // every change of the cursor, in order
  std::vector<std::string> opened_urls;
  std::vector<std::filesystem::path> revealed;
  std::vector<TestPlatformWindow*> windows;
  std::vector<PathPromptOptions> path_prompts;  // every prompt asked for, answered or not
  struct ShownNotification {
    std::string id;
    NotificationContent content;
  };
  std::vector<ShownNotification> shown_notifications;  // in order, replacements included
  std::vector<std::string> withdrawn_notifications;

 private:
  Appearance appearance_ = Appearance::Dark;
  std::deque<PathPromptDone> waiting_prompts_;
  NotificationHandlers notification_handlers_;
  std::shared_ptr<TestDispatcher> dispatcher_;
  FixedAdvanceTextSystem text_;
};

class TestApp;

// A window of the test app, driven by element ids.
class TestWindow {
 public:
  TestWindow(TestApp& app, WindowId id) : app_(app), id_(id) {}
  WindowId id() const { return id_; }
  Window& window();
  // Draws when something changed (what the platform's frame callback does).
  void draw();
  const Scene& scene();
  std::optional<Bounds<Pixels>> bounds_of(std::string_view element_id);
  Point<Pixels> center_of(std::string_view element_id);

  void simulate_keystrokes(std::string_view keystrokes);  // "ctrl-k g s"
  void simulate_input(std::string_view text);              // typed text to the input handler
  // One key event as a platform delivers it (with its text and flags), its text to the input
  // handler when no listener took it.
  void simulate_key_down(const KeyDownEvent& e);
  void simulate_mouse_down(Point<Pixels> at, MouseButton b = MouseButton::Left, int click_count = 1, Modifiers m = {});
  void simulate_mouse_up(Point<Pixels> at, MouseButton b = MouseButton::Left, int click_count = 1, Modifiers m = {});
  void simulate_mouse_move(Point<Pixels> at, std::optional<MouseButton> pressed = std::nullopt);
  void simulate_click_at(Point<Pixels> at, MouseButton b = MouseButton::Left, int click_count = 1, Modifiers m = {});
  void simulate_click(std::string_view element_id, MouseButton b = MouseButton::Left, int click_count = 1, Modifiers m = {});
  void simulate_hover(std::string_view element_id);
  void simulate_scroll(std::string_view element_id, ScrollDelta delta, TouchPhase phase = TouchPhase::Moved,
                       Modifiers modifiers = {});
  // One event at a point against the last frame's hit boxes, with no frame drawn before or after
  // it (the work it queues runs; the caller draws): what a real pointer does between two frames.
  // Benchmarks time "a wheel step" as this and one draw. The simulate_ calls above draw first,
  // so that a test hits what its last change shows, and draw what the event changed.
  void dispatch_scroll_at(Point<Pixels> at, ScrollDelta delta, TouchPhase phase = TouchPhase::Moved);
  void dispatch_mouse_move_at(Point<Pixels> at, std::optional<MouseButton> pressed = std::nullopt);
  // A touchpad pinch over an element: Started, one Moved for each delta, Ended.
  void simulate_pinch(std::string_view element_id, std::vector<float> deltas);
  // Files dragged in from another program. The drag enters with the offered types (the paths
  // only where the window system gives them before the drop), moves, and is dropped with its
  // paths or leaves.
  void simulate_file_drag_enter(Point<Pixels> at, std::vector<std::string> mime_types = {"text/uri-list"},
                                std::vector<std::filesystem::path> paths = {});
  void simulate_file_drag_move(Point<Pixels> at);
  void simulate_file_drag_leave();
  void simulate_file_drop(Point<Pixels> at, std::vector<std::filesystem::path> paths);
  // Enters at the window's corner, moves onto the element in a few steps, drops there.
  void simulate_file_drop_on(std::string_view element_id, std::vector<std::filesystem::path> paths);
  // Presses on one element, drags to another in a few moves, releases there.
  void simulate_drag(std::string_view from_id, std::string_view to_id);
  void simulate_drag_to(Point<Pixels> from, Point<Pixels> to, bool release = true);
  void dispatch_action(const Action& action);

 private:
  TestApp& app_;
  WindowId id_;
};

class TestApp {
 public:
  TestApp();
  ~TestApp();
  App& app() { return *app_; }
  operator App&() { return *app_; }
  TestPlatform& platform() { return *platform_; }
  TestDispatcher& dispatcher() { return *dispatcher_; }

  TestWindow open_window(std::function<AnyView(Window&, App&)> build, WindowOptions options = {});
  void run_until_parked();
  // Moves the manual clock on, running the timers that come due, in order.
  void advance_clock(Duration d);
  // Draws every window that asked for a frame.
  void draw_windows();

 private:
  TestPlatform* platform_;
  std::shared_ptr<TestDispatcher> dispatcher_;
  std::unique_ptr<App> app_;
};

}  // namespace gui
