#pragma once
// Entities: state objects owned by the App, reached through handles.
//
//   gui::Entity<Counter> c = app.new_entity<Counter>([](gui::Context<Counter>&) { return Counter{}; });
//   c.update(app, [](Counter& me, gui::Context<Counter>& cx) { ++me.n; cx.notify(); });
//   int n = c.read(app).n;
//
// `Entity<T>` is strong (reference counted); `WeakEntity<T>` is weak. When the last strong handle
// goes the entity is released at the end of the current effect cycle: release observers run, then
// the value is destroyed (and the subscriptions it holds with it). Handles are main-thread only.
#include <utility>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace gui {

class App;
class AsyncApp;
template <class T>
class Context;

using EntityId = uint64_t;

namespace detail {
// Where strong handles report that they are all gone.
struct DropQueue {
  std::vector<EntityId> dropped;
};
// Shared by every strong handle of one entity.
struct EntityRef {
  EntityId id;
  void* value;
  std::weak_ptr<DropQueue> drops;
  ~EntityRef() {
    if (auto q = drops.lock()) q->dropped.push_back(id);
  }
};
// While a window builds its frame, the entities read: the window is drawn again when one of them
// notifies, so what a frame shows of an entity cannot go stale because nothing declared it.
inline thread_local std::vector<EntityId>* frame_reads = nullptr;
// The same for globals: a frame that read one is drawn again when it changes.
inline thread_local std::vector<std::type_index>* frame_global_reads = nullptr;
template <class F, class T>
using UpdateResult = std::invoke_result_t<F&, T&, Context<T>&>;
}  // namespace detail

template <class T>
class WeakEntity;

template <class T>
class Entity {
 public:
  Entity() = default;
  explicit Entity(std::shared_ptr<detail::EntityRef> ref) : ref_(std::move(ref)) {}

  EntityId id() const { return ref_ ? ref_->id : 0; }
  explicit operator bool() const { return bool(ref_); }

  const T& read(const App&) const {
    if (detail::frame_reads) detail::frame_reads->push_back(ref_->id);
    return *static_cast<const T*>(ref_->value);
  }
  // Mutable access; effects (notifications, events) are delivered when the outermost update ends.
  template <class F>
  detail::UpdateResult<F, T> update(App& cx, F&& f) const;

  WeakEntity<T> downgrade() const;
  bool operator==(const Entity& o) const { return id() == o.id(); }

  const std::shared_ptr<detail::EntityRef>& ref() const { return ref_; }

 private:
  std::shared_ptr<detail::EntityRef> ref_;
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  WeakEntity(std::weak_ptr<detail::EntityRef> ref, EntityId id) : ref_(std::move(ref)), id_(id) {}

  EntityId id() const { return id_; }
  std::optional<Entity<T>> upgrade() const {
    if (auto r = ref_.lock()) return Entity<T>(std::move(r));
    return std::nullopt;
  }
  bool is_released() const { return ref_.expired(); }

  // Updates the entity when it is still there. Returns false (void `f`) or none when the entity
  // was released ("entity released"), or when the app is gone (AsyncApp).
  template <class F>
  auto update(App& cx, F&& f) const;
  template <class F>
  auto update(AsyncApp& cx, F&& f) const;
  template <class F>
  auto read_with(const App& cx, F&& f) const -> std::optional<std::invoke_result_t<F&, const T&>> {
    if (auto e = upgrade()) return f(e->read(cx));
    return std::nullopt;
  }

  bool operator==(const WeakEntity& o) const { return id_ == o.id_; }

 private:
  std::weak_ptr<detail::EntityRef> ref_;
  EntityId id_ = 0;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  return WeakEntity<T>(ref_, id());
}

// A subscription of an observer or event handler; unsubscribes when dropped.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& o) noexcept : unsubscribe_(std::exchange(o.unsubscribe_, {})) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      unsubscribe_ = std::exchange(o.unsubscribe_, {});
    }
    return *this;
  }
  ~Subscription() { reset(); }
  void reset() {
    if (auto f = std::exchange(unsubscribe_, {})) f();
  }
  // Keeps the subscription for as long as its target lives.
  void detach() { unsubscribe_ = {}; }

 private:
  std::function<void()> unsubscribe_;
};

}  // namespace gui
