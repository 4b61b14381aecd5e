#include "gui/platform_sdl/sdl_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

#include "gui/platform_x11/selection.h"

namespace gui::sdl {

bool set_x11_window_class(SDL_Window* window, const std::string& app_id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  static void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return false;
  using AllocFn = XClassHint* (*)();
  using SetFn = int (*)(Display*, ::Window, XClassHint*);
  using FreeFn = int (*)(void*);
  using FlushFn = int (*)(Display*);
  auto alloc = reinterpret_cast<AllocFn>(dlsym(lib, "XAllocClassHint"));
  auto set = reinterpret_cast<SetFn>(dlsym(lib, "XSetClassHint"));
  auto xfree = reinterpret_cast<FreeFn>(dlsym(lib, "XFree"));
  auto flush = reinterpret_cast<FlushFn>(dlsym(lib, "XFlush"));
  if (!alloc || !set || !xfree || !flush) return false;
  XClassHint* hint = alloc();
  if (!hint) return false;
  std::string name = app_id;
  hint->res_name = name.data();
  hint->res_class = name.data();
  set(info.info.x11.display, info.info.x11.window, hint);
  xfree(hint);
  flush(info.info.x11.display);
  return true;
}

std::optional<std::string> x11_display_name(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const char* name = DisplayString(info.info.x11.display);
  if (!name) return std::nullopt;
  return std::string(name);
}

namespace {
int g_xi_opcode = -1;  // XInput's major opcode once pinches are selected
}

bool select_x11_pinch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  ::Window w = info.info.x11.window;
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return false;
  x11::ErrorTrap trap(d);  // an older server may refuse the version
  int major = 2, minor = 4;
  if (XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 4)) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  int n = 0;
  if (XIEventMask* masks = XIGetSelectedEvents(d, w, &n)) {
    for (int i = 0; i < n; ++i)
      if (masks[i].deviceid == XIAllMasterDevices)
        for (int b = 0; b < masks[i].mask_len && b < int(sizeof bits); ++b) bits[b] |= masks[i].mask[b];
    XFree(masks);
  }
  XISetMask(bits, XI_GesturePinchBegin);
  XISetMask(bits, XI_GesturePinchUpdate);
  XISetMask(bits, XI_GesturePinchEnd);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(d, w, &mask, 1);
  g_xi_opcode = opcode;
  return true;
}

bool is_x11_pinch(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || g_xi_opcode < 0) return false;
  const XGenericEventCookie& c = msg->msg.x11.event.xcookie;
  return c.type == GenericEvent && c.extension == g_xi_opcode && c.evtype >= XI_GesturePinchBegin &&
         c.evtype <= XI_GesturePinchEnd;
}

std::optional<X11PinchStep> x11_pinch_step(const SDL_SysWMmsg* msg) {
  if (!is_x11_pinch(msg)) return std::nullopt;
  const XGenericEventCookie& c = msg->msg.x11.event.xcookie;
  if (!c.data) return std::nullopt;
  const auto* e = static_cast<const XIGesturePinchEvent*>(c.data);
  X11PinchStep step;
  step.window = e->event;
  step.x = e->event_x;
  step.y = e->event_y;
  step.scale = e->scale;
  step.phase = c.evtype - XI_GesturePinchBegin;
  return step;
}

unsigned long x11_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

std::optional<XdndStep> xdnd_step(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& ev = msg->msg.x11.event;
  if (ev.type != ClientMessage) return std::nullopt;
  const XClientMessageEvent& cm = ev.xclient;
  Display* d = cm.display;
  // Atoms are interned once per display; the names are XDND's.
  static Display* cached = nullptr;
  static Atom enter, position, leave, drop, type_list;
  if (cached != d) {
    enter = XInternAtom(d, "XdndEnter", False);
    position = XInternAtom(d, "XdndPosition", False);
    leave = XInternAtom(d, "XdndLeave", False);
    drop = XInternAtom(d, "XdndDrop", False);
    type_list = XInternAtom(d, "XdndTypeList", False);
    cached = d;
  }
  XdndStep step;
  step.target = cm.window;
  if (cm.message_type == enter) {
    step.kind = XdndStep::Kind::Enter;
    std::vector<Atom> atoms;
    const Window source = static_cast<Window>(cm.data.l[0]);
    // The source's own window: it may be gone already, and its answers are outside input.
    x11::ErrorTrap trap(d);
    if (cm.data.l[1] & 1) {  // more than three types: the list is a property of the source
      Atom type;
      int format;
      unsigned long n = 0, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, source, type_list, 0, 256, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
          data) {
        if (format == 32)
          for (unsigned long i = 0; i < n; ++i) atoms.push_back(reinterpret_cast<Atom*>(data)[i]);
        XFree(data);
      }
    } else {
      for (int i = 2; i < 5; ++i)
        if (cm.data.l[i]) atoms.push_back(static_cast<Atom>(cm.data.l[i]));
    }
    for (Atom a : atoms)
      if (char* name = XGetAtomName(d, a)) {
        step.types.emplace_back(name);
        XFree(name);
      }
  } else if (cm.message_type == position) {
    step.kind = XdndStep::Kind::Position;
    step.root_x = static_cast<int>((cm.data.l[2] >> 16) & 0xffff);
    step.root_y = static_cast<int>(cm.data.l[2] & 0xffff);
  } else if (cm.message_type == leave) {
    step.kind = XdndStep::Kind::Leave;
  } else if (cm.message_type == drop) {
    step.kind = XdndStep::Kind::Drop;
  } else {
    return std::nullopt;
  }
  return step;
}

}  // namespace gui::sdl

namespace gui::sdl {

namespace {
bool x11_info(SDL_Window* window, Display*& d, ::Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  d = info.info.x11.display;
  w = info.info.x11.window;
  return d && w;
}
}  // namespace

std::optional<X11Visual> x11_window_visual(SDL_Window* window) {
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w)) return std::nullopt;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || !a.visual) return std::nullopt;
  X11Visual v;
  v.id = XVisualIDFromVisual(a.visual);
  v.depth = a.depth;
  v.xrgb32 = (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0xFF00 &&
             a.visual->blue_mask == 0xFF;
  if (v.xrgb32) {
    // The server must keep such pixels in 32-bit units.
    int n = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &n);
    bool found = false;
    for (int i = 0; i < n; ++i)
      if (formats[i].depth == a.depth && formats[i].bits_per_pixel == 32) found = true;
    if (formats) XFree(formats);
    v.xrgb32 = found;
  }
  return v;
}

bool x11_set_background(SDL_Window* window, const uint32_t* pixels, int width, int height, unsigned long& pixmap,
                        int& pixmap_width, int& pixmap_height) {
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w) || width <= 0 || height <= 0) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return false;
  if (pixmap && (pixmap_width != width || pixmap_height != height)) {
    XFreePixmap(d, pixmap);
    pixmap = 0;
  }
  if (!pixmap) {
    pixmap = XCreatePixmap(d, w, unsigned(width), unsigned(height), unsigned(a.depth));
    pixmap_width = width;
    pixmap_height = height;
  }
  XImage* image = XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), unsigned(width),
                               unsigned(height), 32, width * 4);
  if (!image) return false;
  // The words are in this machine's order; Xlib swaps them for a server of the other.
  image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  XFreeGC(d, gc);
  image->data = nullptr;  // the caller's
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(d, w, pixmap);
  XClearWindow(d, w);
  XFlush(d);
  return true;
}

void x11_clear_background(SDL_Window* window, unsigned long& pixmap) {
  Display* d = nullptr;
  ::Window w = 0;
  if (x11_info(window, d, w)) {
    XSetWindowBackgroundPixmap(d, w, None);
    if (pixmap) XFreePixmap(d, pixmap);
    XFlush(d);
  }
  pixmap = 0;
}

}  // namespace gui::sdl
