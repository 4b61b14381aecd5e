#pragma once
// X11 details SDL does not cover. Kept in their own file: Xlib's macros clash with common names.
#include <SDL2/SDL.h>

#include <string>

namespace gui::sdl {

// Sets the window's class (WM_CLASS) to `app_id` when it is an X11 window; libX11 is reached
// through the copy SDL loaded, so nothing more is linked. False when not on X11.
bool set_x11_window_class(SDL_Window* window, const std::string& app_id);

}  // namespace gui::sdl
