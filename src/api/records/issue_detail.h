#pragma once
// One issue with its description, comments and history: the entry's members stand flat beside them.

#include <string>
#include <string_view>
#include <vector>

#include "api/records/issue.h"
#include "api/records/issue_comment.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct IssueDetail {
  IssueEntry issue;
  std::string content;
  std::vector<IssueComment> comments;
  std::vector<IssueActivity> activity;

  // Only an object: its own members are read as they come, the entry's are held and read at the end.
  static corvex::Result<IssueDetail> from_json(std::string_view text);
  bool operator==(const IssueDetail&) const = default;
};
JSON_TYPE(IssueDetail);

}  // namespace api
