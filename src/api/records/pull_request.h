#pragma once
// The pull (merge) requests of a workspace's spaces, as the sidebar lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request_parts.h"
#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

enum class PullRequestStatus { Open, Draft, Merged, Closed };
enum class ReviewDecision { Approved, ChangesRequested, ReviewRequired };
// The summary state of a pull request's CI checks.
enum class ChecksState { Passing, Failing, Pending };
enum class Forge { GitHub, GitLab };

JSON_TYPE(PullRequestStatus);
JSON_TYPE(ReviewDecision);
JSON_TYPE(ChecksState);
JSON_TYPE(Forge);

std::string_view wire_name(PullRequestStatus status);
std::string_view wire_name(ReviewDecision decision);
std::string_view wire_name(ChecksState state);
std::string_view wire_name(Forge forge);

// One pull or merge request of a space.
struct PullRequestSummary {
  std::uint32_t number = 0;
  std::string title;
  std::string url;
  PullRequestStatus status = PullRequestStatus::Open;
  std::string branch;
  std::string base_branch;
  std::optional<std::string> author;
  std::optional<std::string> author_avatar_url;
  std::int64_t updated_at = 0;  // ms since the Unix epoch
  std::optional<PullRequestCheckout> checkout;
  std::optional<std::string> conversation_id;
  std::optional<ReviewDecision> review_decision;
  std::optional<ChecksState> checks;
  bool mine = false;
  bool review_requested = false;
  std::optional<CheckCounts> check_counts;
  std::vector<FailingCheck> failing_checks;
  std::vector<PullRequestReview> reviews;

  static corvex::Result<PullRequestSummary> from_json(std::string_view text);
  static corvex::Result<PullRequestSummary> from_value(const json::Value& value);
  bool operator==(const PullRequestSummary&) const = default;
};
JSON_TYPE(PullRequestSummary);

// The pull requests of one space with the state of the hub's last refresh of them.
struct PullRequestGroup {
  std::string space_id;
  std::vector<PullRequestSummary> pull_requests;
  std::optional<std::string> error;         // why the last refresh failed
  std::optional<std::int64_t> refreshed_at;  // ms since the Unix epoch
  Forge forge = Forge::GitHub;

  static corvex::Result<PullRequestGroup> from_json(std::string_view text);
  static corvex::Result<PullRequestGroup> from_value(const json::Value& value);
  // The listing's answer: an array of groups.
  static corvex::Result<std::vector<PullRequestGroup>> list_from_json(std::string_view text);
  bool operator==(const PullRequestGroup&) const = default;
};
JSON_TYPE(PullRequestGroup);

// The hub's answer to the refresh of one space's pull requests; read from a parsed value only.
struct RefreshedPullRequests {
  std::optional<std::string> error;
  std::optional<std::int64_t> refreshed_at;

  static corvex::Result<RefreshedPullRequests> from_value(const json::Value& value);
  bool operator==(const RefreshedPullRequests&) const = default;
};
JSON_TYPE(RefreshedPullRequests);

}  // namespace api
