#pragma once
// The words for pull and merge requests, which forge an address belongs to, and the CI run a
// check address names.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/records/pull_request.h"

namespace review_wording {

struct ReviewWording {
  std::string_view title, title_plural, noun, noun_plural, short_, short_plural, number_prefix, has_label;
  bool operator==(const ReviewWording&) const = default;
};
extern const ReviewWording kGitHub, kGitLab, kMixed;

// GitLab's words when every group is GitLab's, mixed when both forges are present, else GitHub's;
// in studio mode the studio words with the prefix of that choice.
ReviewWording for_forges(std::span<const api::PullRequestGroup> groups, bool studio);

}  // namespace review_wording

namespace forge {

// The lower-cased host of an address (the whole text up to its first "/" when it has no "://").
std::string host_of(std::string_view url);
bool is_gitlab_url(std::string_view url);
// Whether the host is GitHub's public web host or one of its sub-domains.
bool is_github_host(std::string_view host);

}  // namespace forge

namespace checks {

struct CheckRunRef {
  std::uint64_t run = 0;
  std::optional<std::uint64_t> job;
  bool operator==(const CheckRunRef&) const = default;
};
// ".../actions/runs/123/job/456" gives run 123 and job 456.
std::optional<CheckRunRef> run_id_from_url(std::string_view url);

}  // namespace checks
