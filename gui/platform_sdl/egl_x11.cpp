/*
 * Opens libEGL at run time, makes an OpenGL ES 3 context that fits a given X visual, and shows
 * frames in windows through surfaces. create fills an Impl one step at a time, and an early return
 * destroys that Impl, whose destructor undoes the steps taken so far. The later methods share its
 * function table, display, configuration and context. Surfaces go in and out as plain pointers:
 * create_surface comes first, make_current before drawing, then swap, and destroy_surface at the
 * end.
 */
#include "gui/platform_sdl/egl_x11.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gui::sdl {

namespace {
// The EGL functions used, from the library loaded at run time.
struct EglApi {
  void* lib = nullptr;
  PFNEGLGETPROCADDRESSPROC get_proc = nullptr;
  EGLDisplay (*get_platform_display)(EGLenum, void*, const EGLAttrib*) = nullptr;
  EGLDisplay (*get_display)(EGLNativeDisplayType) = nullptr;
  EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
  EGLBoolean (*terminate)(EGLDisplay) = nullptr;
  EGLBoolean (*bind_api)(EGLenum) = nullptr;
  EGLBoolean (*choose_config)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
  EGLBoolean (*get_config_attrib)(EGLDisplay, EGLConfig, EGLint, EGLint*) = nullptr;
  EGLContext (*create_context)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
  EGLBoolean (*destroy_context)(EGLDisplay, EGLContext) = nullptr;
  EGLSurface (*create_window_surface)(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*) = nullptr;
  EGLBoolean (*destroy_surface)(EGLDisplay, EGLSurface) = nullptr;
  EGLBoolean (*make_current)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
  EGLBoolean (*swap_buffers)(EGLDisplay, EGLSurface) = nullptr;
  EGLBoolean (*swap_interval)(EGLDisplay, EGLint) = nullptr;
  EGLint (*get_error)() = nullptr;
  EGLBoolean (*surface_attrib)(EGLDisplay, EGLSurface, EGLint, EGLint) = nullptr;
  const char* (*query_string)(EGLDisplay, EGLint) = nullptr;
  EGLBoolean (*swap_with_damage)(EGLDisplay, EGLSurface, const EGLint*, EGLint) = nullptr;

  // Needs lib set. f is overwritten even when the name is not found, so a missing function ends up
  // null and can be tested for later.
  template <typename F>
  bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
};
}  // namespace

struct EglX11::Impl {
  EglApi api;
  Display* x = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
  bool can_preserve = false;
  std::vector<void*> preserving;  // surfaces whose buffer keeps its content across swaps

  // A display is stored only after every required function was found, so it also tells that the
  // pointers used here are set. The context is let go first, since EGL puts off destroying one
  // that is still current, and the X connection closes last because the EGL display works over it.
  ~Impl() {
    if (display != EGL_NO_DISPLAY) {
      api.make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context != EGL_NO_CONTEXT) api.destroy_context(display, context);
      api.terminate(display);
    }
    if (x) XCloseDisplay(x);
    // libEGL stays loaded: drivers register exit handlers and thread keys.
  }
};

EglX11::EglX11(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, which unique_ptr needs to delete it.
EglX11::~EglX11() = default;

Result<std::unique_ptr<EglX11>> EglX11::create(const std::string& display_name, unsigned long visual_id) {
  auto im = std::make_unique<Impl>();
  EglApi& e = im->api;
  e.lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!e.lib) return fail("libEGL.so.1 could not be loaded");
  bool ok = e.load(e.get_display, "eglGetDisplay") && e.load(e.initialize, "eglInitialize") &&
            e.load(e.terminate, "eglTerminate") && e.load(e.bind_api, "eglBindAPI") &&
            e.load(e.choose_config, "eglChooseConfig") && e.load(e.get_config_attrib, "eglGetConfigAttrib") &&
            e.load(e.create_context, "eglCreateContext") && e.load(e.destroy_context, "eglDestroyContext") &&
            e.load(e.create_window_surface, "eglCreateWindowSurface") &&
            e.load(e.destroy_surface, "eglDestroySurface") && e.load(e.make_current, "eglMakeCurrent") &&
            e.load(e.swap_buffers, "eglSwapBuffers") && e.load(e.swap_interval, "eglSwapInterval") &&
            e.load(e.get_error, "eglGetError");
  if (!ok) return fail("libEGL lacks a function it should have");
  // These four are optional: the result is ignored, and the pointer is tested before use.
  e.load(e.get_platform_display, "eglGetPlatformDisplay");
  e.load(e.surface_attrib, "eglSurfaceAttrib");
  e.load(e.query_string, "eglQueryString");
  e.load(e.get_proc, "eglGetProcAddress");

  im->x = XOpenDisplay(display_name.c_str());
  if (!im->x) return fail("EGL's connection to the X display " + display_name + " failed");
  im->display = e.get_platform_display ? e.get_platform_display(EGL_PLATFORM_X11_KHR, im->x, nullptr)
                                       : e.get_display(reinterpret_cast<EGLNativeDisplayType>(im->x));
  if (im->display == EGL_NO_DISPLAY) return fail("no EGL display on X11");
  EGLint major = 0, minor = 0;
  if (!e.initialize(im->display, &major, &minor)) {
    // Cleared so that ~Impl does not terminate a display that never started.
    im->display = EGL_NO_DISPLAY;
    return fail("EGL does not start on X11");
  }
  // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
  // so it is set before that call.
  if (!e.bind_api(EGL_OPENGL_ES_API)) return fail("EGL has no OpenGL ES");

  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLint count = 0;
  e.choose_config(im->display, wanted, nullptr, 0, &count);
  std::vector<EGLConfig> configs(size_t(count > 0 ? count : 0));
  if (count <= 0 || !e.choose_config(im->display, wanted, configs.data(), count, &count))
    return fail("EGL has no configuration for OpenGL ES 3 windows");
  // The window exists already, made by SDL with the screen's visual: the configuration must draw
  // into that visual.
  for (EGLConfig c : configs) {
    EGLint visual = 0;
    // A configuration whose visual cannot be read is passed over. The first match wins, which
    // keeps EGL's own order of preference: for visual_id 33, visuals 0, 33, 33 pick the second.
    if (e.get_config_attrib(im->display, c, EGL_NATIVE_VISUAL_ID, &visual) && static_cast<unsigned long>(visual) == visual_id) {
      im->config = c;
      break;
    }
  }
  if (!im->config) return fail("EGL has no configuration for the windows' X visual");
  EGLint surface_type = 0;
  im->can_preserve = e.surface_attrib && e.get_config_attrib(im->display, im->config, EGL_SURFACE_TYPE, &surface_type) &&
                     (surface_type & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) != 0;
  if (const char* ext = e.query_string ? e.query_string(im->display, EGL_EXTENSIONS) : nullptr) {
    // Spaces at both ends let the search match whole names only, also for the first and last in
    // the list; otherwise a longer name that begins with this one would match too.
    const std::string extensions = std::string(" ") + ext + " ";
    const char* name = extensions.find(" EGL_KHR_swap_buffers_with_damage ") != std::string::npos ? "eglSwapBuffersWithDamageKHR"
                       : extensions.find(" EGL_EXT_swap_buffers_with_damage ") != std::string::npos ? "eglSwapBuffersWithDamageEXT"
                                                                                                    : nullptr;
    // The extension is checked first because eglGetProcAddress may return a pointer even for a
    // function the driver does not support. Without a pointer, swap falls back to eglSwapBuffers.
    if (name && e.get_proc) e.swap_with_damage = reinterpret_cast<decltype(e.swap_with_damage)>(e.get_proc(name));
  }
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  im->context = e.create_context(im->display, im->config, EGL_NO_CONTEXT, context_attribs);
  if (im->context == EGL_NO_CONTEXT) return fail("no OpenGL ES 3 context through EGL");
  // Works only where the driver allows a context without a surface. It then stays current on this
  // thread, so release_current must run here before another thread can call make_current.
  if (!e.make_current(im->display, EGL_NO_SURFACE, EGL_NO_SURFACE, im->context))
    return fail("the EGL context cannot be made current without a surface");
  return std::unique_ptr<EglX11>(new EglX11(std::move(im)));
}

void* EglX11::create_surface(unsigned long window) {
  EGLSurface s = impl_->api.create_window_surface(impl_->display, impl_->config, static_cast<EGLNativeWindowType>(window), nullptr);
  if (s == EGL_NO_SURFACE) return nullptr;
  if (impl_->can_preserve && impl_->api.surface_attrib(impl_->display, s, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED))
    impl_->preserving.push_back(s);
  return s;
}

bool EglX11::keeps_frames(void* surface) const {
  return surface && std::find(impl_->preserving.begin(), impl_->preserving.end(), surface) != impl_->preserving.end();
}

void EglX11::destroy_surface(void* surface) {
  if (!surface) return;
  // Forgotten before it is destroyed: EGL may give a later surface the same handle, which would
  // then wrongly count as preserving.
  std::erase(impl_->preserving, surface);
  impl_->api.destroy_surface(impl_->display, static_cast<EGLSurface>(surface));
}

bool EglX11::make_current(void* surface) {
  EGLSurface s = surface ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
  return impl_->api.make_current(impl_->display, s, s, impl_->context);
}

void EglX11::release_current() { impl_->api.make_current(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

bool EglX11::swap(void* surface, const std::vector<int>* rects) {
  if (!surface) return false;
  // Four ints make one rectangle, so 8 ints are passed as 2. An empty list takes the plain swap,
  // which shows the whole frame.
  if (rects && !rects->empty() && impl_->api.swap_with_damage)
    return impl_->api.swap_with_damage(impl_->display, static_cast<EGLSurface>(surface), rects->data(), EGLint(rects->size() / 4));
  return impl_->api.swap_buffers(impl_->display, static_cast<EGLSurface>(surface));
}

// EGL applies the interval to the surface current on the calling thread, so make_current comes
// first; 0 means no waiting.
void EglX11::set_swap_interval(int interval) { impl_->api.swap_interval(impl_->display, interval); }

}  // namespace gui::sdl
