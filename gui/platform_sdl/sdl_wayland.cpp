#include "gui/platform_sdl/sdl_wayland.h"

#include <SDL2/SDL_syswm.h>

namespace gui::sdl {

WaylandWindow wayland_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return {};
  return {info.info.wl.display, info.info.wl.surface};
}

}  // namespace gui::sdl
