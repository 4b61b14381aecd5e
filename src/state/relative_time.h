#pragma once
// Compact ages ("now", "5m", "3h", "2d", "1w", then a date) and month-and-day dates.
#include <cstdint>
#include <optional>
#include <string>

namespace relative_time {

// `then` and `now` in milliseconds since the Unix epoch. Past 35 days the local date of `then`,
// with its year when that differs from the local year of `now`.
std::string short_age(std::int64_t then_ms, std::int64_t now_ms);
// The local date as "Mar 5".
std::string month_day(std::int64_t ms);

// The first time (ms since the epoch) after `now_ms` at which `short_age(then_ms, ...)` reads
// differently; none once it shows a date.
std::optional<std::int64_t> next_change_ms(std::int64_t then_ms, std::int64_t now_ms);

// Every age `short_age` formats is remembered with the time its text changes, so that whatever
// shows ages is drawn again then and not before. True once the earliest remembered change is due
// at `now_ms`; the memory is then cleared for the ages the next frame formats (any thread).
bool take_due(std::int64_t now_ms);

}  // namespace relative_time
