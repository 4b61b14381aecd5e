#include "api/records/work_deps.h"

#include "json/record.h"

namespace api {

// placeholder until BranchPullRequest lands: every field has a default.
JSON_TYPE(BranchPullRequest) {
  static const auto r = json::Record<BranchPullRequest>("BranchPullRequest")
                            .defaulted("number", &BranchPullRequest::number)
                            .defaulted("url", &BranchPullRequest::url)
                            .defaulted("status", &BranchPullRequest::status)
                            .optional_default("spaceId", &BranchPullRequest::space_id);
  return r;
}

}  // namespace api
