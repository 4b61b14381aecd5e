#include "remote/health.h"

#include <algorithm>
#include <limits>

namespace corvex::remote::health {

bool is_stalled(const Health& h, Instant now) {
  if (h.down) return true;
  for (const auto& [id, f] : h.in_flight) {
    if (!f.counts_for_stall || f.started > now) continue;
    auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - f.started);
    if (waited.count() < 4) continue;
    if (!h.last_success || f.started > *h.last_success) return true;
  }
  return false;
}

void record_success(Health& h, uint64_t id, Instant now) {
  h.in_flight.erase(id);
  h.last_success = now;
  h.down = false;
  h.failures = 0;
  h.next_retry.reset();
}

void record_failure(Health& h, uint64_t id) {
  h.in_flight.erase(id);
  h.down = true;
  if (h.failures != std::numeric_limits<uint32_t>::max()) ++h.failures;
}

std::chrono::nanoseconds retry_delay(uint32_t n, double x) {
  int64_t base = int64_t{1} << std::min<uint32_t>(n, 16);
  base = std::min<int64_t>(base, 30);
  if (!(x >= 0.0)) x = 0.0;  // also NaN
  x = std::min(x, 1.0);
  auto half = std::chrono::nanoseconds(base * 1'000'000'000LL / 2);
  auto part = std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(base) * x / 2.0 * 1e9));
  return half + part;
}

double jitter(std::chrono::system_clock::time_point wall) {
  auto since = wall.time_since_epoch();
  if (since.count() < 0) return 0.0;
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000LL;
  uint32_t v = static_cast<uint32_t>(nanos) * 2654435761u;
  return static_cast<double>(v % 1'000'000u) / 1'000'000.0;
}

}  // namespace corvex::remote::health
