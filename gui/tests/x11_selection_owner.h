#pragma once
// A second X client for tests: owns a selection on its own connection and thread and answers
// requests for its targets as another program would, large ones in INCR chunks.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace gui::test {

class SelectionOwner {
 public:
  struct Offer {
    std::string target;  // "image/png"
    std::string type;    // the property type of the answer; empty: the target
    std::string data;
  };
  struct Options {
    std::string selection = "CLIPBOARD";
    std::size_t incr_above = 64 * 1024;  // larger answers go in INCR chunks of this size
    bool answer = true;                  // false: an owner that never answers
  };

  // Starts the owner and waits until it owns the selection.
  bool start(const std::string& display, std::vector<Offer> offers, Options options) {
    // A requestor may go away mid-transfer; Xlib's default handler would end the test.
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); });
    offers_ = std::move(offers);
    options_ = options;
    thread_ = std::thread([this, display] { run(display); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return state_ != 0; });
    return state_ == 1;
  }
  ~SelectionOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int incr_transfers() const { return incr_transfers_; }
  // The owner's window (an XDND source names it in its messages).
  unsigned long window() const { return window_; }

 private:
  struct Transfer {
    Window requestor;
    Atom property, type;
    std::string data;
    std::size_t sent = 0;
    bool done = false;
  };

  void ready(int state) {
    std::lock_guard lock(mutex_);
    state_ = state;
    cv_.notify_all();
  }

  void run(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    for (int tries = 0; !d && tries < 20; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      d = XOpenDisplay(name.c_str());
    }
    if (!d) return ready(-1);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    window_ = w;
    Atom selection = XInternAtom(d, options_.selection.c_str(), False);
    Atom targets = XInternAtom(d, "TARGETS", False);
    Atom incr = XInternAtom(d, "INCR", False);
    // Under load the previous owner's window may still be going away: try a few times.
    for (int tries = 0; tries < 20; ++tries) {
      XSetSelectionOwner(d, selection, w, CurrentTime);
      XSync(d, False);
      if (XGetSelectionOwner(d, selection) == w) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (XGetSelectionOwner(d, selection) != w) {
      XCloseDisplay(d);
      return ready(-1);
    }
    ready(1);
    std::map<std::pair<Window, Atom>, Transfer> transfers;
    while (!stop_) {
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionRequest && options_.answer) {
          const XSelectionRequestEvent& rq = ev.xselectionrequest;
          XSelectionEvent reply{};
          reply.type = SelectionNotify;
          reply.requestor = rq.requestor;
          reply.selection = rq.selection;
          reply.target = rq.target;
          reply.time = rq.time;
          reply.property = rq.property;
          if (rq.target == targets) {
            std::vector<Atom> list{targets};
            for (auto& o : offers_) list.push_back(XInternAtom(d, o.target.c_str(), False));
            XChangeProperty(d, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
          } else if (const Offer* o = find(d, rq.target)) {
            Atom type = XInternAtom(d, (o->type.empty() ? o->target : o->type).c_str(), False);
            if (o->data.size() > options_.incr_above) {
              XSelectInput(d, rq.requestor, PropertyChangeMask);
              long size = static_cast<long>(o->data.size());
              XChangeProperty(d, rq.requestor, rq.property, incr, 32, PropModeReplace,
                              reinterpret_cast<unsigned char*>(&size), 1);
              transfers[{rq.requestor, rq.property}] = Transfer{rq.requestor, rq.property, type, o->data};
              ++incr_transfers_;
            } else {
              XChangeProperty(d, rq.requestor, rq.property, type, 8, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(o->data.data()), static_cast<int>(o->data.size()));
            }
          } else {
            reply.property = None;
          }
          XSendEvent(d, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
          XFlush(d);
        } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
          auto it = transfers.find({ev.xproperty.window, ev.xproperty.atom});
          if (it == transfers.end()) continue;
          Transfer& t = it->second;
          std::size_t n = std::min(options_.incr_above, t.data.size() - t.sent);
          XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(t.data.data() + t.sent), static_cast<int>(n));
          t.sent += n;
          if (n == 0) transfers.erase(it);  // the empty chunk ends it
          XFlush(d);
        }
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 20);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }

  const Offer* find(Display* d, Atom target) {
    for (auto& o : offers_)
      if (XInternAtom(d, o.target.c_str(), False) == target) return &o;
    return nullptr;
  }

  std::vector<Offer> offers_;
  Options options_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> incr_transfers_{0};
  std::atomic<unsigned long> window_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  int state_ = 0;
};

}  // namespace gui::test
