/*
 * Maps the pull request listing between JSON and its C++ types. The enumeration tables come first
 * and serve both directions: the record readers look words up in them, and wire_name turns a value
 * back into its word. The records build on one another, a group holding summaries and a summary
 * holding the parts read elsewhere. The entry points at the end choose only the source, raw text
 * or an already parsed value; the tables decide what is accepted.
 */
#include "api/records/pull_request.h"

#include "api/records/read.h"

namespace api {

// Each word is paired with its enumerator by hand, so reordering the enumeration does no harm, but
// a new enumerator needs its own pair here. A word outside the table is a read error, not a fall
// back to Open.
JSON_TYPE(PullRequestStatus) {
  using S = PullRequestStatus;
  static const json::Enum<S> e("PullRequestStatus",
                               {{"open", S::Open}, {"draft", S::Draft}, {"merged", S::Merged}, {"closed", S::Closed}});
  return e;
}
JSON_TYPE(ReviewDecision) {
  using D = ReviewDecision;
  static const json::Enum<D> e(
      "ReviewDecision",
      {{"approved", D::Approved}, {"changes-requested", D::ChangesRequested}, {"review-required", D::ReviewRequired}});
  return e;
}
JSON_TYPE(ChecksState) {
  using C = ChecksState;
  static const json::Enum<C> e("ChecksState",
                               {{"passing", C::Passing}, {"failing", C::Failing}, {"pending", C::Pending}});
  return e;
}
JSON_TYPE(Forge) {
  static const json::Enum<Forge> e("Forge", {{"github", Forge::GitHub}, {"gitlab", Forge::GitLab}});
  return e;
}

// These use the same tables as the readers, so changing a word there changes what is read and what
// is written together. enum_table casts without a check, so the JSON_TYPE of each of these
// enumerations must go on returning a json::Enum.
std::string_view wire_name(PullRequestStatus status) { return records::enum_table<PullRequestStatus>().name_of(status); }
std::string_view wire_name(ReviewDecision decision) { return records::enum_table<ReviewDecision>().name_of(decision); }
std::string_view wire_name(ChecksState state) { return records::enum_table<ChecksState>().name_of(state); }
std::string_view wire_name(Forge forge) { return records::enum_table<Forge>().name_of(forge); }

// "author" and "checkout" must stand in the array form even though a missing key is none there.
JSON_TYPE(PullRequestSummary) {
  using P = PullRequestSummary;
  // The array form needs at least ten elements, up to "checkout", since an array can be cut short
  // only at its end. So "baseBranch" and "authorAvatarUrl" may be missing as keys but not as array
  // elements; the eight fields from "conversationId" on may be left off.
  static const auto r = json::Record<P>("PullRequestSummary")
                            .required("number", &P::number)
                            .required("title", &P::title)
                            .required("url", &P::url)
                            .required("status", &P::status)
                            .required("branch", &P::branch)
                            .defaulted("baseBranch", &P::base_branch)
                            .optional("author", &P::author)
                            .optional_default("authorAvatarUrl", &P::author_avatar_url)
                            .required("updatedAt", &P::updated_at)
                            .optional("checkout", &P::checkout)
                            .optional_default("conversationId", &P::conversation_id)
                            .optional_default("reviewDecision", &P::review_decision)
                            .optional_default("checks", &P::checks)
                            .defaulted("mine", &P::mine)
                            .defaulted("reviewRequested", &P::review_requested)
                            .optional_default("checkCounts", &P::check_counts)
                            .defaulted("failingChecks", &P::failing_checks)
                            .defaulted("reviews", &P::reviews);
  return r;
}

JSON_TYPE(PullRequestGroup) {
  using G = PullRequestGroup;
  // A group with a failed refresh must still carry "pullRequests", if only as an empty array.
  // "error" has to stand in the array form, which makes three elements the shortest one; without
  // "forge" the group counts as GitHub.
  static const auto r = json::Record<G>("PullRequestGroup")
                            .required("spaceId", &G::space_id)
                            .required("pullRequests", &G::pull_requests)
                            .optional("error", &G::error)
                            .optional_default("refreshedAt", &G::refreshed_at)
                            .defaulted("forge", &G::forge);
  return r;
}

JSON_TYPE(RefreshedPullRequests) {
  using R = RefreshedPullRequests;
  // An empty object reads well and leaves both members empty, so a successful Result alone does
  // not tell that a refresh time came with it.
  static const auto r = json::Record<R>("RefreshedPullRequests")
                            .optional("error", &R::error)
                            .optional_default("refreshedAt", &R::refreshed_at);
  return r;
}

corvex::Result<PullRequestSummary> PullRequestSummary::from_json(std::string_view t) { return records::read_text<PullRequestSummary>(t); }
corvex::Result<PullRequestSummary> PullRequestSummary::from_value(const json::Value& v) { return records::read_value<PullRequestSummary>(v); }
corvex::Result<PullRequestGroup> PullRequestGroup::from_json(std::string_view t) { return records::read_text<PullRequestGroup>(t); }
corvex::Result<PullRequestGroup> PullRequestGroup::from_value(const json::Value& v) { return records::read_value<PullRequestGroup>(v); }
// The outer value must be an array; a lone group object belongs to from_json.
corvex::Result<std::vector<PullRequestGroup>> PullRequestGroup::list_from_json(std::string_view t) {
  return records::read_text<std::vector<PullRequestGroup>>(t);
}
corvex::Result<RefreshedPullRequests> RefreshedPullRequests::from_value(const json::Value& v) { return records::read_value<RefreshedPullRequests>(v); }

}  // namespace api
