#pragma once
// The short texts of a pull request's hover card, and the per-thread cache of the last summary
// loaded for each pull request address.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request.h"

namespace pr_card {

struct CardModel {
  std::string title;
  std::string meta;
  std::vector<api::FailingCheck> failing;  // at most three
  std::size_t more_failing = 0;
  std::optional<std::string> branch_text;
  std::optional<std::string> checks_text;
  std::optional<std::string> review_text;
  std::string_view state_word;
  api::PullRequestStatus status = api::PullRequestStatus::Open;
  std::uint32_t number = 0;
};

// At most `max` characters: the head, "…", the tail.
std::string truncate_chars(std::string_view text, std::size_t max);
CardModel build_model(const api::PullRequestSummary& pr, std::int64_t now_ms);
void remember_all(const std::vector<api::PullRequestGroup>& groups);
std::optional<api::PullRequestSummary> cached(std::string_view url);

}  // namespace pr_card
