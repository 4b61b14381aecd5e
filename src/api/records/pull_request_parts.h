#pragma once
// What a pull request summary carries beside its own fields: the local checkout, the tally of
// checks, the failing checks and the reviews.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

enum class ReviewVerdict { Approved, ChangesRequested, Commented };
JSON_TYPE(ReviewVerdict);
std::string_view wire_name(ReviewVerdict verdict);

// The local checkout of a pull request's branch.
struct PullRequestCheckout {
  std::string space_id;
  std::string name;  // as shown to the user

  static corvex::Result<PullRequestCheckout> from_json(std::string_view text);
  static corvex::Result<PullRequestCheckout> from_value(const json::Value& value);
  bool operator==(const PullRequestCheckout&) const = default;
};
JSON_TYPE(PullRequestCheckout);

struct CheckCounts {
  std::uint32_t passed = 0;
  std::uint32_t failed = 0;
  std::uint32_t pending = 0;

  static corvex::Result<CheckCounts> from_json(std::string_view text);
  static corvex::Result<CheckCounts> from_value(const json::Value& value);
  bool operator==(const CheckCounts&) const = default;
};
JSON_TYPE(CheckCounts);

struct FailingCheck {
  std::string name;
  std::optional<std::string> url;  // the check's page on the forge

  static corvex::Result<FailingCheck> from_json(std::string_view text);
  static corvex::Result<FailingCheck> from_value(const json::Value& value);
  bool operator==(const FailingCheck&) const = default;
};
JSON_TYPE(FailingCheck);

struct PullRequestReview {
  std::string author;
  ReviewVerdict verdict = ReviewVerdict::Commented;

  static corvex::Result<PullRequestReview> from_json(std::string_view text);
  static corvex::Result<PullRequestReview> from_value(const json::Value& value);
  bool operator==(const PullRequestReview&) const = default;
};
JSON_TYPE(PullRequestReview);

}  // namespace api
