#include "gui/platform_sdl/sdl_platform.h"

#include "gui/platform_sdl/sdl_platform_impl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace gui {

float SdlWindow::scale_factor() const {
  if (!window_) return 1;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  return w > 0 && dw > 0 ? float(dw) / float(w) : 1.0f;
}

void SdlWindow::resize(Size<Pixels> size) {
  const int w = std::max(1, static_cast<int>(std::lround(size.width.value)));
  const int h = std::max(1, static_cast<int>(std::lround(size.height.value)));
  if (own_) {
    // SDL would fix the size of a window it takes for not resizable; the change comes back as
    // a configure event.
    own_->resize(w, h);
    if (pending()) notify_resize();
    return;
  }
  if (!window_) return;
  SDL_SetWindowSize(window_, w, h);
  // Drivers without a window manager apply the size at once and send no event.
  notify_resize();
}

void SdlWindow::toggle_fullscreen() {
  if (!adopted()) return;
  const bool leaving = is_fullscreen();
  SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Leaving, SDL fixes the size of a window it takes for not resizable: our hints again.
  if (leaving && own_) own_->restore_hints();
}

bool SdlWindow::adopted() {
  if (pending()) platform_.ensure_video_or_exit();
  return window_ != nullptr;
}

Result<void> SdlWindow::adopt() {
  own_->sync();
  SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<const void*>(own_->window()));
  if (!w) return fail(std::string("the window could not be handed to SDL: ") + SDL_GetError());
  window_ = w;
  id_ = SDL_GetWindowID(w);
  sdl::prepare_adopted_x11_window(w);
  sdl::select_x11_pinch(w);
  if (std::exchange(raise_at_adoption_, false)) SDL_RaiseWindow(w);
  notify_resize();
  return {};
}

void SdlWindow::destroy_sdl_window(SDL_Window* w) {
  const sdl::X11Target sdl_side = own_ ? sdl::x11_target(w) : sdl::X11Target{};
  SDL_DestroyWindow(w);
  // SDL leaves a window it did not make: it goes with our connection. What SDL sent about it as
  // it let it go (its cursor) is taken by the server first: after the window, it is an X error
  // that ends the program when SDL closes its connection.
  if (sdl_side) sdl::x11_sync(sdl_side.display);
  own_.reset();
}

void SdlWindow::zoom() {
  if (!adopted()) return;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)
    SDL_RestoreWindow(window_);
  else
    SDL_MaximizeWindow(window_);
}

void SdlWindow::update_ime_position(Bounds<Pixels> bounds) {
  SDL_Rect r{static_cast<int>(bounds.origin.x.value), static_cast<int>(bounds.origin.y.value),
             std::max(1, static_cast<int>(bounds.size.width.value)),
             std::max(1, static_cast<int>(bounds.size.height.value))};
  ime_rect_ = r;
  apply_ime_rect();
}

void SdlWindow::notify_resize() {
  // Moving to a display of another scale changes the drawable but not the logical size.
  Size<Pixels> size = content_size();
  float scale = scale_factor();
  if (size == last_size_ && scale == last_scale_) return;
  last_size_ = size;
  last_scale_ = scale;
  if (cb_.on_resize) cb_.on_resize(size, scale);
  frame_requested_ = true;
}

void SdlWindow::key_down(const KeyDownEvent& e) {
  bool handled = input(e);
  const Modifiers& m = e.keystroke.modifiers;
  if (!handled && e.keystroke.key_char && input_handler_ && !m.control && !m.platform)
    input_handler_->replace_text_in_range(std::nullopt, *e.keystroke.key_char);
}

void SdlWindow::show() {
  if (!show_after_frame_ || (!window_ && !own_)) return;
  show_after_frame_ = false;
  if (pending()) {
    own_->map();
    raise_at_adoption_ = raise_on_show_;
    return;
  }
  SDL_ShowWindow(window_);
  if (raise_on_show_) SDL_RaiseWindow(window_);
}

Appearance SdlWindow::appearance() const { return platform_.appearance(); }

void SdlWindow::apply_ime_rect() {
  if (ime_rect_ && platform_.video_ready() && platform_.input_window() == this) SDL_SetTextInputRect(&*ime_rect_);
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
    drop_cpu_frame();
    destroy_sdl_window(w);
  } else {
    platform_.text_input_for(this, false);
    platform_.window_gone(this);
    drop_cpu_frame();
  }
}

void SdlWindow::set_input_handler(PlatformInputHandler* handler) {
  input_handler_ = handler;
  platform_.text_input_for(this, handler != nullptr);
}

SdlPlatformImpl::SdlPlatformImpl(SdlPlatformOptions options) : options_(std::move(options)) {
  if (options_.icon_cache) icon_cache_ = std::make_shared<IconCoverageCache>(*options_.icon_cache);
  dispatcher_ = std::make_shared<LoopDispatcher>([wake = wake_] {
    // While SDL starts the wake is a mark on the eventfd alone (`wake` says so).
    if (wake->wake()) return;
    SDL_Event e{};
    e.type = g_wake_event;
    SDL_PushEvent(&e);
  });
}

SdlPlatformImpl::~SdlPlatformImpl() {
  if (video_thread_.joinable()) {
    start_video_now();
    video_thread_.join();
  }
  if (video_cache_pointed_) unsetenv("XCOMPOSECACHE");
  SDL_DelEventWatch(&SdlPlatformImpl::watch_pinches, this);
  wl_seat_.reset();  // before SDL closes the display it lives on
  for (auto& s : servers_) s.reset();
  // Their answers and signals would come back through the dispatcher to windows being torn down.
  services_.reset();
  alive_.reset();
  if (gl_thread_.joinable()) gl_thread_.join();
  if (pixels_maker_.joinable()) pixels_maker_.join();
  if (fonts_loader_.joinable()) fonts_loader_.join();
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

void SdlPlatformImpl::no_session_bus_autolaunch() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) return;  // found without autolaunch
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool SdlPlatformImpl::point_compose_cache() {
  std::error_code ec;
  std::filesystem::create_directories(*options_.compose_cache, ec);
  std::filesystem::permissions(*options_.compose_cache, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) return false;
  setenv("XCOMPOSECACHE", options_.compose_cache->c_str(), 1);
  return true;
}

Result<void> SdlPlatformImpl::init() {
  // The first window's pixels are made and paged in while SDL starts (its first frame is drawn
  // into them on the CPU, on X11).
  const auto first_size = options_.first_window_pixels;
  const bool first_pixels = first_size && first_size->width > 0 && first_size->height > 0;
  if (first_pixels)
    pixels_maker_ = std::thread([this, bytes = size_t(first_size->width) * size_t(first_size->height) * 4] {
      ready_pixels_ = sdl::ShmSegment::make_paged_in(bytes);
    });
  // The text system is the platform's own and safe on any thread.
  if (options_.fonts) fonts_loader_ = std::thread([this] { fonts_result_ = options_.fonts(text_); });
  auto hints = [app_id = options_.app_id] {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (app_id) SDL_SetHint(SDL_HINT_APP_NAME, app_id->c_str());
  };
  if (options_.app_id) {
    // SDL's X11 and Wayland drivers name their windows' class and app id after these, read once
    // when the video driver starts.
    setenv("SDL_VIDEO_X11_WMCLASS", options_.app_id->c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.app_id->c_str(), 1);
  }
  no_session_bus_autolaunch();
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
  const char* requested = driver ? driver : std::getenv("SDL_VIDEODRIVER");
  if (requested && !*requested) requested = nullptr;
  const bool wayland_asked = requested && std::string_view(requested) == "wayland";
  const char* x_display = std::getenv("DISPLAY");
  const bool has_x = x_display && *x_display;

  // X11 with a first window of known size drawn on the CPU: the window is made, drawn and shown on
  // our own connection (open_window) while a thread waits to load and start SDL, which adopts the
  // window after.
  const char* cpu = std::getenv("CX_CPU_FIRST_FRAME");
  const bool cpu_first_frame = !(cpu && std::string_view(cpu) == "0");
  if (!native_wayland && has_x && (!requested || std::string_view(requested) == "x11") && first_pixels &&
      cpu_first_frame) {
    // Connected before the thread starts: libX11 opening a display beside SDL's start waits for
    // it (its input method's set-up) most of the way.
    own_x11_ = sdl::OwnX11Window::connect();
    startup_trace::mark("x11-connected");
  }
  if (own_x11_) {
    video_ready_ = false;
    wake_->sdl_ready = false;
    wake_->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The environment changes here, on the main thread, before the thread reads it.
    video_cache_pointed_ = cache_compose && point_compose_cache();
    // X11 alone: the display answered our connection, and the window made on it is X11's.
    sdl_loaded_ = false;
    video_thread_ = std::thread([this, hints] {
      {
        std::unique_lock lock(video_go_mutex_);
        video_go_cv_.wait_for(lock, kVideoStartWait, [this] { return video_go_; });
      }
      hints();
      const bool started = SDL_Init(SDL_INIT_EVENTS) == 0;
      sdl_library_loaded();
      if (!started) {
        video_error_ = std::string("SDL could not start: ") + SDL_GetError();
        return;
      }
      startup_trace::mark("sdl-events");
      if (SDL_VideoInit("x11") != 0) video_error_ = std::string("no video driver: ") + SDL_GetError();
      else startup_trace::mark("sdl-video");
    });
    return {};
  }

  hints();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail(std::string("SDL could not start: ") + SDL_GetError());
  startup_trace::mark("sdl-events");
  auto video_init = [&](const char* name) {
    const bool pointed = cache_compose && point_compose_cache();
    if (name && std::string_view(name) == "x11") sdl::end_on_x_connection_loss();
    const int r = SDL_VideoInit(name);
    if (pointed) unsetenv("XCOMPOSECACHE");
    if (r == 0) startup_trace::mark("sdl-video");
    return r;
  };
  // SDL's Wayland start crashes on a compositor without a seat: it is reached only where it can
  // start. SDL 2 tries Wayland of its own after X11 fails, so no X display counts too.
  std::optional<std::string> wayland_why;
  auto probe_wayland = [&]() -> const std::string& {
    if (!wayland_why) {
      wayland_why = std::getenv("WAYLAND_DISPLAY") || !has_x ? sdl::wayland_unusable() : sdl::kNoWaylandCompositor;
      startup_trace::mark("wayland-probe");
    }
    return *wayland_why;
  };
  if (native_wayland || wayland_asked || (!requested && !has_x)) {
    const std::string why = probe_wayland();
    if (why.empty()) {
      if (native_wayland && video_init("wayland") == 0) return finish_init();
    } else if (has_x) {
      if (wayland_asked) std::fprintf(stderr, "Wayland cannot be used (%s): the window opens through XWayland\n", why.c_str());
      if (video_init("x11") != 0) return fail("the X display " + std::string(x_display) + " cannot be opened: " + SDL_GetError());
      return finish_init();
    } else if (wayland_asked || why != sdl::kNoWaylandCompositor) {
      return fail("Wayland cannot be used (" + why + ") and there is no X display (DISPLAY) for XWayland");
    } else {
      return fail("there is no display to open a window on: neither WAYLAND_DISPLAY nor DISPLAY names one");
    }
  }
  if (requested) {
    if (video_init(driver) != 0) return fail(std::string("no video driver: ") + SDL_GetError());
    return finish_init();
  }
  // Left to itself SDL ends on its offscreen driver when no display answers, and the program would
  // draw unseen: only a real display is tried unless a driver is asked for. An X display is named here.
  if (video_init("x11") == 0) return finish_init();
  const std::string x_error = SDL_GetError();
  if (probe_wayland().empty() && video_init("wayland") == 0) return finish_init();
  return fail("the X display " + std::string(x_display) + " cannot be opened: " + x_error);
}

Result<void> SdlPlatformImpl::ensure_video() {
  if (!video_thread_.joinable()) return video_result_;
  start_video_now();
  video_thread_.join();
  if (std::exchange(video_cache_pointed_, false)) unsetenv("XCOMPOSECACHE");
  if (!video_error_.empty()) return video_result_ = fail(video_error_);
  if (auto r = finish_init(); !r) return video_result_ = r;
  video_ready_ = true;
  wake_->sdl_ready = true;
  own_x11_.reset();  // connected for a first window that was not made so
  // What the windows were given meanwhile reaches SDL now.
  for (auto* w : std::vector<SdlWindow*>(windows_))
    if (w->pending())
      if (auto r = w->adopt(); !r) return video_result_ = r;
  if (auto style = std::exchange(pending_cursor_, std::nullopt)) set_cursor_style(*style);
  for (auto* w : windows_)
    if (w->wants_text_) {
      text_input_for(w, true);
      break;
    }
  startup_trace::mark("sdl-adopted");
  return video_result_;
}

void SdlPlatformImpl::ensure_video_or_exit() {
  if (video_ready_ && !video_thread_.joinable()) return;
  if (auto r = ensure_video(); !r) {
    std::fprintf(stderr, "the window system starts: %s\n", r.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
}

std::optional<Bounds<Pixels>> SdlPlatformImpl::primary_display_bounds() const {
  if (!video_ready_) {
    // The first window is centred before SDL's video is up: our connection answers.
    if (own_x11_)
      if (auto b = own_x11_->usable_bounds())
        return Bounds<Pixels>{{px(float(b->x)), px(float(b->y))}, {px(float(b->width)), px(float(b->height))}};
    const_cast<SdlPlatformImpl*>(this)->ensure_video_or_exit();
  }
  return sdl_display_bounds();
}

Result<void> SdlPlatformImpl::finish_init() {
  if (!g_wake_event) {
    Uint32 base = SDL_RegisterEvents(2);
    if (base == static_cast<Uint32>(-1)) return fail("SDL has no room for user events");
    g_wake_event = base;
    g_synth_event = base + 1;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_StopTextInput();
  if (video_driver() == "x11") {
    sdl::end_on_x_connection_loss();  // SDL's start may have set a handler of its own
    if (wake_->fd < 0) wake_->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    x11::prepare_selection_reading();
    // XDND's enter, position and leave messages, which SDL answers but does not report, and
    // XInput's pinches, whose data only an event watch sees.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&SdlPlatformImpl::watch_pinches, this);
  }
  return {};
}

SvgRasterizer SdlPlatformImpl::svg_rasterizer() {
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

void SdlPlatformImpl::start_video_now() {
  {
    std::lock_guard lock(video_go_mutex_);
    video_go_ = true;
  }
  video_go_cv_.notify_all();
}

void SdlPlatformImpl::sdl_library_loaded() {
  {
    std::lock_guard lock(video_go_mutex_);
    sdl_loaded_ = true;
  }
  video_go_cv_.notify_all();
}

void SdlPlatformImpl::wait_for_sdl_library() {
  std::unique_lock lock(video_go_mutex_);
  video_go_cv_.wait_for(lock, 2 * kVideoStartWait, [this] { return sdl_loaded_; });
}

void SdlPlatformImpl::first_frame_shown() {
  start_video_now();
  (void)take_ready_pixels();  // not taken (another size, or drawn by GL): freed
  if (!icon_cache_ || !icon_cache_->dirty() || icon_writer_.joinable()) return;
  icon_writer_ = std::thread([file = icon_cache_->file(), bytes = icon_cache_->snapshot()] {
    (void)IconCoverageCache::write(file, bytes);
  });
}

void SdlPlatformImpl::run(std::function<void()> on_launch) {
  quit_requested_ = false;
  if (on_launch) on_launch();
  while (!quit_requested_) {
    dispatcher_->run_ready();
    if (quit_requested_) break;
    draw_frames();
    // The first frame is out: SDL's video, which started beside it, takes the window.
    ensure_video_or_exit();
    forward_own_events();
    int timeout = wait_timeout_ms();
    SDL_Event e;
    bool got = SDL_PollEvent(&e) == 1;
    if (!got && timeout != 0) {
      // Woken for posted work (a terminal's output, a finished task): it runs at once, without
      // SDL reading the X connection first (the loop's next round does that).
      bool quiet = false;
      if (wait_x11(timeout, &quiet))
        got = quiet ? SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 : SDL_PollEvent(&e) == 1;
      else
        got = SDL_WaitEventTimeout(&e, timeout) == 1;
    }
    if (got) {
      note_input(e);
      handle(e);
      while (!quit_requested_ && SDL_PollEvent(&e)) {
        note_input(e);
        handle(e);
      }
    }
  }
}

void SdlPlatformImpl::run_until_idle() {
  ensure_video_or_exit();
  for (int round = 0; round < 1000; ++round) {
    dispatcher_->run_ready();
    forward_own_events();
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

Result<std::unique_ptr<PlatformWindow>> SdlPlatformImpl::open_window(const WindowOptions& options) {
  // No window draws without the program's fonts.
  if (auto fonts = wait_for_fonts(); !fonts) return fonts.error();
  // What every new window gets, however it was made.
  auto finish = [this, &options](std::unique_ptr<SdlWindow> win) {
    win->app_id_ = options.app_id;
    if (options.transparent) win->clear_ = {0, 0, 0, 0};
    win->last_size_ = win->content_size();
    win->last_scale_ = win->scale_factor();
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
  };
  // The first window while SDL's video starts: made on our own connection, with SDL's defaults.
  if (own_x11_ && !video_ready_ && !own_window_made_ && windows_.empty() && !options.transparent && options.bounds) {
    own_window_made_ = true;
    const int x = static_cast<int>(std::lround(options.bounds->origin.x.value));
    const int y = static_cast<int>(std::lround(options.bounds->origin.y.value));
    const int w = std::max(1, static_cast<int>(std::lround(options.bounds->size.width.value)));
    const int h = std::max(1, static_cast<int>(std::lround(options.bounds->size.height.value)));
    startup_trace::mark("window-create");
    std::unique_ptr<sdl::OwnX11Window> own = std::move(own_x11_);
    if (own && own->create(options.title, options.app_id.empty() ? options_.app_id.value_or("") : options.app_id, x, y, w, h)) {
      startup_trace::mark("window-created");
      gl_mode_ = GlMode::EglX11;
      auto win = std::make_unique<SdlWindow>(*this, std::move(own));
      win->x11_window_ = win->own_->window();
      return finish(std::move(win));
    }
  }
  if (auto r = ensure_video(); !r) return r.error();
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
  if (!options.app_id.empty()) sdl::set_x11_window_class(window, options.app_id);
  win->active_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  return finish(std::move(win));
}

void SdlPlatformImpl::set_cursor_style(CursorStyle style) {
  if (!video_ready_) {
    pending_cursor_ = style;  // set when SDL's video is up
    return;
  }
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

SDL_Cursor* SdlPlatformImpl::theme_cursor(CursorStyle style) {
  auto image = x11::load_theme_cursor(style, x11::user_cursor_theme(), x11::user_cursor_size());
  if (!image) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->argb.data(), image->width, image->height, 32,
                                                           image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Cursor* c = SDL_CreateColorCursor(surface, image->xhot, image->yhot);
  SDL_FreeSurface(surface);
  return c;
}

void SdlPlatformImpl::open_url(std::string_view url) {
  if (services_) {
    services_->open_url(url);
    return;
  }
  ensure_video_or_exit();
  SDL_OpenURL(std::string(url).c_str());
}

void SdlPlatformImpl::reveal_path(const std::filesystem::path& path) {
  if (services_) {
    services_->reveal_path(path);
    return;
  }
  std::filesystem::path folder = std::filesystem::is_directory(path) ? path : path.parent_path();
  ensure_video_or_exit();
  SDL_OpenURL(sdl::file_url(std::filesystem::absolute(folder).string()).c_str());
}

void SdlPlatformImpl::connect_services() {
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

void SdlPlatformImpl::window_gone(SdlWindow* w) {
  if (renderer_ && std::find(windows_.begin(), windows_.end(), w) != windows_.end()) renderer_->drop_target(w->id_);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  if (input_window_ == w) input_window_ = nullptr;
  if (wl_drag_window_ == w) wl_drag_window_ = nullptr;
}

void SdlPlatformImpl::text_input_for(SdlWindow* w, bool on) {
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
  if (!video_ready_) return;  // started with the video
  if (any && !SDL_IsTextInputActive()) {
    SDL_StartTextInput();
    if (input_window_ && input_window_->ime_rect_) SDL_SetTextInputRect(&*input_window_->ime_rect_);
  } else if (!any && SDL_IsTextInputActive()) {
    SDL_StopTextInput();
  } else if (input_window_ != before && input_window_) {
    input_window_->apply_ime_rect();
  }
}

void SdlPlatformImpl::push_synth(PlatformWindow& window, std::variant<PlatformInput, Composition, Commit> what) {
  ensure_video_or_exit();  // SDL's queue carries it (on the main thread until the video is up)
  auto* s = new Synthesized{static_cast<SdlWindow&>(window).id_, std::move(what)};
  SDL_Event e{};
  e.type = g_synth_event;
  e.user.data1 = s;
  if (SDL_PushEvent(&e) != 1) delete s;
  else wake_->wake();  // from another thread, the loop may be waiting on the X connection
}

void SdlPlatformImpl::note_input(const SDL_Event& e) {
  Uint32 id = 0;
  if (e.type == SDL_KEYDOWN) id = e.key.windowID;
  else if (e.type == SDL_TEXTINPUT) id = e.text.windowID;
  else return;
  if (SdlWindow* w = window_for(id)) w->input_at_ = Clock::now();
}

int SdlPlatformImpl::wait_timeout_ms() {
  std::optional<Duration> t = dispatcher_->timeout();
  auto now = Clock::now();
  for (auto* w : windows_)
    if (w->frame_requested_) {
      auto due = w->last_frame_ + kMinFrameInterval;
      Duration d = w->frame_waits(now) ? Duration(due - now) : Duration::zero();
      if (!t || d < *t) t = d;
    }
  if (!t) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*t).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1000 * 60));
}

void SdlPlatformImpl::draw_frames() {
  auto now = Clock::now();
  // Copy: a frame callback may open or close windows.
  std::vector<SdlWindow*> ws = windows_;
  for (auto* w : ws) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    if (!w->frame_requested_ || w->frame_waits(now)) continue;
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

Result<std::unique_ptr<SdlPlatform>> SdlPlatform::create(SdlPlatformOptions options) {
  auto p = std::make_unique<SdlPlatformImpl>(std::move(options));
  auto r = p->init();
  if (!r) {
    (void)p->wait_for_fonts();
    return r.error();
  }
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

// Last: Xlib's macros (None, Status) would clash with names above.
#include <SDL2/SDL_syswm.h>

namespace gui {

LoopWake::~LoopWake() {
  if (fd >= 0) close(fd);
}

bool LoopWake::wake() {
  const int f = fd;
  if (!sdl_ready) {
    const uint64_t one = 1;
    if (f >= 0) (void)!write(f, &one, sizeof one);
    return true;
  }
  if (f < 0 || !polled) return false;
  const uint64_t one = 1;
  return write(f, &one, sizeof one) == sizeof one || errno == EAGAIN;  // EAGAIN: a wake is pending
}

bool SdlPlatformImpl::wait_x11(int timeout_ms, bool* display_quiet) {
  *display_quiet = false;
  const int wake = wake_->fd;
  if (wake < 0) return false;
  if (!x11_display_) {
    for (auto* w : windows_) {
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (w->window_ && SDL_GetWindowWMInfo(w->window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x11_display_ = info.info.x11.display;
        break;
      }
    }
    if (!x11_display_) return false;
    // A wake until now was an SDL event, which SDL's queue may hold: the loop goes round first.
    wake_->polled = true;
    return true;
  }
  auto* d = static_cast<Display*>(x11_display_);
  // Requests still buffered go out, and events Xlib has read already (with a reply) count: the
  // socket would not show them.
  if (XEventsQueued(d, QueuedAfterFlush) > 0) return true;
  std::vector<pollfd> fds = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
  for (auto* w : windows_)
    if (w->own_ && w->window_) fds.push_back({w->own_->fd(), POLLIN, 0});
  const bool woke = poll(fds.data(), fds.size(), timeout_ms) > 0 && (fds[1].revents & POLLIN);
  if (woke) {
    uint64_t n = 0;
    (void)!read(wake, &n, sizeof n);
    *display_quiet = !(fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    for (std::size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) *display_quiet = false;
  }
  forward_own_events();
  return true;
}

void SdlPlatformImpl::forward_own_events() {
  for (auto* w : windows_)
    if (w->own_ && w->window_) w->own_->forward_events(sdl::x11_target(w->window_).display);
}

}  // namespace gui
