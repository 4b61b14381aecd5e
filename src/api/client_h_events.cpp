// The new-issue request of the issue dialogs.
#include "api/client.h"

namespace api {

Result<IssueEntry> ApiClient::post_issues(const NewIssue& issue) const {
  Result<json::Value> body = detail::read_value(issue.to_json());
  if (!body) return body.take_error();
  return send_json_for<IssueEntry>("POST", "/api/issues", *body);
}

}  // namespace api
