#pragma once
// Unbounded multi-producer channels between the transport's threads and its callers.
//
// A channel is closed for the receiver when every `Sender` is gone, and for senders when the
// `Receiver` is gone. Sends never block. The receiver can block, block with a time-out, poll, or
// ask to be told (from the sending thread) that something arrived, which is how an Asio executor
// gets woken without a thread of its own.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvex::remote {

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> notify;  // called without the lock after every push or close

  void wake(std::unique_lock<std::mutex>& lock) {
    auto n = notify;
    lock.unlock();
    ready.notify_all();
    if (n) n();
  }
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {
    if (s_) {
      std::lock_guard lock(s_->mutex);
      ++s_->senders;
    }
  }
  Sender(const Sender& o) : Sender(o.s_) {}
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Sender() { reset(); }

  // False when the receiver is gone; the value is then dropped.
  bool send(T value) const {
    if (!s_) return false;
    std::unique_lock lock(s_->mutex);
    if (!s_->receiver_alive) return false;
    s_->items.push_back(std::move(value));
    s_->wake(lock);
    return true;
  }

  bool is_closed() const {
    if (!s_) return true;
    std::lock_guard lock(s_->mutex);
    return !s_->receiver_alive;
  }

  void reset() {
    if (!s_) return;
    std::unique_lock lock(s_->mutex);
    bool last = --s_->senders == 0;
    if (last) {
      s_->wake(lock);
    } else {
      lock.unlock();
    }
    s_.reset();
  }

  explicit operator bool() const { return s_ != nullptr; }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

enum class RecvStatus { Item, Timeout, Closed };

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&& o) noexcept : s_(std::move(o.s_)) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      reset();
      s_ = std::move(o.s_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { reset(); }

  // Blocks until an item arrives; none once the channel is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(s_->mutex);
    s_->ready.wait(lock, [&] { return !s_->items.empty() || s_->senders == 0; });
    return pop(lock);
  }

  // Waits at most `timeout`; `status` tells a time-out from a closed channel.
  template <typename Rep, typename Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout, RecvStatus* status = nullptr) {
    std::unique_lock lock(s_->mutex);
    bool woke = s_->ready.wait_for(lock, timeout, [&] { return !s_->items.empty() || s_->senders == 0; });
    auto item = pop(lock);
    if (status) *status = item ? RecvStatus::Item : (woke ? RecvStatus::Closed : RecvStatus::Timeout);
    return item;
  }

  std::optional<T> try_recv(RecvStatus* status = nullptr) {
    std::unique_lock lock(s_->mutex);
    auto item = pop(lock);
    if (status) *status = item ? RecvStatus::Item : (s_->senders == 0 ? RecvStatus::Closed : RecvStatus::Timeout);
    return item;
  }

  // True when nothing is queued and no sender is left.
  bool is_finished() const {
    std::lock_guard lock(s_->mutex);
    return s_->items.empty() && s_->senders == 0;
  }

  void set_notify(std::function<void()> notify) {
    std::lock_guard lock(s_->mutex);
    s_->notify = std::move(notify);
  }

  // Closes the channel for senders and drops what is queued.
  void reset() {
    if (!s_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(s_->mutex);
      s_->receiver_alive = false;
      s_->notify = nullptr;
      dropped.swap(s_->items);
    }
    s_.reset();
  }

  explicit operator bool() const { return s_ != nullptr; }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>&) {
    if (s_->items.empty()) return std::nullopt;
    std::optional<T> item(std::move(s_->items.front()));
    s_->items.pop_front();
    return item;
  }

  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace corvex::remote
