#pragma once
// The SDL platform's window and platform classes, shared by its parts: the platform and its
// windows (sdl_platform.cpp), drawing with GL or on the CPU (sdl_platform_gl.cpp), events
// (sdl_platform_events.cpp) and the clipboard (sdl_platform_clipboard.cpp).
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "gui/dbus/desktop_services.h"
#include "gui/image/icon_coverage_cache.h"
#include "gui/image/image_decoder.h"
#include "gui/loop_dispatcher.h"
#include "gui/platform_sdl/egl_x11.h"
#include "gui/platform_sdl/own_x11_window.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/platform_sdl/sdl_events.h"
#include "gui/platform_sdl/sdl_wayland.h"
#include "gui/platform_sdl/sdl_x11.h"
#include "gui/platform_sdl/startup_trace.h"
#include "gui/platform_wayland/seat.h"
#include "gui/platform_x11/cursor_theme.h"
#include "gui/platform_x11/selection.h"
#include "gui/render/gl_renderer.h"
#include "gui/render/software_renderer.h"
#include "gui/text/freetype_text_system.h"

namespace gui {

inline Uint32 g_wake_event = 0;
inline Uint32 g_synth_event = 0;

// On X11 the loop waits on the X connection and this eventfd: a wake from another thread is a
// write here rather than an event sent through the X server and back (SDL's way). Shared with the
// dispatcher's wake, which may outlive the platform.
struct LoopWake {
  std::atomic<int> fd{-1};
  std::atomic<bool> polled{false};  // the loop waits on `fd` (it knows the X connection) from now on
  // False while SDL starts on its thread: a wake then only marks `fd` (the loop has not waited yet).
  std::atomic<bool> sdl_ready{true};
  ~LoopWake();
  bool wake();  // false while the loop does not wait on `fd`: then SDL must be woken
};

struct Composition {
  std::string text;
  std::size_t cursor_utf16 = 0;
};
struct Commit {
  std::string text;
};
struct Synthesized {
  Uint32 window_id = 0;
  std::variant<PlatformInput, Composition, Commit> what;
};

inline constexpr auto kMinFrameInterval = std::chrono::microseconds(16667);

// A frame asked for soon after input (a key, typed text) does not wait for the minimum interval
// while the window's last frame was small: an echo shows at once, even just after another frame
// (a caret's blink, the echo before). Large frames (output scrolling after the Return) still keep
// the pace.
inline constexpr auto kInputGrace = std::chrono::milliseconds(100);
inline bool frame_waits(Clock::time_point now, Clock::time_point last_frame, Clock::time_point input_at,
                        bool last_frame_small) {
  if (now >= last_frame + kMinFrameInterval) return false;
  return !(last_frame_small && input_at <= now && now - input_at < kInputGrace);
}
// A frame is small when it changed at most an eighth of the window.
inline bool small_damage(const render::Damage& damage, Size<int> frame) {
  return damage.none() || (!damage.full && damage.area(frame) * 8 <= int64_t(frame.width) * frame.height);
}

// Which renderer draws a window's frames on X11 once the GL driver has loaded. A driver that
// rasterises on the CPU (Mesa's llvmpipe or softpipe, lavapipe under zink) takes several times the
// program's own CPU renderer for a frame, on threads of its own, and then copies it to the server;
// there the CPU renderer's frames, which the server paints from shared memory, are kept.
// `override_value` (CX_RENDERER) "gl" or "cpu" decides instead.
enum class RendererPick { Gl, Cpu };
inline bool rasterises_on_cpu(std::string_view gl_renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "lavapipe", "swrast", "SwiftShader"})
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  return false;
}
inline RendererPick pick_renderer(std::string_view gl_renderer, const char* override_value) {
  const std::string_view o = override_value ? override_value : "";
  if (o == "gl") return RendererPick::Gl;
  if (o == "cpu") return RendererPick::Cpu;
  return rasterises_on_cpu(gl_renderer) ? RendererPick::Cpu : RendererPick::Gl;
}

class SdlPlatformImpl;

// How long a new window waits for its first frame before it is shown undrawn.
constexpr std::chrono::milliseconds kShowUndrawnAfter{1000};

class SdlWindow final : public PlatformWindow {
 public:
  SdlWindow(SdlPlatformImpl& platform, SDL_Window* window) : platform_(platform), window_(window) {
    id_ = SDL_GetWindowID(window);
  }
  // A window of our own connection, which SDL adopts once its video has started.
  SdlWindow(SdlPlatformImpl& platform, std::unique_ptr<sdl::OwnX11Window> own)
      : platform_(platform), window_(nullptr), own_(std::move(own)) {}
  ~SdlWindow() override;

  void set_callbacks(PlatformWindowCallbacks callbacks) override { cb_ = std::move(callbacks); }
  Size<Pixels> content_size() const override {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    else if (own_) w = own_->width(), h = own_->height();
    return {px(float(w)), px(float(h))};
  }
  float scale_factor() const override;
  Point<Pixels> mouse_position() const override { return mouse_; }
  Modifiers modifiers() const override { return modifiers_; }
  bool is_active() const override { return active_; }
  Appearance appearance() const override;

  void set_title(std::string_view title) override {
    if (window_) SDL_SetWindowTitle(window_, std::string(title).c_str());
    else if (own_) own_->set_title(std::string(title));  // SDL reads it when it adopts the window
  }
  // X11 takes a new class at any time; Wayland keeps the app id the platform started with.
  void set_app_id(std::string_view app_id) override {
    app_id_ = std::string(app_id);
    if (window_ && !app_id_.empty()) sdl::set_x11_window_class(window_, app_id_);
    else if (own_) own_->set_class(app_id_);
  }
  // An adopted window is not resizable to SDL (SDL_CreateWindowFrom), which then writes no
  // minimum size: our connection keeps its size hints.
  void set_min_size(Size<Pixels> size) override {
    const int w = static_cast<int>(std::ceil(size.width.value)), h = static_cast<int>(std::ceil(size.height.value));
    if (own_) own_->set_min_size(w, h);
    else if (window_) SDL_SetWindowMinimumSize(window_, w, h);
  }
  void resize(Size<Pixels> size) override;
  void activate() override {
    if (pending()) raise_at_adoption_ = true;  // it is raised when SDL has it, once shown
    else if (window_) {
      // SDL raises only a shown window: a minimized or hidden one comes back first.
      const Uint32 flags = SDL_GetWindowFlags(window_);
      if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
      else if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
    }
  }
  void minimize() override {
    if (adopted()) SDL_MinimizeWindow(window_);
  }
  void zoom() override;
  void toggle_fullscreen() override;
  bool is_fullscreen() const override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  void set_input_handler(PlatformInputHandler* handler) override;
  void update_ime_position(Bounds<Pixels> bounds) override;
  // The candidate window is the application's one: only the window taking text places it.
  void apply_ime_rect();
  void request_frame() override { frame_requested_ = true; }
  void draw(const Scene& scene) override;
  std::optional<RenderImage> read_frame() override;

  void notify_resize();

  bool input(const PlatformInput& e) { return cb_.on_input ? cb_.on_input(e) : false; }

  // Runs a key down; text it types goes to the input handler when the framework did not take it.
  void key_down(const KeyDownEvent& e);

  void update_modifiers(Modifiers m) {
    if (m == modifiers_) return;
    modifiers_ = m;
    input(ModifiersChangedEvent{m});
  }

  SdlPlatformImpl& platform_;
  SDL_Window* window_;
  // Made on our own connection (the first window on X11), adopted by SDL later; it dies with the
  // connection, which stays while the window lives.
  std::unique_ptr<sdl::OwnX11Window> own_;
  bool pending() const { return !window_ && own_; }
  // SDL has the window (adopting it first if it waits for SDL's video).
  bool adopted();
  Result<void> adopt();
  // Where the CPU frame is shown: through our connection for our window, else SDL's.
  sdl::X11Target cpu_target() const { return own_ ? own_->target() : sdl::x11_target(window_); }
  void destroy_sdl_window(SDL_Window* w);
  Uint32 id_ = 0;
  PlatformWindowCallbacks cb_;
  PlatformInputHandler* input_handler_ = nullptr;
  bool wants_text_ = false;
  bool present_again();

  bool frame_requested_ = true;
  bool exposed_ = false;  // the window system lost what was shown: show the last frame again
  bool drew_ = false;
  bool drawn_once_ = false;
  // On X11 until GL is up: the last frame drawn on the CPU, shown as the window's background.
  void* egl_surface_ = nullptr;
  bool egl_interval_set_ = false;
  std::unique_ptr<sdl::X11Pixels> cpu_pixels_;
  render::DamageTracker cpu_damage_;  // what `cpu_pixels_` hold
  unsigned long background_ = 0;
  int background_w_ = 0, background_h_ = 0;
  bool draw_on_cpu(const Scene& scene);
  // The input method's candidate window follows the caret of the focused field.
  void follow_caret();
  // A frame is on the window: shown if it was waiting for one; the first is marked.
  void presented(bool first);
  void drop_cpu_frame();
  // Created hidden: shown (and raised, when it takes the focus) once its first frame is drawn,
  // so that it is never mapped black.
  bool show_after_frame_ = false, raise_on_show_ = false;
  bool raise_at_adoption_ = false;  // shown on our connection: SDL raises it once it has it
  void show();
  Rgba clear_{0, 0, 0, 1};
  Clock::time_point last_frame_{};
  Clock::time_point input_at_{};  // the last key or text input
  bool last_frame_small_ = false;
  bool frame_waits(Clock::time_point now) const {
    return gui::frame_waits(now, last_frame_, input_at_, last_frame_small_);
  }
  bool active_ = false;
  Modifiers modifiers_;
  Point<Pixels> mouse_{};
  std::optional<MouseButton> pressed_;
  std::vector<std::filesystem::path> drops_;
  unsigned long x11_window_ = 0;
  void* wl_surface_ = nullptr;  // on Wayland
  // A drag from another program is over the window (XDND seen beside SDL); it ends with SDL's
  // drop events, or with a leave.
  bool xdnd_active_ = false;
  uint64_t xdnd_serial_ = 0;
  double pinch_scale_ = 1;  // the scale of the last pinch step (XInput's is since the start)
  Size<Pixels> last_size_{};
  float last_scale_ = 1;
  std::string app_id_;
  std::optional<SDL_Rect> ime_rect_;
};

class SdlPlatformImpl final : public SdlPlatform {
 public:
  explicit SdlPlatformImpl(SdlPlatformOptions options);

  static int watch_pinches(void* self, SDL_Event* e);

  ~SdlPlatformImpl() override;

  // Without a session bus, SDL's D-Bus client would start one (`dbus-launch --autolaunch`) while
  // the video driver starts, before the first window; a bus started that way also outlives the
  // program. Name no bus instead: SDL and our own services then go without at once.
  static void no_session_bus_autolaunch();

  // Points libX11 at the compose cache folder (for the input method SDL opens while its video
  // starts); false when there is none.
  bool point_compose_cache();

  Result<void> init();

  Result<void> finish_init();

  // On X11 the first window is made, drawn and shown on our own connection, and a thread then
  // loads and starts SDL's video. This lets the thread go on, waits for it (once) and finishes the
  // start: every SDL call that needs the video comes after it. Its error is the start's.
  Result<void> ensure_video();
  bool video_ready() const { return video_ready_; }
  // In the loop: a failed start ends the program, as a failure of create() would.
  void ensure_video_or_exit();

  // The GL context is shared by every window; it is made with the first one.
  Result<void> ensure_gl(SDL_Window* window);

  SvgRasterizer svg_rasterizer();

  // The fonts are registered on a thread beside the first window's making: every use of the
  // text system waits for that to end, the first window's opening says whether it failed.
  void fonts_registered() {
    std::call_once(fonts_once_, [this] {
      if (fonts_loader_.joinable()) fonts_loader_.join();
    });
  }
  // The fonts' registration, once it has ended (success when none was asked for).
  Result<void> wait_for_fonts() {
    fonts_registered();
    return std::exchange(fonts_result_, Result<void>{});
  }
  // The pixels made ahead for the first window, once (none when they could not be made).
  std::unique_ptr<sdl::ShmSegment> take_ready_pixels() {
    if (pixels_maker_.joinable()) pixels_maker_.join();
    return std::move(ready_pixels_);
  }

  // After the first frame: SDL's start goes on, and the icons it rendered go to the cache file,
  // off the main thread.
  void first_frame_shown();

  // ---- X11: the first frames on the CPU, GL through EGL once loaded ----
  // SDL's GL would load libEGL or libGL and the driver (with LLVM, for llvmpipe) before it made
  // the first window: a large part of the time to the first frame. On X11 windows are made
  // without it; until GL is up a frame is drawn on the CPU and becomes the window's background,
  // which the X server paints, and a thread loads the driver, makes the context and compiles the
  // programs meanwhile. Frames after that are GL's, on the same windows.
  bool egl_mode() const { return gl_mode_ == GlMode::EglX11; }
  bool gl_ready() const { return egl_ != nullptr && renderer_ != nullptr; }
  // GL is up, or will not be: failed, or declined for the CPU renderer (pick_renderer).
  bool gl_settled() const { return gl_ready() || gl_failed_; }
  SoftwareRenderer& software();
  void* create_surface(SdlWindow& w);
  void destroy_surface(void* surface);

  void start_gl_loading(SdlWindow& window);

  // `declined`: the driver works but the CPU renderer is kept (no message then).
  void take_gl(std::unique_ptr<sdl::EglX11> egl, std::unique_ptr<GlRenderer> renderer, const std::string& error,
               bool declined = false);

  // Platform
  std::shared_ptr<Dispatcher> dispatcher() override { return dispatcher_; }
  TextSystem& text_system() override {
    fonts_registered();
    return text_;
  }
  FreeTypeTextSystem& fonts() override {
    fonts_registered();
    return text_;
  }

  void run(std::function<void()> on_launch) override;

  void run_until_idle() override;

  void quit() override { quit_requested_ = true; }

  Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) override;

  std::optional<Bounds<Pixels>> primary_display_bounds() const override;
  std::optional<Bounds<Pixels>> sdl_display_bounds() const {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return std::nullopt;
    return Bounds<Pixels>{{px(float(r.x)), px(float(r.y))}, {px(float(r.w)), px(float(r.h))}};
  }

  void set_cursor_style(CursorStyle style) override;

  // Null when the theme has no such cursor (then the nearest system cursor stands in).
  static SDL_Cursor* theme_cursor(CursorStyle style);

  void write_to_clipboard(std::string_view text) override;
  std::optional<std::string> read_from_clipboard() override;
  void write_to_primary(std::string_view text) override;
  std::optional<std::string> read_from_primary() override;

  // A compositor may give the selection to our data device alone (the newest of this client), and
  // then SDL has none: the text is read through ours, waited for as SDL waits for its own.
  std::optional<std::string> wayland_text(ClipboardKind kind);

  // On X11 and Wayland the contents are read by type on a background thread; elsewhere as text.
  void read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) override;

  // Text alone goes through SDL; images and files through a selection server (X11) or data source
  // (Wayland) of our own.
  void write_clipboard_item(ClipboardKind kind, ClipboardItem item) override;

  void open_url(std::string_view url) override;
  void reveal_path(const std::filesystem::path& path) override;
  Appearance appearance() const override { return services_ ? services_->appearance() : Appearance::Light; }

  void prompt_for_paths(PathPromptOptions options, PathPromptDone done) override {
    if (!services_) return Platform::prompt_for_paths(std::move(options), std::move(done));
    services_->prompt_for_paths(std::move(options), std::move(done));
  }
  void show_notification(const std::string& id, NotificationContent content) override {
    if (services_) services_->notifications().show(id, std::move(content));
  }
  void withdraw_notification(const std::string& id) override {
    if (services_) services_->notifications().withdraw(id);
  }
  void set_notification_handlers(NotificationHandlers handlers) override {
    if (!services_) return;
    services_->notifications().set_on_action(std::move(handlers.on_action));
    services_->notifications().set_on_closed(std::move(handlers.on_closed));
  }

  void connect_services();

  void set_asset_source(std::shared_ptr<const AssetSource> assets) override { assets_ = std::move(assets); }
  bool draws_with_gl() const override { return egl_mode() ? gl_ready() : renderer_ != nullptr; }
  std::string video_driver() const override {
    if (!video_ready_) return "x11";  // starting on its thread
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
  }

  void simulate_input(PlatformWindow& window, PlatformInput input) override {
    push_synth(window, std::move(input));
  }
  void simulate_composition(PlatformWindow& window, std::string text, std::size_t cursor_utf16) override {
    push_synth(window, Composition{std::move(text), cursor_utf16});
  }
  void simulate_commit(PlatformWindow& window, std::string text) override { push_synth(window, Commit{std::move(text)}); }

  // Used by windows.
  void make_current(SdlWindow& w);
  void swap(SdlWindow& w, const std::vector<int>* rects = nullptr);
  bool keeps_frames(void* surface) const { return egl_ && egl_->keeps_frames(surface); }
  GlRenderer* renderer() { return renderer_.get(); }
  void window_gone(SdlWindow* w);
  SdlWindow* input_window() const { return input_window_; }
  // SDL's text input is one switch for the whole application; events name their window. It is on
  // while any window has a field that takes text. The framework names its handler every frame, and
  // starting again would reset the input method (and a pending dead key), so only changes count.
  void text_input_for(SdlWindow* w, bool on);
  // The shared context outlives the window it was made with: it moves to another window.
  void adopt_gl_host(SDL_Window* closing);

 private:
  void push_synth(PlatformWindow& window, std::variant<PlatformInput, Composition, Commit> what);

  SdlWindow* window_for(Uint32 id) {
    for (auto* w : windows_)
      if (w->id_ == id) return w;
    return nullptr;
  }

  int wait_timeout_ms();
  // Our own connection's events go to SDL's queue (see OwnX11Window::forward_events).
  void forward_own_events();
  // Waits up to `timeout_ms` (-1: no limit) for the X connection or the wake; false where the
  // loop cannot wait so (not X11, no window yet): then SDL waits. `*display_quiet` tells that only
  // the wake came (posted work, another thread's event): nothing waits on the X connections, so
  // SDL need not read them.
  bool wait_x11(int timeout_ms, bool* display_quiet);
  void* x11_display_ = nullptr;  // SDL's Display, once a window shows it
  // Keys and text mark their window's input time (see frame_waits).
  void note_input(const SDL_Event& e);

  void draw_frames();

  void handle(const SDL_Event& e);
  void handle_xdnd(SdlWindow* w, const sdl::XdndStep& step);
  void start_wayland_seat(wl_display* display);
  void handle_wayland_drag(const wayland::DragStep& step);
  void handle_wayland_pinch(const wayland::PinchStep& step);
  SdlWindow* window_of_surface(void* surface) {
    for (auto* w : windows_)
      if (surface && w->window_ && w->wl_surface_ == surface) return w;
    return nullptr;
  }
  void handle_window_event(SdlWindow* w, const SDL_WindowEvent& e);
  void handle_sdl_drop(const SDL_Event& e);

  SdlPlatformOptions options_;
  // SDL's video starting on a thread: what it failed with, and whether XCOMPOSECACHE was set for it.
  bool video_ready_ = true;
  std::thread video_thread_;
  std::string video_error_;
  // The thread loads and starts SDL once the first frame is shown, or once SDL is needed, or
  // after kVideoStartWait: loading SDL's libraries beside the first frame's making slows it by
  // milliseconds (each mapping takes the process's memory map lock, which its page faults need).
  static constexpr std::chrono::milliseconds kVideoStartWait{100};
  std::mutex video_go_mutex_;
  std::condition_variable video_go_cv_;
  bool video_go_ = false;
  void start_video_now();
  // The GL driver's load waits for SDL's (guarded by the same mutex): the loader loads one library
  // at a time, and the driver's takes tens of milliseconds that SDL, and so input, would wait.
  bool sdl_loaded_ = true;
  void sdl_library_loaded();
  void wait_for_sdl_library();
  bool video_cache_pointed_ = false;
  Result<void> video_result_;
  // Our connection for the first window, until it is made (it answers the display's bounds).
  std::unique_ptr<sdl::OwnX11Window> own_x11_;
  bool own_window_made_ = false;
  std::optional<CursorStyle> pending_cursor_;  // asked for before the video started
  std::shared_ptr<LoopDispatcher> dispatcher_;
  std::shared_ptr<LoopWake> wake_ = std::make_shared<LoopWake>();
  FreeTypeTextSystem text_;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  enum class GlMode { Undecided, Sdl, EglX11 };
  GlMode gl_mode_ = GlMode::Undecided;
  std::unique_ptr<sdl::EglX11> egl_;
  std::unique_ptr<SoftwareRenderer> software_;
  std::thread gl_thread_;
  std::shared_ptr<IconCoverageCache> icon_cache_;
  std::thread icon_writer_;
  std::thread pixels_maker_;
  std::thread fonts_loader_;
  std::once_flag fonts_once_;
  Result<void> fonts_result_;
  std::unique_ptr<sdl::ShmSegment> ready_pixels_;
  bool gl_loading_ = false, gl_failed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<SdlWindow*> windows_;
  SdlWindow* input_window_ = nullptr;
  std::shared_ptr<const AssetSource> assets_;
  std::unordered_map<int, SDL_Cursor*> cursors_;
  static constexpr int kThemeCursorKey = 1000;  // keys of theme cursors in `cursors_`
  int current_cursor_ = SDL_SYSTEM_CURSOR_ARROW;
  bool quit_requested_ = false;
  std::unique_ptr<dbus::DesktopServices> services_;
  std::deque<sdl::X11PinchStep> pinch_steps_;  // read by the event watch, not yet handled
  std::unique_ptr<x11::SelectionServer> servers_[2];  // what this program offers, by type (clipboard, primary)
  // On Wayland: our data device, primary selection and pinches (made with the first window, once
  // SDL's display is known).
  std::unique_ptr<wayland::Seat> wl_seat_;
  bool wl_seat_tried_ = false;
  // A drag reached our data device: from then on SDL's drop events are ignored. A compositor that
  // gives drags to one data device of a client gives them to the newest (ours) or the oldest
  // (SDL's, whose drops then still arrive), others to both.
  bool wl_drags_ours_ = false;
  SdlWindow* wl_drag_window_ = nullptr;  // the window a drag from another program is over
};

}  // namespace gui
