/*
 * Reads two separate shapes: the tree of a linked set, from repositories down to their pull
 * requests, and the loose record of a branch's pull request. The tree is strict about its fields
 * and borrows the status and forge words of the pull request listing, whereas the branch record
 * accepts whatever subset of keys it is given.
 */
#include "api/records/pull_request_set.h"

#include "api/records/read.h"

namespace api {

JSON_TYPE(PullRequestSetEntry) {
  using E = PullRequestSetEntry;
  // An entry with an "error" must still bring the seven required fields. The array form therefore
  // has seven to nine elements, and a missing "forge" reads as GitHub.
  static const auto r = json::Record<E>("PullRequestSetEntry")
                            .required("spaceId", &E::space_id)
                            .required("number", &E::number)
                            .required("title", &E::title)
                            .required("url", &E::url)
                            .required("status", &E::status)
                            .required("headBranch", &E::head_branch)
                            .required("baseBranch", &E::base_branch)
                            .defaulted("forge", &E::forge)
                            .optional_default("error", &E::error);
  return r;
}

JSON_TYPE(PullRequestSetRepository) {
  using R = PullRequestSetRepository;
  // "pullRequests" must be present even when there are none; an empty array says so.
  static const auto r = json::Record<R>("PullRequestSetRepository")
                            .required("repositoryId", &R::repository_id)
                            .required("label", &R::label)
                            .required("pullRequests", &R::pull_requests);
  return r;
}

JSON_TYPE(PullRequestSet) {
  // A set with no repositories is {"repositories": []}; an empty object is an error.
  static const auto r =
      json::Record<PullRequestSet>("PullRequestSet").required("repositories", &PullRequestSet::repositories);
  return r;
}

JSON_TYPE(BranchPullRequest) {
  using B = BranchPullRequest;
  // The status is plain text here, so a word such as "queued" is kept, while the same word in a
  // PullRequestSetEntry fails the read. The array form may stop after any element: [7] gives
  // number 7 and an empty url.
  static const auto r = json::Record<B>("BranchPullRequest")
                            .defaulted("number", &B::number)
                            .defaulted("url", &B::url)
                            .defaulted("status", &B::status)
                            .optional_default("spaceId", &B::space_id);
  return r;
}

corvex::Result<PullRequestSetEntry> PullRequestSetEntry::from_json(std::string_view t) { return records::read_text<PullRequestSetEntry>(t); }
corvex::Result<PullRequestSetRepository> PullRequestSetRepository::from_json(std::string_view t) { return records::read_text<PullRequestSetRepository>(t); }
corvex::Result<PullRequestSet> PullRequestSet::from_json(std::string_view t) { return records::read_text<PullRequestSet>(t); }
corvex::Result<BranchPullRequest> BranchPullRequest::from_json(std::string_view t) { return records::read_text<BranchPullRequest>(t); }

}  // namespace api
