#pragma once
// Local calendar-day boundaries for cutting a list of conversations into days by the user's
// own clock.
#include <cstdint>

namespace conversation_history {

// Epoch milliseconds of the local midnight that began the calendar day `days_back` days before
// the local date of `now_ms`. The earlier instant when that midnight occurs twice; a plain
// 24-hour step back from now when it is skipped or cannot be resolved.
std::int64_t day_start(std::int64_t now_ms, std::uint64_t days_back);

}  // namespace conversation_history
