#pragma once
// Multi-producer channels between the transport's threads and its callers.
//
// A channel is closed for the receiver when every `Sender` is gone, and for senders when the
// `Receiver` is gone. Sends never block. The receiver can block, block with a time-out, poll, or
// ask to be told (from the sending thread) that something arrived, which is how an Asio executor
// gets woken without a thread of its own.
//
// Each item may carry a weight (its bytes). A sender that reads from a host checks the weight
// queued and, above its limit, stops reading until the receiver has taken enough: the channel
// itself never refuses an item, so the bound is the reader's.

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
  std::condition_variable room;  // signalled when the receiver takes a weighed item or goes
  std::deque<std::pair<T, size_t>> items;  // each with its weight
  size_t weight = 0;                       // of the queued items
  size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> notify;  // called without the lock after every push or close
  // Called once, without the lock, when the weight falls to `room_mark` or the receiver goes.
  std::function<void()> on_room;
  size_t room_mark = 0;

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
  bool send(T value, size_t weight = 0) const {
    if (!s_) return false;
    std::unique_lock lock(s_->mutex);
    if (!s_->receiver_alive) return false;
    s_->items.emplace_back(std::move(value), weight);
    s_->weight += weight;
    s_->wake(lock);
    return true;
  }

  // The weight of the items the receiver has not taken yet.
  size_t queued_weight() const {
    if (!s_) return 0;
    std::lock_guard lock(s_->mutex);
    return s_->weight;
  }

  // Calls `wake` once when no more than `mark` is queued or the receiver is gone: at once (on
  // this thread) when that is already so, else from the receiver's thread. Replaces an earlier one.
  void when_room(size_t mark, std::function<void()> wake) const {
    if (!s_) return wake();
    {
      std::lock_guard lock(s_->mutex);
      if (s_->receiver_alive && s_->weight > mark) {
        s_->on_room = std::move(wake);
        s_->room_mark = mark;
        return;
      }
    }
    wake();
  }

  // Blocks until no more than `mark` is queued or the receiver is gone; false when `timeout` passed first.
  template <typename Rep, typename Period>
  bool wait_room(size_t mark, std::chrono::duration<Rep, Period> timeout) const {
    if (!s_) return true;
    std::unique_lock lock(s_->mutex);
    return s_->room.wait_for(lock, timeout, [&] { return !s_->receiver_alive || s_->weight <= mark; });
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
    std::deque<std::pair<T, size_t>> dropped;
    std::function<void()> room;
    {
      std::lock_guard lock(s_->mutex);
      s_->receiver_alive = false;
      s_->notify = nullptr;
      dropped.swap(s_->items);
      s_->weight = 0;
      room.swap(s_->on_room);
    }
    s_->room.notify_all();
    s_.reset();
    if (room) room();
  }

  explicit operator bool() const { return s_ != nullptr; }

 private:
  // Takes the front item; unlocks before telling a sender waiting for room.
  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (s_->items.empty()) return std::nullopt;
    std::optional<T> item(std::move(s_->items.front().first));
    size_t weight = s_->items.front().second;
    s_->items.pop_front();
    if (weight == 0) return item;
    s_->weight -= weight;
    std::function<void()> room;
    if (s_->on_room && s_->weight <= s_->room_mark) room.swap(s_->on_room);
    lock.unlock();
    s_->room.notify_all();
    if (room) room();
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
