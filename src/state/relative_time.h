#pragma once
// Compact ages ("now", "5m", "3h", "2d", "1w", then a date) and month-and-day dates.
#include <cstdint>
#include <string>

namespace relative_time {

// `then` and `now` in milliseconds since the Unix epoch. Past 35 days the local date of `then`,
// with its year when that differs from the local year of `now`.
std::string short_age(std::int64_t then_ms, std::int64_t now_ms);
// The local date as "Mar 5".
std::string month_day(std::int64_t ms);

}  // namespace relative_time
