/*
 * Reads and serves X11 selections over connections opened for that purpose. read_selection asks
 * the owner for TARGETS, then fetches files, one image and one text through Reader, whose convert
 * waits on a hidden window for each answer and gathers INCR chunks. SelectionServer::start takes
 * the selection and hands its connection to a thread, where run answers requests until it is
 * stopped or loses ownership. Both sides enter their display in one mutex-guarded list that the
 * process-wide error handler consults, so the handler must be installed before they send requests.
 */
#include "gui/platform_x11/selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace gui::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib's error handler is one for the process, and its default ends the process. The owner's
// answers (atoms, windows) are outside input: an error they cause on a reader's connection is
// ignored; every other error goes on to the handler that was there before (SDL's).
std::mutex g_guard_mutex;
// Displays whose errors are dropped, guarded by g_guard_mutex. A display is listed twice when two
// ErrorTraps on it overlap.
std::vector<Display*> g_reader_displays;
XErrorHandler g_previous_handler = nullptr;

int guard_handler(Display* d, XErrorEvent* e) {
  {
    // The lock is released before the previous handler runs, so that handler may take its time or
    // use an ErrorTrap without a deadlock.
    std::lock_guard lock(g_guard_mutex);
    if (std::find(g_reader_displays.begin(), g_reader_displays.end(), d) != g_reader_displays.end()) return 0;
  }
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

// Lists a display for the length of a scope without owning it. read_selection declares it after
// the Reader, so it is destroyed first and the entry is gone before the connection closes.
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

// Owns the connection it is given and an unmapped 1 × 1 window that acts as the requestor. Every
// answer lands in the same property of that window, so conversions must run one after another.
class Reader {
 public:
  Reader(Display* d, SelectionReadOptions o) : d_(d), o_(o) {
    win_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    // INCR chunks are announced by PropertyNotify; without this mask convert would time out on
    // each large transfer.
    XSelectInput(d_, win_, PropertyChangeMask);
    prop_ = atom("GUI_SELECTION");
    incr_ = atom("INCR");
  }
  ~Reader() {
    XDestroyWindow(d_, win_);
    XCloseDisplay(d_);
  }

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  // The bytes are laid out as Xlib holds them in memory: an item of format 32 takes sizeof(long)
  // bytes, which is 8 on 64-bit Linux, not 4.
  struct Data {
    Atom type = None;
    int format = 8;
    std::vector<unsigned char> bytes;
  };

  // Asks the owner for `target` and waits for the answer; none on refusal or time-out.
  std::optional<Data> convert(Atom selection, Atom target) {
    // A value left by an earlier request that timed out would otherwise be taken for this answer.
    XDeleteProperty(d_, win_, prop_);
    XConvertSelection(d_, selection, target, prop_, win_, CurrentTime);
    XFlush(d_);
    XEvent ev;
    // The target must match: a late answer to a request that timed out is not this one's.
    if (!wait_for([&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == win_ && e.xselection.target == target;
        }, ev))
      return std::nullopt;
    // None in place of a property is how an owner refuses a target.
    if (ev.xselection.property == None) return std::nullopt;
    auto first = take_property();
    if (!first) return std::nullopt;
    // take_property has already deleted the INCR marker, which lets the owner write the first
    // chunk. The marker's own PropertyNotify precedes SelectionNotify and was discarded during the
    // first wait, so the next one seen belongs to a chunk.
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
      // Returning before the type is copied keeps the type and format of the last chunk that held
      // data; a transfer without data keeps None.
      if (chunk->bytes.empty()) return out;
      out.type = chunk->type;
      out.format = chunk->format;
      // Checked before the append, so the gathered bytes stay within the limit; a chunk that
      // reaches it exactly is still kept.
      if (out.bytes.size() + chunk->bytes.size() > o_.max_bytes) return std::nullopt;
      out.bytes.insert(out.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
    }
  }

  std::vector<Atom> atoms_of(const Data& d) {
    std::vector<Atom> out;
    // An answer that is not of format 32 is no list of atoms. The empty result makes
    // read_selection treat the offers as unknown and try text only.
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

  // XGetAtomName gives null for an atom the server does not know, and the error is dropped because
  // the display is listed. The empty name matches nothing that read_selection looks for.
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
      // The length counts 32-bit units, so each round fetches at most 4 MiB. The delete flag is
      // False because the property must survive until its last part has been read.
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
      // A property that does not exist is reported with format 0 and no bytes; it is returned as
      // an empty value of format 8, not as a failure.
      out.format = format ? format : 8;
      if (out.bytes.size() > o_.max_bytes) return std::nullopt;
      if (after == 0) break;
      // Uses the format and not the size in memory, since longs are wider than the items on the
      // server. For bytes, 4194304 items × 8 / 32 moves the offset by 1048576 units.
      offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
    }
    XDeleteProperty(d_, win_, prop_);
    XFlush(d_);
    return out;
  }

  // Events that do not match are consumed and lost, so a caller can wait for one thing at a time.
  // The deadline is set once per call, and unrelated events do not extend it.
  template <class Pred>
  bool wait_for(Pred pred, XEvent& ev) {
    auto deadline = Clock::now() + o_.timeout;
    for (;;) {
      // Must come before poll: events that Xlib has already read into its queue no longer make the
      // socket readable. XPending also flushes requests that are still buffered.
      while (XPending(d_)) {
        XNextEvent(d_, &ev);
        if (pred(ev)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      // A signal that interrupts poll only leads to another round, with the time left worked out
      // anew.
      if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) < 0 && errno != EINTR) return false;
    }
  }

  Display* d_;
  SelectionReadOptions o_;
  Window win_;
  Atom prop_, incr_;
};

// Latin-1 bytes equal their code points, so each byte from 0x80 up becomes two. For é, 0xE9 >> 6
// is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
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

// Owners may count a terminating NUL in the length. Trailing NULs are dropped, while those inside
// the text stay.
std::string as_text(const std::vector<unsigned char>& b) {
  std::string s(b.begin(), b.end());
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

}  // namespace

// Installing twice would be worse than wasteful: XSetErrorHandler would return guard_handler as
// the previous handler, and it would then call itself without end.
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
  // Taken only after XSync, because guard_handler locks the same non-recursive mutex and an error
  // arriving while it is held would deadlock.
  std::lock_guard lock(g_guard_mutex);
  // One entry is removed, not every match, so another trap on the same display stays in force.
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
  // A refusal or time-out leaves `offered` empty, which below means unknown: files and images are
  // skipped, and text is still tried.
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
      // The uri-list's paths replace those of the copied-files list but keep its cut flag. A list
      // without paths leaves the earlier result as it was.
      if (!paths.empty()) files = ClipboardPaths{std::move(paths), files && files->cut};
    }
  if (files) item.entries.emplace_back(std::move(*files));

  // One image: PNG when offered (what browsers and screenshot tools always add), else the first.
  std::string image_type;
  if (offers("image/png")) {
    image_type = "image/png";
  } else {
    // rfind at position 0 is a prefix test. Offers of image/jpeg and then image/bmp give
    // image/jpeg, following the owner's order.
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
    // When the offers are known, the others are not asked for, since each unanswered request can
    // cost the whole time-out.
    if (!offered.empty() && !offers(t)) continue;
    auto data = r.convert(selection, r.atom(t));
    if (!data) {
      if (offered.empty()) break;  // the owner does not answer: no point asking again
      continue;
    }
    // The type of the answer decides, not the target asked for: a request for TEXT may be answered
    // as STRING, which is Latin-1.
    item.entries.emplace_back(data->type == XA_STRING ? latin1_to_utf8(data->bytes) : as_text(data->bytes));
    break;
  }
  if (item.empty()) return std::nullopt;
  return item;
}

namespace {

// The type the property is written with can differ from the target requested: TEXT is answered as
// UTF8_STRING.
struct Answer {
  std::string type;
  std::string data;
};

// Every target the item can be had as, in the order it offers them.
std::vector<std::pair<std::string, Answer>> answers_of(const ClipboardItem& item) {
  std::vector<std::pair<std::string, Answer>> out;
  std::string text;
  bool has_text = false;
  if (const ClipboardPaths* p = item.paths()) {
    out.push_back({std::string(clipboard_format::kUriList), {std::string(clipboard_format::kUriList), clipboard_format::format_uri_list(p->paths)}});
    out.push_back({std::string(clipboard_format::kCopiedFiles),
                   {std::string(clipboard_format::kCopiedFiles), clipboard_format::format_copied_files(*p)}});
    // Paths /a and /b become two lines of text, which hold only if the item has no text entry of
    // its own to replace them.
    for (const auto& path : p->paths) text += (text.empty() ? "" : "\n") + path.string();
    has_text = !p->paths.empty();
  }
  if (const ClipboardImage* i = item.image(); i && !i->mime_type.empty())
    out.push_back({i->mime_type, {i->mime_type, std::string(i->bytes.begin(), i->bytes.end())}});
  if (const std::string* t = item.text()) {
    text = *t;
    has_text = true;
  }
  // A flag and not a test for empty text, so that an item whose text is empty still offers it.
  if (has_text) {
    out.push_back({"UTF8_STRING", {"UTF8_STRING", text}});
    out.push_back({"text/plain;charset=utf-8", {"text/plain;charset=utf-8", text}});
    out.push_back({"TEXT", {"UTF8_STRING", text}});
  }
  return out;
}

// Serves as both threshold and chunk size: 65536 bytes go out in one property, while 150000 bytes
// start an INCR transfer of 65536, 65536, 18928 and finally 0 bytes.
constexpr std::size_t kIncrChunk = 64 * 1024;

}  // namespace

std::unique_ptr<SelectionServer> SelectionServer::start(const std::string& display_name, ClipboardKind kind,
                                                        ClipboardItem item) {
  prepare_selection_reading();
  Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!d) return nullptr;
  {
    std::lock_guard lock(g_guard_mutex);
    g_reader_displays.push_back(d);  // requestors may go away mid-answer
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom selection = kind == ClipboardKind::Primary ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, selection, w, CurrentTime);
  XSync(d, False);
  std::unique_ptr<SelectionServer> s(new SelectionServer());
  s->item_ = std::move(item);
  // XSetSelectionOwner reports no failure itself, so the owner is asked for to learn whether the
  // request took effect.
  if (XGetSelectionOwner(d, selection) != w) {
    XDestroyWindow(d, w);
    {
      std::lock_guard lock(g_guard_mutex);
      // The entry goes before the display is closed; a later connection could get the same address
      // and would have its errors dropped.
      g_reader_displays.erase(std::remove(g_reader_displays.begin(), g_reader_displays.end(), d), g_reader_displays.end());
    }
    XCloseDisplay(d);
    return nullptr;
  }
  // Set before the thread starts, because run leaves its loop at once when this is false.
  s->owns_ = true;
  SelectionServer* raw = s.get();
  // The thread now owns the connection and closes it at the end of run. The raw pointer stays
  // valid because the destructor joins before the members go.
  s->thread_ = std::thread([raw, d, w, selection] { raw->run(d, w, selection); });
  return s;
}

// run checks stop_ between polls of at most 50 ms, so the join waits for that and for events
// already pending. The thread is not joinable when start gave up.
SelectionServer::~SelectionServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void SelectionServer::run(void* display, unsigned long window, unsigned long selection) {
  auto* d = static_cast<Display*>(display);
  const Window w = window;
  const Atom targets = XInternAtom(d, "TARGETS", False), incr = XInternAtom(d, "INCR", False);
  std::vector<std::pair<Atom, Answer>> answers;
  for (auto& [target, answer] : answers_of(item_)) answers.push_back({XInternAtom(d, target.c_str(), False), std::move(answer)});
  struct Transfer {
    Atom type;
    // Points into `answers`, which is filled before the loop and not changed afterwards.
    const std::string* data;
    std::size_t sent = 0;
  };
  // Keyed by requestor and property, so one client can have several transfers under way. A new
  // request for the same pair starts again from byte 0.
  std::map<std::pair<Window, Atom>, Transfer> transfers;
  while (!stop_ && owns_) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == SelectionClear && ev.xselectionclear.window == w) {
        owns_ = false;  // another program took it
      } else if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& rq = ev.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = rq.requestor;
        reply.selection = rq.selection;
        reply.target = rq.target;
        reply.time = rq.time;
        // Obsolete clients name no property: the target stands for it.
        reply.property = rq.property != None ? rq.property : rq.target;
        const Answer* found = nullptr;
        for (auto& [a, answer] : answers)
          if (a == rq.target) found = &answer;
        if (rq.target == targets) {
          // Atom is an unsigned long, which is the layout Xlib expects for data of format 32.
          std::vector<Atom> list{targets};
          for (auto& [a, answer] : answers) list.push_back(a);
          XChangeProperty(d, rq.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
        } else if (found) {
          Atom type = XInternAtom(d, found->type.c_str(), False);
          if (found->data.size() > kIncrChunk) {
            // Selected before the marker is written, so that the deletion which asks for the first
            // chunk cannot be missed.
            XSelectInput(d, rq.requestor, PropertyChangeMask);
            long size = static_cast<long>(found->data.size());
            XChangeProperty(d, rq.requestor, reply.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            transfers[{rq.requestor, reply.property}] = Transfer{type, &found->data};
          } else {
            XChangeProperty(d, rq.requestor, reply.property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(found->data.data()),
                            static_cast<int>(found->data.size()));
          }
        } else {
          // Tells the requestor that the target is refused, sparing it a wait until its time-out.
          reply.property = None;
        }
        // Sent after the property is written, since the requestor reads the property as soon as
        // this event arrives.
        XSendEvent(d, rq.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
      } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
        auto it = transfers.find({ev.xproperty.window, ev.xproperty.atom});
        // Deletions without a transfer are expected, such as that of a small answer to a window
        // selected earlier for a large one.
        if (it == transfers.end()) continue;
        Transfer& t = it->second;
        std::size_t n = std::min(kIncrChunk, t.data->size() - t.sent);
        XChangeProperty(d, ev.xproperty.window, ev.xproperty.atom, t.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t.data->data() + t.sent), static_cast<int>(n));
        t.sent += n;
        if (n == 0) transfers.erase(it);  // the empty chunk ends it
        XFlush(d);
      }
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 50);
  }
  // Asks the server again because another program may have taken the selection while its
  // SelectionClear is still unread; clearing it then would throw that program off.
  if (owns_ && XGetSelectionOwner(d, static_cast<Atom>(selection)) == w)
    XSetSelectionOwner(d, static_cast<Atom>(selection), None, CurrentTime);
  owns_ = false;
  XDestroyWindow(d, w);
  // Errors from answers to windows that are gone arrive here, while the display is still listed.
  // The mutex is not yet held, as guard_handler needs it.
  XSync(d, False);
  {
    std::lock_guard lock(g_guard_mutex);
    g_reader_displays.erase(std::remove(g_reader_displays.begin(), g_reader_displays.end(), d), g_reader_displays.end());
  }
  XCloseDisplay(d);
}

}  // namespace gui::x11
