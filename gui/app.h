#pragma once
// The application: entities, globals, effects, executors, windows, actions and key bindings.
#include <any>
#include <cassert>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "gui/action.h"
#include "gui/assets.h"
#include "gui/channel.h"
#include "gui/entity.h"
#include "gui/focus.h"
#include "gui/keymap.h"
#include "gui/platform.h"
#include "gui/task.h"

namespace gui {

class Window;
class AnyView;
using WindowId = uint64_t;

namespace detail {
struct EntityBox {
  virtual ~EntityBox() = default;
  virtual const std::type_info& type() const = 0;
  void* ptr = nullptr;
  bool leased = false;
};
template <class T>
struct TypedBox : EntityBox {
  template <class... A>
  explicit TypedBox(A&&... a) : value(std::forward<A>(a)...) { ptr = &value; }
  const std::type_info& type() const override { return typeid(T); }
  T value;
};
template <class Fn>
struct Handler {
  bool active = true;
  Fn fn;
};
template <class T>
struct HasEventType {
  template <class U> static auto test(int) -> typename U::Event;
  template <class U> static void test(...);
  using type = decltype(test<T>(0));
};
template <class R>
using Monostated = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
template <class R>
Task<R> from_oneshot(std::shared_ptr<Oneshot<Monostated<R>>> s);
}  // namespace detail

// A handle to the App for tasks: copyable, and it knows when the App is gone.
class AsyncApp {
 public:
  AsyncApp() = default;
  AsyncApp(App* app, std::weak_ptr<void> alive) : app_(app), alive_(std::move(alive)) {}
  bool alive() const { return app_ && !alive_.expired(); }
  App* app() const { return alive() ? app_ : nullptr; }

  // Runs `f(App&)` in an update; false / none when the App is gone.
  template <class F>
  auto update(F&& f) const;
  template <class F>
  auto background_spawn(F f) const;
  Task<void> timer(Duration d) const;
  template <class F>
  auto spawn(F f) const;

 private:
  App* app_ = nullptr;
  std::weak_ptr<void> alive_;
};

// Posts work to the main thread from any thread; does nothing once the App is gone.
class MainThreadPoster {
 public:
  MainThreadPoster() = default;
  MainThreadPoster(std::weak_ptr<Dispatcher> d, AsyncApp app) : d_(std::move(d)), app_(std::move(app)) {}
  void post(std::function<void(App&)> f) const;

 private:
  std::weak_ptr<Dispatcher> d_;
  AsyncApp app_;
};

template <class T>
struct Reservation {
  EntityId id = 0;
  std::shared_ptr<detail::EntityRef> ref;
};

class App {
 public:
  explicit App(std::unique_ptr<Platform> platform);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  Platform& platform() { return *platform_; }
  TextSystem& text_system() { return platform_->text_system(); }
  Dispatcher& dispatcher() { return *dispatcher_; }
  Instant now() const { return dispatcher_->now(); }

  // ---- entities
  template <class T, class F>
  Entity<T> new_entity(F&& build);
  // Reserves an id first, for entities that must know their own handle before they exist.
  template <class T>
  Reservation<T> reserve_entity();
  template <class T, class F>
  Entity<T> insert_entity(Reservation<T> reservation, F&& build);
  template <class T, class F>
  detail::UpdateResult<F, T> update_entity(const Entity<T>& entity, F&& f);
  // Runs `f(App&)`; effects are flushed when the outermost update ends.
  template <class F>
  auto update(F&& f) -> std::invoke_result_t<F&, App&>;
  void notify(EntityId id);
  void repaint(EntityId id);
  // Runs `f` at the end of the current effect cycle (after the effects queued before it).
  void defer(std::function<void(App&)> f);
  std::size_t entity_count() const { return entities_.size(); }

  // Observers of an entity's notify; event handlers of an entity's events; release observers.
  Subscription observe_entity(EntityId id, std::function<void(App&)> f);
  template <class E>
  Subscription subscribe_entity(EntityId id, std::function<void(App&, const E&)> f);
  Subscription observe_release_of(EntityId id, std::function<void(App&, void*)> f);
  template <class E>
  void emit_from(EntityId id, E event);

  // ---- globals
  template <class G>
  void set_global(G value);
  template <class G>
  bool has_global() const { return globals_.count(typeid(G)) != 0; }
  template <class G>
  const G& global() const {
    if (auto* reads = detail::frame_global_reads; reads && (reads->empty() || reads->back() != typeid(G)))
      reads->push_back(typeid(G));
    return *std::any_cast<G>(&globals_.at(typeid(G)));
  }
  template <class G>
  G& global_mut() { return *std::any_cast<G>(&globals_.at(typeid(G))); }
  // Updates a global (made with its default when missing) and notifies its observers.
  template <class G, class F>
  auto update_global(F&& f);
  template <class G>
  Subscription observe_global(std::function<void(App&)> f) { return observe_global_type(typeid(G), std::move(f)); }
  Subscription observe_global_type(std::type_index type, std::function<void(App&)> f);

  // ---- tasks
  // Runs `f(AsyncApp) -> Task<R>` on the main thread.
  template <class F>
  auto spawn(F f);
  // Runs `f() -> R` on the thread pool; awaiting gives R on the main thread. Dropped before it
  // started, the work does not run.
  template <class F>
  auto background_spawn(F f) -> Task<std::invoke_result_t<F&>>;
  Task<void> timer(Duration d);
  AsyncApp to_async() { return AsyncApp(this, alive_); }
  MainThreadPoster main_thread_poster() { return MainThreadPoster(dispatcher_, to_async()); }

  // ---- focus
  FocusHandle focus_handle();

  // ---- actions and key bindings
  ActionRegistry& actions() { return actions_; }
  // An application-wide handler: runs when the action reaches the app, with or without windows.
  template <class A>
  void on_action(std::function<void(const A&, App&)> f) {
    app_action_handlers_[typeid(A)].push_back([f = std::move(f)](const Action& a, App& cx) { f(static_cast<const A&>(a), cx); });
  }
  // Dispatches to the active window's focused element (and up), else to the app's handlers.
  // Returns whether someone handled it.
  bool dispatch_action(const Action& action);
  // Called by a handler that did not handle the action: dispatch goes on to the next handler.
  void propagate() { propagate_ = true; }
  bool dispatch_to_app_handlers(const Action& action);

  Keymap& keymap() { return keymap_; }
  void bind_keys(std::vector<KeyBinding> bindings);
  void clear_key_bindings();
  Duration key_sequence_timeout() const { return sequence_timeout_; }
  void set_key_sequence_timeout(Duration d) { sequence_timeout_ = d; }

  // ---- windows
  // Opens a window whose root view `build(Window&, App&)` makes.
  Result<WindowId> open_window(WindowOptions options, std::function<AnyView(Window&, App&)> build);
  std::vector<WindowId> windows() const;
  Window* window(WindowId id);
  std::optional<WindowId> active_window() const;
  // Runs `f(Window&, App&)` on a window; false when it is gone.
  bool update_window(WindowId id, const std::function<void(Window&, App&)>& f);
  void close_window(WindowId id);
  // Whether the app quits when its last window closes (the default) or keeps running. The one
  // switch for it: the platform's loop never quits by itself.
  void set_quit_when_last_window_closes(bool quit) { quit_on_last_window_ = quit; }
  void quit();

  // ---- application services
  // The program's assets, for the app and for the platform's renderer (icons drawn by path).
  void set_asset_source(std::shared_ptr<AssetSource> assets) {
    platform_->set_asset_source(assets);
    assets_ = std::move(assets);
  }
  // The program's assets; null until one is installed.
  const std::shared_ptr<AssetSource>& asset_source() const { return assets_; }
  // Runs when the desktop asks a running app to show itself again (a second launch).
  void on_reopen(std::function<void(App&)> f) { reopen_ = std::move(f); }
  void reopen() {
    if (reopen_) update(reopen_);
  }
  // The desktop's light or dark appearance, and its changes.
  Appearance appearance() const { return appearance_; }
  void set_appearance(Appearance a);
  Subscription observe_appearance(std::function<void(App&)> f) { return observe_global_type(typeid(Appearance), std::move(f)); }
  // The desktop asks for no motion: animations show a still frame and ask for no more.
  void set_reduced_motion(bool reduced);
  bool reduced_motion() const { return reduced_motion_; }
  // The frame meter: each window counts the frames it draws and what asked for each (a view's
  // notify by its type, an animation by its element id, input, a resize), and once a second a
  // window prints "FRAMES window N: F/s ..." to standard error. On from the start when
  // CX_FRAME_METER is "1".
  void set_frame_meter(bool on);
  bool frame_meter() const { return frame_meter_; }
  // The type name of an entity (for the frame meter); empty when it is gone.
  std::string entity_type_name(EntityId id) const;

  // Shuts the app down: drops every window and entity (for tests; the destructor does it too).
  void shutdown();

 private:
  template <class T>
  friend class Context;
  friend class Window;

  struct Effect {
    enum class Kind { Notify, Repaint, Emit, Defer, Global } kind;
    EntityId id = 0;
    std::type_index type = typeid(void);
    std::shared_ptr<void> event;
    std::function<void(App&)> fn;
  };
  using Observer = detail::Handler<std::function<void(App&)>>;
  using EventHandler = detail::Handler<std::function<void(App&, const void*)>>;
  using ReleaseHandler = detail::Handler<std::function<void(App&, void*)>>;

  void begin_update() { ++pending_updates_; }
  void end_update();
  void flush_effects();
  void release_dropped();
  void push_effect(Effect e);
  Subscription subscribe_event_type(EntityId id, std::type_index type, std::function<void(App&, const void*)> f);
  std::shared_ptr<detail::EntityRef> make_ref(EntityId id);
  void window_closed(WindowId id);

  std::unique_ptr<Platform> platform_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<detail::DropQueue> drops_ = std::make_shared<detail::DropQueue>();
  std::unordered_map<EntityId, std::unique_ptr<detail::EntityBox>> entities_;
  EntityId next_entity_id_ = 1;
  int pending_updates_ = 0;
  bool flushing_ = false;
  std::vector<Effect> effects_;
  std::size_t effect_cursor_ = 0;
  std::unordered_map<EntityId, bool> pending_notifies_;
  std::unordered_map<EntityId, std::vector<std::shared_ptr<Observer>>> observers_;
  std::unordered_map<EntityId, std::vector<std::pair<std::type_index, std::shared_ptr<EventHandler>>>> event_handlers_;
  std::unordered_map<EntityId, std::vector<std::shared_ptr<ReleaseHandler>>> release_handlers_;
  std::unordered_map<std::type_index, std::any> globals_;
  std::unordered_map<std::type_index, std::vector<std::shared_ptr<Observer>>> global_observers_;
  std::shared_ptr<FocusRegistry> focus_registry_ = std::make_shared<FocusRegistry>();

  ActionRegistry actions_;
  std::unordered_map<std::type_index, std::vector<std::function<void(const Action&, App&)>>> app_action_handlers_;
  bool propagate_ = false;
  Keymap keymap_;
  Duration sequence_timeout_ = std::chrono::seconds(1);

  std::vector<std::unique_ptr<Window>> windows_;
  WindowId next_window_id_ = 1;
  std::optional<WindowId> active_window_;
  bool quit_on_last_window_ = true;
  std::shared_ptr<AssetSource> assets_;
  std::function<void(App&)> reopen_;
  bool reduced_motion_ = false;
  bool frame_meter_ = false;
  Task<void> frame_meter_task_;
  Appearance appearance_ = Appearance::Dark;
  bool shut_down_ = false;
};

// The context of an entity's update: the App plus the entity being updated.
template <class T>
class Context {
 public:
  Context(App& app, WeakEntity<T> self) : app_(app), self_(std::move(self)) {}
  operator App&() { return app_; }
  App& app() { return app_; }

  EntityId entity_id() const { return self_.id(); }
  WeakEntity<T> weak_entity() const { return self_; }
  Entity<T> entity() const { return *self_.upgrade(); }

  // The entity changed: its observers run and the windows that show it redraw.
  void notify() { app_.notify(self_.id()); }
  // Only what its `gui::repaintable` parts paint changed: the windows that show it redraw those
  // parts alone, or everything where they cannot. Its observers do not run.
  void repaint() { app_.repaint(self_.id()); }
  template <class E>
  void emit(E event) { app_.emit_from(self_.id(), std::move(event)); }

  // f(T& me, Entity<U> other, Context<T>&) after each notify of `other`.
  template <class U, class F>
  Subscription observe(const Entity<U>& other, F f);
  // f(T& me, Entity<U> emitter, const E& event, Context<T>&) for each event E of `emitter`.
  // E defaults to U::Event when U declares one.
  template <class E = void, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F f);
  // f(T& me, U& released, App&) just before `other` is destroyed.
  template <class U, class F>
  Subscription observe_release(const Entity<U>& other, F f);
  // f(T& me, App&) just before this entity is destroyed.
  template <class F>
  Subscription on_release(F f);
  // f(T& me, Context<T>&) whenever global G changes.
  template <class G, class F>
  Subscription observe_global(F f);
  // f(T& me, Context<T>&) at the end of the current effect cycle, if the entity still exists.
  template <class F>
  void defer(F f);

  // f(WeakEntity<T>, AsyncApp) -> Task<R>, run on the main thread. The function object is kept
  // alive for as long as the task runs, so it may capture by value.
  template <class F>
  auto spawn(F f);
  template <class F>
  auto background_spawn(F f) { return app_.background_spawn(std::move(f)); }
  Task<void> timer(Duration d) { return app_.timer(d); }

  template <class U, class F>
  Entity<U> new_entity(F&& build) { return app_.new_entity<U>(std::forward<F>(build)); }
  FocusHandle focus_handle() { return app_.focus_handle(); }

  // ---- forwarded App services
  template <class G>
  const G& global() const { return app_.global<G>(); }
  template <class G>
  void set_global(G v) { app_.set_global(std::move(v)); }

 private:
  App& app_;
  WeakEntity<T> self_;
};

// ============================================================ implementation

template <class T>
template <class F>
detail::UpdateResult<F, T> Entity<T>::update(App& cx, F&& f) const {
  return cx.update_entity(*this, std::forward<F>(f));
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& cx, F&& f) const {
  using R = detail::UpdateResult<F, T>;
  auto e = upgrade();
  if constexpr (std::is_void_v<R>) {
    if (!e) return false;
    e->update(cx, std::forward<F>(f));
    return true;
  } else {
    if (!e) return std::optional<R>();
    return std::optional<R>(e->update(cx, std::forward<F>(f)));
  }
}

template <class T>
template <class F>
auto WeakEntity<T>::update(AsyncApp& cx, F&& f) const {
  using R = detail::UpdateResult<F, T>;
  if (App* app = cx.app()) return update(*app, std::forward<F>(f));
  if constexpr (std::is_void_v<R>)
    return false;
  else
    return std::optional<R>();
}

inline std::shared_ptr<detail::EntityRef> App::make_ref(EntityId id) {
  auto ref = std::make_shared<detail::EntityRef>();
  ref->id = id;
  ref->value = nullptr;
  ref->drops = drops_;
  return ref;
}

template <class T>
Reservation<T> App::reserve_entity() {
  EntityId id = next_entity_id_++;
  return Reservation<T>{id, make_ref(id)};
}

template <class T, class F>
Entity<T> App::insert_entity(Reservation<T> r, F&& build) {
  begin_update();
  Context<T> cx(*this, WeakEntity<T>(r.ref, r.id));
  auto box = std::make_unique<detail::TypedBox<T>>(build(cx));
  r.ref->value = box->ptr;
  entities_[r.id] = std::move(box);
  Entity<T> e(std::move(r.ref));
  end_update();
  return e;
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  return insert_entity(reserve_entity<T>(), std::forward<F>(build));
}

template <class T, class F>
detail::UpdateResult<F, T> App::update_entity(const Entity<T>& entity, F&& f) {
  auto& box = entities_.at(entity.id());
  assert(!box->leased && "an entity is updated while it is already being updated");
  box->leased = true;
  begin_update();
  Context<T> cx(*this, entity.downgrade());
  struct Done {
    App& app;
    detail::EntityBox& box;
    ~Done() {
      box.leased = false;
      app.end_update();
    }
  } done{*this, *box};
  return f(*static_cast<T*>(box->ptr), cx);
}

template <class F>
auto App::update(F&& f) -> std::invoke_result_t<F&, App&> {
  begin_update();
  struct Done {
    App& app;
    ~Done() { app.end_update(); }
  } done{*this};
  return f(*this);
}

template <class E>
Subscription App::subscribe_entity(EntityId id, std::function<void(App&, const E&)> f) {
  return subscribe_event_type(id, typeid(E), [f = std::move(f)](App& cx, const void* e) { f(cx, *static_cast<const E*>(e)); });
}

template <class E>
void App::emit_from(EntityId id, E event) {
  update([&](App& cx) {
    cx.push_effect(Effect{Effect::Kind::Emit, id, typeid(E), std::make_shared<E>(std::move(event)), {}});
  });
}

template <class G>
void App::set_global(G value) {
  update([&](App& cx) {
    cx.globals_[typeid(G)] = std::move(value);
    cx.push_effect(Effect{Effect::Kind::Global, 0, typeid(G), {}, {}});
  });
}

template <class G, class F>
auto App::update_global(F&& f) {
  if (!has_global<G>()) globals_[typeid(G)] = G{};
  return update([&](App& cx) {
    cx.push_effect(Effect{Effect::Kind::Global, 0, typeid(G), {}, {}});
    return f(cx.global_mut<G>(), cx);
  });
}

namespace detail {
template <class R>
Task<R> from_oneshot(std::shared_ptr<Oneshot<Monostated<R>>> s) {
  if constexpr (std::is_void_v<R>) {
    Task<std::monostate> t = Oneshot<std::monostate>::wait(std::move(s));
    co_await t;
  } else {
    Task<R> t = Oneshot<R>::wait(std::move(s));
    R value = co_await t;
    co_return value;
  }
}
}  // namespace detail

template <class F>
auto App::background_spawn(F f) -> Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  using M = detail::Monostated<R>;
  auto s = std::make_shared<detail::Oneshot<M>>();
  dispatcher_->dispatch_background([s, f = std::move(f)]() mutable {
    if (s->is_cancelled()) return;
    if constexpr (std::is_void_v<R>) {
      f();
      s->set(std::monostate{});
    } else {
      s->set(f());
    }
  });
  return detail::from_oneshot<R>(std::move(s));
}

template <class F>
auto App::spawn(F f) {
  using TaskType = std::invoke_result_t<F&, AsyncApp>;
  using R = typename TaskType::value_type;
  auto keep = [](F f, AsyncApp cx) -> Task<R> {
    TaskType t = f(cx);
    if constexpr (std::is_void_v<R>) {
      co_await t;
    } else {
      R value = co_await t;
      co_return value;
    }
  };
  Task<R> t = keep(std::move(f), to_async());
  t.start();
  return t;
}

template <class T>
template <class F>
auto Context<T>::spawn(F f) {
  using TaskType = std::invoke_result_t<F&, WeakEntity<T>, AsyncApp>;
  using R = typename TaskType::value_type;
  auto keep = [](F f, WeakEntity<T> self, AsyncApp cx) -> Task<R> {
    TaskType t = f(self, cx);
    if constexpr (std::is_void_v<R>) {
      co_await t;
    } else {
      R value = co_await t;
      co_return value;
    }
  };
  Task<R> t = keep(std::move(f), self_, app_.to_async());
  t.start();
  return t;
}

template <class F>
auto AsyncApp::update(F&& f) const {
  using R = std::invoke_result_t<F&, App&>;
  App* a = app();
  if constexpr (std::is_void_v<R>) {
    if (!a) return false;
    a->update(std::forward<F>(f));
    return true;
  } else {
    if (!a) return std::optional<R>();
    return std::optional<R>(a->update(std::forward<F>(f)));
  }
}

template <class F>
auto AsyncApp::background_spawn(F f) const {
  return app_->background_spawn(std::move(f));
}

inline Task<void> AsyncApp::timer(Duration d) const { return app_->timer(d); }

template <class F>
auto AsyncApp::spawn(F f) const {
  return app_->spawn(std::move(f));
}

template <class T>
template <class U, class F>
Subscription Context<T>::observe(const Entity<U>& other, F f) {
  WeakEntity<T> self = self_;
  WeakEntity<U> weak_other = other.downgrade();
  return app_.observe_entity(other.id(), [self, weak_other, f = std::move(f)](App& cx) mutable {
    auto o = weak_other.upgrade();
    if (!o) return;
    self.update(cx, [&](T& me, Context<T>& c) { f(me, *o, c); });
  });
}

template <class T>
template <class E, class U, class F>
Subscription Context<T>::subscribe(const Entity<U>& emitter, F f) {
  using Ev = std::conditional_t<std::is_void_v<E>, typename detail::HasEventType<U>::type, E>;
  static_assert(!std::is_void_v<Ev>, "name the event type: cx.subscribe<Event>(emitter, f)");
  WeakEntity<T> self = self_;
  WeakEntity<U> weak_emitter = emitter.downgrade();
  return app_.template subscribe_entity<Ev>(
      emitter.id(), [self, weak_emitter, f = std::move(f)](App& cx, const Ev& e) mutable {
        auto em = weak_emitter.upgrade();
        if (!em) return;
        self.update(cx, [&](T& me, Context<T>& c) { f(me, *em, e, c); });
      });
}

template <class T>
template <class U, class F>
Subscription Context<T>::observe_release(const Entity<U>& other, F f) {
  WeakEntity<T> self = self_;
  return app_.observe_release_of(other.id(), [self, f = std::move(f)](App& cx, void* value) mutable {
    self.update(cx, [&](T& me, Context<T>&) { f(me, *static_cast<U*>(value), cx); });
  });
}

template <class T>
template <class F>
Subscription Context<T>::on_release(F f) {
  return app_.observe_release_of(self_.id(), [f = std::move(f)](App& cx, void* value) mutable {
    f(*static_cast<T*>(value), cx);
  });
}

template <class T>
template <class G, class F>
Subscription Context<T>::observe_global(F f) {
  WeakEntity<T> self = self_;
  return app_.observe_global<G>([self, f = std::move(f)](App& cx) mutable {
    self.update(cx, [&](T& me, Context<T>& c) { f(me, c); });
  });
}

template <class T>
template <class F>
void Context<T>::defer(F f) {
  WeakEntity<T> self = self_;
  app_.defer([self, f = std::move(f)](App& cx) mutable { self.update(cx, f); });
}

}  // namespace gui
