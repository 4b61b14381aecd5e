/*
 * Maps issue comments and activity records to their JSON keys and implements their text readers.
 * The two tables are independent of each other, and both records carry the id of the issue they
 * belong to.
 */
#include "api/records/issue_comment.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// "editedAt" may be empty, which leaves a comment without an edit time; the creation time must be
// present.
JSON_TYPE(IssueComment) {
  static const auto r = json::Record<IssueComment>("IssueComment")
                            .required("id", &IssueComment::id)
                            .required("issueId", &IssueComment::issue_id)
                            .required("author", &IssueComment::author)
                            .required("content", &IssueComment::content)
                            .required("createdAt", &IssueComment::created_at)
                            .optional("editedAt", &IssueComment::edited_at);
  return r;
}

// Both ends of a change may be empty, independently of each other and of the type, so code that
// shows an activity must cope with a missing "from", a missing "to" or neither.
JSON_TYPE(IssueActivity) {
  static const auto r = json::Record<IssueActivity>("IssueActivity")
                            .required("id", &IssueActivity::id)
                            .required("issueId", &IssueActivity::issue_id)
                            .required("actor", &IssueActivity::actor)
                            .required("type", &IssueActivity::type)
                            .optional("from", &IssueActivity::from)
                            .optional("to", &IssueActivity::to)
                            .required("at", &IssueActivity::at);
  return r;
}

corvex::Result<IssueComment> IssueComment::from_json(std::string_view text) {
  return records::read_text<IssueComment>(text);
}
corvex::Result<IssueActivity> IssueActivity::from_json(std::string_view text) {
  return records::read_text<IssueActivity>(text);
}

}  // namespace api
