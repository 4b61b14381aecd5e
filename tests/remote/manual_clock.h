/*
 * Gives code under test a steady time that moves only through advance() and sleep_for(), and a
 * wall time that only set_wall() changes. One mutex guards the state, so a test thread can move
 * the clock while another reads it.
 */
#pragma once
// A clock the test moves by hand; sleeping only records the wait and moves the clock on.

#include <mutex>
#include <vector>

#include "remote/clock.h"

namespace corvex::test {

class ManualClock final : public remote::Clock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    std::lock_guard lock(m_);
    return now_;
  }
  std::chrono::system_clock::time_point wall() const override {
    std::lock_guard lock(m_);
    return wall_;
  }
  void sleep_for(std::chrono::nanoseconds d) const override {
    std::function<void()> hook;
    {
      std::lock_guard lock(m_);
      sleeps_.push_back(d);
      now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
      // Copied under the lock but called after it is released: a hook that calls advance() or
      // now() would otherwise lock the same non-recursive mutex twice.
      hook = on_sleep_;
    }
    if (hook) hook();
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(m_);
    now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
  }
  void set_wall(std::chrono::system_clock::time_point t) {
    std::lock_guard lock(m_);
    wall_ = t;
  }
  std::vector<std::chrono::nanoseconds> sleeps() const {
    std::lock_guard lock(m_);
    return sleeps_;
  }
  void on_sleep(std::function<void()> f) {
    std::lock_guard lock(m_);
    on_sleep_ = std::move(f);
  }

 private:
  mutable std::mutex m_;
  // Mutable because sleep_for() is const yet moves the time on.
  mutable std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  std::chrono::system_clock::time_point wall_{std::chrono::seconds(1'700'000'000) + std::chrono::nanoseconds(123'456'789)};
  mutable std::vector<std::chrono::nanoseconds> sleeps_;
  std::function<void()> on_sleep_;
};

}  // namespace corvex::test
