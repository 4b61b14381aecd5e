/*
 * Runs a minimal Wayland server inside the test process, on its own thread, with just enough
 * globals for a client to get a surface, a pointer, pinch gestures and both selections. Requests
 * from the client reach static handlers, which find the shared State through the resource's user
 * data and note the objects tests need. The public methods go the other way: they post a closure
 * with State::call(), and the server's thread runs it, because libwayland's server objects are not
 * made for use from several threads. start() must have succeeded before those methods are called,
 * since they wait for that thread.
 */
#include "gui/tests/wayland_compositor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "pointer-gestures-unstable-v1-server.h"
#include "primary-selection-unstable-v1-server.h"

namespace gui::test {

// Belongs to the server's thread, apart from `stop`, the task queue under `mutex` and
// `source_types` under `source_mutex`.
struct MiniCompositor::State {
  wl_display* display = nullptr;
  std::string socket;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;

  // The client's objects (the last of each kind), cleared when the client destroys them.
  wl_resource* surface = nullptr;
  wl_resource* pointer = nullptr;
  wl_resource* pinch = nullptr;
  wl_resource* primary_device = nullptr;
  wl_resource* device = nullptr;
  // The bytes behind the clipboard offers. They are looked up when the client asks, so an older
  // offer is served from the newest list too.
  std::vector<std::pair<std::string, std::string>> clipboard_offer;
  wl_resource* primary_selection = nullptr;  // the client's source
  std::vector<std::pair<std::string, std::string>> primary_offer;
  std::mutex source_mutex;
  std::vector<std::string> source_types;

  // Runs `f` on the compositor's thread and waits for it.
  template <class F>
  auto call(F f) {
    using R = decltype(f());
    // packaged_task can't be copied but std::function requires it, so the task is held through a
    // shared pointer.
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    auto result = task->get_future();
    {
      std::lock_guard lock(mutex);
      tasks.emplace_back([task] { (*task)(); });
    }
    // Blocks until run() has executed the task, so calling this on the server's thread, or while
    // run() isn't going, would wait forever. An exception thrown by `f` comes out here.
    return result.get();
  }

  void run() {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    while (!stop) {
      std::vector<std::function<void()>> ready;
      {
        std::lock_guard lock(mutex);
        // The queue is emptied under the lock but run without it, so other threads can add tasks
        // meanwhile.
        ready.swap(tasks);
      }
      for (auto& t : ready) t();
      // Events sent by the tasks are only buffered; without this they would sit there while the
      // dispatch below waits.
      wl_display_flush_clients(display);
      // Adding a task doesn't wake the loop, so these 10 ms bound how long a task or `stop` goes
      // unnoticed when the client is quiet.
      wl_event_loop_dispatch(loop, 10);
    }
  }

  // Works for each resource made here, since make(), bind_global() and the offers all set the
  // State as user data.
  static State* of(wl_resource* r) { return static_cast<State*>(wl_resource_get_user_data(r)); }
  static void destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
  // Called by libwayland when a resource goes away, by request or because its client disconnects.
  // Only slots that hold this very resource are cleared: if the client made a second pointer,
  // destroying the first leaves the second in place.
  static void forget(wl_resource* res) {
    State* st = of(res);
    for (wl_resource** p : {&st->surface, &st->pointer, &st->pinch, &st->primary_device, &st->primary_selection, &st->device})
      if (*p == res) *p = nullptr;
  }
  // Makes a resource whose pointer in the state (`slot`) is cleared when the client destroys it.
  template <class Impl>
  static wl_resource* make(wl_client* client, const wl_interface* iface, int version, uint32_t id, const Impl* impl,
                           State* s, wl_resource** slot) {
    wl_resource* r = wl_resource_create(client, iface, version, id);
    wl_resource_set_implementation(r, impl, s, &forget);
    // The newest object wins; an earlier one stays alive but gets no more events from the tests.
    if (slot) *slot = r;
    return r;
  }

  // wl_compositor: surfaces that do nothing.
  // Requests the client never sends have no handler.
  static constexpr struct wl_surface_interface kSurface = {destroy, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr};
  // The null entries stand for add and subtract. libwayland calls a handler without checking it,
  // so a client that starts to send one of these needs a function here.
  static constexpr struct wl_region_interface kRegion = {destroy, nullptr, nullptr};
  static void create_surface(wl_client* c, wl_resource* r, uint32_t id) {
    make(c, &wl_surface_interface, wl_resource_get_version(r), id, &kSurface, of(r), &of(r)->surface);
  }
  static void create_region(wl_client* c, wl_resource* r, uint32_t id) {
    make(c, &wl_region_interface, wl_resource_get_version(r), id, &kRegion, of(r), nullptr);
  }
  static constexpr struct wl_compositor_interface kCompositor = {create_surface, create_region};

  // wl_seat with a pointer.
  static void release(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
  static constexpr struct wl_pointer_interface kPointer = {nullptr, release};
  static void get_pointer(wl_client* c, wl_resource* r, uint32_t id) {
    make(c, &wl_pointer_interface, wl_resource_get_version(r), id, &kPointer, of(r), &of(r)->pointer);
  }
  // The keyboard and touch requests have no handler; bind_global() announces a pointer only, so a
  // client has no reason to ask for them.
  static constexpr struct wl_seat_interface kSeat = {get_pointer, nullptr, nullptr, release};

  // wl_data_device_manager: devices and sources that do nothing.
  static void source_offer(wl_client*, wl_resource*, const char*) {}
  static void source_actions(wl_client*, wl_resource*, uint32_t) {}
  static constexpr struct wl_data_source_interface kSource = {source_offer, destroy, source_actions};
  static void create_source(wl_client* c, wl_resource* r, uint32_t id) {
    // No slot: clipboard sources are not tracked, as set_selection() ignores them.
    make(c, &wl_data_source_interface, wl_resource_get_version(r), id, &kSource, of(r), nullptr);
  }
  static void start_drag(wl_client*, wl_resource*, wl_resource*, wl_resource*, wl_resource*, uint32_t) {}
  static void set_selection(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
  static constexpr struct wl_data_device_interface kDevice = {start_drag, set_selection, release};
  static void get_device(wl_client* c, wl_resource* r, uint32_t id, wl_resource*) {
    make(c, &wl_data_device_interface, wl_resource_get_version(r), id, &kDevice, of(r), &of(r)->device);
  }
  static constexpr struct wl_data_device_manager_interface kManager = {create_source, get_device};
  // Writes the bytes listed for `type` and closes the pipe, which is how the reader learns that
  // the data is complete. A type not in the list gives it an empty stream.
  static void serve(const std::vector<std::pair<std::string, std::string>>& offers, const char* type, int32_t fd) {
    for (const auto& [t, bytes] : offers)
      if (t == type) [[maybe_unused]] auto n = write(fd, bytes.data(), bytes.size());
    close(fd);
  }
  static void offer_accept(wl_client*, wl_resource*, uint32_t, const char*) {}
  static void offer_receive(wl_client*, wl_resource* r, const char* type, int32_t fd) { serve(of(r)->clipboard_offer, type, fd); }
  static void offer_finish(wl_client*, wl_resource*) {}
  static void offer_actions(wl_client*, wl_resource*, uint32_t, uint32_t) {}
  static constexpr struct wl_data_offer_interface kOffer = {offer_accept, offer_receive, destroy, offer_finish, offer_actions};

  // The primary selection: offers served from `primary_offer`; the client's source recorded.
  static void primary_receive(wl_client*, wl_resource* r, const char* type, int32_t fd) { serve(of(r)->primary_offer, type, fd); }
  static constexpr struct zwp_primary_selection_offer_v1_interface kPrimaryOffer = {primary_receive, destroy};
  // The types arrive one request at a time after the source is created, on the server's thread;
  // the lock is for primary_source_types(), which copies them on the test's thread.
  static void primary_source_offer(wl_client*, wl_resource* r, const char* type) {
    std::lock_guard lock(of(r)->source_mutex);
    of(r)->source_types.emplace_back(type);
  }
  static constexpr struct zwp_primary_selection_source_v1_interface kPrimarySource = {primary_source_offer, destroy};
  static void primary_create_source(wl_client* c, wl_resource* r, uint32_t id) {
    State* s = of(r);
    {
      std::lock_guard lock(s->source_mutex);
      // Starts the list afresh, so that it describes the newest source and not a mix of several.
      s->source_types.clear();
    }
    make(c, &zwp_primary_selection_source_v1_interface, wl_resource_get_version(r), id, &kPrimarySource, s, nullptr);
  }
  static void primary_set_selection(wl_client*, wl_resource* r, wl_resource* source, uint32_t) {
    // A null source means that the client gave up the selection. forget() clears the field as well
    // when the source itself is destroyed.
    of(r)->primary_selection = source;
  }
  static constexpr struct zwp_primary_selection_device_v1_interface kPrimaryDevice = {primary_set_selection, destroy};
  static void primary_get_device(wl_client* c, wl_resource* r, uint32_t id, wl_resource*) {
    make(c, &zwp_primary_selection_device_v1_interface, wl_resource_get_version(r), id, &kPrimaryDevice, of(r),
         &of(r)->primary_device);
  }
  static constexpr struct zwp_primary_selection_device_manager_v1_interface kPrimaryManager = {
      primary_create_source, primary_get_device, destroy};

  // Pointer gestures: pinches recorded, swipes ignored.
  static constexpr struct zwp_pointer_gesture_pinch_v1_interface kPinch = {destroy};
  static constexpr struct zwp_pointer_gesture_swipe_v1_interface kSwipe = {destroy};
  static void get_swipe(wl_client* c, wl_resource* r, uint32_t id, wl_resource*) {
    make(c, &zwp_pointer_gesture_swipe_v1_interface, wl_resource_get_version(r), id, &kSwipe, of(r), nullptr);
  }
  static void get_pinch(wl_client* c, wl_resource* r, uint32_t id, wl_resource*) {
    make(c, &zwp_pointer_gesture_pinch_v1_interface, wl_resource_get_version(r), id, &kPinch, of(r), &of(r)->pinch);
  }
  // The global is advertised at version 1, while release and the last request, for hold gestures,
  // came in later versions, so the null entry can't be reached.
  static constexpr struct zwp_pointer_gestures_v1_interface kGestures = {get_swipe, get_pinch, release, nullptr};

  // Finishes a bind for each of the globals. These resources occupy no slot in the State, so they
  // need no destroy callback.
  template <class Impl>
  static void bind_global(wl_client* c, void* data, uint32_t version, uint32_t id, const wl_interface* iface,
                          const Impl* impl) {
    wl_resource* r = wl_resource_create(c, iface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, impl, data, nullptr);
    // A client asks for a pointer only after it has been told that the seat has one, so this is
    // sent with the bind.
    if (iface == &wl_seat_interface) {
      wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_POINTER);
      if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(r, "seat0");
    }
  }
};

MiniCompositor::MiniCompositor() : s_(std::make_unique<State>()) {}

// The thread is joined first, as the loop may not run while its display is torn down. Clients go
// before the display, and their resources call forget(), which still finds the State because s_ is
// released after this body.
MiniCompositor::~MiniCompositor() {
  s_->stop = true;
  if (s_->thread.joinable()) s_->thread.join();
  if (s_->display) {
    wl_display_destroy_clients(s_->display);
    wl_display_destroy(s_->display);
  }
}

bool MiniCompositor::start() {
  State* s = s_.get();
  s->display = wl_display_create();
  if (!s->display) return false;
  // Picks a free wayland-N name in XDG_RUNTIME_DIR; null when no socket can be made there. The
  // destructor then frees the display.
  const char* name = wl_display_add_socket_auto(s->display);
  if (!name) return false;
  s->socket = name;
  // Lambdas without captures convert to the C callback type, so the State travels as the data
  // argument instead. The number is the highest version a client may bind.
  wl_global_create(s->display, &wl_compositor_interface, 4, s, [](wl_client* c, void* d, uint32_t v, uint32_t id) {
    State::bind_global(c, d, v, id, &wl_compositor_interface, &State::kCompositor);
  });
  wl_global_create(s->display, &wl_seat_interface, 5, s, [](wl_client* c, void* d, uint32_t v, uint32_t id) {
    State::bind_global(c, d, v, id, &wl_seat_interface, &State::kSeat);
  });
  wl_global_create(s->display, &wl_data_device_manager_interface, 3, s, [](wl_client* c, void* d, uint32_t v, uint32_t id) {
    State::bind_global(c, d, v, id, &wl_data_device_manager_interface, &State::kManager);
  });
  wl_global_create(s->display, &zwp_primary_selection_device_manager_v1_interface, 1, s,
                   [](wl_client* c, void* d, uint32_t v, uint32_t id) {
                     State::bind_global(c, d, v, id, &zwp_primary_selection_device_manager_v1_interface,
                                        &State::kPrimaryManager);
                   });
  wl_global_create(s->display, &zwp_pointer_gestures_v1_interface, 1, s, [](wl_client* c, void* d, uint32_t v, uint32_t id) {
    State::bind_global(c, d, v, id, &zwp_pointer_gestures_v1_interface, &State::kGestures);
  });
  // Started last, so the globals and the socket name are set up without a lock.
  s->thread = std::thread([s] { s->run(); });
  return true;
}

const std::string& MiniCompositor::socket() const { return s_->socket; }

// Plays a whole two-finger gesture in one task, so its events reach the client together and in
// order. The scales are relative to the start of the gesture, not to the update before.
bool MiniCompositor::pinch(double x, double y, const std::vector<double>& scales, bool cancelled) {
  State* s = s_.get();
  return s->call([s, x, y, scales, cancelled] {
    // The client creates these on its own schedule; false tells the test that it isn't ready yet.
    if (!s->surface || !s->pointer || !s->pinch) return false;
    uint32_t serial = wl_display_next_serial(s->display);
    // Gives the client's surface pointer focus at x, y first, so that it has a position for the
    // pinch.
    wl_pointer_send_enter(s->pointer, serial, s->surface, wl_fixed_from_double(x), wl_fixed_from_double(y));
    if (wl_resource_get_version(s->pointer) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(s->pointer);
    // In milliseconds, 10 apart: with scales {1.1, 1.5} the gesture begins at 1000, updates at
    // 1010 and 1020 and ends at 1030.
    uint32_t time = 1000;
    zwp_pointer_gesture_pinch_v1_send_begin(s->pinch, serial, time, s->surface, 2);
    for (double scale : scales)
      zwp_pointer_gesture_pinch_v1_send_update(s->pinch, time += 10, 0, 0, wl_fixed_from_double(scale), 0);
    zwp_pointer_gesture_pinch_v1_send_end(s->pinch, wl_display_next_serial(s->display), time + 10, cancelled ? 1 : 0);
    return true;
  });
}

// Offers the client a primary selection as if another program owned it; false until the client has
// created its device.
bool MiniCompositor::set_primary(std::vector<std::pair<std::string, std::string>> offers) {
  State* s = s_.get();
  return s->call([s, offers = std::move(offers)]() mutable {
    if (!s->primary_device) return false;
    // Stored before the events go out, since primary_receive() serves later requests from it.
    s->primary_offer = std::move(offers);
    // Id 0 lets the server allocate the id, as this object is created by the server and not by a
    // request.
    wl_resource* offer = wl_resource_create(wl_resource_get_client(s->primary_device),
                                            &zwp_primary_selection_offer_v1_interface,
                                            wl_resource_get_version(s->primary_device), 0);
    wl_resource_set_implementation(offer, &State::kPrimaryOffer, s, nullptr);
    // The order is the protocol's: this introduces the offer, the types follow on it, and the
    // selection event makes it current.
    zwp_primary_selection_device_v1_send_data_offer(s->primary_device, offer);
    for (const auto& [type, bytes] : s->primary_offer) zwp_primary_selection_offer_v1_send_offer(offer, type.c_str());
    zwp_primary_selection_device_v1_send_selection(s->primary_device, offer);
    return true;
  });
}

// The clipboard counterpart of set_primary(), with the same order of events; offer_receive()
// serves the bytes.
bool MiniCompositor::set_selection(std::vector<std::pair<std::string, std::string>> offers) {
  State* s = s_.get();
  return s->call([s, offers = std::move(offers)]() mutable {
    if (!s->device) return false;
    s->clipboard_offer = std::move(offers);
    wl_resource* offer = wl_resource_create(wl_resource_get_client(s->device), &wl_data_offer_interface,
                                            wl_resource_get_version(s->device), 0);
    wl_resource_set_implementation(offer, &State::kOffer, s, nullptr);
    wl_data_device_send_data_offer(s->device, offer);
    for (const auto& [type, bytes] : s->clipboard_offer) wl_data_offer_send_offer(offer, type.c_str());
    wl_data_device_send_selection(s->device, offer);
    return true;
  });
}

// Empty unless a source is the current selection, even if the client has already created one and
// listed its types.
std::vector<std::string> MiniCompositor::primary_source_types() {
  State* s = s_.get();
  // Asked on the server's thread, which owns the pointer; the list has its own mutex and is copied
  // here.
  bool set = s->call([s] { return s->primary_selection != nullptr; });
  std::lock_guard lock(s->source_mutex);
  return set ? s->source_types : std::vector<std::string>{};
}

// Has the client write its primary selection into a pipe and reads it on the test's thread while
// the server's loop delivers the request.
std::optional<std::string> MiniCompositor::read_primary_source(const std::string& type) {
  State* s = s_.get();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  bool asked = s->call([s, type, fd = fds[1]] {
    if (s->primary_selection) zwp_primary_selection_source_v1_send_send(s->primary_selection, type.c_str(), fd);
    // libwayland has duplicated the descriptor for the event. Closing this one, also when nothing
    // was asked, leaves the client as the only writer, so its close ends the read.
    close(fd);
    return s->primary_selection != nullptr;
  });
  std::string out;
  char buf[4096];
  while (asked) {
    pollfd p{fds[0], POLLIN, 0};
    // The 2 s apply to each wait. A client that stalls midway gives nullopt, not a partial text.
    if (poll(&p, 1, 2000) <= 0) {
      close(fds[0]);
      return std::nullopt;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    // End of file: the text may be empty, which differs from the nullopt for no selection.
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
  }
  close(fds[0]);
  if (!asked) return std::nullopt;
  return out;
}

}  // namespace gui::test
