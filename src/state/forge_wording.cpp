/*
 * Chooses the words for review requests from the forges present, tells whose address a link is,
 * and reads run and job numbers out of check addresses. The functions keep no state between calls.
 * is_gitlab_url cuts the host out of a whole address through host_of, while is_github_host
 * compares exactly and so expects a host already cut out and lower-cased.
 */
#include "state/forge_wording.h"

#include <limits>

namespace review_wording {

const ReviewWording kGitHub{"Pull request", "Pull requests", "pull request", "pull requests", "PR", "PRs", "#", "Has a pull request"};
const ReviewWording kGitLab{"Merge request", "Merge requests", "merge request", "merge requests", "MR", "MRs", "!", "Has a merge request"};
const ReviewWording kMixed{"Pull or merge request", "Pull & merge requests", "pull or merge request", "pull & merge requests",
                           "PR/MR", "PRs/MRs", "#", "Has a pull or merge request"};

ReviewWording for_forges(std::span<const api::PullRequestGroup> groups, bool studio) {
  bool gitlab = false, github = false;
  for (const auto& g : groups) (g.forge == api::Forge::GitLab ? gitlab : github) = true;
  // An empty list sets neither flag and falls through to GitHub's words.
  ReviewWording w = gitlab && !github ? kGitLab : gitlab && github ? kMixed : kGitHub;
  if (!studio) return w;
  return {"Update to review", "Updates to review", "update to review", "updates to review", "Update", "Updates", w.number_prefix,
          "Has an update to review"};
}

}  // namespace review_wording

namespace forge {

namespace {
// GitHub's public web host.
constexpr std::string_view kGitHubHost = "github.com";
}  // namespace

std::string host_of(std::string_view url) {
  std::string_view piece = url;
  if (auto s = url.find("://"); s != std::string_view::npos) {
    piece = url.substr(s + 3);
    if (auto next = piece.find("://"); next != std::string_view::npos) piece = piece.substr(0, next);
  }
  // A user name or port stays in the result, as in "host:8080".
  piece = piece.substr(0, piece.find('/'));
  std::string host(piece);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host;
}

bool is_gitlab_url(std::string_view url) {
  // The path alone is enough, whatever the host is called.
  if (url.find("/-/merge_requests/") != std::string_view::npos) return true;
  return host_of(url).find("gitlab") != std::string::npos;
}

bool is_github_host(std::string_view host) {
  if (host == kGitHubHost) return true;
  // The size test keeps the index from wrapping, and the dot test accepts "api.github.com" but not
  // "notgithub.com".
  return host.size() > kGitHubHost.size() && host.ends_with(kGitHubHost) && host[host.size() - kGitHubHost.size() - 1] == '.';
}

}  // namespace forge

namespace checks {

namespace {

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed:
    // 18446744073709551615 still passes, one more gives none.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The segment at `at` up to the next "#", "/" or "?"; `at` moves past its delimiter (or to npos).
std::string_view segment(std::string_view s, std::size_t& at) {
  std::size_t end = s.find_first_of("#/?", at);
  std::string_view seg = s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? std::string_view::npos : end + 1;
  return seg;
}

}  // namespace

std::optional<CheckRunRef> run_id_from_url(std::string_view url) {
  constexpr std::string_view kRuns = "/actions/runs/";
  std::size_t at = url.find(kRuns);
  if (at == std::string_view::npos) return std::nullopt;
  at += kRuns.size();
  auto run = parse_u64(segment(url, at));
  if (!run) return std::nullopt;
  CheckRunRef ref{*run, std::nullopt};
  // `at` is npos when no delimiter followed the run, and substr would throw on it.
  if (at == std::string_view::npos) return ref;
  std::string_view next = segment(url, at);
  // A job that is not a number leaves only the job empty; the run is still returned.
  if ((next == "jobs" || next == "job") && at != std::string_view::npos) ref.job = parse_u64(segment(url, at));
  return ref;
}

}  // namespace checks
