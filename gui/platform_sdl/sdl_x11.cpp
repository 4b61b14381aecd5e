/*
 * Works on the X11 window beneath an SDL window through Xlib: its class, pinch and drag events,
 * the text of shifted keys, the setup of adopted windows and a background picture painted by the
 * server. Functions that take an SDL window first ask SDL for its X11 objects, and do nothing or
 * answer empty when there are none. Pinch events are recognised by the opcode that
 * select_x11_pinch stores in g_xi_opcode. For CPU frames, X11Pixels takes over a ShmSegment made
 * ahead or gets memory itself, and its pixels become the window's background through a pixmap
 * whose id and size the caller keeps. Requests the server may refuse there report through
 * g_shm_failed, set by an error handler installed for that moment.
 */
#include "gui/platform_sdl/sdl_x11.h"
// Before Xlib, whose macros clash with the framework's names.
#include "gui/platform_sdl/sdl_events.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <X11/extensions/XShm.h>

#include <utility>

#include "gui/platform_x11/selection.h"

namespace gui::sdl {

bool set_x11_window_class(SDL_Window* window, const std::string& app_id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // RTLD_NOLOAD finds a copy that is already in the process and loads nothing. The lookup comes
  // after the X11 check, when SDL's driver has the library, because the static keeps its first
  // answer for good, a null one too.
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
  // The hint's fields are plain char pointers, so they get a writable copy. XSetClassHint sends
  // the strings to the server, and XFree releases the struct alone; `name` has to live until the
  // hint has been set.
  std::string name = app_id;
  hint->res_name = name.data();
  hint->res_class = name.data();
  set(info.info.x11.display, info.info.x11.window, hint);
  xfree(hint);
  // Requests wait in Xlib's buffer, so without the flush the class might reach the server much
  // later.
  flush(info.info.x11.display);
  return true;
}

namespace {
int on_x_connection_loss(Display*) {
  static const char kWhy[] = "the X display went away: the program ends\n";
  // write and _exit are used in place of stdio and exit, so no lock of another thread is waited
  // for and no static destructor runs. The size less one leaves out the terminating zero.
  ssize_t ignored = write(STDERR_FILENO, kWhy, sizeof(kWhy) - 1);
  (void)ignored;
  // Xlib does not expect an I/O error handler to return: it would end the process itself with
  // exit().
  _exit(1);
}
}  // namespace

void end_on_x_connection_loss() {
  // Without RTLD_NOLOAD this loads the library if need be, so the handler can be in place before
  // SDL opens its connection. The handle stays open for the life of the process, as the installed
  // handler depends on that copy.
  static void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  using SetFn = XIOErrorHandler (*)(XIOErrorHandler);
  static auto set = reinterpret_cast<SetFn>(dlsym(lib, "XSetIOErrorHandler"));
  if (set) set(on_x_connection_loss);
}

std::optional<std::string> x11_display_name(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const char* name = DisplayString(info.info.x11.display);
  if (!name) return std::nullopt;
  // Xlib owns the string and frees it with the connection, so the caller gets a copy.
  return std::string(name);
}

namespace {
// -1 also tells is_x11_pinch that nothing was selected, so no event is taken for a pinch before
// select_x11_pinch has succeeded.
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
  // The call takes the version wanted and overwrites it with the one the server will speak: a
  // server answering 2.3 fails the test, while 2.4 or 3.0 passes.
  int major = 2, minor = 4;
  if (XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 4)) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  int n = 0;
  // XISelectEvents replaces this client's whole mask for a device. The bits already selected for
  // all master devices are therefore merged in first; without that, the events SDL asked for would
  // stop.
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
  // Stored last, after the checks that can fail, since a value of 0 or more switches pinch
  // recognition on.
  g_xi_opcode = opcode;
  return true;
}

bool is_x11_pinch(const SDL_SysWMmsg* msg) {
  // Looks at the event's type, extension and number but not at its data pointer, which is why it
  // also works on a queued event. The range test relies on begin, update and end having
  // consecutive numbers.
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || g_xi_opcode < 0) return false;
  const XGenericEventCookie& c = msg->msg.x11.event.xcookie;
  return c.type == GenericEvent && c.extension == g_xi_opcode && c.evtype >= XI_GesturePinchBegin &&
         c.evtype <= XI_GesturePinchEnd;
}

std::optional<X11PinchStep> x11_pinch_step(const SDL_SysWMmsg* msg) {
  if (!is_x11_pinch(msg)) return std::nullopt;
  const XGenericEventCookie& c = msg->msg.x11.event.xcookie;
  // The cookie's data is there only between XGetEventData and XFreeEventData, both outside this
  // function, so a null pointer means it was not fetched.
  if (!c.data) return std::nullopt;
  const auto* e = static_cast<const XIGesturePinchEvent*>(c.data);
  X11PinchStep step;
  step.window = e->event;
  step.x = e->event_x;
  step.y = e->event_y;
  step.scale = e->scale;
  // The event numbers follow each other, so the difference is 0 for begin, 1 for update and 2 for
  // end.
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
  // XDND speaks in client messages, whose message_type atom tells the step; other events are
  // turned away before any atom is looked up.
  if (ev.type != ClientMessage) return std::nullopt;
  const XClientMessageEvent& cm = ev.xclient;
  Display* d = cm.display;
  // Atoms are interned once per display; the names are XDND's.
  static Display* cached = nullptr;
  static Atom enter, position, leave, drop, type_list;
  // Atom numbers belong to one server, so another display pointer makes them be looked up again.
  // The statics have no lock: calls must not overlap on several threads.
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
    // The source's window id is in the first word of the message, and bit 0 of the second tells
    // where the types are.
    const Window source = static_cast<Window>(cm.data.l[0]);
    // The source's own window: it may be gone already, and its answers are outside input.
    x11::ErrorTrap trap(d);
    if (cm.data.l[1] & 1) {  // more than three types: the list is a property of the source
      // Reads at most 256 words of the list, which with atoms of 32 bits means 256 types; later
      // ones are not reported.
      Atom type;
      int format;
      unsigned long n = 0, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, source, type_list, 0, 256, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
          data) {
        // Xlib hands out 32-bit property items as an array of longs, whatever the size of a long,
        // so reading them as Atom is right for format 32 alone.
        if (format == 32)
          for (unsigned long i = 0; i < n; ++i) atoms.push_back(reinterpret_cast<Atom*>(data)[i]);
        XFree(data);
      }
    } else {
      // Up to three types sit in words 2 to 4 of the message itself; an unused slot is 0 and is
      // passed over.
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
    // Both coordinates are packed into one word, x in the upper half: 0x012C00C8 gives x = 0x012C
    // = 300 and y = 0x00C8 = 200.
    step.root_x = static_cast<int>((cm.data.l[2] >> 16) & 0xffff);
    step.root_y = static_cast<int>(cm.data.l[2] & 0xffff);
  } else if (cm.message_type == leave) {
    step.kind = XdndStep::Kind::Leave;
  } else if (cm.message_type == drop) {
    step.kind = XdndStep::Kind::Drop;
  } else {
    // Other client messages, such as a window manager's request to close, are no drag step.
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
  // On this path d and w are left as they were, so callers set them to null and 0 beforehand.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  d = info.info.x11.display;
  w = info.info.x11.window;
  return d && w;
}
// For a target the caller filled in: nothing is asked of SDL or the server, and a target lacking
// either half counts as no window.
bool x11_info(X11Target t, Display*& d, ::Window& w) {
  d = static_cast<Display*>(t.display);
  w = t.window;
  return d && w;
}
}  // namespace

X11Target x11_target(SDL_Window* window) {
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w)) return {};
  return {d, w};
}

void x11_sync(void* display) {
  // False keeps events that arrive meanwhile in the queue; True would throw them away.
  if (display) XSync(static_cast<Display*>(display), False);
}

namespace {
// A keysym's character, for the keysyms that are one: Latin-1 and the Unicode range.
std::optional<char32_t> keysym_char(KeySym k) {
  // In these two ranges the keysym's number is the character's own code; the gaps between them are
  // control characters.
  if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff)) return static_cast<char32_t>(k);
  // Unicode keysyms carry the code point below a top byte of 0x01: 0x010020AC gives U+20AC. Older
  // keysyms outside both schemes, and function keys, give none.
  if ((k & 0xff000000) == 0x01000000 && (k & 0xffffff) <= 0x10ffff) return static_cast<char32_t>(k & 0xffffff);
  return std::nullopt;
}
}  // namespace

std::optional<std::string> x11_shifted_text(SDL_Window* window, SDL_Keycode sym) {
  // SDL marks keys that have no character with the scancode bit. Control characters, space and
  // delete are left out too, as is anything beyond Unicode's last code point.
  if ((sym & SDLK_SCANCODE_MASK) || sym <= 0x20 || sym == 0x7f || sym > 0x10ffff) return std::nullopt;
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w)) return std::nullopt;
  // The reverse of keysym_char: é (0xE9) stays 0xE9, while ж (0x436) becomes 0x01000436.
  const KeySym own = sym < 0x100 ? static_cast<KeySym>(sym) : static_cast<KeySym>(0x01000000 | sym);
  const KeyCode code = XKeysymToKeycode(d, own);
  if (code == 0) return std::nullopt;
  // The group is the layout in use at the moment; if the state cannot be read, the first one is
  // assumed.
  XkbStateRec state{};
  const int group = XkbGetState(d, XkbUseCoreKbd, &state) == Success ? state.group : 0;
  // Level 1 is the key with Shift, level 0 the key alone. On a US layout "=" (0x3D) leads to its
  // keycode and from there to "+" (0x2B).
  KeySym shifted = XkbKeycodeToKeysym(d, code, group, 1);
  // A key may have symbols in the first group alone; its entry there is used then.
  if (shifted == NoSymbol && group != 0) shifted = XkbKeycodeToKeysym(d, code, 0, 1);
  auto c = keysym_char(shifted);
  // None as well when Shift gives a symbol that is no character, or the same character again.
  if (!c || *c == static_cast<char32_t>(sym)) return std::nullopt;
  return utf8_of(*c);
}

void prepare_adopted_x11_window(SDL_Window* window) {
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w)) return;
  // What SDL selects on the windows it makes; an input method that filters more adds to key events.
  XSelectInput(d, w,
               FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask | StructureNotifyMask |
                   KeymapStateMask);
  // Without a window manager nothing gives a new window the focus: SDL gives its own windows
  // the focus when it maps them, and this one was mapped without it.
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // A window manager that follows the EWMH convention keeps one window id in this property of the
  // root window, so exactly one item is taken as the sign that one is running.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const bool wm = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                                     &data) == Success &&
                  data && n == 1;
  // Xlib may allocate the buffer even when the property holds no items, so it is freed whatever
  // `wm` came out as.
  if (data) XFree(data);
  // Zeroed so that a failed query leaves width at 0, which the last step below tests.
  XWindowAttributes a{};
  const bool mapped = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  // The server answers a focus request for a window that is not viewable with an error, hence the
  // test for `mapped`.
  if (!wm && mapped) XSetInputFocus(d, w, RevertToNone, CurrentTime);
  // Brings in the events the requests so far have caused, before the focus is compared with what
  // SDL believes.
  XSync(d, False);
  // The focus may have come before the selection: SDL sees it as an event of its own.
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // Needed only if the window has the focus and SDL's flag does not say so; otherwise SDL would be
  // told twice.
  if (focus == w && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) {
    XEvent e{};
    e.xfocus.type = FocusIn;
    e.xfocus.display = d;
    e.xfocus.window = w;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyNonlinear;
    // The event goes to the front of the connection's own queue without passing through the
    // server, and SDL reads it there like a real one. The configure event below is put back later
    // and is therefore read first.
    XPutBackEvent(d, &e);
  }
  // SDL takes a foreign window's place from its attributes, which are the frame's offset under a
  // window manager that reparents; its handler of a configure event asks the root position.
  if (a.width > 0) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.display = d;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = -1;  // unlike any place SDL saw: it asks
    e.xconfigure.y = -1;
    e.xconfigure.width = a.width;
    e.xconfigure.height = a.height;
    XPutBackEvent(d, &e);
  }
}

std::optional<X11Visual> x11_window_visual(SDL_Window* window) {
  Display* d = nullptr;
  ::Window w = 0;
  if (!x11_info(window, d, w)) return std::nullopt;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || !a.visual) return std::nullopt;
  X11Visual v;
  v.id = XVisualIDFromVisual(a.visual);
  v.depth = a.depth;
  // The masks must put red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. A visual with
  // red and blue swapped, or with 10 bits a channel, does not count.
  v.xrgb32 = (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0xFF00 &&
             a.visual->blue_mask == 0xFF;
  if (v.xrgb32) {
    // The server must keep such pixels in 32-bit units.
    int n = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &n);
    bool found = false;
    // Depth is not storage size: a server may keep depth 24 in 24 bits per pixel, and then 32-bit
    // words would not fit its rows.
    for (int i = 0; i < n; ++i)
      if (formats[i].depth == a.depth && formats[i].bits_per_pixel == 32) found = true;
    if (formats) XFree(formats);
    v.xrgb32 = found;
  }
  return v;
}

namespace {
// MIT-SHM from libXext, which SDL's X11 driver has loaded (nothing more is linked).
struct Shm {
  Bool (*query)(Display*) = nullptr;
  Bool (*attach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*detach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;
  Bool (*version)(Display*, int*, int*, Bool*) = nullptr;
  int (*pixmap_format)(Display*) = nullptr;
  Pixmap (*create_pixmap)(Display*, Drawable, char*, XShmSegmentInfo*, unsigned, unsigned, unsigned) = nullptr;
  // The table is filled once, on the first call, and shared from then on. Null means that MIT-SHM
  // cannot be used at all; version, pixmap_format and create_pixmap may still be null in a table
  // that is returned, so users of those test them.
  static const Shm* get() {
    static const Shm shm = [] {
      Shm s;
      // Loaded here when SDL's driver has not loaded it yet (the first window is made before it starts).
      void* lib = dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL);
      if (!lib) return s;
      s.query = reinterpret_cast<decltype(s.query)>(dlsym(lib, "XShmQueryExtension"));
      s.attach = reinterpret_cast<decltype(s.attach)>(dlsym(lib, "XShmAttach"));
      s.detach = reinterpret_cast<decltype(s.detach)>(dlsym(lib, "XShmDetach"));
      s.put = reinterpret_cast<decltype(s.put)>(dlsym(lib, "XShmPutImage"));
      s.version = reinterpret_cast<decltype(s.version)>(dlsym(lib, "XShmQueryVersion"));
      s.pixmap_format = reinterpret_cast<decltype(s.pixmap_format)>(dlsym(lib, "XShmPixmapFormat"));
      s.create_pixmap = reinterpret_cast<decltype(s.create_pixmap)>(dlsym(lib, "XShmCreatePixmap"));
      // Attaching, detaching and putting are needed together, so one missing entry clears the
      // whole table; get() reads an empty `query` as no support.
      if (!s.query || !s.attach || !s.detach || !s.put) s = {};
      return s;
    }();
    return shm.query ? &shm : nullptr;
  }
};

// Cleared before a request that may be refused and read after an XSync. X reports errors later
// than the call, so the call's return value does not tell.
bool g_shm_failed = false;
// Returning lets the program go on, where Xlib's default handler would end it. X error handlers
// are process-wide, so while this one is installed an error on any connection sets the flag.
int note_shm_error(Display*, XErrorEvent*) {
  g_shm_failed = true;
  return 0;
}

bool local_display(Display* d) {
  const char* name = DisplayString(d);
  // ":1" and "unix:0" name a server on this machine. "localhost:10", the form a forwarded
  // connection has, does not count, as the server behind it may not see this machine's memory.
  return name && (name[0] == ':' || std::string_view(name).starts_with("unix:"));
}
}  // namespace

// The full form behind the public overload, declared here because show_as_background uses it
// before its definition. A non-null `shm_info` is the XShmSegmentInfo to take the picture from.
bool x11_set_background(X11Target target, const uint32_t* pixels, int width, int height, unsigned long& pixmap,
                        int& pixmap_width, int& pixmap_height, void* shm_info);

std::unique_ptr<ShmSegment> ShmSegment::make_paged_in(size_t bytes) {
  if (bytes == 0) return nullptr;
  auto s = std::make_unique<ShmSegment>();
  // A private key makes a new segment each time, open to this user alone; others get at it through
  // its id, as the X server does.
  s->id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s->id < 0) return nullptr;
  void* at = shmat(s->id, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) return nullptr;  // the destructor removes the id
  s->addr = at;
  s->bytes = bytes;
#ifndef MADV_POPULATE_WRITE
// For system headers that lack the name. A kernel that does not know the request refuses it, and
// the loop below does the work.
#define MADV_POPULATE_WRITE 23
#endif
  // The pages are written before they are read: faulting them in for writing is enough.
  if (madvise(at, bytes, MADV_POPULATE_WRITE) != 0) {
    const long page = sysconf(_SC_PAGESIZE);
    auto* p = static_cast<volatile uint8_t*>(at);
    // One write per page is enough to fault it in: a 1920 × 1080 frame has 8,294,400 bytes, so
    // 2025 writes with pages of 4096. The volatile pointer keeps the compiler from dropping them.
    for (size_t i = 0; i < bytes; i += page > 0 ? size_t(page) : 4096) p[i] = 0;
  }
  return s;
}

ShmSegment::~ShmSegment() {
  // A segment taken over by X11Pixels has its address null and its id -1, so nothing is done for
  // it here.
  if (addr) shmdt(addr);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

X11Pixels::X11Pixels(X11Target target, int width, int height, std::unique_ptr<ShmSegment> ready)
    : target_(target), width_(width), height_(height) {
  // Widened before multiplying, so a large size does not overflow int.
  const size_t bytes = size_t(width) * size_t(height) * 4;
  Display* d = nullptr;
  ::Window w = 0;
  const Shm* shm = Shm::get();
  // Shared memory is tried only for a non-empty size on a local server that has the extension;
  // otherwise the pixels go to own_ at the end.
  if (bytes && shm && x11_info(target, d, w) && local_display(d) && shm->query(d)) {
    void* at = reinterpret_cast<void*>(-1);
    // A segment of another size is not used: it stays in `ready`, whose destructor removes it, and
    // a new one is made.
    if (ready && ready->bytes == bytes) {
      // Taken over: attached here, removed below like a segment made here.
      shm_id_ = std::exchange(ready->id, -1);
      at = std::exchange(ready->addr, nullptr);
    } else {
      shm_id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      at = shm_id_ >= 0 ? shmat(shm_id_, nullptr, 0) : reinterpret_cast<void*>(-1);
    }
    if (at != reinterpret_cast<void*>(-1)) {
      auto* info = new XShmSegmentInfo{};
      info->shmid = shm_id_;
      info->shmaddr = static_cast<char*>(at);
      info->readOnly = False;  // a pixmap in it may be drawn on by the server
      // A server that cannot attach (another machine's, despite the name) says so with an error.
      XSync(d, False);
      // The sync above lets errors of earlier requests go to the handler in place before, so that
      // the flag speaks of the attach alone.
      g_shm_failed = false;
      auto previous = XSetErrorHandler(note_shm_error);
      const bool attached = shm->attach(d, info);
      // Waits for the server's answer while the handler is still installed. It also has to come
      // before the removal below, since the server must have attached by the time the id is given
      // up.
      XSync(d, False);
      XSetErrorHandler(previous);
      // Gone once both sides let go.
      shmctl(shm_id_, IPC_RMID, nullptr);
      if (attached && !g_shm_failed) {
        // From here on a non-null shm_info_ stands for an attached segment, which the destructor
        // must detach.
        shm_info_ = info;
        data_ = reinterpret_cast<uint32_t*>(at);
        return;
      }
      shmdt(at);
      delete info;
    } else if (shm_id_ >= 0) {
      shmctl(shm_id_, IPC_RMID, nullptr);
    }
    // Back to -1 after a failure, so that shared() answers false for the memory below.
    shm_id_ = -1;
  }
  own_.resize(bytes / 4);
  data_ = own_.data();
}

X11Pixels::~X11Pixels() {
  // Pixels in own_ free themselves. For a segment, the display in target_ must still be open, as
  // the detach goes through it.
  if (!shm_info_) return;
  auto* info = static_cast<XShmSegmentInfo*>(shm_info_);
  Display* d = nullptr;
  ::Window w = 0;
  if (x11_info(target_, d, w)) {
    Shm::get()->detach(d, info);
    // Makes sure the server has handled the detach before the mapping here goes. The id was marked
    // for removal at the start, so the kernel frees the memory with the last detach.
    XSync(d, False);
  }
  shmdt(info->shmaddr);
  delete info;
}

bool X11Pixels::show_as_background(unsigned long& pixmap, int& pixmap_width, int& pixmap_height,
                                   const std::vector<render::PixelRect>* damage) {
  // Where the server can keep a pixmap in the shared memory itself, the picture is there as it is
  // drawn: nothing is copied (a copy of a window's worth costs the server milliseconds).
  Display* d = nullptr;
  ::Window w = 0;
  const Shm* shm = Shm::get();
  if (shm_info_ && shm && shm->version && shm->pixmap_format && shm->create_pixmap && x11_info(target_, d, w)) {
    if (shm_pixmaps_ < 0) {
      // The answer is stored as 0 or 1. Pixmaps in shared memory must be in ZPixmap format to
      // match the rows of whole pixels drawn here, and the window's depth is kept because a
      // background pixmap must have the same.
      int major = 0, minor = 0;
      Bool pixmaps = False;
      XWindowAttributes a{};
      shm_pixmaps_ = shm->version(d, &major, &minor, &pixmaps) && pixmaps && shm->pixmap_format(d) == ZPixmap &&
                     XGetWindowAttributes(d, w, &a);
      if (shm_pixmaps_) depth_ = unsigned(a.depth);
    }
    if (shm_pixmaps_ == 1) {
      if (pixmap && (pixmap_width != width_ || pixmap_height != height_)) {
        XFreePixmap(d, pixmap);
        pixmap = 0;
      }
      const bool shown_before = pixmap != 0;
      if (!pixmap && !no_shared_pixmap_) {
        auto* info = static_cast<XShmSegmentInfo*>(shm_info_);
        // The same bracket as around the attach: the call returns an id whatever the server thinks
        // of it, and a refusal shows in g_shm_failed only after the second sync.
        XSync(d, False);
        g_shm_failed = false;
        auto previous = XSetErrorHandler(note_shm_error);
        pixmap = shm->create_pixmap(d, w, info->shmaddr, info, unsigned(width_), unsigned(height_), depth_);
        XSync(d, False);
        XSetErrorHandler(previous);
        if (g_shm_failed) {
          pixmap = 0;
          no_shared_pixmap_ = true;
        }
        pixmap_width = width_;
        pixmap_height = height_;
      }
      if (pixmap) {
        if (shown_before && damage) {
          // The server paints from these pixels: it repaints what changed.
          for (const render::PixelRect& r : *damage) XClearArea(d, w, r.x, r.y, unsigned(r.width), unsigned(r.height), False);
        } else {
          XSetWindowBackgroundPixmap(d, w, pixmap);
          XClearWindow(d, w);
        }
        XSync(d, False);
        return true;
      }
    }
  }
  return x11_set_background(target_, shm_info_ ? nullptr : data_, width_, height_, pixmap, pixmap_width, pixmap_height,
                            shm_info_);
}

bool x11_set_background(X11Target target, const uint32_t* pixels, int width, int height, unsigned long& pixmap,
                        int& pixmap_width, int& pixmap_height) {
  return x11_set_background(target, pixels, width, height, pixmap, pixmap_width, pixmap_height, nullptr);
}

bool x11_set_background(X11Target target, const uint32_t* pixels, int width, int height, unsigned long& pixmap,
                        int& pixmap_width, int& pixmap_height, void* shm_info) {
  Display* d = nullptr;
  ::Window w = 0;
  // A size of zero or less is refused here, as the server takes no such pixmap; `pixmap` is left
  // untouched then.
  if (!x11_info(target, d, w) || width <= 0 || height <= 0) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return false;
  if (pixmap && (pixmap_width != width || pixmap_height != height)) {
    XFreePixmap(d, pixmap);
    pixmap = 0;
  }
  if (!pixmap) {
    // The depth comes from the window, as the server rejects a background pixmap of another depth.
    // While the size stays the same, later calls draw into this pixmap again.
    pixmap = XCreatePixmap(d, w, unsigned(width), unsigned(height), unsigned(a.depth));
    pixmap_width = width;
    pixmap_height = height;
  }
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  // With a segment `pixels` is not read: the server takes the picture out of the shared memory,
  // and the request carries only a description of it.
  if (auto* info = static_cast<XShmSegmentInfo*>(shm_info)) {
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = info->shmaddr;
    image.byte_order = ImageByteOrder(d);
    image.bitmap_unit = 32;
    image.bitmap_bit_order = BitmapBitOrder(d);
    image.bitmap_pad = 32;
    image.depth = a.depth;
    // Rows follow each other without padding, 4 bytes a pixel: 640 pixels make 2560 bytes.
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = a.visual->red_mask;
    image.green_mask = a.visual->green_mask;
    image.blue_mask = a.visual->blue_mask;
    // XShmPutImage finds the segment through this field.
    image.obdata = reinterpret_cast<char*>(info);
    XInitImage(&image);
    // False asks for no completion event; the sync below is what tells that the copy is done.
    Shm::get()->put(d, pixmap, gc, &image, 0, 0, 0, 0, unsigned(width), unsigned(height), False);
    XFreeGC(d, gc);
    // Set again after each change, because a server may have copied the pixmap when it was last
    // set. Clearing then paints the new background at once, and without exposure events.
    XSetWindowBackgroundPixmap(d, w, pixmap);
    XClearWindow(d, w);
    // The server has read the memory before it is drawn into again.
    XSync(d, False);
    return true;
  }
  XImage* image = XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), unsigned(width),
                               unsigned(height), 32, width * 4);
  if (!image) {
    XFreeGC(d, gc);
    return false;
  }
  // The words are in this machine's order; Xlib swaps them for a server of the other.
  image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  XFreeGC(d, gc);
  // XDestroyImage would free the data along with the struct.
  image->data = nullptr;  // the caller's
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(d, w, pixmap);
  XClearWindow(d, w);
  // A flush is enough here, where the shared path needs a sync: XPutImage has already taken the
  // pixels into the request, so the caller may draw into them again.
  XFlush(d);
  return true;
}

void x11_clear_background(X11Target target, unsigned long& pixmap) {
  Display* d = nullptr;
  ::Window w = 0;
  if (x11_info(target, d, w)) {
    // The window lets go of the pixmap before it is freed. No XClearWindow follows, which is why
    // the picture stays on screen for now.
    XSetWindowBackgroundPixmap(d, w, None);
    if (pixmap) XFreePixmap(d, pixmap);
    XFlush(d);
  }
  // Cleared for an empty target too, so the caller does not use the id again and the next
  // x11_set_background makes a new pixmap.
  pixmap = 0;
}

}  // namespace gui::sdl
