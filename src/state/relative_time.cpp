#include "state/relative_time.h"

#include <array>
#include <atomic>
#include <climits>
#include <ctime>
#include <string_view>

namespace relative_time {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Civil {
  long long year;
  unsigned month;  // 1..12
  unsigned day;
};

// Days since the epoch to a proleptic Gregorian date (valid over the whole 64-bit range we use).
Civil civil_from_days(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {m <= 2 ? y + 1 : y, m, d};
}

long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

Civil utc_date(std::int64_t ms) { return civil_from_days(floor_div(ms, 86'400'000)); }

// The local date with the system's time zone; instants the C library cannot convert read as UTC.
Civil local_date(std::int64_t ms) {
  long long secs = floor_div(ms, 1000);
  auto t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (static_cast<long long>(t) != secs || !localtime_r(&t, &tm)) return utc_date(ms);
  return {tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)};
}

std::string format(const Civil& c) { return std::string(kMonths[c.month - 1]) + " " + std::to_string(c.day); }

std::atomic<std::int64_t> g_next_change{INT64_MAX};

void remember_change(std::int64_t at) {
  std::int64_t held = g_next_change.load(std::memory_order_relaxed);
  while (at < held && !g_next_change.compare_exchange_weak(held, at, std::memory_order_relaxed)) {
  }
}

// `now - then`, saturating: the ages that matter are small, and a wild clock must not overflow.
std::int64_t elapsed(std::int64_t then_ms, std::int64_t now_ms) {
  if (now_ms >= 0 && then_ms < 0 && now_ms > INT64_MAX + then_ms) return INT64_MAX;
  if (now_ms < 0 && then_ms > 0 && now_ms < INT64_MIN + then_ms) return INT64_MIN;
  return now_ms - then_ms;
}

}  // namespace

std::optional<std::int64_t> next_change_ms(std::int64_t then_ms, std::int64_t now_ms) {
  const std::int64_t d = elapsed(then_ms, now_ms);
  // Each text holds until the next whole unit ("now", an age in the future too, until a minute);
  // past five weeks the date stands.
  std::int64_t until = 0;
  if (d <= 59'999) until = 60'000;
  else if (d <= 3'599'999) until = (d / 60'000 + 1) * 60'000;
  else if (d <= 86'399'999) until = (d / 3'600'000 + 1) * 3'600'000;
  else if (d <= 604'799'999) until = (d / 86'400'000 + 1) * 86'400'000;
  else if (d <= 3'023'999'999) until = (d / 604'800'000 + 1) * 604'800'000;
  else return std::nullopt;
  if (then_ms > INT64_MAX - until) return std::nullopt;
  return then_ms + until;
}

bool take_due(std::int64_t now_ms) {
  std::int64_t held = g_next_change.load(std::memory_order_relaxed);
  if (held == INT64_MAX || held > now_ms) return false;
  return g_next_change.compare_exchange_strong(held, INT64_MAX, std::memory_order_relaxed);
}

std::string short_age(std::int64_t then_ms, std::int64_t now_ms) {
  if (auto at = next_change_ms(then_ms, now_ms)) remember_change(*at);
  const std::int64_t d = elapsed(then_ms, now_ms);
  if (d <= 59'999) return "now";
  if (d <= 3'599'999) return std::to_string(d / 60'000) + "m";
  if (d <= 86'399'999) return std::to_string(d / 3'600'000) + "h";
  if (d <= 604'799'999) return std::to_string(d / 86'400'000) + "d";
  if (d <= 3'023'999'999) return std::to_string(d / 604'800'000) + "w";
  Civil then = local_date(then_ms), now = local_date(now_ms);
  std::string text = format(then);
  if (then.year != now.year) text += ", " + std::to_string(then.year);
  return text;
}

std::string month_day(std::int64_t ms) { return format(local_date(ms)); }

}  // namespace relative_time
