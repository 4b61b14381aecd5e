#include "remote/clock.h"

#include <thread>

namespace corvex::remote {
namespace {
class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds d) const override {
    // sleep_until on the monotonic clock already resumes with the remaining time after a signal.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + d);
  }
};
}  // namespace

std::shared_ptr<const Clock> system_clock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace corvex::remote
