/*
 * Reads the Wayland display and surface out of an SDL window, and probes the compositor on a
 * short-lived connection of its own. In the probe, the registry's listener ticks off the
 * interfaces in a Globals, and the first missing one becomes the text returned.
 */
#include "gui/platform_sdl/sdl_wayland.h"

#include <SDL2/SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>

namespace gui::sdl {

WaylandWindow wayland_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of the struct it fills, so it must be set before the
  // call.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return {};
  return {info.info.wl.display, info.info.wl.surface};
}

namespace {

struct Globals {
  bool seat = false, compositor = false, shell = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, "wl_seat") == 0) g->seat = true;
  if (std::strcmp(interface, "wl_compositor") == 0) g->compositor = true;
  if (std::strcmp(interface, "xdg_wm_base") == 0) g->shell = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

}  // namespace

std::string wayland_unusable() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return kNoWaylandCompositor;
  Globals globals;
  // libwayland keeps the pointer to the listener rather than a copy, hence static; `globals`
  // outlives the registry, which is destroyed below.
  static const wl_registry_listener listener{on_global, on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  std::string why;
  // The registry announces its globals ahead of the roundtrip's own reply, so one roundtrip is
  // enough to have seen them.
  if (!registry || wl_registry_add_listener(registry, &listener, &globals) != 0 || wl_display_roundtrip(display) < 0)
    why = "the Wayland compositor did not list its globals";
  else if (!globals.compositor)
    why = "the Wayland compositor offers no wl_compositor";
  else if (!globals.shell)
    why = "the Wayland compositor offers no xdg_wm_base";
  else if (!globals.seat)
    why = "the Wayland compositor offers no seat (wl_seat)";
  if (registry) wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return why;
}

}  // namespace gui::sdl
