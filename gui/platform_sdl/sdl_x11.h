#pragma once
// X11 details SDL does not cover. Kept in their own file: Xlib's macros clash with common names.
#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/render/damage.h"

namespace gui::sdl {

// Sets the window's class (WM_CLASS) to `app_id` when it is an X11 window; libX11 is reached
// through the copy SDL loaded, so nothing more is linked. False when not on X11.
bool set_x11_window_class(SDL_Window* window, const std::string& app_id);

// A lost X connection ends the process at once with exit status 1 and a line on standard error.
// libX11's own handler calls exit(), whose static destructors run under the threads still working.
// Process-wide (libX11 has one handler for every connection); loads libX11 when it is not loaded.
void end_on_x_connection_loss();

// The name of the X display SDL's window is on (":1"); none when not on X11.
std::optional<std::string> x11_display_name(SDL_Window* window);

// A step of a drag from another program (XDND), seen beside SDL, which answers the source and
// fetches the data at the drop (its SDL_DROPFILE events then carry the paths).
struct XdndStep {
  enum class Kind { Enter, Position, Leave, Drop } kind = Kind::Enter;
  unsigned long target = 0;     // the X window the step is for
  int root_x = 0, root_y = 0;   // Position: the pointer on the screen
  std::vector<std::string> types;  // Enter: the offered MIME types
};
// The XDND step a window-system event of SDL's (SDL_SYSWMEVENT) is, if any.
std::optional<XdndStep> xdnd_step(const SDL_SysWMmsg* msg);
// XInput 2.4 pinch gestures on the window, where the server has them (what SDL selected on it is
// kept); false where it has not, and nothing changes then.
bool select_x11_pinch(SDL_Window* window);
// A pinch step of XInput 2.4, read from a window-system event while its data is there (in an
// event watch: SDL frees it before the event is queued).
struct X11PinchStep {
  unsigned long window = 0;
  double x = 0, y = 0;  // the centre, in the window
  double scale = 1;     // since the gesture began
  int phase = 0;        // 0 began, 1 update, 2 end
};
std::optional<X11PinchStep> x11_pinch_step(const SDL_SysWMmsg* msg);
// Whether a queued window-system event was a pinch step (whose data is gone by then).
bool is_x11_pinch(const SDL_SysWMmsg* msg);
// The change of scale since the last step, from XInput's scale since the start (0.1: ten per cent
// larger); `last` holds the scale of the step before.
inline float pinch_delta(double scale, double& last) {
  if (!(scale > 0) || !(last > 0)) return 0;
  double d = scale / last - 1;
  last = scale;
  return static_cast<float>(d);
}

// The X window of an SDL window (0 when not on X11).
unsigned long x11_window_of(SDL_Window* window);

// The text the key that types `sym` (SDL's keycode: the key's own character) types with Shift
// under the keyboard's current layout ("?" for "/" on a US layout); none when not on X11, when the
// key is not there or Shift types nothing else. SDL gives a key's text only while text input is
// on, and never beside Ctrl: without this a binding to "?" or "ctrl-+" could not be pressed.
std::optional<std::string> x11_shifted_text(SDL_Window* window, SDL_Keycode sym);

}  // namespace gui::sdl

namespace gui::sdl {

// An X window and the connection (Display) its requests go through: SDL's, or the program's own.
struct X11Target {
  void* display = nullptr;
  unsigned long window = 0;
  explicit operator bool() const { return display && window; }
};
X11Target x11_target(SDL_Window* window);
// Waits until the X server has taken every request sent on `display` (XSync).
void x11_sync(void* display);
// The window SDL adopted (SDL_CreateWindowFrom) gets what SDL selects on the windows it makes:
// the events it handles, on SDL's connection, SDL's idea of its focus and position, and without a
// window manager the focus SDL gives a window it shows.
void prepare_adopted_x11_window(SDL_Window* window);

// The X visual of an SDL window, and whether its pixels are 32-bit words 0x??RRGGBB in the
// machine's byte order (what the CPU-drawn frame holds); none when not on X11.
struct X11Visual {
  unsigned long id = 0;
  int depth = 0;
  bool xrgb32 = false;
};
std::optional<X11Visual> x11_window_visual(SDL_Window* window);
// Makes `pixels` (width × height words 0xAARRGGBB) the window's background, which the X server
// paints wherever the window shows (on mapping and exposure) without the program; `pixmap`
// holds the picture, made (or made anew for another size) here.
bool x11_set_background(X11Target target, const uint32_t* pixels, int width, int height, unsigned long& pixmap,
                        int& pixmap_width, int& pixmap_height);
// The window has no background again (what is drawn stays until drawn over); frees `pixmap`.
void x11_clear_background(X11Target target, unsigned long& pixmap);

// Shared memory for a CPU frame, made and paged in before its window exists (on any thread), so
// that the first frame's drawing does not wait for the kernel to fault its pages in. Removed
// when dropped unless a window's pixels took it.
struct ShmSegment {
  int id = -1;
  void* addr = nullptr;
  size_t bytes = 0;
  static std::unique_ptr<ShmSegment> make_paged_in(size_t bytes);
  ShmSegment() = default;
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;
  ~ShmSegment();
};

// Pixels for a window's CPU frame (width × height words 0xAARRGGBB), in memory shared with the X
// server where it is local (MIT-SHM), so that showing them is a copy inside the server; in the
// process's own memory otherwise. Their contents start undefined.
class X11Pixels {
 public:
  // `ready`: a segment made ahead, used when it has the size.
  X11Pixels(X11Target target, int width, int height, std::unique_ptr<ShmSegment> ready = nullptr);
  ~X11Pixels();
  X11Pixels(const X11Pixels&) = delete;
  X11Pixels& operator=(const X11Pixels&) = delete;
  uint32_t* data() const { return data_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool shared() const { return shm_id_ >= 0; }
  // Makes them the window's background, as x11_set_background does. With `damage`, the pixels
  // changed there alone since they were shown: where the background is these very pixels (a
  // pixmap in the shared memory), only those rectangles are painted again.
  bool show_as_background(unsigned long& pixmap, int& pixmap_width, int& pixmap_height,
                          const std::vector<render::PixelRect>* damage = nullptr);

 private:
  X11Target target_;
  int width_, height_;
  uint32_t* data_ = nullptr;
  int shm_id_ = -1;
  void* shm_info_ = nullptr;  // XShmSegmentInfo, attached on the server
  bool no_shared_pixmap_ = false;  // the server refused a pixmap in it: the pixels are copied
  // Whether the server keeps pixmaps in shared memory (-1: not asked yet) and the window's depth:
  // asked once, not at every frame (each question is a round trip to a server that may be busy).
  int shm_pixmaps_ = -1;
  unsigned depth_ = 0;
  std::vector<uint32_t> own_;
};

}  // namespace gui::sdl
