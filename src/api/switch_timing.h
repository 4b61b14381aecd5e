#pragma once
// The age of the switch mark (api::timing::mark_switch) for the "SWITCH" timing lines: none unless
// CX_TIMING is "1" and a mark at most 3000 ms old is set.
#include <optional>
#include <string_view>

namespace api::timing {
std::optional<double> since_switch_ms();
// Writes "SWITCH {ms} {text}" to standard error when since_switch_ms() gives a value.
void switch_line(std::string_view text);
}  // namespace api::timing
