#include "api/records/issue_detail.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(IssueDetail) {
  // The entry comes last: a missing own field is reported before anything of the entry.
  static const auto r = json::Record<IssueDetail>("IssueDetail")
                            .required("content", &IssueDetail::content)
                            .required("comments", &IssueDetail::comments)
                            .required("activity", &IssueDetail::activity)
                            .flatten(&IssueDetail::issue);
  return r;
}

corvex::Result<IssueDetail> IssueDetail::from_json(std::string_view text) { return records::read_text<IssueDetail>(text); }

}  // namespace api
