/*
 * Maps issues, search hits and started agents to JSON and converts statuses and priorities to and
 * from their wire words. StartedIssue embeds a whole IssueEntry, which in turn reads its status,
 * priority and links through their own tables. The words exist twice, in the arrays used by
 * wire_name and match_variant and in the enum tables used for JSON, and both must be changed
 * together.
 */
#include "api/records/issue.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// Indexed by the enumerator's value, so the order must be that of IssueStatus: InReview is 3 and
// finds "in_review". A word inserted in only one of the two places shifts all names after it.
constexpr std::string_view kStatuses[] = {"backlog", "todo", "in_progress", "in_review", "done", "canceled"};
// Follows the declaration order of IssuePriority, where None comes first: Urgent is 1 and Low is
// 4.
constexpr std::string_view kPriorities[] = {"none", "urgent", "high", "medium", "low"};

// Keys in the order of the IssueEntry table and members; field_index returns positions in this
// list, so a new field must go in at the same place in each.
constexpr std::string_view kEntryKeys[] = {
    "id",       "identifier", "workspaceId", "number",     "title",     "status",    "priority",
    "labelIds", "parentId",   "links",       "position",   "dueDate",   "estimate",  "createdBy",
    "reviewedAt", "createdAt", "updatedAt",  "completedAt", "archivedAt"};

}  // namespace

// Has no fallback for unknown words, unlike the icon source, so a status the client does not know
// cannot be read as some other one.
JSON_TYPE(IssueStatus) {
  static const json::Enum<IssueStatus> e("IssueStatus", {{"backlog", IssueStatus::Backlog},
                                                         {"todo", IssueStatus::Todo},
                                                         {"in_progress", IssueStatus::InProgress},
                                                         {"in_review", IssueStatus::InReview},
                                                         {"done", IssueStatus::Done},
                                                         {"canceled", IssueStatus::Canceled}});
  return e;
}

JSON_TYPE(IssuePriority) {
  static const json::Enum<IssuePriority> e("IssuePriority", {{"none", IssuePriority::None},
                                                             {"urgent", IssuePriority::Urgent},
                                                             {"high", IssuePriority::High},
                                                             {"medium", IssuePriority::Medium},
                                                             {"low", IssuePriority::Low}});
  return e;
}

// No range check is made, so the value must be a declared enumerator; a cast from an arbitrary
// integer could index past the array.
std::string_view wire_name(IssueStatus status) { return kStatuses[static_cast<int>(status)]; }
std::string_view wire_name(IssuePriority priority) { return kPriorities[static_cast<int>(priority)]; }

template <>
corvex::Result<IssueStatus> match_variant<IssueStatus>(std::string_view text) {
  // The helper receives just the text and the word list, so a word's position is what ties it to
  // an enumerator: "done" is at 4, which is IssueStatus::Done.
  return records::match_listed<IssueStatus>(text, kStatuses);
}

template <>
corvex::Result<IssuePriority> match_variant<IssuePriority>(std::string_view text) {
  return records::match_listed<IssuePriority>(text, kPriorities);
}

// Status and priority must be present, so the Backlog and None set in the struct are merely
// starting values and never stand in for a missing key. The parent, due date, estimate and the
// reviewed, completed and archived times may be empty.
JSON_TYPE(IssueEntry) {
  static const auto r = json::Record<IssueEntry>("IssueEntry")
                            .required("id", &IssueEntry::id)
                            .required("identifier", &IssueEntry::identifier)
                            .required("workspaceId", &IssueEntry::workspace_id)
                            .required("number", &IssueEntry::number)
                            .required("title", &IssueEntry::title)
                            .required("status", &IssueEntry::status)
                            .required("priority", &IssueEntry::priority)
                            .required("labelIds", &IssueEntry::label_ids)
                            .optional("parentId", &IssueEntry::parent_id)
                            .required("links", &IssueEntry::links)
                            .required("position", &IssueEntry::position)
                            .optional("dueDate", &IssueEntry::due_date)
                            .optional("estimate", &IssueEntry::estimate)
                            .required("createdBy", &IssueEntry::created_by)
                            .optional("reviewedAt", &IssueEntry::reviewed_at)
                            .required("createdAt", &IssueEntry::created_at)
                            .required("updatedAt", &IssueEntry::updated_at)
                            .optional("completedAt", &IssueEntry::completed_at)
                            .optional("archivedAt", &IssueEntry::archived_at);
  return r;
}

// Takes just the id from a hit; the other details of the issue have to come from an IssueEntry
// with that id.
JSON_TYPE(IssueSearchHit) {
  static const auto r = json::Record<IssueSearchHit>("IssueSearchHit").required("id", &IssueSearchHit::id);
  return r;
}

// The nested issue is read with the full IssueEntry table, so an answer with valid ids but an
// incomplete issue fails as a whole.
JSON_TYPE(StartedIssue) {
  static const auto r = json::Record<StartedIssue>("StartedIssue")
                            .required("issue", &StartedIssue::issue)
                            .required("spaceId", &StartedIssue::space_id)
                            .required("tabId", &StartedIssue::tab_id)
                            .required("conversationId", &StartedIssue::conversation_id);
  return r;
}

corvex::Result<IssueEntry> IssueEntry::from_json(std::string_view text) { return records::read_text<IssueEntry>(text); }
corvex::Result<IssueEntry> IssueEntry::from_value(const json::Value& value) {
  return records::read_value<IssueEntry>(value);
}
corvex::Result<std::vector<IssueEntry>> IssueEntry::list_from_json(std::string_view text) {
  return records::read_text<std::vector<IssueEntry>>(text);
}
// Gives 11 for "dueDate" and no value for an unknown key, whereas the inbox entry's field_index
// returns its key count in that case.
std::optional<std::size_t> IssueEntry::field_index(std::string_view key) { return records::key_index(kEntryKeys, key); }

corvex::Result<IssueSearchHit> IssueSearchHit::from_json(std::string_view text) {
  return records::read_text<IssueSearchHit>(text);
}
corvex::Result<std::vector<IssueSearchHit>> IssueSearchHit::list_from_json(std::string_view text) {
  return records::read_text<std::vector<IssueSearchHit>>(text);
}

// Takes an already parsed value, so text has to go through the JSON parser before it gets here.
corvex::Result<StartedIssue> StartedIssue::from_value(const json::Value& value) {
  return records::read_value<StartedIssue>(value);
}

}  // namespace api
