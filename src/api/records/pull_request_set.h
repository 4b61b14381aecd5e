#pragma once
// The pull requests linked with an issue, by repository; and the pull request of a branch that a
// library item carries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct PullRequestSetEntry {
  std::string space_id;
  std::uint32_t number = 0;
  std::string title;
  std::string url;
  PullRequestStatus status = PullRequestStatus::Open;
  std::string head_branch;
  std::string base_branch;
  Forge forge = Forge::GitHub;
  std::optional<std::string> error;  // the hub's error text for this entry

  static corvex::Result<PullRequestSetEntry> from_json(std::string_view text);
  bool operator==(const PullRequestSetEntry&) const = default;
};
JSON_TYPE(PullRequestSetEntry);

struct PullRequestSetRepository {
  std::string repository_id;
  std::string label;
  std::vector<PullRequestSetEntry> pull_requests;

  static corvex::Result<PullRequestSetRepository> from_json(std::string_view text);
  bool operator==(const PullRequestSetRepository&) const = default;
};
JSON_TYPE(PullRequestSetRepository);

struct PullRequestSet {
  std::vector<PullRequestSetRepository> repositories;

  static corvex::Result<PullRequestSet> from_json(std::string_view text);
  bool operator==(const PullRequestSet&) const = default;
};
JSON_TYPE(PullRequestSet);

// Every field has a default: an empty object is a whole record.
struct BranchPullRequest {
  std::uint32_t number = 0;
  std::string url;
  std::string status;  // the hub's state word as it stands; not only the PullRequestStatus words
  std::optional<std::string> space_id;

  static corvex::Result<BranchPullRequest> from_json(std::string_view text);
  bool operator==(const BranchPullRequest&) const = default;
};
JSON_TYPE(BranchPullRequest);

}  // namespace api
