#pragma once
// Wayland details SDL does not cover: the display and surface of SDL's windows.
#include <SDL2/SDL.h>

struct wl_display;

namespace gui::sdl {

struct WaylandWindow {
  wl_display* display = nullptr;
  void* surface = nullptr;  // the window's wl_surface
};
// The Wayland objects of an SDL window; none of them when not on Wayland.
WaylandWindow wayland_window_of(SDL_Window* window);

}  // namespace gui::sdl
