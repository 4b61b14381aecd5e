#pragma once
// The colour of a settings status dot: the fixed indigo when the thing works, the warning colour
// when it needs attention, `fg-faint` when it is absent.
#include <cstdint>

namespace settings {

enum class StatusTone : std::uint8_t { Blue = 0, Warning = 1, Faint = 2 };

}  // namespace settings
