#pragma once
// The platform interface: what the framework needs of a window system. Two implementations: SDL2
// (gui/platform_sdl/) and the test platform (gui/test_platform.h), which has no window system.
//
// Threads: every method is called on the main thread unless it says otherwise. The platform calls
// back into the framework only on the main thread, from its event loop.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/clipboard.h"
#include "gui/color.h"
#include "gui/assets.h"
#include "gui/geometry.h"
#include "gui/input.h"
#include "gui/result.h"
#include "gui/scene.h"
#include "gui/text.h"

namespace gui {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = std::chrono::nanoseconds;
using Runnable = std::function<void()>;

// Runs the framework's work: the main-thread queue and timers (the foreground executor) and the
// thread pool (the background executor).
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  virtual bool is_main_thread() const = 0;
  // Any thread: runs `r` on the main thread soon, in order of posting; wakes the event loop.
  virtual void dispatch_on_main(Runnable r) = 0;
  // Main thread: runs `r` on the main thread once `delay` has passed on this dispatcher's clock.
  virtual void dispatch_after(Duration delay, Runnable r) = 0;
  // Any thread: runs `r` on a thread of the pool.
  virtual void dispatch_background(Runnable r) = 0;
  virtual Instant now() const = 0;
};

// The framework's side of text input for one window: the platform's input method and committed
// text go here. Ranges are in UTF-16 code units of the focused field's text.
struct Utf16Range {
  std::size_t start = 0, end = 0;
  bool operator==(const Utf16Range&) const = default;
};
class PlatformInputHandler {
 public:
  virtual ~PlatformInputHandler() = default;
  virtual std::optional<Utf16Range> selected_text_range(bool* reversed = nullptr) = 0;
  virtual std::optional<Utf16Range> marked_text_range() = 0;
  virtual std::optional<std::string> text_for_range(Utf16Range range) = 0;
  // Committed text: replaces `range` (the marked text, or the selection when none).
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) = 0;
  // Composing text of the input method, shown marked, with its own selection inside it.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                              std::optional<Utf16Range> new_selected_range) = 0;
  virtual void unmark_text() = 0;
  // Window-relative bounds of a range, where the candidate window goes.
  virtual std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range range) = 0;
};

struct WindowOptions {
  std::string title;
  std::string app_id;  // the window class on X11, the app id on Wayland
  std::optional<Bounds<Pixels>> bounds;  // none: centred on the display at a default size
  std::optional<Size<Pixels>> min_size;
  bool focus = true;
  bool show = true;
  bool transparent = false;
};

enum class Appearance : uint8_t { Light, Dark };

// Path prompts: the desktop's file chooser.
struct PathFilter {
  std::string name;                   // "Images"
  std::vector<std::string> patterns;  // "*.png", "*.svg"
};

struct PathPromptOptions {
  bool files = true;
  bool directories = false;  // a folder chooser; wins over `files`
  bool multiple = false;
  bool save = false;  // a save chooser for one new or existing file; wins over the others
  std::string prompt;  // the chooser's title
  std::vector<PathFilter> filters;
  std::filesystem::path directory;  // where the chooser starts; empty: its own choice
  std::string suggested_name;       // save: the name filled in

  static PathPromptOptions open_file(std::string title = {}) { return with_title(std::move(title)); }
  static PathPromptOptions open_files(std::string title = {}) {
    auto o = with_title(std::move(title));
    o.multiple = true;
    return o;
  }
  static PathPromptOptions open_folder(std::string title = {}) {
    auto o = with_title(std::move(title));
    o.files = false;
    o.directories = true;
    return o;
  }
  static PathPromptOptions save_file(std::string title = {}, std::string suggested_name = {}) {
    auto o = with_title(std::move(title));
    o.save = true;
    o.suggested_name = std::move(suggested_name);
    return o;
  }

 private:
  static PathPromptOptions with_title(std::string title) {
    PathPromptOptions o;
    o.prompt = std::move(title);
    return o;
  }
};

// The chosen paths; empty when the user cancelled. An error when no chooser could be asked.
using PathPromptResult = Result<std::vector<std::filesystem::path>>;
using PathPromptDone = std::function<void(PathPromptResult)>;

// Desktop notifications, under the application's own ids.
struct NotificationAction {
  std::string id;
  std::string label;
};

struct NotificationContent {
  std::string summary;
  std::string body;  // plain text
  std::vector<NotificationAction> actions;
};

enum class NotificationCloseReason : uint8_t { Expired, Dismissed, Other };

// What the platform calls on the application for its notifications, on the main thread.
struct NotificationHandlers {
  // An action button (its id) or a plain click on the body (no action).
  std::function<void(const std::string& id, std::optional<std::string> action)> on_action;
  // The desktop closed a notification (it expired or the user dismissed it); not called for a
  // withdrawal or a replacement.
  std::function<void(const std::string& id, NotificationCloseReason reason)> on_closed;
};

// What the platform calls on the framework for one window. Set by the framework right after the
// window is opened; every callback runs on the main thread.
struct PlatformWindowCallbacks {
  // Draw now if anything changed (the framework then calls `draw`). Called after `request_frame`
  // at the display's pace.
  std::function<void()> on_request_frame;
  // Input; returns true when the framework handled it. A key down that was handled must not also
  // become text for the input handler.
  std::function<bool(const PlatformInput&)> on_input;
  std::function<void(Size<Pixels> size, float scale_factor)> on_resize;
  std::function<void(bool active)> on_active_change;
  std::function<void(bool hovered)> on_hover_change;
  // The user asked to close the window; return false to keep it open.
  std::function<bool()> on_should_close;
  // The window is gone (after a close the framework or the user asked for).
  std::function<void()> on_close;
  std::function<void(Appearance)> on_appearance_change;
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;
  virtual void set_callbacks(PlatformWindowCallbacks callbacks) = 0;

  virtual Size<Pixels> content_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual Point<Pixels> mouse_position() const = 0;
  virtual Modifiers modifiers() const = 0;
  virtual bool is_active() const = 0;
  virtual Appearance appearance() const = 0;

  virtual void set_title(std::string_view title) = 0;
  virtual void set_app_id(std::string_view app_id) = 0;
  virtual void set_min_size(Size<Pixels> size) = 0;
  virtual void resize(Size<Pixels> size) = 0;
  virtual void activate() = 0;
  virtual void minimize() = 0;
  virtual void zoom() = 0;  // toggles maximised
  virtual void toggle_fullscreen() = 0;
  virtual bool is_fullscreen() const = 0;

  // The text input handler for the focused field, or null when no field wants text. While one is
  // set the platform runs its input method and sends text and composition to it.
  virtual void set_input_handler(PlatformInputHandler* handler) = 0;
  // The focused field's caret moved: the candidate window follows `bounds`.
  virtual void update_ime_position(Bounds<Pixels> bounds) = 0;

  // Ask for one `on_request_frame` at the next opportunity. An idle window asks for nothing.
  virtual void request_frame() = 0;
  // Draws a finished scene and presents it.
  virtual void draw(const Scene& scene) = 0;
  // The last frame drawn, read back (for screenshots and tests); none when the back end cannot.
  virtual std::optional<RenderImage> read_frame() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::shared_ptr<Dispatcher> dispatcher() = 0;
  virtual TextSystem& text_system() = 0;

  // Runs the event loop on the calling (main) thread; `on_launch` runs once the loop is up.
  // Returns after `quit`.
  virtual void run(std::function<void()> on_launch) = 0;
  virtual void quit() = 0;

  virtual Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) = 0;
  virtual std::optional<Bounds<Pixels>> primary_display_bounds() const = 0;

  virtual void set_cursor_style(CursorStyle style) = 0;

  virtual void write_to_clipboard(std::string_view text) = 0;
  virtual std::optional<std::string> read_from_clipboard() = 0;
  virtual void write_to_primary(std::string_view text) = 0;
  virtual std::optional<std::string> read_from_primary() = 0;

  // The clipboard's or primary selection's contents by type: `done` runs once, later, on the main
  // thread, with none when nothing is there or the owner did not answer in time. A large or slow
  // transfer runs off the main thread. Platforms without typed contents answer with the text.
  using ClipboardReadDone = std::function<void(std::optional<ClipboardItem>)>;
  virtual void read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) {
    auto text = kind == ClipboardKind::Primary ? read_from_primary() : read_from_clipboard();
    std::optional<ClipboardItem> item;
    if (text) item = ClipboardItem::of_text(std::move(*text));
    dispatcher()->dispatch_on_main([done = std::move(done), item = std::move(item)]() mutable { done(std::move(item)); });
  }
  // Offers `item` to other programs in every form its entries have (files also as a uri-list,
  // a copied-files list and their paths as text). Platforms without typed contents offer the text.
  virtual void write_clipboard_item(ClipboardKind kind, ClipboardItem item) {
    std::string text = item.text() ? *item.text() : std::string();
    if (kind == ClipboardKind::Primary) write_to_primary(text);
    else write_to_clipboard(text);
  }

  // Opens a web or mail address, a file:// URI of this machine or a local path with the user's
  // default application; other schemes are refused, since their handlers can run programs.
  virtual void open_url(std::string_view url) = 0;
  virtual void reveal_path(const std::filesystem::path& path) = 0;

  virtual Appearance appearance() const = 0;
  virtual double double_click_interval_ms() const { return 500; }
  // Where the renderer finds the SVG icons drawn by path; `App::set_asset_source` passes the
  // app's own here, so a program installs its assets once.
  virtual void set_asset_source(std::shared_ptr<const AssetSource> assets) { (void)assets; }

  // Asks the user for paths; `done` runs once, later, on the main thread (no paths: cancelled).
  // A platform without choosers answers with an error.
  virtual void prompt_for_paths(PathPromptOptions options, PathPromptDone done) {
    (void)options;
    dispatcher()->dispatch_on_main([done = std::move(done)] { done(fail("No file chooser is available")); });
  }
  // Shows a notification; showing an id that is on screen replaces it. Without a notification
  // service nothing is shown.
  virtual void show_notification(const std::string& id, NotificationContent content) {
    (void)id;
    (void)content;
  }
  virtual void withdraw_notification(const std::string& id) { (void)id; }
  virtual void set_notification_handlers(NotificationHandlers handlers) { (void)handlers; }
};

}  // namespace gui
