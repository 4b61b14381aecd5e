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

// A pull request as a pill or a list row knows it: its address (the cache key), its state word
// ("OPEN", "MERGED", "CLOSED"), its number and whether it is a draft.
struct CardRef {
  std::string url;
  std::string state;
  std::uint32_t number = 0;
  bool draft = false;
  bool operator==(const CardRef&) const = default;
};
// One row of a card of several pull requests: the reference and, when the cache holds the
// pull request, its card model.
struct CardRow {
  CardRef entry;
  std::optional<CardModel> model;
};

// At most `max` characters: the head, "…", the tail.
std::string truncate_chars(std::string_view text, std::size_t max);
CardModel build_model(const api::PullRequestSummary& pr, std::int64_t now_ms);
void remember_all(const std::vector<api::PullRequestGroup>& groups);
std::optional<api::PullRequestSummary> cached(std::string_view url);
// One row per reference, in order, each with the model of its cached entry at `now_ms`.
std::vector<CardRow> card_rows(std::vector<CardRef> refs, std::int64_t now_ms);

}  // namespace pr_card
