/*
 * Runs a small Wayland client whose protocol callbacks do the work and whose public methods only
 * look at the result. start() does the handshake on the caller's thread until the first configure
 * has put a buffer on the surface, then gives the display's event queue to a private thread, where
 * run() dispatches the listeners. Each listener gets the object back through its user data
 * pointer. Keyboard focus leads to a selection source and a button press to a drag source;
 * s_send() later writes the bytes of either. Flags cross the threads as atomics, offers and served
 * types under mutex_.
 */
#pragma once
// A second Wayland client for tests, on a connection and thread of its own: a toplevel (made
// fullscreen by kiosk-shell, taking input only in its top-left corner, so that the window under it
// gets the rest) that sets a selection once it has the keyboard, and starts a drag when a button
// is pressed in its corner.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xdg-shell-client.h"

namespace gui::test {

class WaylandClient {
 public:
  // A MIME type and the bytes s_send() writes for it. Entries with equal types are not merged: a
  // request for that type gets their bytes one after the other.
  struct Offer {
    std::string type, bytes;
  };
  // An empty list switches its feature off: without `selection` keyboard focus does nothing,
  // without `drag` a press does nothing.
  struct Options {
    std::vector<Offer> selection;  // set with the first keyboard focus
    std::vector<Offer> drag;       // dragged from each press in the corner
    int corner = 100;              // the square that takes input
    bool maximized = false;
  };

  // Connects to $WAYLAND_DISPLAY and maps the toplevel; false when that fails.
  bool start(Options options) {
    // Stored before the first roundtrip, because callbacks such as map() read the options while
    // start() is still waiting.
    options_ = std::move(options);
    display_ = wl_display_connect(nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // The registry's globals are announced before the roundtrip's reply, so global() has bound
    // what exists when this returns.
    wl_display_roundtrip(display_);
    if (!compositor_ || !shm_ || !wm_ || !seat_ || !manager_) return false;
    // The device needs both the seat and the manager, and globals come in no fixed order, so it is
    // made here and not in global().
    device_ = wl_data_device_manager_get_data_device(manager_, seat_);
    wl_data_device_add_listener(device_, &kDevice, this);
    surface_ = wl_compositor_create_surface(compositor_);
    xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_, surface_);
    xdg_surface_add_listener(xdg_surface_, &kXdgSurface, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
    xdg_toplevel_set_title(toplevel_, "test-client");
    if (options_.maximized) xdg_toplevel_set_maximized(toplevel_);
    // xdg-shell wants a first commit without a buffer. The compositor answers it with a configure,
    // and only then may map() attach one.
    wl_surface_commit(surface_);
    // The configure may come later than the reply to one roundtrip, hence several tries. mapped_
    // also stays false when map() can't get its memory.
    for (int i = 0; i < 100 && !mapped_; ++i)
      if (wl_display_roundtrip(display_) < 0) return false;
    if (!mapped_) return false;
    // Started last: from here on the private thread dispatches the events, so plain fields such as
    // width_ and mapped_ need no lock.
    thread_ = std::thread([this] { run(); });
    return true;
  }
  // The thread is joined before a proxy is destroyed, since run() and its callbacks use them. An
  // idle run() sees stop_ within its 20 ms poll.
  ~WaylandClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (!display_) return;
    for (auto* s : sources_) wl_data_source_destroy(s);
    for (auto* o : offers_) wl_data_offer_destroy(o);
    if (buffer_) wl_buffer_destroy(buffer_);
    // xdg-shell fixes this order: the toplevel goes before its xdg_surface, and that before the
    // wl_surface.
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
    if (surface_) wl_surface_destroy(surface_);
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (device_) wl_data_device_destroy(device_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  // True once k_enter() has issued the request; it does not tell whether the compositor accepted
  // it.
  bool selection_set() const { return selection_set_; }
  // The last drag was asked for, and the compositor runs it (it is over this client's own surface).
  bool drag_started() const { return drag_over_; }
  // What the next drags offer (wl_data_device_manager's actions; copy unless set).
  void set_drag_actions(uint32_t actions) { drag_actions_ = actions; }
  // Stays true after the first drop: p_button() resets drag_over_ for a new drag, but not this
  // flag.
  bool drop_performed() const { return drop_performed_; }
  // Reads `type` from the selection the compositor offers this client (once it has the keyboard);
  // none when it offers no such type or nothing arrives in 3 s.
  std::optional<std::string> read_selection(const std::string& type) {
    int fds[2];
    {
      // Held from the lookup to the request, so that the client's thread can't change the
      // selection or its list of types in between.
      std::lock_guard lock(mutex_);
      auto it = offer_types_.find(selection_);
      if (!selection_ || it == offer_types_.end() || std::find(it->second.begin(), it->second.end(), type) == it->second.end())
        return std::nullopt;
      if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
      wl_data_offer_receive(selection_, type.c_str(), fds[1]);
    }
    // libwayland sends a duplicate of the descriptor. With this copy left open the pipe would
    // never reach end of file, and the loop below would run into its timeout.
    close(fds[1]);
    // run() flushes only before it polls, so the request is pushed out here instead of waiting for
    // its next pass.
    wl_display_flush(display_);
    std::string out;
    char buf[65536];
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      // The limit holds for each wait, not for the whole transfer. On a timeout the bytes read so
      // far are dropped.
      if (poll(&p, 1, 3000) <= 0) break;
      ssize_t n = read(fds[0], buf, sizeof buf);
      // End of file returns what was collected, so a source that writes nothing gives an empty
      // string, not nullopt.
      if (n <= 0) {
        close(fds[0]);
        return out;
      }
      out.append(buf, std::size_t(n));
    }
    close(fds[0]);
    return std::nullopt;
  }
  // The types other clients read, in order.
  std::vector<std::string> served() const {
    std::lock_guard lock(mutex_);
    return served_;
  }

 private:
  // The client's thread: libwayland's prepare, poll, read, dispatch cycle, repeated until stop_ is
  // set or the connection fails.
  void run() {
    const int fd = wl_display_get_fd(display_);
    while (!stop_) {
      while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
      wl_display_flush(display_);
      // Short, so that stop_ is noticed soon even when the compositor sends nothing.
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        if (wl_display_read_events(display_) != 0) return;
      } else {
        // A successful prepare_read must be paired with a read or a cancel; otherwise other
        // readers of this display would wait for this one.
        wl_display_cancel_read(display_);
      }
      wl_display_dispatch_pending(display_);
    }
  }

  // Announces the types only; the bytes stay in options_ until s_send() is asked for them. Sources
  // are kept until the destructor, as a request may come long after this call.
  wl_data_source* make_source(const std::vector<Offer>& offers) {
    wl_data_source* s = wl_data_device_manager_create_data_source(manager_);
    wl_data_source_add_listener(s, &kSource, this);
    for (const auto& o : offers) wl_data_source_offer(s, o.type.c_str());
    sources_.push_back(s);
    return s;
  }

  // Runs on each configure and replaces the buffer. A size of 0 leaves the choice to the client: 0
  // x 0 becomes 800 x 600, with a stride of 3200 and 1,920,000 bytes.
  void map(int width, int height) {
    width = width > 0 ? width : 800;
    height = height > 0 ? height : 600;
    const int stride = width * 4, size = stride * height;
    // ftruncate() extends the file with zero bytes, which in ARGB8888 means alpha 0, so no pixel
    // has to be drawn.
    int fd = memfd_create("test-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return;
    // Transparent: what is under the toplevel shows.
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, size);
    if (buffer_) wl_buffer_destroy(buffer_);
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, so both the pool and the descriptor can go at
    // once.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_region* input = wl_compositor_create_region(compositor_);
    wl_region_add(input, 0, 0, options_.corner, options_.corner);
    // The region is copied by this request and takes effect with the commit below, together with
    // the buffer.
    wl_surface_set_input_region(surface_, input);
    wl_region_destroy(input);
    wl_surface_attach(surface_, buffer_, 0, 0);
    wl_surface_damage(surface_, 0, 0, width, height);
    wl_surface_commit(surface_);
    mapped_ = true;
  }

  static WaylandClient* of(void* d) { return static_cast<WaylandClient*>(d); }

  static void global(void* d, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
    WaylandClient* c = of(d);
    std::string i = interface;
    if (i == "wl_compositor") c->compositor_ = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    if (i == "wl_shm") c->shm_ = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    if (i == "xdg_wm_base") {
      c->wm_ = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
      xdg_wm_base_add_listener(c->wm_, &kWm, c);
    }
    if (i == "wl_seat" && !c->seat_) {
      // Capped at 5, because kPointer and kKeyboard have a handler for each event up to that
      // version; libwayland aborts on an event whose handler is null.
      c->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, std::min(version, 5u)));
      wl_seat_add_listener(c->seat_, &kSeat, c);
    }
    if (i == "wl_data_device_manager")
      c->manager_ = static_cast<wl_data_device_manager*>(wl_registry_bind(r, name, &wl_data_device_manager_interface, 3));
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistry = {global, global_remove};

  static void ping(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
  static constexpr xdg_wm_base_listener kWm = {ping};
  // Ends a configure sequence. The ack has to precede the commit in map(), and the size was stored
  // by toplevel_configure() earlier in the same sequence.
  static void configure(void* d, xdg_surface* s, uint32_t serial) {
    xdg_surface_ack_configure(s, serial);
    of(d)->map(of(d)->width_, of(d)->height_);
  }
  static constexpr xdg_surface_listener kXdgSurface = {configure};
  static void toplevel_configure(void* d, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
    of(d)->width_ = w;
    of(d)->height_ = h;
  }
  static void toplevel_close(void*, xdg_toplevel*) {}
  // This event and the next belong to later versions than the 1 that global() binds, so these
  // handlers only fill the table.
  static void toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
  static void toplevel_caps(void*, xdg_toplevel*, wl_array*) {}
  static constexpr xdg_toplevel_listener kToplevel = {toplevel_configure, toplevel_close, toplevel_bounds, toplevel_caps};

  // May be sent again when devices change; the null checks keep it to one pointer and one
  // keyboard.
  static void capabilities(void* d, wl_seat* seat, uint32_t caps) {
    WaylandClient* c = of(d);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer_) {
      c->pointer_ = wl_seat_get_pointer(seat);
      wl_pointer_add_listener(c->pointer_, &kPointer, c);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !c->keyboard_) {
      c->keyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(c->keyboard_, &kKeyboard, c);
    }
  }
  static void seat_name(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {capabilities, seat_name};

  static void p_enter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
  static void p_leave(void*, wl_pointer*, uint32_t, wl_surface*) {}
  static void p_motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
  // Reacts to whichever button is pressed. No position is checked, since the input region already
  // limits presses to the corner. The press's serial is what entitles the client to start a drag.
  static void p_button(void* d, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
    WaylandClient* c = of(d);
    if (state != WL_POINTER_BUTTON_STATE_PRESSED || c->options_.drag.empty()) return;
    wl_data_source* s = c->make_source(c->options_.drag);
    // The protocol wants the actions set before the drag starts.
    wl_data_source_set_actions(s, c->drag_actions_);
    // Cleared before the request, so that a true value afterwards comes from a d_enter() that
    // followed this press.
    c->drag_over_ = false;
    wl_data_device_start_drag(c->device_, s, c->surface_, nullptr, serial);
  }
  static void p_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void p_frame(void*, wl_pointer*) {}
  static void p_source(void*, wl_pointer*, uint32_t) {}
  static void p_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void p_int(void*, wl_pointer*, uint32_t, int32_t) {}
  static constexpr wl_pointer_listener kPointer = {p_enter, p_leave, p_motion, p_button, p_axis,
                                                   p_frame, p_source, p_stop,  p_int,    p_int};

  // The descriptor belongs to the client, which has to close it even though it ignores the keymap.
  static void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
  // The serial of the enter event entitles the client to set the selection. It does so once; later
  // focus changes leave it alone.
  static void k_enter(void* d, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
    WaylandClient* c = of(d);
    if (c->options_.selection.empty() || c->selection_set_) return;
    c->selection_source_ = c->make_source(c->options_.selection);
    wl_data_device_set_selection(c->device_, c->selection_source_, serial);
    c->selection_set_ = true;
  }
  static void k_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void k_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void k_mods(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void k_repeat(void*, wl_keyboard*, int32_t, int32_t) {}
  static constexpr wl_keyboard_listener kKeyboard = {keymap, k_enter, k_leave, k_key, k_mods, k_repeat};

  static void o_offer(void* d, wl_data_offer* o, const char* type) {
    std::lock_guard lock(of(d)->mutex_);
    of(d)->offer_types_[o].emplace_back(type);
  }
  static void o_actions(void*, wl_data_offer*, uint32_t) {}
  static constexpr wl_data_offer_listener kOffer = {o_offer, o_actions, o_actions};
  // The offer's types follow in the very next events, so its listener is attached right here.
  static void d_offer(void* d, wl_data_device*, wl_data_offer* o) {
    of(d)->offers_.push_back(o);
    wl_data_offer_add_listener(o, &kOffer, d);
  }
  static void d_enter(void* d, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {
    of(d)->drag_over_ = true;
  }
  static void d_leave(void*, wl_data_device*) {}
  static void d_motion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void d_drop(void*, wl_data_device*) {}
  // `o` is null when there is no selection; read_selection() then returns nullopt.
  static void d_selection(void* d, wl_data_device*, wl_data_offer* o) {
    std::lock_guard lock(of(d)->mutex_);
    of(d)->selection_ = o;
  }
  static constexpr wl_data_device_listener kDevice = {d_offer, d_enter, d_leave, d_motion, d_drop, d_selection};

  static void s_target(void*, wl_data_source*, const char*) {}
  // Writes the requested bytes on the client's thread, so no other event is handled meanwhile. An
  // unknown type gets just end of file, but is still recorded in served_.
  static void s_send(void* d, wl_data_source* source, const char* type, int32_t fd) {
    WaylandClient* c = of(d);
    const auto& offers = source == c->selection_source_ ? c->options_.selection : c->options_.drag;
    // A reader may give up early (SDL's clipboard waits a few milliseconds) and close its end, or
    // stop reading: a real client goes on with a write error, not SIGPIPE or a wait without end.
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
    // A full pipe now gives EAGAIN instead of blocking. With Linux's usual 65536-byte pipe, 100000
    // bytes go as 65536 first, then the remaining 34464 as the reader makes room.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (const auto& o : offers)
      if (o.type == type) {
        std::size_t at = 0;
        while (at < o.bytes.size()) {
          ssize_t n = write(fd, o.bytes.data() + at, o.bytes.size() - at);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            // Also positive when the reader has closed its end: the retried write then fails with
            // EPIPE and ends the loop. After 5 s without room, n is still -1 and the break below
            // is taken.
            if (poll(&p, 1, 5000) > 0) continue;
          }
          if (n <= 0) break;
          at += std::size_t(n);
        }
      }
    close(fd);
    // Taken only now, so that a slow reader doesn't hold up served() or read_selection().
    std::lock_guard lock(c->mutex_);
    c->served_.emplace_back(type);
  }
  static void s_cancelled(void*, wl_data_source*) {}
  static void s_performed(void* d, wl_data_source*) { of(d)->drop_performed_ = true; }
  static void s_finished(void*, wl_data_source*) {}
  static void s_action(void*, wl_data_source*, uint32_t) {}
  static constexpr wl_data_source_listener kSource = {s_target, s_send, s_cancelled, s_performed, s_finished, s_action};

  Options options_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_data_device_manager* manager_ = nullptr;
  wl_data_device* device_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  std::vector<wl_data_source*> sources_;
  // Lets s_send() tell the selection from a drag: other sources are served from options_.drag.
  wl_data_source* selection_source_ = nullptr;
  std::vector<wl_data_offer*> offers_;
  // Points to one of the proxies in offers_, which owns them.
  wl_data_offer* selection_ = nullptr;                          // under mutex_
  std::map<wl_data_offer*, std::vector<std::string>> offer_types_;  // under mutex_
  // The size from the last toplevel_configure(), used by the configure() that follows it.
  int width_ = 0, height_ = 0;
  bool mapped_ = false;
  std::atomic<bool> stop_{false}, selection_set_{false}, drag_over_{false}, drop_performed_{false};
  std::atomic<uint32_t> drag_actions_{WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY};
  mutable std::mutex mutex_;
  std::vector<std::string> served_;
  std::thread thread_;
};

}  // namespace gui::test
