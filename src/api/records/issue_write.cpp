/*
 * Writes the request bodies for changing and creating an issue, member by member in a fixed order.
 * A patch carries just the members that are set, so an untouched one gives an empty object, while
 * a new issue has four members in every case.
 */
#include "api/records/issue_write.h"

#include "json/json.h"
#include "json/record.h"

namespace api {

namespace {

// The early return has to come before the key is written, since a key without a value would break
// the object.
void clearable(json::Writer& w, std::string_view key, const IssuePatch::Clearable& field) {
  if (!field) return;
  w.key(key);
  if (const auto* s = std::get_if<std::string>(&*field)) w.string(*s);
  else w.null();
}

}  // namespace

std::string IssuePatch::to_json() const {
  json::Writer w;
  w.begin_object();
  if (title) w.member("title", *title);
  if (content) w.member("content", *content);
  if (status) w.member("status", *status);
  if (priority) w.member("priority", *priority);
  // A list that is set but empty is still written, unlike one that is none.
  if (label_ids) w.member("labelIds", *label_ids);
  clearable(w, "parentId", parent_id);
  if (links) w.member("links", *links);
  clearable(w, "dueDate", due_date);
  if (archived) w.member("archived", *archived);
  w.end_object();
  return w.take();
}

std::string NewIssue::to_json() const {
  json::Writer w;
  w.begin_object();
  w.member("workspaceId", workspace_id).member("title", title).member("status", status).member("priority", priority);
  if (content) w.member("content", *content);
  if (parent_id) w.member("parentId", *parent_id);
  w.end_object();
  return w.take();
}

}  // namespace api
