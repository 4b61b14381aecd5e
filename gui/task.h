#pragma once
// Tasks: C++20 coroutines that run on the main thread.
//
//   gui::Task<int> load(gui::AsyncApp cx) { auto v = co_await cx.background_spawn([] { return 42; }); co_return v; }
//
// A Task owns its coroutine. Dropping it cancels the coroutine: it is never resumed again and its
// frame (with every Task it was awaiting) is destroyed. `detach()` lets it run to its end.
// A task starts when it is spawned (`cx.spawn`), detached or first awaited. Every resumption comes
// from the main thread's queue, never from inside another task's code, so dropping a task from
// within itself is safe: it ends at its next suspension point.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "gui/platform.h"

namespace gui {

template <class T>
class Task;

namespace detail {

struct TaskCore {
  std::coroutine_handle<> handle;
  std::shared_ptr<TaskCore> continuation;  // the task awaiting this one
  std::function<void()> on_done;
  bool started = false;
  bool running = false;
  bool done = false;
  bool cancelled = false;  // dropped: never resume again
  bool detached = false;

  // Resumes the coroutine unless it finished or was cancelled.
  static void resume(std::shared_ptr<TaskCore> core);
};

// The dispatcher of the main thread of the running App (set by App; null without one).
std::shared_ptr<Dispatcher> main_dispatcher();
void set_main_dispatcher(std::shared_ptr<Dispatcher> d);
// Posts `core->resume()` to the main thread.
void schedule(std::shared_ptr<TaskCore> core);
void schedule_with(const std::shared_ptr<Dispatcher>& d, std::shared_ptr<TaskCore> core);
// Detached tasks still suspended when the App goes are destroyed with it.
void register_detached(const std::shared_ptr<TaskCore>& core);
void unregister_detached(TaskCore* core);
void destroy_detached_tasks();

struct PromiseBase {
  std::shared_ptr<TaskCore> core = std::make_shared<TaskCore>();

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept;
    void await_resume() noexcept {}
    std::shared_ptr<TaskCore> core;
  };
  FinalAwaiter final_suspend() noexcept { return {core}; }
  void unhandled_exception() noexcept { std::terminate(); }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object();
  void return_void() {}
};

// Suspends the current task, or destroys it when it was cancelled while running.
// Returns false when the coroutine is gone and the caller must not touch it.
template <class P>
bool suspend_checked(std::coroutine_handle<P> h) {
  if (h.promise().core->cancelled) {
    h.destroy();
    return false;
  }
  return true;
}

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h), core_(h.promise().core) {
    core_->handle = h;
  }
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})), core_(std::move(o.core_)) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
      core_ = std::move(o.core_);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  // An already finished task.
  static Task ready() requires std::is_void_v<T>;
  template <class U = T>
  static Task ready(U value) requires(!std::is_void_v<T>);

  // Cancels the task (the same as dropping it).
  void reset() {
    if (!h_) return;
    core_->cancelled = true;
    core_->continuation.reset();
    if (core_->running) {
      // Dropped from inside its own code: the frame destroys itself at its next suspension.
      core_->handle = {};
    } else {
      h_.destroy();
    }
    h_ = {};
    core_.reset();
  }

  // Lets the task run to its end on its own.
  void detach() {
    if (!h_) return;
    core_->detached = true;
    detail::register_detached(core_);
    if (!core_->started) {
      core_->started = true;
      detail::schedule(core_);
    }
    h_ = {};
    core_.reset();
  }

  bool valid() const { return bool(h_); }
  bool is_ready() const { return h_ && core_->done; }
  // The result of a finished task (is_ready()), moved out.
  T take() requires(!std::is_void_v<T>) { return std::move(*h_.promise().value); }

  // Starts a task that has not started yet, on the main thread's queue.
  void start() {
    if (h_ && !core_->started) {
      core_->started = true;
      detail::schedule(core_);
    }
  }

  const std::shared_ptr<detail::TaskCore>& core() const { return core_; }

  struct Awaiter {
    Task* task;
    bool await_ready() const noexcept { return task->core_->done; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      if (!detail::suspend_checked(h)) return true;
      auto& child = task->core_;
      if (!child->started) {
        child->started = true;
        detail::TaskCore::resume(child);
        // The child's code may have dropped this task (the awaiter): end it here.
        if (h.promise().core->cancelled) {
          h.destroy();
          return true;
        }
        if (child->done) return false;
      }
      child->continuation = h.promise().core;
      return true;
    }
    T await_resume() {
      if constexpr (!std::is_void_v<T>) return std::move(*task->h_.promise().value);
    }
    ~Awaiter() {
      // The awaiting coroutine is going away: the child must not resume it.
      if (task && task->core_) task->core_->continuation.reset();
    }
  };
  Awaiter operator co_await() & { return Awaiter{this}; }
  Awaiter operator co_await() && { return Awaiter{this}; }

 private:
  std::coroutine_handle<promise_type> h_;
  std::shared_ptr<detail::TaskCore> core_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

// A value that arrives once, possibly from another thread, and that one task awaits.
template <class T>
struct Oneshot {
  std::mutex mutex;
  std::optional<T> value;
  std::shared_ptr<TaskCore> waiter;
  std::shared_ptr<Dispatcher> dispatcher;
  bool cancelled = false;

  void set(T v) {
    std::shared_ptr<TaskCore> w;
    std::shared_ptr<Dispatcher> d;
    {
      std::lock_guard lock(mutex);
      value.emplace(std::move(v));
      w = std::move(waiter);
      d = dispatcher;
    }
    if (w && d) schedule_with(d, std::move(w));
  }
  bool is_cancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }

  struct Awaiter {
    std::shared_ptr<Oneshot> s;
    bool await_ready() {
      std::lock_guard lock(s->mutex);
      return s->value.has_value();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      if (!suspend_checked(h)) return true;
      std::lock_guard lock(s->mutex);
      if (s->value) return false;
      s->waiter = h.promise().core;
      s->dispatcher = main_dispatcher();
      return true;
    }
    T await_resume() { return std::move(*s->value); }
  };

  // Marks the oneshot cancelled when the awaiting task's frame goes.
  struct CancelGuard {
    std::shared_ptr<Oneshot> s;
    ~CancelGuard() {
      std::lock_guard lock(s->mutex);
      s->cancelled = true;
      s->waiter.reset();
    }
  };

  // (Named awaiters throughout: GCC 12 mishandles temporaries in `co_return co_await`.)
  static Task<T> wait(std::shared_ptr<Oneshot> s) {
    CancelGuard guard{s};
    Awaiter awaiter{s};
    T value = co_await awaiter;
    co_return value;
  }
};

template <class T>
using VoidToMonostate = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

}  // namespace detail

template <class T>
Task<T> Task<T>::ready() requires std::is_void_v<T> {
  co_return;
}

template <class T>
template <class U>
Task<T> Task<T>::ready(U value) requires(!std::is_void_v<T>) {
  co_return std::move(value);
}

// Runs two tasks together and finishes with the first that finishes; the other is cancelled.
// A `void` task's result is `std::monostate`: `co_await race(rx.recv(), cx.timer(1s))`.
template <class A, class B>
Task<std::variant<detail::VoidToMonostate<A>, detail::VoidToMonostate<B>>> race(Task<A> a, Task<B> b);

namespace detail {
struct RaceAwaiter {
  const std::shared_ptr<TaskCore>& a;
  const std::shared_ptr<TaskCore>& b;
  bool await_ready() const noexcept { return a->done || b->done; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    if (!suspend_checked(h)) return true;
    std::weak_ptr<TaskCore> self = h.promise().core;
    auto wake = [self] {
      if (auto s = self.lock()) schedule(std::move(s));
    };
    a->on_done = wake;
    b->on_done = wake;
    return true;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

template <class A, class B>
Task<std::variant<detail::VoidToMonostate<A>, detail::VoidToMonostate<B>>> race(Task<A> a, Task<B> b) {
  using Result = std::variant<detail::VoidToMonostate<A>, detail::VoidToMonostate<B>>;
  a.start();
  b.start();
  while (!a.is_ready() && !b.is_ready()) {
    detail::RaceAwaiter awaiter{a.core(), b.core()};
    co_await awaiter;
  }
  if (a.is_ready()) {
    if constexpr (std::is_void_v<A>) {
      Result r(std::in_place_index<0>, std::monostate{});
      co_return r;
    } else {
      Result r(std::in_place_index<0>, a.take());
      co_return r;
    }
  }
  if constexpr (std::is_void_v<B>) {
    Result r(std::in_place_index<1>, std::monostate{});
    co_return r;
  } else {
    Result r(std::in_place_index<1>, b.take());
    co_return r;
  }
}

}  // namespace gui
