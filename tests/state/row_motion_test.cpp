/*
 * Walks one RowMotion through a series of instants counted from a single start time, so every
 * deadline and generation can be checked exactly, without waiting.
 */
#include <gtest/gtest.h>

#include "state/row_motion.h"

using namespace row_motion;
using namespace std::chrono_literals;

TEST(RowMotion, TrackPruneAndDeadlines) {
  RowMotion m;
  Instant t0 = Clock::now();
  track(m, {}, {}, t0);
  EXPECT_EQ(m.generation, 0u);
  EXPECT_FALSE(next_deadline(m));

  track(m, {{"a", 1}}, {{"b", 12.5f}}, t0);
  EXPECT_EQ(m.generation, 1u);
  // The move mark ends after 240 ms and the state mark after 600 ms, so the nearest deadline is
  // the move's.
  EXPECT_EQ(next_deadline(m), t0 + 240ms);
  track(m, {{"a", 2}}, {}, t0 + 100ms);  // the later mark replaces the earlier one
  EXPECT_EQ(m.state_marks.at("a").tag, 2);
  EXPECT_EQ(m.state_marks.at("a").generation, 2u);
  EXPECT_EQ(m.state_marks.at("a").deadline, t0 + 700ms);

  EXPECT_FALSE(prune(m, t0 + 239ms));
  EXPECT_TRUE(prune(m, t0 + 240ms));  // a deadline equal to now has passed
  EXPECT_TRUE(m.move_marks.empty());
  EXPECT_EQ(next_deadline(m), t0 + 700ms);
  EXPECT_TRUE(prune(m, t0 + 1s));
  EXPECT_FALSE(next_deadline(m));
}
