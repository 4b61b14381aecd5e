/*
 * Queues work for one main thread and hands background work to a pool of threads. Posted tasks and
 * timers wait under one mutex until `run_ready` moves those that are due into a batch and runs it;
 * `timeout` reads the same state to say how long the loop may sleep. The pool keeps a separate
 * queue and lock.
 */
#include "gui/loop_dispatcher.h"

#include <algorithm>

namespace gui {

ThreadPool::ThreadPool(unsigned threads) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency() - 1);
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([s = state_] {
      for (;;) {
        Runnable r;
        {
          std::unique_lock lock(s->mutex);
          s->cv.wait(lock, [&] { return s->stop || !s->queue.empty(); });
          // Reached with an empty queue only after `stop`, so tasks already queued still run
          // before the thread ends.
          if (s->queue.empty()) return;
          r = std::move(s->queue.front());
          s->queue.pop_front();
        }
        r();
      }
    });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->cv.notify_all();
  for (auto& t : threads_) {
    // A thread cannot join itself; once detached, it goes on with its own reference to the state.
    if (t.get_id() == std::this_thread::get_id()) t.detach();  // destroyed by its own task
    else t.join();
  }
}

void ThreadPool::post(Runnable r) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(r));
  }
  state_->cv.notify_one();
}

namespace {
struct TimerLater {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // Reversed, since the standard heap puts the largest first: the earliest `due` comes to the
    // front, and equal times run in order of `seq`.
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

LoopDispatcher::LoopDispatcher(std::function<void()> wake)
    : main_thread_(std::this_thread::get_id()), wake_(std::move(wake)) {}

LoopDispatcher::~LoopDispatcher() = default;

bool LoopDispatcher::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void LoopDispatcher::dispatch_on_main(Runnable r) {
  {
    std::lock_guard lock(mutex_);
    main_queue_.push_back(std::move(r));
  }
  if (wake_) wake_();
}

void LoopDispatcher::dispatch_after(Duration delay, Runnable r) {
  std::lock_guard lock(mutex_);
  timers_.push_back({Clock::now() + delay, timer_seq_++, std::move(r)});
  std::push_heap(timers_.begin(), timers_.end(), TimerLater{});
}

void LoopDispatcher::dispatch_background(Runnable r) { pool_.post(std::move(r)); }

void LoopDispatcher::run_ready() {
  std::deque<Runnable> batch;
  {
    std::lock_guard lock(mutex_);
    // Tasks run after the lock is released, so they may post more; those wait for the next call.
    batch.swap(main_queue_);
    Instant now = Clock::now();
    while (!timers_.empty() && timers_.front().due <= now) {
      std::pop_heap(timers_.begin(), timers_.end(), TimerLater{});
      batch.push_back(std::move(timers_.back().run));
      timers_.pop_back();
    }
  }
  for (auto& r : batch) r();
}

std::optional<Duration> LoopDispatcher::timeout() const {
  std::lock_guard lock(mutex_);
  if (!main_queue_.empty()) return Duration::zero();
  if (timers_.empty()) return std::nullopt;
  // A timer 3 ms overdue gives zero, not -3 ms.
  return std::max(Duration::zero(), std::chrono::duration_cast<Duration>(timers_.front().due - Clock::now()));
}

}  // namespace gui
