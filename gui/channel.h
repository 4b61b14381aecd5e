#pragma once
// Unbounded multi-producer channels. Senders may be used from any thread; the receiving end is
// awaited by a task on the main thread (`co_await rx.recv()`) or polled (`rx.try_recv()`).
// `recv()` yields none once every sender is gone and the queue is empty.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "gui/task.h"

namespace gui {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::shared_ptr<TaskCore> waiter;
  std::shared_ptr<Dispatcher> dispatcher;

  void wake_locked(std::unique_lock<std::mutex>& lock) {
    auto w = std::move(waiter);
    auto d = dispatcher;
    lock.unlock();
    if (w && d) schedule_with(d, std::move(w));
  }
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) { ++s_->senders; }
  Sender(const Sender& o) : s_(o.s_) {
    std::lock_guard lock(s_->mutex);
    ++s_->senders;
  }
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Sender() { close(); }

  // False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!s_) return false;
    std::unique_lock lock(s_->mutex);
    if (!s_->receiver_alive) return false;
    s_->queue.push_back(std::move(value));
    s_->wake_locked(lock);
    return true;
  }
  bool is_closed() const {
    if (!s_) return true;
    std::lock_guard lock(s_->mutex);
    return !s_->receiver_alive;
  }
  // Drops this sender now; the receiver ends once every sender is gone.
  void close() {
    if (!s_) return;
    std::unique_lock lock(s_->mutex);
    auto s = std::move(s_);
    if (--s->senders == 0) s->wake_locked(lock);
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    release();
    s_ = std::move(o.s_);
    return *this;
  }
  ~Receiver() { release(); }

  std::optional<T> try_recv() {
    std::lock_guard lock(s_->mutex);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // True when every sender is gone and nothing is left to receive.
  bool is_finished() const {
    std::lock_guard lock(s_->mutex);
    return s_->senders == 0 && s_->queue.empty();
  }

  // The next value; none when the channel is finished. Awaited on the main thread. The receiver
  // must outlive the returned task.
  Task<std::optional<T>> recv() { return recv_impl(s_); }

 private:
  struct RecvAwaiter {
    std::shared_ptr<detail::ChannelState<T>> s;
    bool await_ready() {
      std::lock_guard lock(s->mutex);
      return !s->queue.empty() || s->senders == 0;
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      if (!detail::suspend_checked(h)) return true;
      std::lock_guard lock(s->mutex);
      if (!s->queue.empty() || s->senders == 0) return false;
      s->waiter = h.promise().core;
      s->dispatcher = detail::main_dispatcher();
      return true;
    }
    void await_resume() {}
  };

  static Task<std::optional<T>> recv_impl(std::shared_ptr<detail::ChannelState<T>> s) {
    std::optional<T> result;
    for (;;) {
      {
        std::lock_guard lock(s->mutex);
        if (!s->queue.empty()) {
          result.emplace(std::move(s->queue.front()));
          s->queue.pop_front();
          break;
        }
        if (s->senders == 0) break;
      }
      RecvAwaiter awaiter{s};
      co_await awaiter;
    }
    co_return result;
  }

  void release() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->receiver_alive = false;
    s_->queue.clear();
    s_->waiter.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto s = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace gui
