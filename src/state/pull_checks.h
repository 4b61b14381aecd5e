#pragma once
// The plain rules of the checks views: the order check states are listed in and the words and
// icon names that stand for each state.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "api/records/checks.h"

namespace pull_checks {

// Failed 0, cancelled 1, running 2, queued 3, passed 4, skipped 5: worst first.
std::uint8_t state_rank(api::CheckRunState state);

// The positions 0..n-1 of `checks` sorted by state rank, the hub's order kept within a state.
std::vector<std::size_t> display_order(std::span<const api::PullRequestCheck> checks);

// "passed", "failed", "cancelled", "running", "queued", "skipped".
std::string_view state_word(api::CheckRunState state);
// The icon that marks the state; cancelled shares failed's.
std::string_view state_icon(api::CheckRunState state);

}  // namespace pull_checks
