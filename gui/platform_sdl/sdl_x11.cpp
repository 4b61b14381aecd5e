#include "gui/platform_sdl/sdl_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace gui::sdl {

bool set_x11_window_class(SDL_Window* window, const std::string& app_id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  static void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return false;
  using AllocFn = XClassHint* (*)();
  using SetFn = int (*)(Display*, ::Window, XClassHint*);
  using FreeFn = int (*)(void*);
  using FlushFn = int (*)(Display*);
  auto alloc = reinterpret_cast<AllocFn>(dlsym(lib, "XAllocClassHint"));
  auto set = reinterpret_cast<SetFn>(dlsym(lib, "XSetClassHint"));
  auto xfree = reinterpret_cast<FreeFn>(dlsym(lib, "XFree"));
  auto flush = reinterpret_cast<FlushFn>(dlsym(lib, "XFlush"));
  if (!alloc || !set || !xfree || !flush) return false;
  XClassHint* hint = alloc();
  if (!hint) return false;
  std::string name = app_id;
  hint->res_name = name.data();
  hint->res_class = name.data();
  set(info.info.x11.display, info.info.x11.window, hint);
  xfree(hint);
  flush(info.info.x11.display);
  return true;
}

}  // namespace gui::sdl
