/*
 * Makes one top-level X window on a connection of its own, calling libX11 through pointers looked
 * up at run time. connect opens the display and checks its pixel format, create makes the window
 * and its properties, and map shows it; forward_events then passes what arrives here on to SDL's
 * connection. Methods can use the shared function table without testing it, because an object
 * exists only once connect has found that table. Title, class, resize and map calls do nothing
 * until there is a window, while a minimum size is kept for it.
 */
#include "gui/platform_sdl/own_x11_window.h"
#include "gui/platform_sdl/sdl_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace gui::sdl {

namespace {

// libX11's functions, found once. Loaded here when SDL has not loaded it yet: the window is made
// before SDL's video driver starts.
struct Xlib {
  Display* (*open)(const char*) = nullptr;
  int (*close)(Display*) = nullptr;
  Atom (*intern)(Display*, const char*, Bool) = nullptr;
  ::Window (*create)(Display*, ::Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                     unsigned long, XSetWindowAttributes*) = nullptr;
  int (*destroy)(Display*, ::Window) = nullptr;
  int (*change_property)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*get_property)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                      unsigned char**) = nullptr;
  Status (*set_protocols)(Display*, ::Window, Atom*, int) = nullptr;
  void (*set_normal_hints)(Display*, ::Window, XSizeHints*) = nullptr;
  int (*set_wm_hints)(Display*, ::Window, XWMHints*) = nullptr;
  int (*set_class)(Display*, ::Window, XClassHint*) = nullptr;
  int (*map)(Display*, ::Window) = nullptr;
  int (*resize)(Display*, ::Window, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*next_event)(Display*, XEvent*) = nullptr;
  int (*put_back)(Display*, XEvent*) = nullptr;
  int (*free)(void*) = nullptr;
  XPixmapFormatValues* (*pixmap_formats)(Display*, int*) = nullptr;

  // Runs the lookup once, even with several threads, and remembers failure too: later calls return
  // null without trying again. The library is never closed, so the pointers stay valid.
  static const Xlib* get() {
    static const Xlib x = [] {
      Xlib s;
      void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
      if (!lib) return s;
      auto find = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); return fn != nullptr; };
      const bool all = find(s.open, "XOpenDisplay") && find(s.close, "XCloseDisplay") && find(s.intern, "XInternAtom") &&
                       find(s.create, "XCreateWindow") && find(s.destroy, "XDestroyWindow") &&
                       find(s.change_property, "XChangeProperty") && find(s.get_property, "XGetWindowProperty") &&
                       find(s.set_protocols, "XSetWMProtocols") && find(s.set_normal_hints, "XSetWMNormalHints") &&
                       find(s.set_wm_hints, "XSetWMHints") && find(s.set_class, "XSetClassHint") &&
                       find(s.map, "XMapWindow") && find(s.resize, "XResizeWindow") && find(s.flush, "XFlush") &&
                       find(s.sync, "XSync") && find(s.pending, "XPending") && find(s.next_event, "XNextEvent") &&
                       find(s.put_back, "XPutBackEvent") && find(s.free, "XFree") &&
                       find(s.pixmap_formats, "XListPixmapFormats");
      // open doubles as the mark for the whole table, so a caller gets either every function or
      // null.
      if (!all) s.open = nullptr;
      return s;
    }();
    return x.open ? &x : nullptr;
  }
};

Display* dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

std::unique_ptr<OwnX11Window> OwnX11Window::connect() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  const Xlib* x = Xlib::get();
  if (!x) return nullptr;
  end_on_x_connection_loss();
  Display* d = x->open(name);
  if (!d) return nullptr;
  std::unique_ptr<OwnX11Window> own(new OwnX11Window);
  // Stored before the checks below, so that returning null from them closes the connection through
  // the destructor.
  own->display_ = d;
  // The CPU frame's words are the pixels as they are: the default visual must be 32-bit xrgb.
  const int screen = DefaultScreen(d);
  Visual* v = DefaultVisual(d, screen);
  const int depth = DefaultDepth(d, screen);
  bool xrgb32 = (depth == 24 || depth == 32) && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
  if (xrgb32) {
    // Depth counts the bits that carry colour, not the bits stored: a pixel of depth 24 may take 3
    // or 4 bytes, so the server's format list has to show 32 bits for this depth. A null list
    // leaves n at 0 and found false.
    int n = 0;
    XPixmapFormatValues* formats = x->pixmap_formats(d, &n);
    bool found = false;
    for (int i = 0; i < n; ++i)
      if (formats[i].depth == depth && formats[i].bits_per_pixel == 32) found = true;
    if (formats) x->free(formats);
    xrgb32 = found;
  }
  if (!xrgb32) return nullptr;
  own->visual_id_ = v->visualid;
  return own;
}

OwnX11Window::~OwnX11Window() {
  const Xlib* x = Xlib::get();
  if (!x || !display_) return;
  if (window_) x->destroy(dpy(display_), window_);
  x->close(dpy(display_));
}

std::optional<ScreenBounds> OwnX11Window::usable_bounds() const {
  const Xlib* x = Xlib::get();
  Display* d = dpy(display_);
  const int screen = DefaultScreen(d);
  ScreenBounds b{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom workarea = x->intern(d, "_NET_WORKAREA", False);
  if (x->get_property(d, RootWindow(d, screen), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && n == 4) {
      // Xlib hands out 32-bit property items as longs, 8 bytes each on 64-bit Linux, so they must
      // not be read as int. The four are x, y, width and height of the first desktop.
      const long* a = reinterpret_cast<const long*>(data);
      // Within the screen, as SDL intersects them.
      const int x0 = std::max(b.x, int(a[0])), y0 = std::max(b.y, int(a[1]));
      // On a 1920x1080 screen, a work area of 0, 27, 1920, 1053 gives the corners 0, 27 and 1920,
      // 1080, so b becomes 0, 27, 1920, 1053. An area that misses the screen leaves b as the whole
      // screen.
      const int x1 = std::min(b.x + b.width, int(a[0] + a[2])), y1 = std::min(b.y + b.height, int(a[1] + a[3]));
      if (x1 > x0 && y1 > y0) b = {x0, y0, x1 - x0, y1 - y0};
    }
    x->free(data);
  }
  return b;
}

bool OwnX11Window::create(const std::string& title, const std::string& app_id, int x0, int y0, int width, int height) {
  const Xlib* x = Xlib::get();
  Display* d = dpy(display_);
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attrs{};
  // With no background the server paints nothing into the window when it appears, so there is no
  // flash of colour before the first frame.
  attrs.background_pixmap = None;
  attrs.border_pixel = 0;
  const ::Window w = x->create(d, RootWindow(d, screen), x0, y0, unsigned(width), unsigned(height), 0,
                               DefaultDepth(d, screen), InputOutput, DefaultVisual(d, screen),
                               CWBackPixmap | CWBorderPixel, &attrs);
  if (!w) return false;
  // Set before the calls below: the title and class setters return early without a window_, and
  // write_normal_hints reads the position and size.
  window_ = w;
  x_ = x0, y_ = y0, width_ = width, height_ = height;
  set_title(title);
  set_class(app_id);
  write_normal_hints();
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  x->set_wm_hints(d, w, &wm);
  // With WM_DELETE_WINDOW the window manager asks by message instead of cutting the connection.
  // Both messages reach this connection, which made the window, and get to SDL through
  // forward_events.
  Atom protocols[] = {x->intern(d, "WM_DELETE_WINDOW", False), x->intern(d, "_NET_WM_PING", False)};
  x->set_protocols(d, w, protocols, 2);
  // A long, because Xlib reads format 32 data as an array of longs; the atoms below have that
  // width already.
  const long pid = long(getpid());
  x->change_property(d, w, x->intern(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&pid), 1);
  // The last byte stays 0, since gethostname need not end a name that it cuts short.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    x->change_property(d, w, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(host), int(std::strlen(host)));
  const Atom normal = x->intern(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  x->change_property(d, w, x->intern(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&normal), 1);
  const Atom xdnd_version = 5;
  x->change_property(d, w, x->intern(d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&xdnd_version), 1);
  return true;
}

void OwnX11Window::set_title(const std::string& title) {
  const Xlib* x = Xlib::get();
  Display* d = dpy(display_);
  if (!window_) return;
  // UTF-8 in both, as SDL writes them.
  const Atom utf8 = x->intern(d, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  x->change_property(d, window_, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, int(title.size()));
  x->change_property(d, window_, x->intern(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace, bytes, int(title.size()));
  x->flush(d);
}

void OwnX11Window::set_class(const std::string& app_id) {
  const Xlib* x = Xlib::get();
  if (!window_ || app_id.empty()) return;
  std::string name = app_id;
  XClassHint hint{name.data(), name.data()};
  x->set_class(dpy(display_), window_, &hint);
  x->flush(dpy(display_));
}

void OwnX11Window::write_normal_hints() {
  XSizeHints hints{};
  // Each write replaces the whole property, so position and size are given again even when only
  // the minimum changed.
  hints.flags = USPosition | USSize;
  hints.x = x_;
  hints.y = y_;
  hints.width = width_;
  hints.height = height_;
  if (min_width_ > 0 || min_height_ > 0) {
    hints.flags |= PMinSize;
    hints.min_width = min_width_;
    hints.min_height = min_height_;
  }
  Xlib::get()->set_normal_hints(dpy(display_), window_, &hints);
}

void OwnX11Window::set_min_size(int width, int height) {
  // Kept even without a window, so that create's hints include it; restore_hints writes the same
  // values again.
  min_width_ = width;
  min_height_ = height;
  if (!window_) return;
  write_normal_hints();
  Xlib::get()->flush(dpy(display_));
}

void OwnX11Window::resize(int width, int height) {
  if (!window_) return;
  // These hold the size last asked for; the window manager may grant another, and nothing here
  // reads it back.
  width_ = width;
  height_ = height;
  Xlib::get()->resize(dpy(display_), window_, unsigned(width), unsigned(height));
  Xlib::get()->flush(dpy(display_));
}

void OwnX11Window::map() {
  if (!window_) return;
  Xlib::get()->map(dpy(display_), window_);
  Xlib::get()->flush(dpy(display_));
}

std::string OwnX11Window::display_name() const { return DisplayString(dpy(display_)); }

int OwnX11Window::fd() const { return ConnectionNumber(dpy(display_)); }

// False keeps the events already queued, which forward_events still has to move. After this round
// trip the requests made so far show on other connections too.
void OwnX11Window::sync() { Xlib::get()->sync(dpy(display_), False); }

void OwnX11Window::forward_events(void* sdl_display) {
  const Xlib* x = Xlib::get();
  Display* d = dpy(display_);
  // Without an SDL display the events stay queued here for a later call.
  if (!sdl_display || x->pending(d) <= 0) return;
  std::vector<XEvent> events;
  while (x->pending(d) > 0) {
    XEvent e;
    x->next_event(d, &e);
    events.push_back(e);
  }
  // Each goes to the front of the queue: the last first keeps their order.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    // The event names the connection it came from, so this is changed to let its handler work with
    // SDL's connection and not this one.
    it->xany.display = dpy(sdl_display);
    x->put_back(dpy(sdl_display), &*it);
  }
}

}  // namespace gui::sdl
