#include "gui/dbus/notifications.h"

#include <condition_variable>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

#include "gui/dbus/bus.h"

namespace gui::dbus {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action a server reports for a click on the notification's body.
constexpr const char* kDefaultAction = "default";
}  // namespace

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

struct DesktopNotifications::State : std::enable_shared_from_this<State> {
  std::shared_ptr<Bus> bus;
  std::weak_ptr<Dispatcher> dispatcher;
  std::string app_name;
  std::unique_ptr<sdbus::IProxy> proxy;  // calls only
  std::vector<Bus::Subscription> subscriptions;

  // Main thread only.
  std::function<void(const std::string&, std::optional<std::string>)> on_action;
  std::function<void(const std::string&, NotificationCloseReason)> on_closed;

  // The application's ids and the server's, both ways; shared by the worker and the bus thread.
  // They are only good for the server that gave them.
  std::mutex ids_mutex;
  std::map<std::string, uint32_t> server_ids;
  std::map<uint32_t, std::string> keys;
  std::optional<bool> body_markup;  // whether the server reads bodies as markup, once asked

  // The worker: one call at a time, in the order asked.
  std::mutex queue_mutex;
  std::condition_variable queue_cv;
  std::deque<std::function<void()>> queue;
  bool busy = false;
  bool stopping = false;
  std::thread worker;

  void enqueue(std::function<void()> job) {
    {
      std::lock_guard lock(queue_mutex);
      queue.push_back(std::move(job));
    }
    queue_cv.notify_all();
  }

  void run_worker() {
    std::unique_lock lock(queue_mutex);
    for (;;) {
      queue_cv.wait(lock, [&] { return stopping || !queue.empty(); });
      if (stopping) return;
      auto job = std::move(queue.front());
      queue.pop_front();
      busy = true;
      lock.unlock();
      job();
      lock.lock();
      busy = false;
      queue_cv.notify_all();
    }
  }

  void post(std::function<void(State&)> f) {
    auto d = dispatcher.lock();
    if (!d) return;
    std::weak_ptr<State> weak = weak_from_this();
    d->dispatch_on_main([weak, f = std::move(f)] {
      if (auto me = weak.lock()) f(*me);
    });
  }

  std::optional<std::string> key_of(uint32_t server_id) {
    std::lock_guard lock(ids_mutex);
    auto it = keys.find(server_id);
    if (it == keys.end()) return std::nullopt;
    return it->second;
  }

  // Worker thread.
  bool server_reads_markup() {
    {
      std::lock_guard lock(ids_mutex);
      if (body_markup) return *body_markup;
    }
    std::vector<std::string> caps;
    try {
      proxy->callMethod("GetCapabilities").onInterface(kInterface).withTimeout(kCallTimeout).storeResultsTo(caps);
    } catch (const sdbus::Error&) {
      return true;  // unknown: escaping is the safe side; ask again next time
    }
    bool markup = std::find(caps.begin(), caps.end(), "body-markup") != caps.end();
    std::lock_guard lock(ids_mutex);
    body_markup = markup;
    return markup;
  }

  // Bus thread: another server (or none) owns the name. Its ids start over, so an old id would
  // replace, or take the actions of, another application's notification.
  void on_server_changed() {
    std::lock_guard lock(ids_mutex);
    server_ids.clear();
    keys.clear();
    body_markup.reset();
  }

  // Worker thread.
  void notify(const std::string& id, const NotificationContent& content) {
    uint32_t replaces = 0;
    {
      std::lock_guard lock(ids_mutex);
      if (auto it = server_ids.find(id); it != server_ids.end()) replaces = it->second;
    }
    std::vector<std::string> actions = {kDefaultAction, ""};
    for (const auto& a : content.actions) {
      actions.push_back(a.id);
      actions.push_back(a.label);
    }
    std::map<std::string, sdbus::Variant> hints;
    uint32_t server_id = 0;
    try {
      proxy->callMethod("Notify")
          .onInterface(kInterface)
          .withTimeout(kCallTimeout)
          .withArguments(app_name, replaces, std::string(), content.summary,
                         server_reads_markup() ? escape_markup(content.body) : content.body, actions, hints, int32_t{-1})
          .storeResultsTo(server_id);
    } catch (const sdbus::Error&) {
      return;  // no server, or one that failed: the notification is simply not shown
    }
    std::lock_guard lock(ids_mutex);
    if (replaces != 0 && replaces != server_id) keys.erase(replaces);
    server_ids[id] = server_id;
    keys[server_id] = id;
  }

  // Worker thread.
  void close(const std::string& id) {
    uint32_t server_id = 0;
    {
      std::lock_guard lock(ids_mutex);
      auto it = server_ids.find(id);
      if (it == server_ids.end()) return;
      server_id = it->second;
      server_ids.erase(it);
      keys.erase(server_id);
    }
    try {
      proxy->callMethod("CloseNotification").onInterface(kInterface).withTimeout(kCallTimeout).withArguments(server_id);
    } catch (const sdbus::Error&) {
    }
  }

  // Bus thread.
  void on_action_invoked(uint32_t server_id, const std::string& action) {
    auto key = key_of(server_id);
    if (!key) return;
    std::optional<std::string> reported;
    if (action != kDefaultAction) reported = action;
    post([key = *key, reported](State& me) {
      if (me.on_action) me.on_action(key, reported);
    });
  }

  // Bus thread.
  void on_notification_closed(uint32_t server_id, uint32_t reason) {
    std::string key;
    {
      std::lock_guard lock(ids_mutex);
      auto it = keys.find(server_id);
      if (it == keys.end()) return;
      key = it->second;
      keys.erase(it);
      if (auto s = server_ids.find(key); s != server_ids.end() && s->second == server_id) server_ids.erase(s);
    }
    NotificationCloseReason why = reason == 1   ? NotificationCloseReason::Expired
                                  : reason == 2 ? NotificationCloseReason::Dismissed
                                                : NotificationCloseReason::Other;
    post([key, why](State& me) {
      if (me.on_closed) me.on_closed(key, why);
    });
  }
};

DesktopNotifications::DesktopNotifications(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher,
                                           std::string app_name)
    : state_(std::make_shared<State>()) {
  state_->bus = std::move(bus);
  state_->dispatcher = dispatcher;
  state_->app_name = std::move(app_name);
  if (!state_->bus) return;
  try {
    state_->proxy = sdbus::createProxy(state_->bus->connection(), kService, kPath);
    state_->proxy->finishRegistration();
    std::weak_ptr<State> weak = state_;
    std::string rule = std::string("type='signal',sender='") + kService + "',interface='" + kInterface + "',path='" +
                       kPath + "',member=";
    auto actions = state_->bus->subscribe(rule + "'ActionInvoked'", [weak](sdbus::Message& msg) {
      uint32_t id = 0;
      std::string action;
      msg >> id >> action;
      if (auto me = weak.lock()) me->on_action_invoked(id, action);
    });
    auto closes = state_->bus->subscribe(rule + "'NotificationClosed'", [weak](sdbus::Message& msg) {
      uint32_t id = 0, reason = 0;
      msg >> id >> reason;
      if (auto me = weak.lock()) me->on_notification_closed(id, reason);
    });
    auto owner = state_->bus->subscribe(
        std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                    "member='NameOwnerChanged',arg0='") +
            kService + "'",
        [weak](sdbus::Message& msg) {
          std::string name;
          msg >> name;
          if (name != kService) return;
          if (auto me = weak.lock()) me->on_server_changed();
        });
    if (actions.ok()) state_->subscriptions.push_back(std::move(actions.value()));
    if (closes.ok()) state_->subscriptions.push_back(std::move(closes.value()));
    if (owner.ok()) state_->subscriptions.push_back(std::move(owner.value()));
  } catch (const sdbus::Error&) {
    state_->proxy.reset();
    return;
  }
  state_->worker = std::thread([s = state_.get()] { s->run_worker(); });
}

DesktopNotifications::~DesktopNotifications() {
  {
    std::lock_guard lock(state_->queue_mutex);
    state_->stopping = true;
  }
  state_->queue_cv.notify_all();
  if (state_->worker.joinable()) state_->worker.join();
  state_->subscriptions.clear();
  state_->proxy.reset();
}

void DesktopNotifications::show(const std::string& id, NotificationContent content) {
  if (!state_->proxy) return;
  State* s = state_.get();
  s->enqueue([s, id, content = std::move(content)] { s->notify(id, content); });
}

void DesktopNotifications::withdraw(const std::string& id) {
  if (!state_->proxy) return;
  State* s = state_.get();
  s->enqueue([s, id] { s->close(id); });
}

void DesktopNotifications::set_on_action(std::function<void(const std::string&, std::optional<std::string>)> f) {
  state_->on_action = std::move(f);
}

void DesktopNotifications::set_on_closed(std::function<void(const std::string&, NotificationCloseReason)> f) {
  state_->on_closed = std::move(f);
}

void DesktopNotifications::flush() {
  if (!state_->worker.joinable()) return;
  std::unique_lock lock(state_->queue_mutex);
  state_->queue_cv.wait(lock, [&] { return state_->stopping || (state_->queue.empty() && !state_->busy); });
}

}  // namespace gui::dbus
