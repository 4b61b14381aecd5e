#pragma once
// Short-lived marks on list rows whose state changed or that moved, for their animations.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace row_motion {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

inline constexpr std::chrono::milliseconds kStateMarkLife{600};
inline constexpr std::chrono::milliseconds kMoveMarkLife{240};

struct StateMark {
  std::uint8_t tag = 0;
  Instant deadline;
  std::uint64_t generation = 0;
};

struct MoveMark {
  float displacement = 0;  // previous vertical position minus the new one, in pixels
  Instant deadline;
  std::uint64_t generation = 0;
};

struct RowMotion {
  std::uint64_t generation = 0;
  std::map<std::string, StateMark> state_marks;
  std::map<std::string, MoveMark> move_marks;
};

void track(RowMotion& m, const std::vector<std::pair<std::string, std::uint8_t>>& states,
           const std::vector<std::pair<std::string, float>>& moves, Instant now);
// Removes the marks whose deadline is not after `now`; true when one went.
bool prune(RowMotion& m, Instant now);
std::optional<Instant> next_deadline(const RowMotion& m);

}  // namespace row_motion
