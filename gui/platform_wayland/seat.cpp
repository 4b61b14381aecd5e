/*
 * Gives a program the clipboard, the primary selection, file drops and pinches over an existing
 * Wayland connection, on an event queue and thread of its own. Seat::start binds the globals and
 * starts the thread; State::run then alternates between tasks posted by the public methods and
 * Wayland events, which call the static listeners. Offers and sources are thus handled on one
 * thread and need no lock. Pipe reads and writes wait on other programs, so they run on transfer
 * threads, which hand any work on proxies back through post. ~Seat stops the thread, waits for the
 * transfers, then frees State.
 */
#include "gui/platform_wayland/seat.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "pointer-gestures-unstable-v1-client.h"
#include "primary-selection-unstable-v1-client.h"

namespace gui::wayland {

namespace {

using Clock = std::chrono::steady_clock;
// In order of preference: a read takes the first of these that is offered, while an offer of ours
// lists them all with the same bytes.
constexpr std::string_view kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"};

bool contains(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }
bool is_image(std::string_view t) { return t.rfind("image/", 0) == 0; }

// Waits for `fd` to be ready for `events`, in short slices so that `stop` is seen; false on
// time-out, stop or error.
bool wait_fd(int fd, short events, std::chrono::milliseconds timeout, const std::atomic<bool>& stop) {
  auto deadline = Clock::now() + timeout;
  while (!stop) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    // A slice lasts at most 100 ms, so a set `stop` is noticed within about that time. A time-out
    // of 250 ms is waited for as roughly 100, 100 and 50 ms.
    int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r > 0) return true;  // readable, writable, or hung up (read and write then tell)
  }
  return false;
}

// Everything until the source closes its end; none on time-out, stop, error or when too large.
std::optional<std::string> read_all(int fd, const ReadOptions& o, const std::atomic<bool>& stop) {
  std::string out;
  char buf[64 * 1024];
  for (;;) {
    // The time-out starts afresh for each chunk: it limits how long the source may stay silent,
    // not the whole transfer.
    if (!wait_fd(fd, POLLIN, o.timeout, stop)) return std::nullopt;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    // Checked before the append, so `out` never grows past the limit. With max_bytes 100 and 60
    // bytes held, a chunk of 40 is taken and one of 41 ends the read with nothing.
    if (out.size() + std::size_t(n) > o.max_bytes) return std::nullopt;
    out.append(buf, std::size_t(n));
  }
}

// Writes all of `bytes` to a reader that may be slow or gone (EPIPE, not SIGPIPE, on this thread).
void write_all(int fd, const std::string& bytes, std::chrono::milliseconds timeout, const std::atomic<bool>& stop) {
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // The signal stays blocked on this thread after the return, which suits a transfer thread, as it
  // ends soon after.
  pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
  // Without O_NONBLOCK a full pipe would hold the thread inside write, where neither the time-out
  // nor `stop` is seen.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      // A write may take only a part. If the pipe has room for 65536 of 100000 bytes, `at` becomes
      // 65536 and the remaining 34464 wait until the reader has made room.
      at += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait_fd(fd, POLLOUT, timeout, stop)) continue;
    break;
  }
  timespec zero{0, 0};
  // Takes the pending signal off the thread without waiting; if none is pending it returns at
  // once.
  sigtimedwait(&pipe_set, nullptr, &zero);  // a SIGPIPE the write raised
}

// Holds two plain descriptors and closes neither: whoever opens it must close both ends. When open
// fails, both stay -1.
struct Pipe {
  int read = -1, write = -1;
  bool open() {
    int fds[2];
    // With O_CLOEXEC a program started meanwhile does not inherit the write end; a copy held there
    // would keep the reader from ever seeing the end of the data.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

}  // namespace

// Picks at most four types: the two file lists, one image and one text type. The result keeps this
// order, whatever the order of the offer, and item_of_reads depends on it.
std::vector<std::string> types_to_read(const std::vector<std::string>& offered) {
  std::vector<std::string> out;
  // Has to come before the uri-list, so that the cut flag is known when the uri-list's paths
  // replace these.
  if (contains(offered, clipboard_format::kCopiedFiles)) out.emplace_back(clipboard_format::kCopiedFiles);
  if (contains(offered, clipboard_format::kUriList)) out.emplace_back(clipboard_format::kUriList);
  if (contains(offered, "image/png")) {
    out.emplace_back("image/png");
  } else {
    // Without PNG the source's own order decides: from "image/jpeg", "image/webp" the JPEG is
    // taken.
    auto it = std::find_if(offered.begin(), offered.end(), [](const std::string& t) { return is_image(t); });
    if (it != offered.end()) out.push_back(*it);
  }
  for (std::string_view t : kTextTypes)
    if (contains(offered, t)) {
      out.emplace_back(t);
      break;
    }
  return out;
}

// Turns the raw answers into one item with at most one entry each for files, image and text, in
// that order. A type that is neither a file list nor an image counts as text, and the first text
// that is not empty wins. No usable answer gives nullopt, not an empty item.
std::optional<ClipboardItem> item_of_reads(const std::vector<std::pair<std::string, std::optional<std::string>>>& reads) {
  std::optional<ClipboardPaths> files;
  std::optional<ClipboardImage> image;
  std::optional<std::string> text;
  for (const auto& [type, bytes] : reads) {
    // Nothing is no answer: a compositor closes the pipe of an offer it no longer serves.
    if (!bytes || bytes->empty()) continue;
    if (type == clipboard_format::kCopiedFiles) {
      if (auto p = clipboard_format::parse_copied_files(*bytes)) files = std::move(*p);
    } else if (type == clipboard_format::kUriList) {
      // The uri-list holds the files; the copied-files list also tells a cut from a copy.
      auto paths = clipboard_format::parse_uri_list(*bytes);
      // Replaces the paths but keeps the flag: a copied-files list that cuts /a, followed by a
      // uri-list with /a, gives the path /a with cut set. An empty uri-list leaves the earlier
      // result alone.
      if (!paths.empty()) files = ClipboardPaths{std::move(paths), files && files->cut};
    } else if (is_image(type)) {
      if (!image) image = ClipboardImage{type, std::vector<uint8_t>(bytes->begin(), bytes->end())};
    } else if (!text) {
      text = *bytes;
    }
  }
  ClipboardItem item;
  if (files) item.entries.emplace_back(std::move(*files));
  if (image) item.entries.emplace_back(std::move(*image));
  if (text) item.entries.emplace_back(std::move(*text));
  if (item.empty()) return std::nullopt;
  return item;
}

// The reverse of item_of_reads: lists each MIME type with the bytes to answer it with. All of them
// are built here, before anyone asks, so serving a request is only a lookup.
std::vector<std::pair<std::string, std::string>> offers_of(const ClipboardItem& item) {
  std::vector<std::pair<std::string, std::string>> out;
  std::optional<std::string> text;
  if (const ClipboardPaths* p = item.paths()) {
    out.emplace_back(clipboard_format::kUriList, clipboard_format::format_uri_list(p->paths));
    out.emplace_back(clipboard_format::kCopiedFiles, clipboard_format::format_copied_files(*p));
    std::string joined;
    // Gives programs that take only text the paths, one to a line: /a and /b become "/a\n/b", with
    // no newline at the end.
    for (const auto& path : p->paths) joined += (joined.empty() ? "" : "\n") + path.string();
    if (!p->paths.empty()) text = std::move(joined);
  }
  if (const ClipboardImage* i = item.image(); i && !i->mime_type.empty())
    out.emplace_back(i->mime_type, std::string(i->bytes.begin(), i->bytes.end()));
  // Text of the item's own replaces the joined paths. With the path /a and the text "hello", the
  // text types answer "hello" while the file types still carry /a.
  if (const std::string* t = item.text()) text = *t;
  if (text)
    for (std::string_view t : kTextTypes) out.emplace_back(t, *text);
  return out;
}

// Everything the seat owns, at one fixed address: listeners, tasks and transfers all hold a plain
// State*, so it has to outlive them. The mutex guards `tasks` and `transfers` and nothing else.
struct Seat::State {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_data_device_manager* manager = nullptr;
  wl_data_device* device = nullptr;
  zwp_primary_selection_device_manager_v1* primary_manager = nullptr;
  zwp_primary_selection_device_v1* primary_device = nullptr;
  zwp_pointer_gestures_v1* gestures = nullptr;
  zwp_pointer_gesture_pinch_v1* pinch = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  SeatCallbacks cb;

  // Seen on the seat's thread only (and on the caller's while it starts).
  std::map<wl_data_offer*, std::vector<std::string>> offers;  // with their MIME types
  std::map<zwp_primary_selection_offer_v1*, std::vector<std::string>> primary_offers;
  wl_data_offer* selection = nullptr;
  zwp_primary_selection_offer_v1* primary = nullptr;
  wl_data_offer* drag = nullptr;
  void* drag_surface = nullptr;
  double drag_x = 0, drag_y = 0;
  bool drag_has_files = false;
  bool dropped = false;  // the leave that follows a drop is not one of the drag's steps
  void* pointer_surface = nullptr;
  double pointer_x = 0, pointer_y = 0;
  uint32_t serial = 0;  // of the last input event: what a selection is set with
  // What a source's listener gets as its data pointer. It lives on the heap, so its address stays
  // the same when `sources` takes it over.
  struct Source {
    State* state = nullptr;
    bool primary = false;
    // Shared with the transfers that write it: an answer under way can finish after the source is
    // gone.
    std::shared_ptr<const std::vector<std::pair<std::string, std::string>>> data;
  };
  std::map<void*, std::unique_ptr<Source>> sources;  // live wl_data_source and primary sources
  // What this program holds as the clipboard and primary selection: read without the compositor.
  void* own_source[2] = {nullptr, nullptr};
  std::optional<ClipboardItem> own[2];

  // A source of ours is gone (cancelled by a new selection, or withdrawn).
  void forget_source(void* source) {
    for (int k = 0; k < 2; ++k)
      if (own_source[k] == source) {
        own_source[k] = nullptr;
        own[k].reset();
      }
    sources.erase(source);
  }

  std::thread thread;
  int wake = -1;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
  std::condition_variable transfers_done;
  int transfers = 0;  // under `mutex`

  // Can be called from any thread while the State lives. Tasks run on the seat's thread in the
  // order they were posted.
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    // The wake comes after the push: whenever run finds the eventfd readable, the task is already
    // in the list.
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
  }

  // Work that may block on another program: a thread of its own, waited for when the seat goes.
  void transfer(std::function<void()> work) {
    {
      std::lock_guard lock(mutex);
      // Counted before the thread exists, so that ~Seat cannot see 0 while a transfer is about to
      // start.
      ++transfers;
    }
    std::thread([this, work = std::move(work)] {
      work();
      std::lock_guard lock(mutex);
      --transfers;
      // Notified with the lock held: ~Seat cannot return from its wait and free the condition
      // variable while this call still uses it.
      transfers_done.notify_all();
    }).detach();
  }

  // Runs tasks, then sleeps until the eventfd or the socket is ready. Once the connection has
  // failed only the eventfd is watched, so later tasks and the stop are still seen and a dead
  // socket does not make the loop spin.
  void run() {
    const int fd = wl_display_get_fd(display);
    bool connected = true;
    while (!stop) {
      std::vector<std::function<void()>> ready;
      {
        std::lock_guard lock(mutex);
        // The tasks are taken out under the lock and run without it: many of them call transfer,
        // which locks the same mutex and would deadlock.
        ready.swap(tasks);
      }
      for (auto& t : ready) t();
      pollfd p[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
      if (!connected) {
        poll(p, 1, -1);
      } else {
        while (wl_display_prepare_read_queue(display, queue) != 0) wl_display_dispatch_queue_pending(display, queue);
        // Sends what the tasks and listeners have requested; otherwise it could sit in the buffer
        // while the loop sleeps waiting for the answer.
        wl_display_flush(display);
        // Another thread (SDL's) may read the same socket: libwayland hands each queue its events.
        int r = poll(p, 2, -1);
        if (r > 0 && (p[1].revents & (POLLIN | POLLERR | POLLHUP))) {
          if (wl_display_read_events(display) != 0) connected = false;
        } else {
          // A prepared read must end in a read or a cancel. One left open would block other
          // threads that read the same display.
          wl_display_cancel_read(display);
        }
        if (connected) wl_display_dispatch_queue_pending(display, queue);
      }
      if (p[0].revents & POLLIN) {
        uint64_t v;
        // Sets the counter back to 0. Three posts in a row may wake the loop once with v = 3, and
        // the next swap takes all three tasks.
        [[maybe_unused]] auto n = ::read(wake, &v, sizeof v);
      }
    }
  }

  // Accepts null. It does not clear `selection` or `drag`, so the caller gives them a new value
  // afterwards.
  void forget_offer(wl_data_offer* offer) {
    if (!offer) return;
    offers.erase(offer);
    wl_data_offer_destroy(offer);
  }
  void forget_primary_offer(zwp_primary_selection_offer_v1* offer) {
    if (!offer) return;
    primary_offers.erase(offer);
    zwp_primary_selection_offer_v1_destroy(offer);
  }

  // Called on the seat's thread, except for a drop with files, which its transfer thread reports;
  // the callback has to cope with both.
  void emit_drag(DragStep step) {
    if (cb.on_drag) cb.on_drag(std::move(step));
  }

  // Listeners. Each runs on the seat's thread.
  static State* of(void* data) { return static_cast<State*>(data); }

  static void offer_type(void* data, wl_data_offer* offer, const char* type) {
    auto it = of(data)->offers.find(offer);
    if (it != of(data)->offers.end() && type) it->second.emplace_back(type);
  }
  static void ignore_offer_actions(void*, wl_data_offer*, uint32_t) {}
  static constexpr wl_data_offer_listener kOffer = {offer_type, ignore_offer_actions, ignore_offer_actions};

  static void data_offer(void* data, wl_data_device*, wl_data_offer* offer) {
    // Makes the empty entry that offer_type looks for. The types arrive after this event and
    // before the enter or selection event that puts the offer to use.
    of(data)->offers[offer];
    wl_data_offer_add_listener(offer, &kOffer, data);
  }
  static void enter(void* data, wl_data_device*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                    wl_data_offer* offer) {
    State* s = of(data);
    // Frees an offer left from an earlier drag; the same offer entering again is kept.
    if (s->drag && s->drag != offer) s->forget_offer(s->drag);
    s->drag = offer;
    s->dropped = false;
    s->drag_surface = surface;
    s->drag_x = wl_fixed_to_double(x);
    s->drag_y = wl_fixed_to_double(y);
    std::vector<std::string> types;
    // Copied, because the step takes its list away while the map's entry has to stay.
    if (offer) types = s->offers[offer];
    s->drag_has_files = contains(types, clipboard_format::kUriList);
    if (offer) {
      // Files are taken by copy only: what is dropped gets their paths, and a move would have the
      // source delete files nobody moved.
      wl_data_offer_accept(offer, serial, s->drag_has_files ? clipboard_format::kUriList.data() : nullptr);
      // The request exists only from version 3 of the offer on; sending it to an older one is a
      // protocol error, which ends the connection.
      if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION) {
        const uint32_t copy = s->drag_has_files ? WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY : 0;
        wl_data_offer_set_actions(offer, copy, copy);
      }
    }
    s->emit_drag({DragStep::Kind::Enter, surface, s->drag_x, s->drag_y, std::move(types), {}});
  }
  // Ends a drag that went away without a drop. After a drop it only clears the flag, since drop
  // has already taken the offer and reports the end itself.
  static void leave(void* data, wl_data_device*) {
    State* s = of(data);
    if (s->dropped) {
      s->dropped = false;
      return;
    }
    s->forget_offer(s->drag);
    s->drag = nullptr;
    s->emit_drag({DragStep::Kind::Leave, s->drag_surface, s->drag_x, s->drag_y, {}, {}});
    s->drag_surface = nullptr;
  }
  static void motion(void* data, wl_data_device*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    State* s = of(data);
    s->drag_x = wl_fixed_to_double(x);
    s->drag_y = wl_fixed_to_double(y);
    // Motion events name no surface, so the one stored at enter is passed on.
    s->emit_drag({DragStep::Kind::Motion, s->drag_surface, s->drag_x, s->drag_y, {}, {}});
  }
  static void drop(void* data, wl_data_device*) {
    State* s = of(data);
    wl_data_offer* offer = s->drag;
    // Takes the offer out of `drag`, as the next enter would otherwise destroy it while the
    // transfer still needs it for the finish.
    s->drag = nullptr;
    s->dropped = true;
    DragStep step{DragStep::Kind::Drop, s->drag_surface, s->drag_x, s->drag_y, {}, {}};
    Pipe pipe;
    // Without files or a pipe there is nothing to wait for: the step goes out at once with no
    // paths.
    if (!offer || !s->drag_has_files || !pipe.open()) {
      s->forget_offer(offer);
      s->emit_drag(std::move(step));
      return;
    }
    wl_data_offer_receive(offer, clipboard_format::kUriList.data(), pipe.write);
    // libwayland sends a duplicate of the descriptor. Our own write end must be closed, or
    // read_all would never see the end of the data.
    close(pipe.write);
    wl_display_flush(s->display);
    s->transfer([s, offer, fd = pipe.read, step = std::move(step)]() mutable {
      auto text = read_all(fd, ReadOptions{}, s->stop);
      close(fd);
      // A failed read leaves the paths empty; the drop is still reported, so the receiver learns
      // that the drag is over.
      if (text) step.paths = clipboard_format::parse_uri_list(*text);
      // The offer map belongs to the seat's thread, so finishing and freeing the offer go back
      // there. If the seat ends before this runs, the offer is still in `offers` and ~State
      // destroys it.
      s->post([s, offer] {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= WL_DATA_OFFER_FINISH_SINCE_VERSION)
          wl_data_offer_finish(offer);
        s->forget_offer(offer);
      });
      if (!s->stop) s->emit_drag(std::move(step));
    });
  }
  static void selection_offer(void* data, wl_data_device*, wl_data_offer* offer) {
    State* s = of(data);
    // A null offer means that the selection is now empty; the old one is freed in that case too.
    if (s->selection && s->selection != offer) s->forget_offer(s->selection);
    s->selection = offer;
  }
  static constexpr wl_data_device_listener kDevice = {data_offer, enter, leave, motion, drop, selection_offer};

  static void primary_type(void* data, zwp_primary_selection_offer_v1* offer, const char* type) {
    auto it = of(data)->primary_offers.find(offer);
    if (it != of(data)->primary_offers.end() && type) it->second.emplace_back(type);
  }
  static constexpr zwp_primary_selection_offer_v1_listener kPrimaryOffer = {primary_type};
  static void primary_data_offer(void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
    of(data)->primary_offers[offer];
    zwp_primary_selection_offer_v1_add_listener(offer, &kPrimaryOffer, data);
  }
  static void primary_selection(void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
    State* s = of(data);
    if (s->primary && s->primary != offer) s->forget_primary_offer(s->primary);
    s->primary = offer;
  }
  static constexpr zwp_primary_selection_device_v1_listener kPrimaryDevice = {primary_data_offer, primary_selection};

  // What this program offers: each answer is written on a transfer thread.
  static void serve(Source* src, const char* type, int32_t fd) {
    State* s = src->state;
    const std::string* bytes = nullptr;
    for (const auto& [t, b] : *src->data)
      if (type && t == type) bytes = &b;
    if (!bytes) {
      close(fd);
      return;
    }
    // `bytes` points into the list that `data` keeps alive, so the two have to be captured
    // together.
    s->transfer([s, data = src->data, bytes, fd] {
      write_all(fd, *bytes, ReadOptions{}.timeout, s->stop);
      close(fd);
    });
  }
  static void source_target(void*, wl_data_source*, const char*) {}
  static void source_send(void* data, wl_data_source*, const char* type, int32_t fd) { serve(static_cast<Source*>(data), type, fd); }
  static void source_cancelled(void* data, wl_data_source* source) {
    // This frees the Source that `data` points to, so only the proxy is used after it.
    static_cast<Source*>(data)->state->forget_source(source);
    wl_data_source_destroy(source);
  }
  static void source_event(void*, wl_data_source*) {}
  static void source_action(void*, wl_data_source*, uint32_t) {}
  static constexpr wl_data_source_listener kSource = {source_target, source_send, source_cancelled,
                                                      source_event,  source_event, source_action};
  static void primary_send(void* data, zwp_primary_selection_source_v1*, const char* type, int32_t fd) {
    serve(static_cast<Source*>(data), type, fd);
  }
  static void primary_cancelled(void* data, zwp_primary_selection_source_v1* source) {
    static_cast<Source*>(data)->state->forget_source(source);
    zwp_primary_selection_source_v1_destroy(source);
  }
  static constexpr zwp_primary_selection_source_v1_listener kPrimarySource = {primary_send, primary_cancelled};

  // Our own pointer and keyboard: the pointer's place for pinches, and input serials.
  static void pointer_enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    State* s = of(data);
    s->serial = serial;
    // Pinch events carry no position, so emit_pinch reports the one last stored here or by a
    // motion.
    s->pointer_surface = surface;
    s->pointer_x = wl_fixed_to_double(x);
    s->pointer_y = wl_fixed_to_double(y);
  }
  static void pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) { of(data)->pointer_surface = nullptr; }
  static void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    of(data)->pointer_x = wl_fixed_to_double(x);
    of(data)->pointer_y = wl_fixed_to_double(y);
  }
  static void pointer_button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t) { of(data)->serial = serial; }
  static void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void pointer_frame(void*, wl_pointer*) {}
  static void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
  static void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void pointer_axis_int(void*, wl_pointer*, uint32_t, int32_t) {}
  static constexpr wl_pointer_listener kPointer = {pointer_enter, pointer_leave,       pointer_motion,
                                                   pointer_button, pointer_axis,       pointer_frame,
                                                   pointer_axis_source, pointer_axis_stop, pointer_axis_int,
                                                   pointer_axis_int};
  // The keymap is not used, but its descriptor is ours once received and would leak if left open.
  static void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
  static void keyboard_enter(void* data, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) { of(data)->serial = serial; }
  static void keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t) { of(data)->serial = serial; }
  static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}
  static constexpr wl_keyboard_listener kKeyboard = {keymap, keyboard_enter, keyboard_leave, key, modifiers, repeat_info};

  void emit_pinch(PinchStep::Phase phase, void* surface, double scale, bool cancelled) {
    if (cb.on_pinch) cb.on_pinch({phase, surface, pointer_x, pointer_y, scale, cancelled});
  }
  static void pinch_begin(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, uint32_t, wl_surface* surface, uint32_t) {
    State* s = of(data);
    // Updates and the end name no surface, so the one given at the beginning is stored for them.
    s->pointer_surface = surface;
    s->emit_pinch(PinchStep::Phase::Begin, surface, 1, false);
  }
  static void pinch_update(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, wl_fixed_t, wl_fixed_t, wl_fixed_t scale,
                           wl_fixed_t) {
    State* s = of(data);
    // The scale is relative to the start of the pinch, in 24.8 fixed point: a raw 384 is 384 / 256
    // = 1.5.
    s->emit_pinch(PinchStep::Phase::Update, s->pointer_surface, wl_fixed_to_double(scale), false);
  }
  static void pinch_end(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, uint32_t, int32_t cancelled) {
    State* s = of(data);
    // The end event has no scale. The 1 only fills the field, so a receiver has to keep the scale
    // of the last update.
    s->emit_pinch(PinchStep::Phase::End, s->pointer_surface, 1, cancelled != 0);
  }
  static constexpr zwp_pointer_gesture_pinch_v1_listener kPinch = {pinch_begin, pinch_update, pinch_end};

  // Comes at the start and again whenever devices come or go, so it creates only what is missing
  // and drops only what exists. Bits 1 and 2 are pointer and keyboard: 3 creates both, and a later
  // 2 drops the pointer with its pinch and keeps the keyboard.
  static void capabilities(void* data, wl_seat* seat, uint32_t caps) {
    State* s = of(data);
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !s->pointer) {
      s->pointer = wl_seat_get_pointer(seat);
      wl_pointer_add_listener(s->pointer, &kPointer, s);
      // Known by now if the compositor had announced it at start: the globals are bound in the
      // first round trip, and the seat's listener is added after it.
      if (s->gestures) {
        s->pinch = zwp_pointer_gestures_v1_get_pinch_gesture(s->gestures, s->pointer);
        zwp_pointer_gesture_pinch_v1_add_listener(s->pinch, &kPinch, s);
      }
    } else if (!pointer && s->pointer) {
      s->drop_pointer();
    }
    if (keyboard && !s->keyboard) {
      s->keyboard = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(s->keyboard, &kKeyboard, s);
    } else if (!keyboard && s->keyboard) {
      s->drop_keyboard();
    }
  }
  static void seat_name(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {capabilities, seat_name};

  // The pinch is made from the pointer and goes first. Both fields end up null, so a second call
  // does nothing and a returning pointer is set up afresh.
  void drop_pointer() {
    if (pinch) zwp_pointer_gesture_pinch_v1_destroy(pinch);
    pinch = nullptr;
    if (pointer) {
      // Release also tells the compositor; before version 3 there is no such request and only our
      // side can be destroyed.
      if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer)) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
      else wl_pointer_destroy(pointer);
    }
    pointer = nullptr;
  }
  void drop_keyboard() {
    if (keyboard) {
      if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(keyboard)) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard);
      else wl_keyboard_destroy(keyboard);
    }
    keyboard = nullptr;
  }

  // Binds the first global of each kind that is needed and ignores further ones, such as a second
  // seat.
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    State* s = of(data);
    std::string_view i = interface;
    auto bind = [&](const wl_interface* iface, uint32_t most) {
      // Takes the lower of the two versions, as a higher one could send events that the listener
      // tables have no entry for. A seat announced at 9 is bound at 5, a data device manager at 2
      // stays at 2; hence the version checks before newer requests.
      return wl_registry_bind(registry, name, iface, std::min(version, most));
    };
    if (i == wl_seat_interface.name && !s->seat) {
      s->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    } else if (i == wl_data_device_manager_interface.name && !s->manager) {
      s->manager = static_cast<wl_data_device_manager*>(bind(&wl_data_device_manager_interface, 3));
    } else if (i == zwp_primary_selection_device_manager_v1_interface.name && !s->primary_manager) {
      s->primary_manager = static_cast<zwp_primary_selection_device_manager_v1*>(
          bind(&zwp_primary_selection_device_manager_v1_interface, 1));
    } else if (i == zwp_pointer_gestures_v1_interface.name && !s->gestures) {
      s->gestures = static_cast<zwp_pointer_gestures_v1*>(bind(&zwp_pointer_gestures_v1_interface, 1));
    }
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistry = {global, global_remove};

  // Also cleans up after a start that failed half-way, so each pointer is tested first. Objects go
  // before the managers they came from and the queue goes after all its proxies. No seat or
  // transfer thread may still be running, and the display must still be open.
  ~State() {
    drop_pointer();
    drop_keyboard();
    for (auto& [proxy, src] : sources) {
      if (src->primary) zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(proxy));
      else wl_data_source_destroy(static_cast<wl_data_source*>(proxy));
    }
    sources.clear();
    for (auto& [offer, types] : offers) wl_data_offer_destroy(offer);
    for (auto& [offer, types] : primary_offers) zwp_primary_selection_offer_v1_destroy(offer);
    if (device) {
      if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(device)) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) wl_data_device_release(device);
      else wl_data_device_destroy(device);
    }
    if (primary_device) zwp_primary_selection_device_v1_destroy(primary_device);
    if (primary_manager) zwp_primary_selection_device_manager_v1_destroy(primary_manager);
    if (gestures) zwp_pointer_gestures_v1_destroy(gestures);
    if (manager) wl_data_device_manager_destroy(manager);
    if (seat) {
      if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat)) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(seat);
      else wl_seat_destroy(seat);
    }
    if (registry) wl_registry_destroy(registry);
    // Sends the release requests queued above, as the seat's loop no longer runs to do it.
    if (display) wl_display_flush(display);
    if (queue) wl_event_queue_destroy(queue);
    if (wake >= 0) close(wake);
  }
};

Seat::Seat(std::unique_ptr<State> state) : s_(std::move(state)) {}

// Returns null if there is no display, seat or data device manager, or if a set-up step fails;
// primary selection and pinches are optional. It blocks for two round trips, during which the
// listeners run on the caller's thread. The display stays the caller's and must outlive the Seat.
std::unique_ptr<Seat> Seat::start(wl_display* display, SeatCallbacks callbacks) {
  if (!display) return nullptr;
  auto s = std::make_unique<State>();
  s->display = display;
  s->cb = std::move(callbacks);
  s->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wake < 0) return nullptr;
  s->queue = wl_display_create_queue(display);
  if (!s->queue) return nullptr;
  // The registry (and every object made from it) belongs to our queue, not SDL's.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (!wrapper) return nullptr;
  // New objects inherit the queue of the proxy they are made from. Moving the registry after its
  // creation would leave a gap in which another thread could dispatch its first events from the
  // default queue.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), s->queue);
  s->registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  if (!s->registry) return nullptr;
  wl_registry_add_listener(s->registry, &State::kRegistry, s.get());
  // The first round trip delivers the globals, so `seat` and `manager` can be judged only after
  // it.
  if (wl_display_roundtrip_queue(display, s->queue) < 0 || !s->seat || !s->manager) return nullptr;
  wl_seat_add_listener(s->seat, &State::kSeat, s.get());
  s->device = wl_data_device_manager_get_data_device(s->manager, s->seat);
  wl_data_device_add_listener(s->device, &State::kDevice, s.get());
  if (s->primary_manager) {
    s->primary_device = zwp_primary_selection_device_manager_v1_get_device(s->primary_manager, s->seat);
    zwp_primary_selection_device_v1_add_listener(s->primary_device, &State::kPrimaryDevice, s.get());
  }
  // The seat's capabilities (our pointer and keyboard), and the current selections.
  if (wl_display_roundtrip_queue(display, s->queue) < 0) return nullptr;
  State* raw = s.get();
  // Started last: up to here the caller alone touches the State. Moving the unique_ptr below does
  // not move the State, so `raw` stays valid.
  raw->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<Seat>(new Seat(std::move(s)));
}

// Must not run inside one of the seat's callbacks: on the seat's thread the join would wait for
// itself, and on a transfer thread the count could never reach 0.
Seat::~Seat() {
  s_->stop = true;
  // An empty task, posted only to wake the loop from its poll so that it sees `stop`.
  s_->post([] {});
  if (s_->thread.joinable()) s_->thread.join();
  std::unique_lock lock(s_->mutex);
  // Transfers are started on the seat's thread alone, so after the join the count can only fall.
  // They see `stop` in wait_fd and give up soon.
  s_->transfers_done.wait(lock, [&] { return s_->transfers == 0; });
  // Tasks posted by the last transfers are dropped unrun; the proxies they name are still in the
  // maps and are freed with the State.
  s_->tasks.clear();
  lock.unlock();
  s_.reset();
}

bool Seat::has_primary_selection() const { return s_->primary_device != nullptr; }
// Tells that the compositor has the gestures global, not that a pointer is present to pinch with.
bool Seat::has_pinch() const { return s_->gestures != nullptr; }

// Returns at once. `done` runs on the seat's thread when the item is our own or nothing can be
// read, and on a transfer thread otherwise, so it must not assume the caller's thread.
void Seat::read(ClipboardKind kind, std::function<void(std::optional<ClipboardItem>)> done, ReadOptions options) {
  State* s = s_.get();
  s->post([s, kind, done = std::move(done), options]() mutable {
    if (const auto& own = s->own[kind == ClipboardKind::Primary ? 1 : 0]) {
      done(*own);
      return;
    }
    std::vector<std::string> offered;
    std::function<void(const char*, int)> receive;
    if (kind == ClipboardKind::Primary) {
      if (zwp_primary_selection_offer_v1* o = s->primary) {
        offered = s->primary_offers[o];
        // The bare offer pointer is good enough here: `receive` is used only within this task, and
        // no listener can free the offer until the task returns.
        receive = [o](const char* type, int fd) { zwp_primary_selection_offer_v1_receive(o, type, fd); };
      }
    } else if (wl_data_offer* o = s->selection) {
      offered = s->offers[o];
      receive = [o](const char* type, int fd) { wl_data_offer_receive(o, type, fd); };
    }
    std::vector<std::pair<std::string, int>> pipes;
    auto types = types_to_read(offered);
    if (options.text_only)
      types.erase(std::remove_if(types.begin(), types.end(),
                                 [](const std::string& t) { return std::find(std::begin(kTextTypes), std::end(kTextTypes), t) == std::end(kTextTypes); }),
                  types.end());
    if (receive)
      for (auto& type : types) {
        Pipe pipe;
        // When descriptors run out, the types that already have a pipe are still read.
        if (!pipe.open()) break;
        receive(type.c_str(), pipe.write);
        // Only the source's copy of the write end may stay open, or the read would end by time-out
        // instead of at the end of the data.
        close(pipe.write);
        pipes.emplace_back(std::move(type), pipe.read);
      }
    if (pipes.empty()) {
      done(std::nullopt);
      return;
    }
    // Sends the receive requests now, so that the sources can begin before the loop comes round to
    // its own flush.
    wl_display_flush(s->display);
    s->transfer([s, pipes = std::move(pipes), done = std::move(done), options]() mutable {
      std::vector<std::pair<std::string, std::optional<std::string>>> reads;
      for (auto& [type, fd] : pipes) {
        // A source that answers one type late is not asked to answer the others: each waits the time-out.
        reads.emplace_back(type, s->stop ? std::nullopt : read_all(fd, options, s->stop));
        close(fd);
      }
      done(item_of_reads(reads));
    });
  });
}

// False means that there is no primary selection. True means that the offer is queued, not that
// the compositor has taken it.
bool Seat::offer(ClipboardKind kind, ClipboardItem item) {
  State* s = s_.get();
  if (kind == ClipboardKind::Primary && !s->primary_manager) return false;
  // The bytes are built on the caller's thread, which keeps a large item from holding up the
  // seat's events.
  auto data = std::make_shared<const std::vector<std::pair<std::string, std::string>>>(offers_of(item));
  s->post([s, kind, data, item = std::move(item)]() mutable {
    const int k = kind == ClipboardKind::Primary ? 1 : 0;
    auto src = std::make_unique<State::Source>();
    src->state = s;
    src->data = data;
    src->primary = kind == ClipboardKind::Primary;
    if (src->primary) {
      if (!s->primary_device) return;
      zwp_primary_selection_source_v1* source = zwp_primary_selection_device_manager_v1_create_source(s->primary_manager);
      // The listener gets the Source's address before `sources` owns it. No event can arrive in
      // between, as only this thread dispatches the queue.
      zwp_primary_selection_source_v1_add_listener(source, &State::kPrimarySource, src.get());
      // The types have to be listed before the source is set as the selection; readers are shown
      // what was offered by then.
      for (const auto& [type, bytes] : *data) zwp_primary_selection_source_v1_offer(source, type.c_str());
      zwp_primary_selection_device_v1_set_selection(s->primary_device, source, s->serial);
      s->sources[source] = std::move(src);
      s->own_source[k] = source;
    } else {
      wl_data_source* source = wl_data_device_manager_create_data_source(s->manager);
      wl_data_source_add_listener(source, &State::kSource, src.get());
      for (const auto& [type, bytes] : *data) wl_data_source_offer(source, type.c_str());
      wl_data_device_set_selection(s->device, source, s->serial);
      s->sources[source] = std::move(src);
      s->own_source[k] = source;
    }
    // Set in the same task as the source, so a read posted after this offer finds the new item
    // without asking the compositor.
    s->own[k] = std::move(item);
  });
  return true;
}

void Seat::withdraw(ClipboardKind kind) {
  State* s = s_.get();
  s->post([s, kind] {
    // Null when we hold nothing or another program has taken the selection over; a withdraw then
    // leaves that program's selection alone.
    void* source = s->own_source[kind == ClipboardKind::Primary ? 1 : 0];
    if (!source) return;
    // Read before forget_source erases the entry, since it decides which destroy call fits the
    // untyped pointer.
    const bool primary = s->sources.count(source) && s->sources[source]->primary;
    s->forget_source(source);
    if (primary) zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(source));
    else wl_data_source_destroy(static_cast<wl_data_source*>(source));
  });
}

}  // namespace gui::wayland
