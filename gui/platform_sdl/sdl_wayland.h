#pragma once
// Wayland details SDL does not cover: the display and surface of SDL's windows, and whether SDL's
// Wayland driver can start at all.
#include <SDL2/SDL.h>

#include <string>

struct wl_display;

namespace gui::sdl {

struct WaylandWindow {
  wl_display* display = nullptr;
  void* surface = nullptr;  // the window's wl_surface
};
// The Wayland objects of an SDL window; none of them when not on Wayland.
WaylandWindow wayland_window_of(SDL_Window* window);

// Why SDL's Wayland driver cannot start on the compositor it would connect to (WAYLAND_DISPLAY,
// else wayland-0), empty when it can. SDL 2's Wayland start dereferences a seat it never checked
// for, so a compositor without wl_seat (weston's headless back end) crashes it: asked first with a
// connection of our own.
std::string wayland_unusable();
// Its answer where nothing listens at all.
inline constexpr const char* kNoWaylandCompositor = "no Wayland compositor answers";

}  // namespace gui::sdl
