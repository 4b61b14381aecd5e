// SDL_image and librsvg (with cairo and GIO), loaded the first time an image is decoded or an
// SVG drawn instead of when the program starts: with the libraries they bring (TIFF, WebP, JPEG,
// pango, cairo, pixman, libxml2, gdk-pixbuf, GIO) they are a quarter of what the loader would map
// and link before the first frame. Each function here has the library's own name and signature
// and calls the library's function, found once. When a library cannot be loaded the call fails
// the way the library reports its own failures, with a message that names the library.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <string>
#include <thread>

#include "gui/image/lazy_image_libraries.h"

namespace {

struct Library {
  void* handle = nullptr;
  std::string error;
};

Library open_library(const char* soname) {
  Library lib;
  lib.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = dlerror();
    lib.error = std::string(soname) + " could not be loaded: " + (why ? why : "unknown error");
    std::fprintf(stderr, "%s\n", lib.error.c_str());
  }
  return lib;
}

const Library& sdl_image() {
  static const Library lib = open_library("libSDL2_image-2.0.so.0");
  return lib;
}

// librsvg's handle also finds cairo's and GIO's functions: both are libraries it links.
const Library& rsvg() {
  static const Library lib = open_library("librsvg-2.so.2");
  return lib;
}

// The function, or null when the library or the function is missing; `error` then says why.
template <typename F>
F find(const Library& lib, const char* name, std::string& error) {
  if (!lib.handle) {
    error = lib.error;
    return nullptr;
  }
  F f = reinterpret_cast<F>(dlsym(lib.handle, name));
  if (!f) error = std::string("the loaded image library has no ") + name;
  return f;
}

struct Found {
  void* f = nullptr;
  std::string error;
};

template <typename F>
Found lookup(const Library& lib, const char* name) {
  Found found;
  found.f = reinterpret_cast<void*>(find<F>(lib, name, found.error));
  return found;
}

GQuark lazy_error_domain() { return g_quark_from_static_string("corvex-image-library"); }

}  // namespace

void gui::preload_svg_library() {
  std::thread([] { (void)rsvg(); }).detach();
}

extern "C" {

SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc) {
  using F = SDL_Surface* (*)(SDL_RWops*, int);
  static const Found f = lookup<F>(sdl_image(), "IMG_Load_RW");
  if (!f.f) {
    if (freesrc && src) SDL_RWclose(src);
    SDL_SetError("%s", f.error.c_str());
    return nullptr;
  }
  return reinterpret_cast<F>(f.f)(src, freesrc);
}

SDL_Surface* IMG_LoadICO_RW(SDL_RWops* src) {
  using F = SDL_Surface* (*)(SDL_RWops*);
  static const Found f = lookup<F>(sdl_image(), "IMG_LoadICO_RW");
  if (!f.f) {
    SDL_SetError("%s", f.error.c_str());
    return nullptr;
  }
  return reinterpret_cast<F>(f.f)(src);
}

int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
  using F = int (*)(SDL_Surface*, SDL_RWops*, int);
  static const Found f = lookup<F>(sdl_image(), "IMG_SavePNG_RW");
  if (!f.f) {
    if (freedst && dst) SDL_RWclose(dst);
    return SDL_SetError("%s", f.error.c_str());
  }
  return reinterpret_cast<F>(f.f)(surface, dst, freedst);
}

// Without librsvg no SVG is parsed: every other call below comes after a handle was made.
RsvgHandle* rsvg_handle_new_from_stream_sync(GInputStream* input_stream, GFile* base_file, RsvgHandleFlags flags,
                                             GCancellable* cancellable, GError** error) {
  using F = RsvgHandle* (*)(GInputStream*, GFile*, RsvgHandleFlags, GCancellable*, GError**);
  static const Found f = lookup<F>(rsvg(), "rsvg_handle_new_from_stream_sync");
  if (!f.f || !input_stream) {
    g_set_error(error, lazy_error_domain(), 1, "%s", f.f ? "no input stream" : f.error.c_str());
    return nullptr;
  }
  return reinterpret_cast<F>(f.f)(input_stream, base_file, flags, cancellable, error);
}

// The stream is GIO's; without librsvg (which loads GIO) there is none, and the parse above fails.
GInputStream* g_memory_input_stream_new_from_data(const void* data, gssize len, GDestroyNotify destroy) {
  using F = GInputStream* (*)(const void*, gssize, GDestroyNotify);
  static const Found f = lookup<F>(rsvg(), "g_memory_input_stream_new_from_data");
  return f.f ? reinterpret_cast<F>(f.f)(data, len, destroy) : nullptr;
}

gboolean rsvg_handle_get_intrinsic_size_in_pixels(RsvgHandle* handle, gdouble* out_width, gdouble* out_height) {
  using F = gboolean (*)(RsvgHandle*, gdouble*, gdouble*);
  static const Found f = lookup<F>(rsvg(), "rsvg_handle_get_intrinsic_size_in_pixels");
  return f.f ? reinterpret_cast<F>(f.f)(handle, out_width, out_height) : FALSE;
}

void rsvg_handle_get_intrinsic_dimensions(RsvgHandle* handle, gboolean* out_has_width, RsvgLength* out_width,
                                          gboolean* out_has_height, RsvgLength* out_height, gboolean* out_has_viewbox,
                                          RsvgRectangle* out_viewbox) {
  using F = void (*)(RsvgHandle*, gboolean*, RsvgLength*, gboolean*, RsvgLength*, gboolean*, RsvgRectangle*);
  static const Found f = lookup<F>(rsvg(), "rsvg_handle_get_intrinsic_dimensions");
  if (f.f) {
    reinterpret_cast<F>(f.f)(handle, out_has_width, out_width, out_has_height, out_height, out_has_viewbox, out_viewbox);
    return;
  }
  if (out_has_width) *out_has_width = FALSE;
  if (out_has_height) *out_has_height = FALSE;
  if (out_has_viewbox) *out_has_viewbox = FALSE;
}

gboolean rsvg_handle_render_document(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle* viewport, GError** error) {
  using F = gboolean (*)(RsvgHandle*, cairo_t*, const RsvgRectangle*, GError**);
  static const Found f = lookup<F>(rsvg(), "rsvg_handle_render_document");
  if (!f.f) {
    g_set_error(error, lazy_error_domain(), 1, "%s", f.error.c_str());
    return FALSE;
  }
  return reinterpret_cast<F>(f.f)(handle, cr, viewport, error);
}

cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
  using F = cairo_surface_t* (*)(cairo_format_t, int, int);
  static const Found f = lookup<F>(rsvg(), "cairo_image_surface_create");
  return f.f ? reinterpret_cast<F>(f.f)(format, width, height) : nullptr;
}

cairo_t* cairo_create(cairo_surface_t* target) {
  using F = cairo_t* (*)(cairo_surface_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_create");
  return f.f && target ? reinterpret_cast<F>(f.f)(target) : nullptr;
}

void cairo_destroy(cairo_t* cr) {
  using F = void (*)(cairo_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_destroy");
  if (f.f && cr) reinterpret_cast<F>(f.f)(cr);
}

void cairo_surface_flush(cairo_surface_t* surface) {
  using F = void (*)(cairo_surface_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_surface_flush");
  if (f.f && surface) reinterpret_cast<F>(f.f)(surface);
}

void cairo_surface_destroy(cairo_surface_t* surface) {
  using F = void (*)(cairo_surface_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_surface_destroy");
  if (f.f && surface) reinterpret_cast<F>(f.f)(surface);
}

int cairo_image_surface_get_stride(cairo_surface_t* surface) {
  using F = int (*)(cairo_surface_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_image_surface_get_stride");
  return f.f && surface ? reinterpret_cast<F>(f.f)(surface) : 0;
}

unsigned char* cairo_image_surface_get_data(cairo_surface_t* surface) {
  using F = unsigned char* (*)(cairo_surface_t*);
  static const Found f = lookup<F>(rsvg(), "cairo_image_surface_get_data");
  return f.f && surface ? reinterpret_cast<F>(f.f)(surface) : nullptr;
}

}  // extern "C"
