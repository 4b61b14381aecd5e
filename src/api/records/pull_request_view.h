#pragma once
// One pull (merge) request as its page shows it: body, timeline, authors and checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/checks.h"
#include "api/records/pull_request.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// An account on the forge.
struct ForgeUser {
  std::string login;
  std::optional<std::string> avatar_url;

  static corvex::Result<ForgeUser> from_json(std::string_view text);
  bool operator==(const ForgeUser&) const = default;
};
JSON_TYPE(ForgeUser);

// The login of an event's or comment's author; "ghost" when it has none.
std::string_view login_or_ghost(const std::optional<ForgeUser>& author);

// The pull request's checks counted by outcome.
struct PullRequestChecks {
  std::uint32_t passed = 0;
  std::uint32_t failed = 0;
  std::uint32_t pending = 0;
  std::uint32_t skipped = 0;

  bool any() const { return passed || failed || pending || skipped; }

  static corvex::Result<PullRequestChecks> from_json(std::string_view text);
  bool operator==(const PullRequestChecks&) const = default;
};
JSON_TYPE(PullRequestChecks);

// One event of the pull request's conversation.
struct PullRequestTimelineEntry {
  std::string id;
  std::string kind;  // free text; "review" is the one the page singles out
  std::optional<ForgeUser> author;
  std::string body;
  std::optional<std::string> state;  // a review's state in the forge's words ("APPROVED", ...)
  std::int64_t created_at = 0;
  std::optional<std::string> url;

  static corvex::Result<PullRequestTimelineEntry> from_json(std::string_view text);
  bool operator==(const PullRequestTimelineEntry&) const = default;
};
JSON_TYPE(PullRequestTimelineEntry);

struct PullRequestView {
  std::string space_id;
  Forge forge = Forge::GitHub;
  std::uint32_t number = 0;
  std::string title;
  std::string body;  // markdown; may be empty
  std::string url;
  PullRequestStatus status = PullRequestStatus::Open;
  std::optional<ForgeUser> author;
  std::string base_branch;
  std::string head_branch;
  std::string base_sha;
  std::string head_sha;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  PullRequestChecks checks;
  std::vector<PullRequestCheck> check_list;
  std::vector<PullRequestTimelineEntry> timeline;
  std::optional<PullRequestCheckout> checkout;

  // False when the body is blank once white space is trimmed (the page says "No description.").
  bool has_description() const;

  static corvex::Result<PullRequestView> from_json(std::string_view text);
  bool operator==(const PullRequestView&) const = default;
};
JSON_TYPE(PullRequestView);

}  // namespace api
