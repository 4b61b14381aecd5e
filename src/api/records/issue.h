#pragma once
// One issue of a workspace, its status and priority, search hits and the answer of starting an agent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issue_link.h"
#include "api/records/variant.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

enum class IssueStatus { Backlog, Todo, InProgress, InReview, Done, Canceled };
enum class IssuePriority { None, Urgent, High, Medium, Low };
JSON_TYPE(IssueStatus);
JSON_TYPE(IssuePriority);

std::string_view wire_name(IssueStatus status);
std::string_view wire_name(IssuePriority priority);
// Exact, case-sensitive match of a wire string; any other text is the unknown-variant failure.
template <>
corvex::Result<IssueStatus> match_variant<IssueStatus>(std::string_view text);
template <>
corvex::Result<IssuePriority> match_variant<IssuePriority>(std::string_view text);

struct IssueEntry {
  std::string id;
  std::string identifier;
  std::string workspace_id;
  std::uint64_t number = 0;
  std::string title;
  IssueStatus status = IssueStatus::Backlog;
  IssuePriority priority = IssuePriority::None;
  std::vector<std::string> label_ids;
  std::optional<std::string> parent_id;
  std::vector<IssueLink> links;
  double position = 0;
  std::optional<std::string> due_date;  // "YYYY-MM-DD" when the client wrote it
  std::optional<double> estimate;
  std::string created_by;  // "owner", or "agent:..." for an agent
  std::optional<std::int64_t> reviewed_at;
  std::int64_t created_at = 0;  // milliseconds since the epoch
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> completed_at;
  std::optional<std::int64_t> archived_at;

  static corvex::Result<IssueEntry> from_json(std::string_view text);
  // The answers of the issue writes, parsed first.
  static corvex::Result<IssueEntry> from_value(const json::Value& value);
  static corvex::Result<std::vector<IssueEntry>> list_from_json(std::string_view text);
  // Position 0 ("id") to 18 ("archivedAt"), or none for a key the entry does not know.
  static std::optional<std::size_t> field_index(std::string_view key);
  bool operator==(const IssueEntry&) const = default;
};
JSON_TYPE(IssueEntry);

struct IssueSearchHit {
  std::string id;

  static corvex::Result<IssueSearchHit> from_json(std::string_view text);
  static corvex::Result<std::vector<IssueSearchHit>> list_from_json(std::string_view text);
  bool operator==(const IssueSearchHit&) const = default;
};
JSON_TYPE(IssueSearchHit);

// Where the hub started an agent on an issue.
struct StartedIssue {
  IssueEntry issue;
  std::string space_id;
  std::string tab_id;
  std::string conversation_id;

  static corvex::Result<StartedIssue> from_value(const json::Value& value);
  bool operator==(const StartedIssue&) const = default;
};
JSON_TYPE(StartedIssue);

}  // namespace api
