#pragma once
// The clocks the transport reads, behind one seam so that tests can drive time by hand.

#include <chrono>
#include <memory>

namespace corvex::remote {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual std::chrono::system_clock::time_point wall() const = 0;
  // Waits on the monotonic clock for the whole duration (resuming after signals).
  virtual void sleep_for(std::chrono::nanoseconds d) const = 0;
};

// The real clocks; shared by everything that is not under test.
std::shared_ptr<const Clock> system_clock();

}  // namespace corvex::remote
