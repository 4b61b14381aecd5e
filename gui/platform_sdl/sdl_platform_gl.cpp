// Drawing a window's frames: with GL (SDL's context, or EGL on X11 once loaded on a thread)
// or, on X11 until GL is up, on the CPU into the window's background.
#include "gui/platform_sdl/sdl_platform_impl.h"

namespace gui {

namespace {
// GL_RENDERER of the context current on this thread. libGLESv2 is reached by name: the program
// loads it only when GL is first called (the tests link it). It stays loaded, as libEGL does.
std::string gl_renderer_name() {
  void* lib = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {};
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(dlsym(lib, "glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

Result<void> SdlPlatformImpl::ensure_gl(SDL_Window* window) {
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

SoftwareRenderer& SdlPlatformImpl::software() {
  if (!software_) {
    software_ = std::make_unique<SoftwareRenderer>(text_);
    software_->set_svg_rasterizer(svg_rasterizer());
  }
  return *software_;
}

void* SdlPlatformImpl::create_surface(SdlWindow& w) {
  if (!egl_ || !w.x11_window_) return nullptr;
  return egl_->create_surface(w.x11_window_);
}

void SdlPlatformImpl::destroy_surface(void* surface) {
  if (egl_ && surface) egl_->destroy_surface(surface);
}

void SdlPlatformImpl::start_gl_loading(SdlWindow& window) {
  if (gl_loading_ || gl_ready() || gl_failed_) return;
  if (const char* o = std::getenv("CX_RENDERER"); o && std::string_view(o) == "cpu") {
    gl_failed_ = true;  // chosen: the driver is not even loaded
    return;
  }
  std::optional<std::string> display;
  std::optional<unsigned long> visual;
  if (window.own_) {
    display = window.own_->display_name();
    visual = window.own_->visual_id();
  } else {
    display = sdl::x11_display_name(window.window_);
    if (auto v = sdl::x11_window_visual(window.window_)) visual = v->id;
  }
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
  gl_thread_ = std::thread([this, made, alive, dispatcher = dispatcher_, name = *display, id = *visual] {
    wait_for_sdl_library();
    auto egl = sdl::EglX11::create(name, id);
    bool declined = false;
    if (!egl) {
      made->error = egl.error().message;
    } else if (pick_renderer(gl_renderer_name(), std::getenv("CX_RENDERER")) == RendererPick::Cpu) {
      declined = true;  // the context goes with it, and no programs are compiled
    } else {
      made->egl = std::move(egl.value());
      auto r = GlRenderer::create(text_);
      if (r) made->renderer = std::move(r.value());
      else made->error = r.error().message;
      made->egl->release_current();
    }
    startup_trace::mark("gl-loaded");
    dispatcher->dispatch_on_main([this, made, alive, declined] {
      if (alive.expired()) return;
      take_gl(std::move(made->egl), std::move(made->renderer), made->error, declined);
    });
  });
}

void SdlPlatformImpl::take_gl(std::unique_ptr<sdl::EglX11> egl, std::unique_ptr<GlRenderer> renderer, const std::string& error,
                             bool declined) {
  if (gl_thread_.joinable()) gl_thread_.join();
  gl_loading_ = false;
  if (!egl || !renderer) {
    gl_failed_ = true;
    if (!declined)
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

void SdlPlatformImpl::make_current(SdlWindow& w) {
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

void SdlPlatformImpl::swap(SdlWindow& w, const std::vector<int>* rects) {
  if (egl_mode()) {
    if (egl_) egl_->swap(w.egl_surface_, rects);
    return;
  }
  SDL_GL_SwapWindow(w.window_);
}

void SdlPlatformImpl::adopt_gl_host(SDL_Window* closing) {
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

bool SdlWindow::draw_on_cpu(const Scene& scene) {
  int dw = 0, dh = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &dw, &dh);
  else if (own_) dw = own_->width(), dh = own_->height();
  if (dw <= 0 || dh <= 0) return false;
  if (!cpu_pixels_ || cpu_pixels_->width() != dw || cpu_pixels_->height() != dh) {
    // A picture in the old memory goes first (it may be that memory).
    if (background_) sdl::x11_clear_background(cpu_target(), background_);
    cpu_pixels_ = std::make_unique<sdl::X11Pixels>(cpu_target(), dw, dh, platform_.take_ready_pixels());
    cpu_damage_.forget();
  }
  // Only what changed is drawn, and shown again.
  const render::Damage damage = platform_.software().draw(scene, {dw, dh}, clear_, cpu_pixels_->data(), cpu_damage_);
  last_frame_small_ = small_damage(damage, {dw, dh});
  if (!drawn_once_) startup_trace::mark("cpu-rendered");
  if (damage.none() && drawn_once_) return true;
  return cpu_pixels_->show_as_background(background_, background_w_, background_h_, damage.full ? nullptr : &damage.rects);
}

void SdlWindow::drop_cpu_frame() {
  if (background_) sdl::x11_clear_background(cpu_target(), background_);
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
  if (!window_ && !own_) return;
  const bool first = !drawn_once_;
  if (first) startup_trace::mark("scene-built");
  if (platform_.egl_mode() && !egl_surface_ && platform_.gl_ready() && window_) {
    egl_surface_ = platform_.create_surface(*this);
    if (egl_surface_ && platform_.renderer()) platform_.renderer()->set_window_keeps_frames(id_, platform_.keeps_frames(egl_surface_));
  }
  GlRenderer* r = platform_.renderer();
  if (platform_.egl_mode() && (!r || !egl_surface_)) {
    if (!draw_on_cpu(scene)) return;
    if (first) startup_trace::mark("cpu-drawn");
    presented(first);
    follow_caret();
    // Only now: loading the driver beside the first frame delays it (the loader's lock, the CPU).
    platform_.start_gl_loading(*this);
    return;
  }
  if (!r) return;
  platform_.make_current(*this);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Nothing changed since the frame the window shows: no swap.
  const bool changed = r->draw(scene, {dw, dh}, clear_, true, id_);
  last_frame_small_ = !changed || small_damage(r->last_window_damage(), {dw, dh});
  if (!changed && drawn_once_ && !background_ && !cpu_pixels_) return;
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
  if (background_ || cpu_pixels_) drop_cpu_frame();
  // What is drawn while unmapped is not kept: the window shows the frame again when it is
  // exposed (mapped).
  presented(first);
  follow_caret();
}

void SdlWindow::follow_caret() {
  if (!input_handler_) return;
  auto sel = input_handler_->selected_text_range();
  if (!sel) return;
  auto b = input_handler_->bounds_for_range(*sel);
  if (!b) return;
  SDL_Rect rect{static_cast<int>(b->origin.x.value), static_cast<int>(b->origin.y.value),
                std::max(1, static_cast<int>(b->size.width.value)), std::max(1, static_cast<int>(b->size.height.value))};
  if (ime_rect_ && rect.x == ime_rect_->x && rect.y == ime_rect_->y && rect.w == ime_rect_->w && rect.h == ime_rect_->h) return;
  ime_rect_ = rect;
  apply_ime_rect();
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
  if (!window_ && !own_) return std::nullopt;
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

}  // namespace gui
