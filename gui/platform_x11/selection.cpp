#include "gui/platform_x11/selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace gui::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib's error handler is one for the process, and its default ends the process. The owner's
// answers (atoms, windows) are outside input: an error they cause on a reader's connection is
// ignored; every other error goes on to the handler that was there before (SDL's).
std::mutex g_guard_mutex;
std::vector<Display*> g_reader_displays;
XErrorHandler g_previous_handler = nullptr;

int guard_handler(Display* d, XErrorEvent* e) {
  {
    std::lock_guard lock(g_guard_mutex);
    if (std::find(g_reader_displays.begin(), g_reader_displays.end(), d) != g_reader_displays.end()) return 0;
  }
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

struct GuardedDisplay {
  explicit GuardedDisplay(Display* d) : d(d) {
    std::lock_guard lock(g_guard_mutex);
    g_reader_displays.push_back(d);
  }
  ~GuardedDisplay() {
    std::lock_guard lock(g_guard_mutex);
    g_reader_displays.erase(std::remove(g_reader_displays.begin(), g_reader_displays.end(), d), g_reader_displays.end());
  }
  Display* d;
};

class Reader {
 public:
  Reader(Display* d, SelectionReadOptions o) : d_(d), o_(o) {
    win_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d_, win_, PropertyChangeMask);
    prop_ = atom("GUI_SELECTION");
    incr_ = atom("INCR");
  }
  ~Reader() {
    XDestroyWindow(d_, win_);
    XCloseDisplay(d_);
  }

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  struct Data {
    Atom type = None;
    int format = 8;
    std::vector<unsigned char> bytes;
  };

  // Asks the owner for `target` and waits for the answer; none on refusal or time-out.
  std::optional<Data> convert(Atom selection, Atom target) {
    XDeleteProperty(d_, win_, prop_);
    XConvertSelection(d_, selection, target, prop_, win_, CurrentTime);
    XFlush(d_);
    XEvent ev;
    if (!wait_for([&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == win_; }, ev))
      return std::nullopt;
    if (ev.xselection.property == None) return std::nullopt;
    auto first = take_property();
    if (!first) return std::nullopt;
    if (first->type != incr_) return first;
    // INCR: the owner sends chunks, each once the last was deleted, and ends with an empty one.
    Data out;
    out.type = None;
    for (;;) {
      if (!wait_for([&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == win_ && e.xproperty.atom == prop_ &&
                   e.xproperty.state == PropertyNewValue;
          }, ev))
        return std::nullopt;
      auto chunk = take_property();
      if (!chunk) return std::nullopt;
      if (chunk->bytes.empty()) return out;
      out.type = chunk->type;
      out.format = chunk->format;
      if (out.bytes.size() + chunk->bytes.size() > o_.max_bytes) return std::nullopt;
      out.bytes.insert(out.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
    }
  }

  std::vector<Atom> atoms_of(const Data& d) {
    std::vector<Atom> out;
    if (d.format != 32) return out;
    // Xlib hands 32-bit items over as longs.
    std::size_t n = d.bytes.size() / sizeof(long);
    for (std::size_t i = 0; i < n; ++i) {
      long v;
      std::memcpy(&v, d.bytes.data() + i * sizeof(long), sizeof v);
      out.push_back(static_cast<Atom>(v));
    }
    return out;
  }

  std::string name_of(Atom a) {
    char* n = XGetAtomName(d_, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
  }

 private:
  // Reads and deletes the property (deleting it is what asks an INCR owner for the next chunk).
  std::optional<Data> take_property() {
    Data out;
    long offset = 0;
    for (;;) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d_, win_, prop_, offset, 1 << 20, False, AnyPropertyType, &type, &format, &items, &after,
                             &data) != Success)
        return std::nullopt;
      // Items arrive as longs for format 32 and shorts for 16; offsets count 32-bit units.
      std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      if (data) {
        out.bytes.insert(out.bytes.end(), data, data + items * unit);
        XFree(data);
      }
      out.type = type;
      out.format = format ? format : 8;
      if (out.bytes.size() > o_.max_bytes) return std::nullopt;
      if (after == 0) break;
      offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
    }
    XDeleteProperty(d_, win_, prop_);
    XFlush(d_);
    return out;
  }

  template <class Pred>
  bool wait_for(Pred pred, XEvent& ev) {
    auto deadline = Clock::now() + o_.timeout;
    for (;;) {
      while (XPending(d_)) {
        XNextEvent(d_, &ev);
        if (pred(ev)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) < 0 && errno != EINTR) return false;
    }
  }

  Display* d_;
  SelectionReadOptions o_;
  Window win_;
  Atom prop_, incr_;
};

std::string latin1_to_utf8(const std::vector<unsigned char>& in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string as_text(const std::vector<unsigned char>& b) {
  std::string s(b.begin(), b.end());
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

}  // namespace

void prepare_selection_reading() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(guard_handler); });
}

ErrorTrap::ErrorTrap(void* display) : display_(display) {
  prepare_selection_reading();
  std::lock_guard lock(g_guard_mutex);
  g_reader_displays.push_back(static_cast<Display*>(display));
}

ErrorTrap::~ErrorTrap() {
  auto* d = static_cast<Display*>(display_);
  XSync(d, False);  // errors of the requests made under the trap arrive before it ends
  std::lock_guard lock(g_guard_mutex);
  auto it = std::find(g_reader_displays.begin(), g_reader_displays.end(), d);
  if (it != g_reader_displays.end()) g_reader_displays.erase(it);
}

std::optional<ClipboardItem> read_selection(const std::string& display_name, ClipboardKind kind,
                                            SelectionReadOptions options) {
  prepare_selection_reading();
  Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!d) return std::nullopt;
  Reader r(d, options);  // closes the display last
  GuardedDisplay guard(d);
  Atom selection = kind == ClipboardKind::Primary ? XA_PRIMARY : r.atom("CLIPBOARD");
  if (XGetSelectionOwner(d, selection) == None) return std::nullopt;

  std::vector<std::string> offered;
  std::vector<Atom> offered_atoms;
  if (auto targets = r.convert(selection, r.atom("TARGETS"))) {
    offered_atoms = r.atoms_of(*targets);
    for (Atom a : offered_atoms) offered.push_back(r.name_of(a));
  }
  auto offers = [&](std::string_view name) { return std::find(offered.begin(), offered.end(), name) != offered.end(); };
  ClipboardItem item;

  // Files: the uri-list holds them; the copied-files list also tells a cut from a copy.
  std::optional<ClipboardPaths> files;
  if (offers(clipboard_format::kCopiedFiles))
    if (auto data = r.convert(selection, r.atom(clipboard_format::kCopiedFiles.data())))
      files = clipboard_format::parse_copied_files(as_text(data->bytes));
  if (offers(clipboard_format::kUriList))
    if (auto data = r.convert(selection, r.atom(clipboard_format::kUriList.data()))) {
      auto paths = clipboard_format::parse_uri_list(as_text(data->bytes));
      if (!paths.empty()) files = ClipboardPaths{std::move(paths), files && files->cut};
    }
  if (files) item.entries.emplace_back(std::move(*files));

  // One image: PNG when offered (what browsers and screenshot tools always add), else the first.
  std::string image_type;
  if (offers("image/png")) {
    image_type = "image/png";
  } else {
    for (const auto& t : offered)
      if (t.rfind("image/", 0) == 0) {
        image_type = t;
        break;
      }
  }
  if (!image_type.empty())
    if (auto data = r.convert(selection, r.atom(image_type.c_str())); data && !data->bytes.empty())
      item.entries.emplace_back(ClipboardImage{image_type, std::move(data->bytes)});

  // Text. An owner that answers no TARGETS may still give UTF8_STRING.
  const char* text_targets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"};
  for (const char* t : text_targets) {
    if (!offered.empty() && !offers(t)) continue;
    auto data = r.convert(selection, r.atom(t));
    if (!data) {
      if (offered.empty()) break;  // the owner does not answer: no point asking again
      continue;
    }
    item.entries.emplace_back(data->type == XA_STRING ? latin1_to_utf8(data->bytes) : as_text(data->bytes));
    break;
  }
  if (item.empty()) return std::nullopt;
  return item;
}

}  // namespace gui::x11
