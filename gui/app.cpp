/*
 * Runs the application's state on the main thread: entities, their observers, windows, focus
 * handles and actions. Changes are made inside update calls, which may nest; what they cause is
 * queued as effects, and the queue is drained when the outermost update ends. Draining refreshes
 * the windows that depend on an entity or global and calls the registered handlers, which may
 * queue more. Entities whose handles were dropped are destroyed only once the queue is empty.
 * Shutdown takes everything down in a fixed order, windows first.
 */
#include "gui/app.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gui/window.h"

namespace gui {

// ---- focus handles

FocusHandle::FocusHandle(FocusId id, std::weak_ptr<FocusRegistry> registry) : id_(id), registry_(std::move(registry)) { retain(); }
FocusHandle::FocusHandle(const FocusHandle& o) : id_(o.id_), registry_(o.registry_) { retain(); }
FocusHandle& FocusHandle::operator=(const FocusHandle& o) {
  // Without this test, assigning a handle to itself could release the last count and erase the
  // id's entry before it is retained again.
  if (this != &o) {
    release();
    id_ = o.id_;
    registry_ = o.registry_;
    retain();
  }
  return *this;
}
// The count moves along with the id, so nothing is retained. The source is left with id 0, which
// retain and release ignore.
FocusHandle::FocusHandle(FocusHandle&& o) noexcept : id_(std::exchange(o.id_, 0)), registry_(std::move(o.registry_)) {}
FocusHandle& FocusHandle::operator=(FocusHandle&& o) noexcept {
  if (this != &o) {
    release();
    id_ = std::exchange(o.id_, 0);
    registry_ = std::move(o.registry_);
  }
  return *this;
}
FocusHandle::~FocusHandle() { release(); }
void FocusHandle::retain() {
  // Handles may outlive the registry, and then counting is skipped.
  if (auto r = registry_.lock(); r && id_) ++r->live[id_];
}
void FocusHandle::release() {
  // The entry is erased with its last handle, so live holds only ids that some handle still refers
  // to.
  if (auto r = registry_.lock(); r && id_)
    if (--r->live[id_] <= 0) r->live.erase(id_);
}
void FocusHandle::focus(Window& window) const { window.focus(*this); }
bool FocusHandle::is_focused(const Window& window) const { return window.focused() == id_; }
bool FocusHandle::contains_focused(const Window& window) const {
  return window.focused() && window.focus_contains(id_, *window.focused());
}
// The mirror of contains_focused: the same question with the two ids swapped.
bool FocusHandle::within_focused(const Window& window) const {
  return window.focused() && window.focus_contains(*window.focused(), id_);
}

// ---- main-thread poster

void MainThreadPoster::post(std::function<void(App&)> f) const {
  auto d = d_.lock();
  // The app can be gone by the time another thread posts; the function is then dropped and the
  // caller is not told.
  if (!d) return;
  d->dispatch_on_main([app = app_, f = std::move(f)]() mutable { app.update(f); });
}

// ---- app

App::App(std::unique_ptr<Platform> platform) : platform_(std::move(platform)), dispatcher_(platform_->dispatcher()) {
  detail::set_main_dispatcher(dispatcher_);
  appearance_ = platform_->appearance();
  if (const char* v = std::getenv("CX_FRAME_METER"); v && std::string_view(v) == "1") set_frame_meter(true);
}

void App::set_appearance(Appearance a) {
  // open_window calls this for every new window, so an unchanged appearance must not refresh all
  // the others.
  if (a == appearance_) return;
  appearance_ = a;
  update([](App& cx) {
    cx.push_effect(Effect{Effect::Kind::Global, 0, typeid(Appearance), {}, {}});
    for (auto& w : cx.windows_) w->refresh();
  });
}

void App::set_reduced_motion(bool reduced) {
  if (reduced == reduced_motion_) return;
  reduced_motion_ = reduced;
  // Animations running now stop at their next frame.
  for (auto& w : windows_) w->refresh();
}

std::string App::entity_type_name(EntityId id) const {
  auto it = entities_.find(id);
  if (it == entities_.end()) return {};
  const char* mangled = it->second->type().name();
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void App::set_frame_meter(bool on) {
  if (on == frame_meter_) return;
  frame_meter_ = on;
  if (!on) {
    // The loop below has no exit of its own; replacing the task is what ends it.
    frame_meter_task_ = {};
    return;
  }
  // Discards what was counted before the meter was on, so that the first line covers about one
  // second.
  for (auto& w : windows_) w->take_frame_meter_count();
  frame_meter_task_ = spawn([](AsyncApp cx) -> Task<void> {
    for (;;) {
      co_await cx.timer(std::chrono::seconds(1));
      cx.update([](App& app) {
        for (auto& w : app.windows_) {
          Window::FrameMeterCount count = w->take_frame_meter_count();
          std::string line = "FRAMES window " + std::to_string(w->id()) + ": " + std::to_string(count.frames) + "/s";
          // The causes that asked most first.
          std::vector<std::pair<std::string, uint64_t>> causes(count.causes.begin(), count.causes.end());
          // Causes a with 3 and b with 12 print as "b 12 | a 3"; equal counts keep their earlier
          // order.
          std::stable_sort(causes.begin(), causes.end(), [](auto& a, auto& b) { return a.second > b.second; });
          for (std::size_t i = 0; i < causes.size(); ++i)
            line += (i == 0 ? "  " : " | ") + causes[i].first + " " + std::to_string(causes[i].second);
          std::fprintf(stderr, "%s\n", line.c_str());
        }
      });
    }
  });
}

App::~App() { shutdown(); }

void App::shutdown() {
  // The destructor calls this again after an explicit shutdown.
  if (shut_down_) return;
  shut_down_ = true;
  frame_meter_task_ = {};
  windows_.clear();
  // Entities go in reverse order of creation; their subscriptions go with them.
  drops_->dropped.clear();
  // The boxes leave the map before any is destroyed, so a destructor that looks up an entity finds
  // an empty map. Release handlers are not called for these entities.
  std::vector<std::pair<EntityId, std::unique_ptr<detail::EntityBox>>> all;
  for (auto& [id, box] : entities_) all.emplace_back(id, std::move(box));
  entities_.clear();
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first > b.first; });
  all.clear();
  globals_.clear();
  detail::destroy_detached_tasks();
  alive_.reset();
  drops_.reset();
  // Another app may have installed its own dispatcher since; that one is left in place.
  if (detail::main_dispatcher() == dispatcher_) detail::set_main_dispatcher(nullptr);
}

void App::end_update() {
  // With two nested updates the count goes 2, 1, 0 and only the last step flushes.
  if (--pending_updates_ == 0 && !flushing_) flush_effects();
}

void App::push_effect(Effect e) {
  if (e.kind == Effect::Kind::Notify) {
    // Three notifies of one entity before the flush reaches it become a single effect. Other kinds
    // are queued every time.
    if (pending_notifies_[e.id]) return;
    pending_notifies_[e.id] = true;
  }
  effects_.push_back(std::move(e));
}

void App::notify(EntityId id) {
  // Wrapped in update so that a call made outside any update is flushed at once.
  update([&](App& cx) { cx.push_effect(Effect{Effect::Kind::Notify, id, typeid(void), {}, {}}); });
}

void App::repaint(EntityId id) {
  update([&](App& cx) { cx.push_effect(Effect{Effect::Kind::Repaint, id, typeid(void), {}, {}}); });
}

void App::defer(std::function<void(App&)> f) {
  update([&](App& cx) { cx.push_effect(Effect{Effect::Kind::Defer, 0, typeid(void), {}, std::move(f)}); });
}

void App::flush_effects() {
  flushing_ = true;
  // Keeps updates made by handlers from bringing the count to zero; their effects join the queue
  // being drained.
  ++pending_updates_;
  for (;;) {
    // An index and a fresh size each round, because handlers append to this vector while it is
    // walked.
    while (effect_cursor_ < effects_.size()) {
      // Moved out first: an append may reallocate the vector under a reference.
      Effect e = std::move(effects_[effect_cursor_++]);
      switch (e.kind) {
        case Effect::Kind::Notify: {
          // Cleared before the observers run, so a notify made by one of them is queued anew.
          pending_notifies_.erase(e.id);
          for (auto& w : windows_)
            if (w->dependencies_.count(e.id)) {
              if (frame_meter_) w->note_frame_cause("notify", entity_type_name(e.id));
              w->refresh();
            }
          auto it = observers_.find(e.id);
          if (it == observers_.end()) break;
          // A copy, since an observer may add or cancel subscriptions. One added now waits for the
          // next notify; one cancelled now is skipped by its active flag.
          auto list = it->second;
          for (auto& h : list)
            if (h->active) h->fn(*this);
          break;
        }
        case Effect::Kind::Repaint:
          for (auto& w : windows_)
            if (w->dependencies_.count(e.id)) {
              if (frame_meter_) w->note_frame_cause("repaint", entity_type_name(e.id));
              w->repaint(e.id);
            }
          break;
        case Effect::Kind::Emit: {
          auto it = event_handlers_.find(e.id);
          if (it == event_handlers_.end()) break;
          auto list = it->second;
          for (auto& [type, h] : list)
            if (type == e.type && h->active) h->fn(*this, e.event.get());
          break;
        }
        case Effect::Kind::Defer:
          e.fn(*this);
          break;
        case Effect::Kind::Global: {
          for (auto& w : windows_)
            if (w->global_dependencies_.count(e.type)) {
              if (frame_meter_) w->note_frame_cause("global", e.type.name());
              w->refresh();
            }
          auto it = global_observers_.find(e.type);
          if (it == global_observers_.end()) break;
          auto list = it->second;
          for (auto& h : list)
            if (h->active) h->fn(*this);
          break;
        }
      }
    }
    effects_.clear();
    effect_cursor_ = 0;
    // Entities are released only with the queue drained, so effects already queued still find
    // them.
    if (drops_->dropped.empty()) break;
    release_dropped();
    // Release handlers and destructors may have queued effects or dropped more handles, which
    // calls for another round.
    if (effects_.empty() && drops_->dropped.empty()) break;
  }
  --pending_updates_;
  flushing_ = false;
}

void App::release_dropped() {
  while (!drops_->dropped.empty()) {
    EntityId id = drops_->dropped.front();
    drops_->dropped.erase(drops_->dropped.begin());
    auto it = entities_.find(id);
    // The id may be listed although its entity is already gone.
    if (it == entities_.end()) continue;
    // Taken out of the map before the handlers run: a lookup by id now fails, while box keeps the
    // object alive for them.
    std::unique_ptr<detail::EntityBox> box = std::move(it->second);
    entities_.erase(it);
    if (auto rh = release_handlers_.find(id); rh != release_handlers_.end()) {
      auto list = std::move(rh->second);
      release_handlers_.erase(rh);
      for (auto& h : list)
        if (h->active) h->fn(*this, box->ptr);
    }
    observers_.erase(id);
    event_handlers_.erase(id);
    box.reset();  // may drop further handles
  }
}

namespace {
template <class List, class H>
Subscription make_subscription(List* /*unused*/, std::shared_ptr<H> h) {
  std::weak_ptr<H> weak = h;
  return Subscription([weak] {
    // Cancelling only clears the flag; the entry and what its function captured stay until a later
    // registration on the same list prunes it. The weak pointer lets a subscription outlive the
    // list.
    if (auto s = weak.lock()) s->active = false;
  });
}
template <class V>
void prune(V& list) {
  std::erase_if(list, [](const auto& h) { return !h->active; });
}
}  // namespace

Subscription App::observe_entity(EntityId id, std::function<void(App&)> f) {
  auto h = std::make_shared<Observer>(Observer{true, std::move(f)});
  auto& list = observers_[id];
  prune(list);
  list.push_back(h);
  return make_subscription(&list, h);
}

Subscription App::subscribe_event_type(EntityId id, std::type_index type, std::function<void(App&, const void*)> f) {
  auto h = std::make_shared<EventHandler>(EventHandler{true, std::move(f)});
  auto& list = event_handlers_[id];
  std::erase_if(list, [](const auto& p) { return !p.second->active; });
  list.emplace_back(type, h);
  return make_subscription(&list, h);
}

Subscription App::observe_release_of(EntityId id, std::function<void(App&, void*)> f) {
  auto h = std::make_shared<ReleaseHandler>(ReleaseHandler{true, std::move(f)});
  auto& list = release_handlers_[id];
  prune(list);
  list.push_back(h);
  return make_subscription(&list, h);
}

Subscription App::observe_global_type(std::type_index type, std::function<void(App&)> f) {
  auto h = std::make_shared<Observer>(Observer{true, std::move(f)});
  auto& list = global_observers_[type];
  prune(list);
  list.push_back(h);
  return make_subscription(&list, h);
}

Task<void> App::timer(Duration d) {
  auto s = std::make_shared<detail::Oneshot<std::monostate>>();
  dispatcher_->dispatch_after(d, [s] {
    // The waiting task may have been dropped before the time is up.
    if (!s->is_cancelled()) s->set(std::monostate{});
  });
  return detail::from_oneshot<void>(std::move(s));
}

FocusHandle App::focus_handle() { return FocusHandle(focus_registry_->next++, focus_registry_); }

bool App::dispatch_to_app_handlers(const Action& action) {
  auto it = app_action_handlers_.find(action.type());
  if (it == app_action_handlers_.end()) return false;
  auto handlers = it->second;
  bool handled = false;
  update([&](App& cx) {
    // Newest first: with A and then B registered, B runs first, and A runs only if B sets
    // propagate_.
    for (auto hi = handlers.rbegin(); hi != handlers.rend(); ++hi) {
      // Handling an action stops it by default; a handler must ask for it to go on.
      cx.propagate_ = false;
      (*hi)(action, cx);
      if (!cx.propagate_) {
        handled = true;
        break;
      }
    }
  });
  propagate_ = false;
  return handled;
}

bool App::dispatch_action(const Action& action) {
  if (active_window_)
    if (Window* w = window(*active_window_)) return w->dispatch_action(action);
  return dispatch_to_app_handlers(action);
}

void App::bind_keys(std::vector<KeyBinding> bindings) { keymap_.add(std::move(bindings)); }
void App::clear_key_bindings() { keymap_.clear(); }

Result<WindowId> App::open_window(WindowOptions options, std::function<AnyView(Window&, App&)> build) {
  auto pw = platform_->open_window(options);
  if (!pw) return pw.error();
  // Changes reach the app through windows, so one made while none was open is picked up here.
  set_appearance(platform_->appearance());
  WindowId id = next_window_id_++;
  auto w = std::make_unique<Window>(*this, id, std::move(pw.value()), options);
  Window* raw = w.get();
  // Listed before build runs, so code in build can already find the window by its id.
  windows_.push_back(std::move(w));
  update([&](App& cx) {
    raw->replace_root(build(*raw, cx));
    if (options.focus) raw->activate();
  });
  return id;
}

std::vector<WindowId> App::windows() const {
  std::vector<WindowId> out;
  for (auto& w : windows_) out.push_back(w->id());
  return out;
}

Window* App::window(WindowId id) {
  for (auto& w : windows_)
    if (w->id() == id) return w.get();
  return nullptr;
}

std::optional<WindowId> App::active_window() const { return active_window_; }

bool App::update_window(WindowId id, const std::function<void(Window&, App&)>& f) {
  Window* w = window(id);
  if (!w) return false;
  update([&](App& cx) { f(*w, cx); });
  return true;
}

void App::close_window(WindowId id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w->id() == id; });
  if (it == windows_.end()) return;
  // Removed from the list before it is destroyed, so that nothing run by its destructor finds it
  // there. A second close of the same id returns above.
  std::unique_ptr<Window> w = std::move(*it);
  windows_.erase(it);
  if (active_window_ == id) active_window_.reset();
  // Destroyed inside an update, so the flush that follows can release entities only this window
  // held.
  update([&](App&) { w.reset(); });
  if (windows_.empty() && quit_on_last_window_) quit();
}

void App::window_closed(WindowId id) { close_window(id); }

void App::quit() { platform_->quit(); }

}  // namespace gui
