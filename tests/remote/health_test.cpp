/*
 * Checks the host-health rules: how long to wait before a retry, the jitter that spreads those
 * waits, and when a host counts as stalled. The tests pass in their own times, so none of them
 * sleeps. The stall test carries one Health through a series of steps, each relying on the state
 * left by those before it.
 */
#include <gtest/gtest.h>

#include "remote/health.h"

using namespace corvex::remote::health;
using namespace std::chrono_literals;

// The full delay doubles from 1 s up to a cap of 30 s; half of it is fixed and the jitter, clamped
// to 0..1, scales the other half. Count 5 would give 32 s, is cut to 30 s, and so yields 15 s at
// zero jitter.
TEST(RetryDelay, Bounds) {
  EXPECT_EQ(retry_delay(0, 0.0), 500ms);
  EXPECT_EQ(retry_delay(0, 1.0), 1s);
  EXPECT_EQ(retry_delay(1, 0.0), 1s);
  EXPECT_EQ(retry_delay(4, 1.0), 16s);
  EXPECT_EQ(retry_delay(5, 0.0), 15s);
  EXPECT_EQ(retry_delay(40, 1.0), 30s);
  EXPECT_EQ(retry_delay(UINT32_MAX, 1.0), 30s);
  EXPECT_EQ(retry_delay(2, -3.0), 2s);
  EXPECT_EQ(retry_delay(2, 7.0), 4s);
  EXPECT_EQ(retry_delay(1, 0.5), 1500ms);
}

TEST(RetryDelay, JitterFromWallClock) {
  std::chrono::system_clock::time_point epoch{};
  EXPECT_EQ(jitter(epoch), 0.0);
  EXPECT_EQ(jitter(epoch - 5s), 0.0);
  // 1 ns within the second: 2654435761 % 1e6 = 435761.
  EXPECT_DOUBLE_EQ(jitter(epoch + 7s + 1ns), 0.435761);
  for (int i = 0; i < 1000; ++i) {
    double x = jitter(epoch + std::chrono::nanoseconds(i * 999'983));
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
}

TEST(Stalled, Rules) {
  Instant t0{};
  Health h;
  EXPECT_FALSE(is_stalled(h, t0));
  h.in_flight[0] = {t0, true};
  EXPECT_FALSE(is_stalled(h, t0 + 3999ms));
  EXPECT_TRUE(is_stalled(h, t0 + 4s));
  // Started before the last success: never counts.
  h.last_success = t0 + 1s;
  EXPECT_FALSE(is_stalled(h, t0 + 100s));
  // A start later than now never counts.
  h.in_flight[1] = {t0 + 200s, true};
  EXPECT_FALSE(is_stalled(h, t0 + 100s));
  // An upload that takes long does not make the host look stalled.
  h.in_flight[2] = {t0 + 2s, false};
  EXPECT_FALSE(is_stalled(h, t0 + 100s));
  h.in_flight[3] = {t0 + 2s, true};
  EXPECT_TRUE(is_stalled(h, t0 + 6s));
  record_success(h, 3, t0 + 7s);
  EXPECT_FALSE(is_stalled(h, t0 + 8s));
  record_failure(h, 2);
  // No request in flight qualifies at this point, so the answer comes from the recorded failure
  // itself.
  EXPECT_TRUE(is_stalled(h, t0 + 8s));
  EXPECT_EQ(h.failures, 1u);
  h.failures = UINT32_MAX;
  record_failure(h, 9);
  EXPECT_EQ(h.failures, UINT32_MAX);
  record_success(h, 9, t0 + 9s);
  EXPECT_FALSE(h.down);
  EXPECT_EQ(h.failures, 0u);
  EXPECT_FALSE(h.next_retry.has_value());
}
