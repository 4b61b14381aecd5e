#pragma once
// An OpenGL ES 3 context on X11 through EGL, loaded when first asked for (libEGL and the driver
// are not needed before a window's first frame, which the CPU draws). It has an X connection of
// its own, so it can be made on a background thread while SDL's connection serves events;
// X window ids are the server's, so surfaces are made for SDL's windows all the same.
//
// Made on any thread; afterwards used from one thread at a time.
#include <memory>
#include <string>
#include <vector>

#include "gui/result.h"

namespace gui::sdl {

class EglX11 {
 public:
  // Connects to `display_name`, loads EGL and the driver, and makes a context (current on the
  // calling thread, with no surface) for windows of the X visual `visual_id`.
  static Result<std::unique_ptr<EglX11>> create(const std::string& display_name, unsigned long visual_id);
  ~EglX11();
  EglX11(const EglX11&) = delete;
  EglX11& operator=(const EglX11&) = delete;

  // A surface drawing into the X window; null when it cannot be made. Where the configuration
  // allows it, its buffer keeps its content across swaps (`keeps_frames`).
  void* create_surface(unsigned long window);
  bool keeps_frames(void* surface) const;
  void destroy_surface(void* surface);
  // Makes the context current with `surface` (none: no surface) on the calling thread.
  bool make_current(void* surface);
  void release_current();
  // Shows the frame; `rects` (x, y, width, height, rows from the bottom) tell the compositor what
  // changed where the driver takes damage with a swap, and are otherwise ignored.
  bool swap(void* surface, const std::vector<int>* rects = nullptr);
  // Waits for the display's refresh at each swap of the current surface.
  void set_swap_interval(int interval);

  struct Impl;

 private:
  explicit EglX11(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui::sdl
