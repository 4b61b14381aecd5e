#include <gtest/gtest.h>

#include <cstdlib>
#include <climits>
#include <ctime>

#include "state/relative_time.h"

using relative_time::month_day;
using relative_time::short_age;

namespace {

// Dates are local: the tests pin the zone with a POSIX TZ text (no zone database needed).
class Zone {
 public:
  explicit Zone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Zone() {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

constexpr std::int64_t kMin = 60'000, kHour = 3'600'000, kDay = 86'400'000;
// 2026-06-15 12:00:00 UTC
constexpr std::int64_t kJune15 = 1'781'524'800'000;

}  // namespace

TEST(ShortAge, Steps) {
  Zone utc("UTC0");
  struct Case {
    std::int64_t ago;
    const char* text;
  } cases[] = {
      {-1, "now"}, {59'999, "now"}, {kMin, "1m"}, {59 * kMin + 59'999, "59m"}, {kHour, "1h"},
      {kDay, "1d"}, {7 * kDay, "1w"}, {34 * kDay, "4w"}, {35 * kDay, "May 11"}, {40 * kDay, "May 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(short_age(kJune15 - c.ago, kJune15), c.text) << c.ago;
}

TEST(ShortAge, YearShownAcrossNewYear) {
  Zone utc("UTC0");
  std::int64_t jan20 = 1'768'910'400'000;  // 2026-01-20 12:00 UTC
  EXPECT_EQ(short_age(jan20 - 36 * kDay, jan20), "Dec 15, 2025");
}

TEST(Dates, LocalTime) {
  // 2026-06-15 23:30 UTC is already the 16th thirteen hours east; both texts agree on it.
  Zone east("XYZ-13");
  std::int64_t late = kJune15 + 11 * kHour + 30 * kMin;
  EXPECT_EQ(month_day(late), "Jun 16");
  EXPECT_EQ(short_age(late, late + 40 * kDay), "Jun 16");
  Zone utc("UTC0");
  EXPECT_EQ(month_day(late), "Jun 15");
}

TEST(ShortAge, NextChangeIsWhenTheTextFirstReadsDifferently) {
  Zone utc("UTC0");
  const std::int64_t then = kJune15;
  for (std::int64_t age : {std::int64_t{-5'000}, std::int64_t{0}, std::int64_t{59'999}, 5 * kMin + 7, 3 * kHour, 2 * kDay + 1, 20 * kDay}) {
    SCOPED_TRACE(age);
    auto next = relative_time::next_change_ms(then, then + age);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, then + age);
    EXPECT_EQ(short_age(then, *next - 1), short_age(then, then + age));
    EXPECT_NE(short_age(then, *next), short_age(then, then + age));
  }
  EXPECT_FALSE(relative_time::next_change_ms(then, then + 40 * kDay)) << "a date stands";

  // Formatting an age remembers its change; the change is taken once, when due.
  relative_time::take_due(INT64_MAX);  // forgets what other tests formatted
  short_age(then, then + 5 * kMin);
  EXPECT_FALSE(relative_time::take_due(then + 6 * kMin - 1));
  EXPECT_TRUE(relative_time::take_due(then + 6 * kMin));
  EXPECT_FALSE(relative_time::take_due(then + 6 * kMin));
}
