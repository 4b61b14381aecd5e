#pragma once
// Request bodies of the issue writes: a change of one issue and a new issue.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/issue.h"
#include "api/records/issue_link.h"

namespace api {

struct IssuePatch {
  // A member that can be left alone (none), removed (written as null) or set.
  struct Removed {
    bool operator==(const Removed&) const = default;
  };
  using Clearable = std::optional<std::variant<Removed, std::string>>;

  std::optional<std::string> title;
  std::optional<std::string> content;
  std::optional<IssueStatus> status;
  std::optional<IssuePriority> priority;
  std::optional<std::vector<std::string>> label_ids;
  Clearable parent_id;
  std::optional<std::vector<IssueLink>> links;
  Clearable due_date;
  std::optional<bool> archived;

  std::string to_json() const;
};

struct NewIssue {
  std::string workspace_id;
  std::string title;
  IssueStatus status = IssueStatus::Backlog;
  IssuePriority priority = IssuePriority::None;
  std::optional<std::string> content;
  std::optional<std::string> parent_id;

  std::string to_json() const;
};

}  // namespace api
