#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "state/chat/history.h"

using conversation_history::day_start;

namespace {

// Pins the local zone with a POSIX TZ text (no zone database needed).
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

constexpr std::int64_t kHour = 3'600'000, kDay = 86'400'000;

std::int64_t utc_ms(int y, int mo, int d, int h = 0, int mi = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  return static_cast<std::int64_t>(timegm(&t)) * 1000;
}

}  // namespace

TEST(DayStart, CalendarDaysInAFixedZone) {
  Zone plus2("XXT-2");  // two hours ahead of UTC
  struct Case {
    std::int64_t now;
    std::uint64_t days;
    std::int64_t want;
  };
  const Case cases[] = {
      // 2026-03-10 01:30 local is 2026-03-09 23:30 UTC; a day back is 2026-03-09 00:00 local.
      {utc_ms(2026, 3, 9, 23, 30), 1, utc_ms(2026, 3, 8, 22)},
      {utc_ms(2026, 3, 9, 23, 30), 0, utc_ms(2026, 3, 9, 22)},
      // Across a month end: 2026-03-02 less six days is 2026-02-24.
      {utc_ms(2026, 3, 2, 10) + 123, 6, utc_ms(2026, 2, 23, 22)},
      // Across a year end.
      {utc_ms(2026, 1, 1, 5), 1, utc_ms(2025, 12, 30, 22)},
      // Before 1970.
      {utc_ms(1969, 12, 31, 12), 0, utc_ms(1969, 12, 30, 22)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(day_start(c.now, c.days), c.want) << c.now << " " << c.days;
    EXPECT_EQ(day_start(c.now, c.days) % 1000, 0);
  }
}

TEST(DayStart, ClockChanges) {
  // Summer time starts at local midnight (second Sunday of March: 2026-03-08) and ends at 01:00
  // summer time on the first Sunday of November (2026-11-01), so that midnight happens twice.
  Zone zone("AAA3BBB,M3.2.0/0,M11.1.0/1");
  // Skipped midnight: 2026-03-08 12:00 local (15:00 UTC... summer time, UTC-2: 14:00 UTC).
  std::int64_t noon_mar8 = utc_ms(2026, 3, 8, 14);
  EXPECT_EQ(day_start(noon_mar8, 0), noon_mar8);
  EXPECT_EQ(day_start(noon_mar8 + kDay, 1), noon_mar8);
  // The day after is an ordinary one (summer time, UTC-2).
  EXPECT_EQ(day_start(noon_mar8 + kDay, 0), utc_ms(2026, 3, 9, 2));
  // Doubled midnight on 2026-11-01: 00:00 summer time (02:00 UTC) comes before 00:00 standard time.
  std::int64_t noon_nov1 = utc_ms(2026, 11, 1, 15);
  EXPECT_EQ(day_start(noon_nov1, 0), utc_ms(2026, 11, 1, 2));
  // At most 25 hours back on that day.
  EXPECT_LE(noon_nov1 - day_start(noon_nov1, 0), 25 * kHour);
}

TEST(DayStart, OutOfRangeFallsBack) {
  Zone utc("UTC0");
  EXPECT_EQ(day_start(10 * kDay, 3), 7 * kDay);
  // Days far beyond the calendar give the plain step back without overflowing.
  EXPECT_LE(day_start(0, ~std::uint64_t{0}), 0);
  EXPECT_EQ(day_start(INT64_MAX, 0), INT64_MAX);
}
