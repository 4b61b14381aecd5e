/*
 * Maps a check's state to its rank, word and icon name, and orders lists of checks by that rank.
 * The switches have no default case; the return after each one serves values outside the
 * enumerators, which get rank 5, "queued" and "clock".
 */
#include "state/pull_checks.h"

#include <algorithm>
#include <numeric>

namespace pull_checks {

using api::CheckRunState;

std::uint8_t state_rank(CheckRunState state) {
  switch (state) {
    case CheckRunState::Failed: return 0;
    case CheckRunState::Cancelled: return 1;
    case CheckRunState::Running: return 2;
    case CheckRunState::Queued: return 3;
    case CheckRunState::Passed: return 4;
    case CheckRunState::Skipped: return 5;
  }
  return 5;
}

std::vector<std::size_t> display_order(std::span<const api::PullRequestCheck> checks) {
  std::vector<std::size_t> order(checks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts positions rather than the checks, so the caller's list stays untouched. States passed,
  // failed, passed, running give 1, 3, 0, 2; the stable sort keeps 0 ahead of 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return state_rank(checks[a].state) < state_rank(checks[b].state); });
  return order;
}

std::string_view state_word(CheckRunState state) {
  switch (state) {
    case CheckRunState::Passed: return "passed";
    case CheckRunState::Failed: return "failed";
    case CheckRunState::Cancelled: return "cancelled";
    case CheckRunState::Running: return "running";
    case CheckRunState::Queued: return "queued";
    case CheckRunState::Skipped: return "skipped";
  }
  return "queued";
}

std::string_view state_icon(CheckRunState state) {
  switch (state) {
    case CheckRunState::Passed: return "check-passed";
    case CheckRunState::Failed:
    case CheckRunState::Cancelled: return "check-failed";
    case CheckRunState::Running: return "check-running";
    case CheckRunState::Queued: return "clock";
    case CheckRunState::Skipped: return "check-skipped";
  }
  return "clock";
}

}  // namespace pull_checks
