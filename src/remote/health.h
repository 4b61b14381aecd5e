#pragma once
// Health of one host as seen by its connection: what is in flight, when the host last answered, and
// how many exchanges in a row failed. Pure bookkeeping; the gate that uses it is Connection::send.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

namespace corvex::remote::health {

using Instant = std::chrono::steady_clock::time_point;

struct InFlight {
  Instant started;
  // Exchanges that send a body are uploads: their length says nothing about the host's health.
  bool counts_for_stall = true;
};

struct Health {
  std::optional<Instant> last_success;
  std::optional<Instant> next_retry;
  std::map<uint64_t, InFlight> in_flight;
  uint64_t next_id = 0;
  uint32_t failures = 0;
  bool down = false;
};

struct HealthSnapshot {
  std::optional<Instant> last_success;
  bool stalled = false;
};

bool is_stalled(const Health& h, Instant now);
void record_success(Health& h, uint64_t id, Instant now);
void record_failure(Health& h, uint64_t id);

// Half to all of min(2^min(n, 16), 30) seconds; x in [0, 1] picks the point (clamped).
std::chrono::nanoseconds retry_delay(uint32_t n, double x);

// The jitter of the back-off, from the nanoseconds of the wall clock's current second.
double jitter(std::chrono::system_clock::time_point wall);

}  // namespace corvex::remote::health
