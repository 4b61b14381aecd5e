#pragma once
// A Dispatcher for a real event loop: a main-thread queue and timers on the steady clock, and a
// thread pool. The platform's loop waits for its next event with `timeout()` and calls
// `run_ready()` each time round; `wake` (set by the platform) must interrupt that wait from any
// thread (SDL: push a user event).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gui/platform.h"

namespace gui {

class ThreadPool {
 public:
  explicit ThreadPool(unsigned threads = 0);  // 0: one per core, less one, at least two
  ~ThreadPool();
  void post(Runnable r);
  std::size_t thread_count() const { return threads_.size(); }

 private:
  // Shared with the threads: the pool may be destroyed by a task of its own (the task held the
  // last reference to the pool's owner); that thread then outlives the pool.
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Runnable> queue;
    bool stop = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

class LoopDispatcher : public Dispatcher {
 public:
  explicit LoopDispatcher(std::function<void()> wake);
  ~LoopDispatcher() override;

  bool is_main_thread() const override;
  void dispatch_on_main(Runnable r) override;
  void dispatch_after(Duration delay, Runnable r) override;
  void dispatch_background(Runnable r) override;
  Instant now() const override { return Clock::now(); }

  // Main thread: runs everything posted so far and every timer that is due.
  void run_ready();
  // How long the loop may sleep: until the next timer, or none (forever) when there is none.
  std::optional<Duration> timeout() const;

 private:
  std::thread::id main_thread_;
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::deque<Runnable> main_queue_;
  struct Timer {
    Instant due;
    uint64_t seq;
    Runnable run;
  };
  std::vector<Timer> timers_;  // a heap on (due, seq)
  uint64_t timer_seq_ = 0;
  ThreadPool pool_;
};

}  // namespace gui
