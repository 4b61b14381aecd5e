#pragma once
// A top-level X window made on a connection of the program's own, without SDL: the first window
// is made, drawn and mapped this way while SDL's video starts on a thread (its input method alone
// takes a large part of the start), and SDL adopts it afterwards. libX11 is loaded here if it is
// not yet.
#include <memory>
#include <optional>
#include <string>

#include "gui/platform_sdl/sdl_x11.h"

namespace gui::sdl {

struct ScreenBounds {
  int x = 0, y = 0, width = 0, height = 0;
};

class OwnX11Window {
 public:
  // A connection to $DISPLAY, with no window yet; none when there is no display or no libX11, or
  // when the default visual cannot take the CPU frame (32-bit xrgb).
  static std::unique_ptr<OwnX11Window> connect();
  ~OwnX11Window();
  OwnX11Window(const OwnX11Window&) = delete;
  OwnX11Window& operator=(const OwnX11Window&) = delete;

  // The default screen less the desktop's panels (_NET_WORKAREA), as SDL reports its usable bounds.
  std::optional<ScreenBounds> usable_bounds() const;

  // Makes the (unmapped) window with what SDL gives its own: title, class, protocols (delete and
  // ping), process and machine, position and size hints, drops (XdndAware), the normal type.
  bool create(const std::string& title, const std::string& app_id, int x, int y, int width, int height);
  void set_title(const std::string& title);
  void set_class(const std::string& app_id);
  void set_min_size(int width, int height);
  void restore_hints() { set_min_size(min_width_, min_height_); }
  void resize(int width, int height);
  void map();

  X11Target target() const { return {display_, window_}; }
  unsigned long window() const { return window_; }
  unsigned long visual_id() const { return visual_id_; }
  std::string display_name() const;
  int width() const { return width_; }
  int height() const { return height_; }
  int fd() const;
  // Events the server sends to the window's maker, which SDL (who selected the rest on its own
  // connection) must see: ClientMessages (WM_DELETE_WINDOW, _NET_WM_PING, XDND) and selection
  // notifications. Moved, in order, to the front of `sdl_display`'s queue.
  void forward_events(void* sdl_display);
  // Requests sent, and handled by the server.
  void sync();

 private:
  OwnX11Window() = default;
  void write_normal_hints();
  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long visual_id_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, min_width_ = 0, min_height_ = 0;
};

}  // namespace gui::sdl
