/*
 * Finds where a local calendar day began. day_start takes the local date of the instant, steps
 * back in whole dates, and has midnight turn the result into an instant and verify it; step_back
 * supplies a purely arithmetic answer whenever a stage gives up.
 */
#include "state/chat/history.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>

namespace conversation_history {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// Far beyond any date the calendar functions handle.
constexpr std::uint64_t kMaxDays = 100'000'000;

// Saturates at the smallest int64 instead of overflowing; the limit on days keeps the product
// within 8.64e15, so the multiplication fits.
std::int64_t step_back(std::int64_t now_ms, std::uint64_t days) {
  if (days > kMaxDays) return std::numeric_limits<std::int64_t>::min();
  std::int64_t back = static_cast<std::int64_t>(days) * kDayMs;
  if (now_ms < std::numeric_limits<std::int64_t>::min() + back) return std::numeric_limits<std::int64_t>::min();
  return now_ms - back;
}

// The instant at which local time reads `date` 00:00:00 with the given DST flag, if it does.
std::optional<std::time_t> midnight(const std::tm& date, int isdst) {
  std::tm t{};
  t.tm_year = date.tm_year;
  t.tm_mon = date.tm_mon;
  t.tm_mday = date.tm_mday;
  t.tm_isdst = isdst;
  std::time_t at = std::mktime(&t);
  if (at == static_cast<std::time_t>(-1) && t.tm_year != date.tm_year) return std::nullopt;
  // mktime shifts a time that is skipped or has the wrong DST flag, so converting back is the
  // deciding test: a result reading 01:00 is rejected.
  std::tm back{};
  if (!localtime_r(&at, &back)) return std::nullopt;
  if (back.tm_year != date.tm_year || back.tm_mon != date.tm_mon || back.tm_mday != date.tm_mday || back.tm_hour != 0 ||
      back.tm_min != 0 || back.tm_sec != 0)
    return std::nullopt;
  return at;
}

}  // namespace

std::int64_t day_start(std::int64_t now_ms, std::uint64_t days_back) {
  std::int64_t fallback = step_back(now_ms, days_back);
  if (days_back > kMaxDays) return fallback;
  // Rounds down where division truncates towards zero: -1500 ms gives -1 - 1 = -2 s.
  std::int64_t secs = now_ms / 1000 - (now_ms % 1000 < 0 ? 1 : 0);
  std::time_t now = static_cast<std::time_t>(secs);
  std::tm local{};
  if (!localtime_r(&now, &local)) return fallback;
  // Beyond the years the calendar types hold.
  if (local.tm_year < -30000 || local.tm_year > 30000) return fallback;

  using namespace std::chrono;
  year_month_day today{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                       day{static_cast<unsigned>(local.tm_mday)}};
  // Subtracts dates, not 24-hour spans, so days of 23 or 25 hours do no harm: 1 March 2024 less
  // one is 29 February.
  year_month_day target{sys_days{today} - days{static_cast<std::int64_t>(days_back)}};
  if (!target.ok()) return fallback;
  std::tm date{};
  date.tm_year = static_cast<int>(target.year()) - 1900;
  date.tm_mon = static_cast<int>(static_cast<unsigned>(target.month())) - 1;
  date.tm_mday = static_cast<int>(static_cast<unsigned>(target.day()));

  std::optional<std::time_t> best;
  for (int isdst : {0, 1}) {
    if (auto at = midnight(date, isdst); at && (!best || *at < *best)) best = at;
  }
  if (!best) return fallback;
  return static_cast<std::int64_t>(*best) * 1000;
}

}  // namespace conversation_history
