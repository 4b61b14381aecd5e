#include "gui/platform_sdl/sdl_platform.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "gui/dbus/desktop_services.h"
#include "gui/image/icon_coverage_cache.h"
#include "gui/image/image_decoder.h"
#include "gui/loop_dispatcher.h"
#include "gui/platform_sdl/egl_x11.h"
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

namespace {

Uint32 g_wake_event = 0;
Uint32 g_synth_event = 0;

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

constexpr auto kMinFrameInterval = std::chrono::microseconds(16667);

}  // namespace

class SdlPlatformImpl;

// How long a new window waits for its first frame before it is shown undrawn.
constexpr std::chrono::milliseconds kShowUndrawnAfter{1000};

class SdlWindow final : public PlatformWindow {
 public:
  SdlWindow(SdlPlatformImpl& platform, SDL_Window* window) : platform_(platform), window_(window) {
    id_ = SDL_GetWindowID(window);
  }
  ~SdlWindow() override;

  void set_callbacks(PlatformWindowCallbacks callbacks) override { cb_ = std::move(callbacks); }
  Size<Pixels> content_size() const override {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return {px(float(w)), px(float(h))};
  }
  float scale_factor() const override {
    if (!window_) return 1;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return w > 0 && dw > 0 ? float(dw) / float(w) : 1.0f;
  }
  Point<Pixels> mouse_position() const override { return mouse_; }
  Modifiers modifiers() const override { return modifiers_; }
  bool is_active() const override { return active_; }
  Appearance appearance() const override;

  void set_title(std::string_view title) override {
    if (window_) SDL_SetWindowTitle(window_, std::string(title).c_str());
  }
  // X11 takes a new class at any time; Wayland keeps the app id the platform started with.
  void set_app_id(std::string_view app_id) override {
    app_id_ = std::string(app_id);
    if (window_ && !app_id_.empty()) sdl::set_x11_window_class(window_, app_id_);
  }
  void set_min_size(Size<Pixels> size) override {
    if (window_)
      SDL_SetWindowMinimumSize(window_, static_cast<int>(std::ceil(size.width.value)),
                               static_cast<int>(std::ceil(size.height.value)));
  }
  void resize(Size<Pixels> size) override {
    if (!window_) return;
    SDL_SetWindowSize(window_, std::max(1, static_cast<int>(std::lround(size.width.value))),
                      std::max(1, static_cast<int>(std::lround(size.height.value))));
    // Drivers without a window manager apply the size at once and send no event.
    notify_resize();
  }
  void activate() override {
    if (window_) SDL_RaiseWindow(window_);
  }
  void minimize() override {
    if (window_) SDL_MinimizeWindow(window_);
  }
  void zoom() override {
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)
      SDL_RestoreWindow(window_);
    else
      SDL_MaximizeWindow(window_);
  }
  void toggle_fullscreen() override {
    if (window_) SDL_SetWindowFullscreen(window_, is_fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  bool is_fullscreen() const override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  void set_input_handler(PlatformInputHandler* handler) override;
  void update_ime_position(Bounds<Pixels> bounds) override {
    SDL_Rect r{static_cast<int>(bounds.origin.x.value), static_cast<int>(bounds.origin.y.value),
               std::max(1, static_cast<int>(bounds.size.width.value)),
               std::max(1, static_cast<int>(bounds.size.height.value))};
    ime_rect_ = r;
    apply_ime_rect();
  }
  // The candidate window is the application's one: only the window taking text places it.
  void apply_ime_rect();
  void request_frame() override { frame_requested_ = true; }
  void draw(const Scene& scene) override;
  std::optional<RenderImage> read_frame() override;

  void notify_resize() {
    // Moving to a display of another scale changes the drawable but not the logical size.
    Size<Pixels> size = content_size();
    float scale = scale_factor();
    if (size == last_size_ && scale == last_scale_) return;
    last_size_ = size;
    last_scale_ = scale;
    if (cb_.on_resize) cb_.on_resize(size, scale);
    frame_requested_ = true;
  }

  bool input(const PlatformInput& e) { return cb_.on_input ? cb_.on_input(e) : false; }

  // Runs a key down; text it types goes to the input handler when the framework did not take it.
  void key_down(const KeyDownEvent& e) {
    bool handled = input(e);
    const Modifiers& m = e.keystroke.modifiers;
    if (!handled && e.keystroke.key_char && input_handler_ && !m.control && !m.platform)
      input_handler_->replace_text_in_range(std::nullopt, *e.keystroke.key_char);
  }

  void update_modifiers(Modifiers m) {
    if (m == modifiers_) return;
    modifiers_ = m;
    input(ModifiersChangedEvent{m});
  }

  SdlPlatformImpl& platform_;
  SDL_Window* window_;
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
  // A frame is on the window: shown if it was waiting for one; the first is marked.
  void presented(bool first);
  void drop_cpu_frame_of(SDL_Window* window);
  // Created hidden: shown (and raised, when it takes the focus) once its first frame is drawn,
  // so that it is never mapped black.
  bool show_after_frame_ = false, raise_on_show_ = false;
  void show() {
    if (!show_after_frame_ || !window_) return;
    show_after_frame_ = false;
    SDL_ShowWindow(window_);
    if (raise_on_show_) SDL_RaiseWindow(window_);
  }
  Rgba clear_{0, 0, 0, 1};
  Clock::time_point last_frame_{};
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
  explicit SdlPlatformImpl(SdlPlatformOptions options) : options_(std::move(options)) {
    if (options_.icon_cache) icon_cache_ = std::make_shared<IconCoverageCache>(*options_.icon_cache);
    dispatcher_ = std::make_shared<LoopDispatcher>([] {
      SDL_Event e{};
      e.type = g_wake_event;
      SDL_PushEvent(&e);
    });
  }

  static int watch_pinches(void* self, SDL_Event* e) {
    if (e->type != SDL_SYSWMEVENT) return 0;
    if (auto step = sdl::x11_pinch_step(e->syswm.msg)) static_cast<SdlPlatformImpl*>(self)->pinch_steps_.push_back(*step);
    return 0;
  }

  ~SdlPlatformImpl() override {
    SDL_DelEventWatch(&SdlPlatformImpl::watch_pinches, this);
    wl_seat_.reset();  // before SDL closes the display it lives on
    for (auto& s : servers_) s.reset();
    // Their answers and signals would come back through the dispatcher to windows being torn down.
    services_.reset();
    alive_.reset();
    if (gl_thread_.joinable()) gl_thread_.join();
    if (pixels_maker_.joinable()) pixels_maker_.join();
    // Icons first drawn after the first frame are kept too.
    if (icon_writer_.joinable()) icon_writer_.join();
    if (icon_cache_ && icon_cache_->dirty()) (void)IconCoverageCache::write(icon_cache_->file(), icon_cache_->snapshot());
    if (gl_) {
      renderer_.reset();
      SDL_GL_DeleteContext(gl_);
    }
    if (egl_) {
      egl_->make_current(nullptr);
      renderer_.reset();
      egl_.reset();
    }
    for (auto& [k, c] : cursors_) SDL_FreeCursor(c);
    // The video subsystem was started with SDL_VideoInit, outside SDL's counts: ended the same way.
    SDL_VideoQuit();
    SDL_Quit();
  }

  // Without a session bus, SDL's D-Bus client would start one (`dbus-launch --autolaunch`) while
  // the video driver starts, before the first window; a bus started that way also outlives the
  // program. Name no bus instead: SDL and our own services then go without at once.
  static void no_session_bus_autolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
      std::error_code ec;
      if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) return;  // found without autolaunch
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }

  // Points libX11 at the compose cache folder (for the input method SDL opens while its video
  // starts); false when there is none.
  bool point_compose_cache() {
    std::error_code ec;
    std::filesystem::create_directories(*options_.compose_cache, ec);
    std::filesystem::permissions(*options_.compose_cache, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec) return false;
    setenv("XCOMPOSECACHE", options_.compose_cache->c_str(), 1);
    return true;
  }

  Result<void> init() {
    // The first window's pixels are made and paged in while SDL starts (its first frame is drawn
    // into them on the CPU, on X11).
    if (auto size = options_.first_window_pixels; size && size->width > 0 && size->height > 0)
      pixels_maker_ = std::thread([this, bytes = size_t(size->width) * size_t(size->height) * 4] {
        ready_pixels_ = sdl::ShmSegment::make_paged_in(bytes);
      });
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (options_.app_id) {
      // SDL's X11 and Wayland drivers name their windows' class and app id after these, read once
      // when the video driver starts.
      setenv("SDL_VIDEO_X11_WMCLASS", options_.app_id->c_str(), 1);
      setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.app_id->c_str(), 1);
      SDL_SetHint(SDL_HINT_APP_NAME, options_.app_id->c_str());
    }
    no_session_bus_autolaunch();
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail(std::string("SDL could not start: ") + SDL_GetError());
    startup_trace::mark("sdl-events");
    const char* driver = options_.video_driver ? options_.video_driver->c_str() : nullptr;
    // SDL 2 prefers X11 (XWayland on a Wayland desktop); go native on Wayland when its window
    // decorations can be drawn (libdecor), unless the user chose a driver.
    bool native_wayland = false;
    if (!driver && !std::getenv("SDL_VIDEODRIVER") && std::getenv("WAYLAND_DISPLAY")) {
      if (void* lib = dlopen("libdecor-0.so.0", RTLD_LAZY | RTLD_LOCAL)) {
        native_wayland = true;
        dlclose(lib);
      }
    }
    // A folder the user chose is theirs; ours is set only while the video starts.
    const bool cache_compose = options_.compose_cache && !std::getenv("XCOMPOSECACHE");
    auto video_init = [&](const char* name) {
      const bool pointed = cache_compose && point_compose_cache();
      const int r = SDL_VideoInit(name);
      if (pointed) unsetenv("XCOMPOSECACHE");
      return r;
    };
    if (native_wayland && video_init("wayland") == 0) return finish_init();
    if (video_init(driver) != 0) return fail(std::string("no video driver: ") + SDL_GetError());
    return finish_init();
  }

  Result<void> finish_init() {
    startup_trace::mark("sdl-video");
    if (!g_wake_event) {
      Uint32 base = SDL_RegisterEvents(2);
      if (base == static_cast<Uint32>(-1)) return fail("SDL has no room for user events");
      g_wake_event = base;
      g_synth_event = base + 1;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_StopTextInput();
    if (video_driver() == "x11") {
      x11::prepare_selection_reading();
      // XDND's enter, position and leave messages, which SDL answers but does not report, and
      // XInput's pinches, whose data only an event watch sees.
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      SDL_AddEventWatch(&SdlPlatformImpl::watch_pinches, this);
    }
    return {};
  }

  // The GL context is shared by every window; it is made with the first one.
  Result<void> ensure_gl(SDL_Window* window) {
    if (gl_) return {};
    gl_ = SDL_GL_CreateContext(window);
    if (!gl_) return fail(std::string("no OpenGL ES 3 context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window, gl_);
    SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0);
    startup_trace::mark("gl-context");
    auto r = GlRenderer::create(text_);
    startup_trace::mark("gl-programs");
    if (!r) return r.error();
    renderer_ = std::move(r.value());
    renderer_->set_svg_rasterizer(svg_rasterizer());
    return {};
  }

  SvgRasterizer svg_rasterizer() {
    return [this](const SvgKey& key) -> std::optional<std::vector<uint8_t>> {
      if (!assets_) return std::nullopt;
      auto bytes = assets_->load(key.path.view());
      if (!bytes || !*bytes) return std::nullopt;
      const std::uint64_t hash = icon_cache_ ? IconCoverageCache::content_hash(**bytes) : 0;
      if (icon_cache_)
        if (auto hit = icon_cache_->find(key.path.view(), key.size, key.quarter_turns, hash)) return hit;
      auto cov = render_svg_coverage(**bytes, key.size, key.quarter_turns);
      if (!cov) return std::nullopt;
      if (icon_cache_) icon_cache_->insert(key.path.view(), key.size, key.quarter_turns, hash, cov.value());
      return std::move(cov.value());
    };
  }

  // After the first frame: the icons it rendered go to the cache file, off the main thread.
  // The pixels made ahead for the first window, once (none when they could not be made).
  std::unique_ptr<sdl::ShmSegment> take_ready_pixels() {
    if (pixels_maker_.joinable()) pixels_maker_.join();
    return std::move(ready_pixels_);
  }

  void first_frame_shown() {
    (void)take_ready_pixels();  // not taken (another size, or drawn by GL): freed
    if (!icon_cache_ || !icon_cache_->dirty() || icon_writer_.joinable()) return;
    icon_writer_ = std::thread([file = icon_cache_->file(), bytes = icon_cache_->snapshot()] {
      (void)IconCoverageCache::write(file, bytes);
    });
  }

  // ---- X11: the first frames on the CPU, GL through EGL once loaded ----
  // SDL's GL would load libEGL or libGL and the driver (with LLVM, for llvmpipe) before it made
  // the first window: a large part of the time to the first frame. On X11 windows are made
  // without it; until GL is up a frame is drawn on the CPU and becomes the window's background,
  // which the X server paints, and a thread loads the driver, makes the context and compiles the
  // programs meanwhile. Frames after that are GL's, on the same windows.
  bool egl_mode() const { return gl_mode_ == GlMode::EglX11; }
  bool gl_ready() const { return egl_ != nullptr && renderer_ != nullptr; }
  SoftwareRenderer& software() {
    if (!software_) {
      software_ = std::make_unique<SoftwareRenderer>(text_);
      software_->set_svg_rasterizer(svg_rasterizer());
    }
    return *software_;
  }
  void* create_surface(SdlWindow& w) {
    if (!egl_ || !w.x11_window_) return nullptr;
    return egl_->create_surface(w.x11_window_);
  }
  void destroy_surface(void* surface) {
    if (egl_ && surface) egl_->destroy_surface(surface);
  }

  void start_gl_loading(SDL_Window* window) {
    if (gl_loading_ || gl_ready() || gl_failed_) return;
    auto display = sdl::x11_display_name(window);
    auto visual = sdl::x11_window_visual(window);
    if (!display || !visual) {
      gl_failed_ = true;
      return;
    }
    gl_loading_ = true;
    // What the thread made, for the main thread to take; `alive` tells it the platform is still there.
    struct Made {
      std::unique_ptr<sdl::EglX11> egl;
      std::unique_ptr<GlRenderer> renderer;
      std::string error;
    };
    auto made = std::make_shared<Made>();
    std::weak_ptr<bool> alive = alive_;
    gl_thread_ = std::thread([this, made, alive, dispatcher = dispatcher_, name = *display, id = visual->id] {
      auto egl = sdl::EglX11::create(name, id);
      if (!egl) {
        made->error = egl.error().message;
      } else {
        made->egl = std::move(egl.value());
        auto r = GlRenderer::create(text_);
        if (r) made->renderer = std::move(r.value());
        else made->error = r.error().message;
        made->egl->release_current();
      }
      startup_trace::mark("gl-loaded");
      dispatcher->dispatch_on_main([this, made, alive] {
        if (alive.expired()) return;
        take_gl(std::move(made->egl), std::move(made->renderer), made->error);
      });
    });
  }

  void take_gl(std::unique_ptr<sdl::EglX11> egl, std::unique_ptr<GlRenderer> renderer, const std::string& error) {
    if (gl_thread_.joinable()) gl_thread_.join();
    gl_loading_ = false;
    if (!egl || !renderer) {
      gl_failed_ = true;
      std::fprintf(stderr, "OpenGL ES through EGL is not available (%s): frames are drawn on the CPU\n", error.c_str());
      return;
    }
    egl_ = std::move(egl);
    egl_->make_current(nullptr);
    renderer_ = std::move(renderer);
    renderer_->set_svg_rasterizer(svg_rasterizer());
    // Each window's next frame is GL's; until then the server keeps painting the CPU frame.
    for (auto* w : windows_) w->frame_requested_ = true;
  }

  // Platform
  std::shared_ptr<Dispatcher> dispatcher() override { return dispatcher_; }
  TextSystem& text_system() override { return text_; }
  FreeTypeTextSystem& fonts() override { return text_; }

  void run(std::function<void()> on_launch) override {
    quit_requested_ = false;
    if (on_launch) on_launch();
    while (!quit_requested_) {
      dispatcher_->run_ready();
      if (quit_requested_) break;
      draw_frames();
      int timeout = wait_timeout_ms();
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, timeout)) {
        handle(e);
        while (!quit_requested_ && SDL_PollEvent(&e)) handle(e);
      }
    }
  }

  void run_until_idle() override {
    for (int round = 0; round < 1000; ++round) {
      dispatcher_->run_ready();
      bool any = false;
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        handle(e);
        any = true;
      }
      for (auto* w : windows_)
        if (w->frame_requested_) {
          w->frame_requested_ = false;
          if (w->cb_.on_request_frame) w->cb_.on_request_frame();
          any = true;
        }
      auto t = dispatcher_->timeout();
      if (!any && (!t || *t > Duration::zero())) return;
    }
  }

  void quit() override { quit_requested_ = true; }

  Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options) override {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.transparent ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 1024, h = 768;
    if (options.bounds) {
      x = static_cast<int>(std::lround(options.bounds->origin.x.value));
      y = static_cast<int>(std::lround(options.bounds->origin.y.value));
      w = std::max(1, static_cast<int>(std::lround(options.bounds->size.width.value)));
      h = std::max(1, static_cast<int>(std::lround(options.bounds->size.height.value)));
    }
    if (gl_mode_ == GlMode::Undecided) {
      const char* cpu = std::getenv("CX_CPU_FIRST_FRAME");
      const bool wanted = !(cpu && std::string_view(cpu) == "0");
      gl_mode_ = wanted && video_driver() == "x11" && !options.transparent ? GlMode::EglX11 : GlMode::Sdl;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (!egl_mode()) flags |= SDL_WINDOW_OPENGL;
    startup_trace::mark("window-create");
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
    if (!window) return fail(std::string("the window could not be created: ") + SDL_GetError());
    startup_trace::mark("window-created");
    if (egl_mode() && !gl_ready() && !gl_loading_) {
      // Pixels the CPU frame cannot be put in (an unusual visual): SDL's GL from the start.
      auto visual = sdl::x11_window_visual(window);
      if (!visual || !visual->xrgb32) {
        SDL_DestroyWindow(window);
        gl_mode_ = GlMode::Sdl;
        window = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
        if (!window) return fail(std::string("the window could not be created: ") + SDL_GetError());
      }
    }
    if (!egl_mode())
      if (auto r = ensure_gl(window); !r) {
        SDL_DestroyWindow(window);
        return r.error();
      }
    auto win = std::make_unique<SdlWindow>(*this, window);
    win->x11_window_ = sdl::x11_window_of(window);
    if (auto wl = sdl::wayland_window_of(window); wl.display) {
      win->wl_surface_ = wl.surface;
      if (!wl_seat_tried_) start_wayland_seat(wl.display);
    }
    if (win->x11_window_) sdl::select_x11_pinch(window);
    win->app_id_ = options.app_id;
    if (!options.app_id.empty()) sdl::set_x11_window_class(window, options.app_id);
    if (options.transparent) win->clear_ = {0, 0, 0, 0};
    win->last_size_ = win->content_size();
    win->last_scale_ = win->scale_factor();
    win->active_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if (options.min_size) win->set_min_size(*options.min_size);
    win->show_after_frame_ = options.show;
    win->raise_on_show_ = options.focus && options.show;
    windows_.push_back(win.get());
    if (options.show) {
      // A window whose owner draws nothing yet still shows, a little later.
      SdlWindow* raw = win.get();
      dispatcher_->dispatch_after(kShowUndrawnAfter, [this, raw] {
        if (std::find(windows_.begin(), windows_.end(), raw) != windows_.end()) raw->show();
      });
    }
    return std::unique_ptr<PlatformWindow>(std::move(win));
  }

  std::optional<Bounds<Pixels>> primary_display_bounds() const override {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return std::nullopt;
    return Bounds<Pixels>{{px(float(r.x)), px(float(r.y))}, {px(float(r.w)), px(float(r.h))}};
  }

  void set_cursor_style(CursorStyle style) override {
    if (style == CursorStyle::None) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // The hands and drag forms come from the user's cursor theme; SDL has none of them.
    if (!x11::theme_cursor_names(style).empty()) {
      const int key = kThemeCursorKey + static_cast<int>(style);
      if (key == current_cursor_) return;
      auto [it, fresh] = cursors_.try_emplace(key, nullptr);
      if (fresh) it->second = theme_cursor(style);
      if (it->second) {
        SDL_SetCursor(it->second);
        current_cursor_ = key;
        return;
      }
    }
    SDL_SystemCursor id = sdl::system_cursor(style);
    if (static_cast<int>(id) == current_cursor_) return;
    auto& c = cursors_[id];
    if (!c) c = SDL_CreateSystemCursor(id);
    if (c) SDL_SetCursor(c);
    current_cursor_ = static_cast<int>(id);
  }

  // Null when the theme has no such cursor (then the nearest system cursor stands in).
  static SDL_Cursor* theme_cursor(CursorStyle style) {
    auto image = x11::load_theme_cursor(style, x11::user_cursor_theme(), x11::user_cursor_size());
    if (!image) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->argb.data(), image->width, image->height, 32,
                                                             image->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(surface, image->xhot, image->yhot);
    SDL_FreeSurface(surface);
    return c;
  }

  void write_to_clipboard(std::string_view text) override {
    servers_[0].reset();  // gives the selection up before SDL takes it
    if (wl_seat_) wl_seat_->withdraw(ClipboardKind::Clipboard);
    SDL_SetClipboardText(std::string(text).c_str());
  }
  std::optional<std::string> read_from_clipboard() override {
    if (!SDL_HasClipboardText()) return wayland_text(ClipboardKind::Clipboard);
    char* t = SDL_GetClipboardText();
    std::optional<std::string> out;
    if (t) out = std::string(t);
    SDL_free(t);
    return out;
  }
  void write_to_primary(std::string_view text) override {
    servers_[1].reset();
    if (wl_seat_) wl_seat_->withdraw(ClipboardKind::Primary);
    SDL_SetPrimarySelectionText(std::string(text).c_str());
  }
  std::optional<std::string> read_from_primary() override {
    if (!SDL_HasPrimarySelectionText()) return wayland_text(ClipboardKind::Primary);
    char* t = SDL_GetPrimarySelectionText();
    std::optional<std::string> out;
    if (t) out = std::string(t);
    SDL_free(t);
    return out;
  }

  // A compositor may give the selection to our data device alone (the newest of this client), and
  // then SDL has none: the text is read through ours, waited for as SDL waits for its own.
  std::optional<std::string> wayland_text(ClipboardKind kind) {
    if (!wl_seat_) return std::nullopt;
    auto answer = std::make_shared<std::promise<std::optional<ClipboardItem>>>();
    auto got = answer->get_future();
    wayland::ReadOptions o;
    o.text_only = true;
    o.timeout = std::chrono::milliseconds(1000);
    wl_seat_->read(kind, [answer](std::optional<ClipboardItem> item) { answer->set_value(std::move(item)); }, o);
    if (got.wait_for(std::chrono::milliseconds(1500)) != std::future_status::ready) return std::nullopt;
    auto item = got.get();
    if (!item || !item->text()) return std::nullopt;
    return *item->text();
  }

  // On X11 and Wayland the contents are read by type on a background thread; elsewhere as text.
  void read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) override {
    if (wl_seat_) {
      auto dispatcher = dispatcher_;
      wl_seat_->read(kind, [this, dispatcher, kind, done = std::move(done)](std::optional<ClipboardItem> item) mutable {
        dispatcher->dispatch_on_main([this, kind, done = std::move(done), item = std::move(item)]() mutable {
          // Nothing offered to us (no keyboard focus): SDL may still have its own text.
          if (item) done(std::move(item));
          else Platform::read_clipboard_item(kind, std::move(done));
        });
      });
      return;
    }
    std::optional<std::string> display;
    for (auto* w : windows_)
      if (w->window_ && (display = sdl::x11_display_name(w->window_))) break;
    if (!display) return Platform::read_clipboard_item(kind, std::move(done));
    auto dispatcher = dispatcher_;
    dispatcher_->dispatch_background([dispatcher, kind, name = std::move(*display), done = std::move(done)]() mutable {
      auto item = x11::read_selection(name, kind);
      dispatcher->dispatch_on_main([done = std::move(done), item = std::move(item)]() mutable { done(std::move(item)); });
    });
  }

  // Text alone goes through SDL; images and files through a selection server (X11) or data source
  // (Wayland) of our own.
  void write_clipboard_item(ClipboardKind kind, ClipboardItem item) override {
    const bool typed = item.image() || item.paths();
    if (typed && wl_seat_ && wl_seat_->offer(kind, item)) return;
    std::optional<std::string> display;
    if (typed)
      for (auto* w : windows_)
        if (w->window_ && (display = sdl::x11_display_name(w->window_))) break;
    if (!display) return Platform::write_clipboard_item(kind, std::move(item));
    auto& server = servers_[kind == ClipboardKind::Primary ? 1 : 0];
    server.reset();
    server = x11::SelectionServer::start(*display, kind, std::move(item));
  }

  void open_url(std::string_view url) override {
    if (services_) {
      services_->open_url(url);
      return;
    }
    SDL_OpenURL(std::string(url).c_str());
  }
  void reveal_path(const std::filesystem::path& path) override {
    if (services_) {
      services_->reveal_path(path);
      return;
    }
    std::filesystem::path folder = std::filesystem::is_directory(path) ? path : path.parent_path();
    SDL_OpenURL(sdl::file_url(std::filesystem::absolute(folder).string()).c_str());
  }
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

  void connect_services() {
    if (!options_.desktop_services) return;
    services_ = options_.desktop_services(dispatcher_, options_.app_id.value_or("gui-application"));
    if (!services_) return;
    if (options_.appearance_memory) services_->remember_appearance_in(*options_.appearance_memory);
    services_->set_on_appearance_change([this](Appearance a) {
      std::vector<SdlWindow*> ws = windows_;
      for (auto* w : ws) {
        if (std::find(windows_.begin(), windows_.end(), w) != windows_.end() && w->cb_.on_appearance_change)
          w->cb_.on_appearance_change(a);
      }
    });
  }

  void set_asset_source(std::shared_ptr<const AssetSource> assets) override { assets_ = std::move(assets); }
  bool draws_with_gl() const override { return egl_mode() ? gl_ready() : renderer_ != nullptr; }
  std::string video_driver() const override {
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
  void make_current(SdlWindow& w) {
    if (egl_mode()) {
      if (!egl_) return;
      egl_->make_current(w.egl_surface_);
      if (w.egl_surface_ && !w.egl_interval_set_) {
        egl_->set_swap_interval(options_.vsync ? 1 : 0);
        w.egl_interval_set_ = true;
      }
      return;
    }
    SDL_GL_MakeCurrent(w.window_, gl_);
  }
  void swap(SdlWindow& w, const std::vector<int>* rects = nullptr) {
    if (egl_mode()) {
      if (egl_) egl_->swap(w.egl_surface_, rects);
      return;
    }
    SDL_GL_SwapWindow(w.window_);
  }
  bool keeps_frames(void* surface) const { return egl_ && egl_->keeps_frames(surface); }
  GlRenderer* renderer() { return renderer_.get(); }
  void window_gone(SdlWindow* w) {
    if (renderer_ && std::find(windows_.begin(), windows_.end(), w) != windows_.end()) renderer_->drop_target(w->id_);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    if (input_window_ == w) input_window_ = nullptr;
    if (wl_drag_window_ == w) wl_drag_window_ = nullptr;
  }
  SdlWindow* input_window() const { return input_window_; }
  // SDL's text input is one switch for the whole application; events name their window. It is on
  // while any window has a field that takes text. The framework names its handler every frame, and
  // starting again would reset the input method (and a pending dead key), so only changes count.
  void text_input_for(SdlWindow* w, bool on) {
    SdlWindow* before = input_window_;
    w->wants_text_ = on;
    if (on && (input_window_ == nullptr || w->active_)) input_window_ = w;
    if (!on && input_window_ == w) input_window_ = nullptr;
    bool any = false;
    for (auto* other : windows_)
      if (other->wants_text_ && other->window_) {
        any = true;
        if (!input_window_) input_window_ = other;
      }
    if (any && !SDL_IsTextInputActive()) {
      SDL_StartTextInput();
      if (input_window_ && input_window_->ime_rect_) SDL_SetTextInputRect(&*input_window_->ime_rect_);
    } else if (!any && SDL_IsTextInputActive()) {
      SDL_StopTextInput();
    } else if (input_window_ != before && input_window_) {
      input_window_->apply_ime_rect();
    }
  }
  // The shared context outlives the window it was made with: it moves to another window.
  void adopt_gl_host(SDL_Window* closing) {
    if (egl_mode()) {
      if (!egl_) return;
      for (auto* w : windows_)
        if (w->window_ && w->window_ != closing && w->egl_surface_) {
          egl_->make_current(w->egl_surface_);
          return;
        }
      egl_->make_current(nullptr);
      return;
    }
    for (auto* w : windows_)
      if (w->window_ && w->window_ != closing) {
        SDL_GL_MakeCurrent(w->window_, gl_);
        return;
      }
  }

 private:
  void push_synth(PlatformWindow& window, std::variant<PlatformInput, Composition, Commit> what) {
    auto* s = new Synthesized{static_cast<SdlWindow&>(window).id_, std::move(what)};
    SDL_Event e{};
    e.type = g_synth_event;
    e.user.data1 = s;
    if (SDL_PushEvent(&e) != 1) delete s;
  }

  SdlWindow* window_for(Uint32 id) {
    for (auto* w : windows_)
      if (w->id_ == id) return w;
    return nullptr;
  }

  int wait_timeout_ms() {
    std::optional<Duration> t = dispatcher_->timeout();
    auto now = Clock::now();
    for (auto* w : windows_)
      if (w->frame_requested_) {
        auto due = w->last_frame_ + kMinFrameInterval;
        Duration d = due > now ? Duration(due - now) : Duration::zero();
        if (!t || d < *t) t = d;
      }
    if (!t) return -1;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*t).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000 * 60));
  }

  void draw_frames() {
    auto now = Clock::now();
    // Copy: a frame callback may open or close windows.
    std::vector<SdlWindow*> ws = windows_;
    for (auto* w : ws) {
      if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
      if (!w->frame_requested_ || now < w->last_frame_ + kMinFrameInterval) continue;
      w->frame_requested_ = false;
      w->last_frame_ = now;
      w->drew_ = false;
      if (w->cb_.on_request_frame) w->cb_.on_request_frame();
      // Nothing changed for the framework, but the window must show its frame again.
      if (w->exposed_ && !w->drew_ && std::find(windows_.begin(), windows_.end(), w) != windows_.end())
        w->present_again();
      w->exposed_ = false;
    }
  }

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
  std::shared_ptr<LoopDispatcher> dispatcher_;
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

Appearance SdlWindow::appearance() const { return platform_.appearance(); }

void SdlWindow::apply_ime_rect() {
  if (ime_rect_ && platform_.input_window() == this) SDL_SetTextInputRect(&*ime_rect_);
}

SdlWindow::~SdlWindow() {
  if (window_) {
    platform_.text_input_for(this, false);
    platform_.window_gone(this);
    // The shared GL context lives on in another window (or is made current again with the next).
    SDL_Window* w = window_;
    window_ = nullptr;
    platform_.adopt_gl_host(w);
    platform_.destroy_surface(std::exchange(egl_surface_, nullptr));
    drop_cpu_frame_of(w);
    SDL_DestroyWindow(w);
  } else {
    platform_.window_gone(this);
  }
}

void SdlWindow::set_input_handler(PlatformInputHandler* handler) {
  input_handler_ = handler;
  platform_.text_input_for(this, handler != nullptr);
}

bool SdlWindow::draw_on_cpu(const Scene& scene) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw <= 0 || dh <= 0) return false;
  if (!cpu_pixels_ || cpu_pixels_->width() != dw || cpu_pixels_->height() != dh) {
    // A picture in the old memory goes first (it may be that memory).
    if (background_) sdl::x11_clear_background(window_, background_);
    cpu_pixels_ = std::make_unique<sdl::X11Pixels>(window_, dw, dh, platform_.take_ready_pixels());
    cpu_damage_.forget();
  }
  // Only what changed is drawn, and shown again.
  const render::Damage damage = platform_.software().draw(scene, {dw, dh}, clear_, cpu_pixels_->data(), cpu_damage_);
  if (!drawn_once_) startup_trace::mark("cpu-rendered");
  if (damage.none() && drawn_once_) return true;
  return cpu_pixels_->show_as_background(background_, background_w_, background_h_, damage.full ? nullptr : &damage.rects);
}

void SdlWindow::drop_cpu_frame_of(SDL_Window* window) {
  if (background_) sdl::x11_clear_background(window, background_);
  cpu_pixels_.reset();
}

void SdlWindow::presented(bool first) {
  drew_ = true;
  drawn_once_ = true;
  show();
  if (!first) return;
  startup_trace::mark("shown");
  platform_.first_frame_shown();
}

void SdlWindow::draw(const Scene& scene) {
  if (!window_) return;
  const bool first = !drawn_once_;
  if (first) startup_trace::mark("scene-built");
  if (platform_.egl_mode() && !egl_surface_ && platform_.gl_ready()) {
    egl_surface_ = platform_.create_surface(*this);
    if (egl_surface_ && platform_.renderer()) platform_.renderer()->set_window_keeps_frames(id_, platform_.keeps_frames(egl_surface_));
  }
  GlRenderer* r = platform_.renderer();
  if (platform_.egl_mode() && (!r || !egl_surface_)) {
    if (!draw_on_cpu(scene)) return;
    if (first) startup_trace::mark("cpu-drawn");
    presented(first);
    // Only now: loading the driver beside the first frame delays it (the loader's lock, the CPU).
    platform_.start_gl_loading(window_);
    return;
  }
  if (!r) return;
  platform_.make_current(*this);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Nothing changed since the frame the window shows: no swap.
  if (!r->draw(scene, {dw, dh}, clear_, true, id_) && drawn_once_ && !background_ && !cpu_pixels_) return;
  if (first) startup_trace::mark("gl-drawn");
  const render::Damage& shown = r->last_window_damage();
  if (!shown.full && !shown.none()) {
    // What changed, for drivers that take it with the swap (rows from the bottom).
    std::vector<int> rects;
    for (const render::PixelRect& rect : shown.rects) rects.insert(rects.end(), {rect.x, dh - rect.y - rect.height, rect.width, rect.height});
    platform_.swap(*this, &rects);
  } else {
    platform_.swap(*this);
  }
  // GL's frame is on the window: the CPU's picture behind it goes.
  if (background_ || cpu_pixels_) drop_cpu_frame_of(window_);
  // What is drawn while unmapped is not kept: the window shows the frame again when it is
  // exposed (mapped).
  presented(first);
  // The input method's candidate window follows the caret of the focused field.
  if (input_handler_) {
    if (auto sel = input_handler_->selected_text_range())
      if (auto b = input_handler_->bounds_for_range(*sel)) {
        SDL_Rect rect{static_cast<int>(b->origin.x.value), static_cast<int>(b->origin.y.value),
                      std::max(1, static_cast<int>(b->size.width.value)), std::max(1, static_cast<int>(b->size.height.value))};
        if (!ime_rect_ || rect.x != ime_rect_->x || rect.y != ime_rect_->y || rect.w != ime_rect_->w ||
            rect.h != ime_rect_->h) {
          ime_rect_ = rect;
          apply_ime_rect();
        }
      }
  }
}

bool SdlWindow::present_again() {
  // The X server paints the CPU frame itself.
  if (background_) return true;
  GlRenderer* r = platform_.renderer();
  if (!window_ || !r) return false;
  if (platform_.egl_mode() && !egl_surface_) return false;
  platform_.make_current(*this);
  if (!r->present(id_)) return false;
  platform_.swap(*this);
  return true;
}

std::optional<RenderImage> SdlWindow::read_frame() {
  if (!window_) return std::nullopt;
  if (cpu_pixels_) {
    const Size<int> size{cpu_pixels_->width(), cpu_pixels_->height()};
    const uint32_t* p = cpu_pixels_->data();
    return SoftwareRenderer::to_image(std::vector<uint32_t>(p, p + size_t(size.width) * size_t(size.height)), size);
  }
  GlRenderer* r = platform_.renderer();
  if (!r || (platform_.egl_mode() && !egl_surface_)) return std::nullopt;
  platform_.make_current(*this);
  return r->read_frame(id_);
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
      w->input(MouseExitEvent{w->mouse_, w->modifiers_});
      break;
    case SDL_WINDOWEVENT_CLOSE: {
      bool close = w->cb_.on_should_close ? w->cb_.on_should_close() : true;
      if (!close) break;
      auto on_close = w->cb_.on_close;
      SDL_Window* sw = w->window_;
      w->window_ = nullptr;
      text_input_for(w, false);
      window_gone(w);
      adopt_gl_host(sw);
      destroy_surface(std::exchange(w->egl_surface_, nullptr));
      w->drop_cpu_frame_of(sw);
      SDL_DestroyWindow(sw);
      if (on_close) on_close();
      break;
    }
    default:
      break;
  }
}

void SdlPlatformImpl::handle_xdnd(SdlWindow* w, const sdl::XdndStep& step) {
  using Kind = sdl::XdndStep::Kind;
  switch (step.kind) {
    case Kind::Enter:
      if (w->xdnd_active_) w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
      w->xdnd_active_ = true;
      ++w->xdnd_serial_;
      w->drops_.clear();
      w->input(FileDropEvent{FileDropEvent::Phase::Entered, w->mouse_, {}, step.types});
      break;
    case Kind::Position: {
      if (!w->xdnd_active_) break;
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(w->window_, &wx, &wy);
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
        if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) return;
        if (!w->xdnd_active_ || w->xdnd_serial_ != serial) return;
        w->xdnd_active_ = false;
        w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
      });
      break;
    }
  }
}

void SdlPlatformImpl::start_wayland_seat(wl_display* display) {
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

void SdlPlatformImpl::handle_wayland_drag(const wayland::DragStep& step) {
  using Kind = wayland::DragStep::Kind;
  const Point<Pixels> at{px(float(step.x)), px(float(step.y))};
  SdlWindow* over = window_of_surface(step.surface);
  // Over a surface that is not a window's own (its decorations): the drag has left the window.
  auto end = [&] {
    if (SdlWindow* w = std::exchange(wl_drag_window_, nullptr)) w->input(FileDropEvent{FileDropEvent::Phase::Exited, w->mouse_, {}, {}});
  };
  switch (step.kind) {
    case Kind::Enter:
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
      SdlWindow* w = std::exchange(wl_drag_window_, nullptr);
      if (!w) break;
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
  if (step.phase == Phase::Begin) w->pinch_scale_ = 1;
  if (step.phase == Phase::Update) ev.delta = sdl::pinch_delta(step.scale, w->pinch_scale_);
  w->mouse_ = ev.position;
  w->input(ev);
}

void SdlPlatformImpl::handle(const SDL_Event& e) {
  if (e.type == g_wake_event) return;  // the loop runs the dispatcher next time round
  if (e.type == g_synth_event) {
    std::unique_ptr<Synthesized> s(static_cast<Synthesized*>(e.user.data1));
    SdlWindow* w = window_for(s->window_id);
    if (!w) return;
    if (auto* input = std::get_if<PlatformInput>(&s->what)) {
      if (auto* k = std::get_if<KeyDownEvent>(input)) {
        w->update_modifiers(k->keystroke.modifiers);
        w->key_down(*k);
      } else {
        std::visit([&](const auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (requires { ev.position; }) w->mouse_ = ev.position;
          if constexpr (std::is_same_v<T, MouseDownEvent>) w->pressed_ = ev.button;
          if constexpr (std::is_same_v<T, MouseUpEvent>) w->pressed_.reset();
          if constexpr (requires { ev.modifiers; }) {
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
      w->update_modifiers(sdl::modifiers_from(e.key.keysym.mod));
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
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT &&
          next.text.windowID == e.key.windowID) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        typed = std::string(next.text.text);
      }
      auto k = sdl::keystroke_from(e.key.keysym, typed);
      if (!k) {
        if (typed && w->input_handler_) w->input_handler_->replace_text_in_range(std::nullopt, *typed);
        break;
      }
      w->key_down(KeyDownEvent{*k, e.key.repeat != 0});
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
        std::size_t cursor = utf16_units_of_chars(t, static_cast<std::size_t>(std::max(0, start)));
        w->input_handler_->replace_and_mark_text_in_range(std::nullopt, t, Utf16Range{cursor, cursor});
      }
      if (ext && e.editExt.text) SDL_free(e.editExt.text);
      break;
    }
    case SDL_MOUSEMOTION: {
      SdlWindow* w = window_for(e.motion.windowID);
      if (!w) break;
      w->mouse_ = {px(float(e.motion.x)), px(float(e.motion.y))};
      std::optional<MouseButton> pressed;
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
      float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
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
        if (e.type != SDL_DROPBEGIN && e.type != SDL_DROPCOMPLETE && e.drop.file) SDL_free(e.drop.file);
        break;
      }
      handle_sdl_drop(e);
      break;
    default:
      break;
  }
}

void SdlPlatformImpl::handle_sdl_drop(const SDL_Event& e) {
  switch (e.type) {
    case SDL_DROPBEGIN:
      if (auto* w = window_for(e.drop.windowID)) w->drops_.clear();
      break;
    case SDL_DROPFILE: {
      SdlWindow* w = window_for(e.drop.windowID);
      if (!w && !windows_.empty()) w = windows_.front();
      if (w && e.drop.file) w->drops_.emplace_back(e.drop.file);
      if (e.drop.file) SDL_free(e.drop.file);
      if (w && e.drop.windowID == 0) {  // a drop outside a begin/complete pair
        w->input(FileDropEvent{FileDropEvent::Phase::Dropped, w->mouse_, std::move(w->drops_)});
        w->drops_.clear();
      }
      break;
    }
    case SDL_DROPTEXT:
      if (e.drop.file) SDL_free(e.drop.file);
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
        SDL_GetMouseState(&x, &y);
        Point<Pixels> at{px(float(x)), px(float(y))};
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

Result<std::unique_ptr<SdlPlatform>> SdlPlatform::create(SdlPlatformOptions options) {
  auto p = std::make_unique<SdlPlatformImpl>(std::move(options));
  if (auto r = p->init(); !r) return r.error();
  p->connect_services();
  startup_trace::mark("services");
  return std::unique_ptr<SdlPlatform>(std::move(p));
}

SdlPlatform::~SdlPlatform() = default;

DesktopServicesFactory session_desktop_services() {
  return [](std::shared_ptr<Dispatcher> dispatcher, std::string app_name) {
    return dbus::DesktopServices::connect(std::move(dispatcher), std::move(app_name));
  };
}

DesktopServicesFactory busless_desktop_services() {
  return [](std::shared_ptr<Dispatcher> dispatcher, std::string app_name) {
    return std::make_unique<dbus::DesktopServices>(nullptr, std::move(dispatcher), std::move(app_name),
                                                   dbus::AppearanceProbe{}, dbus::PathPromptFallback{});
  };
}

}  // namespace gui
