#pragma once
// SDL_image and librsvg are loaded on first use (lazy_image_libraries.cpp).
namespace gui {

// Loads librsvg, which draws icons, on a thread of its own: a program has it ready by its first
// frame while it does other work. A first use meanwhile waits for that load instead of starting one.
void preload_svg_library();

}  // namespace gui
