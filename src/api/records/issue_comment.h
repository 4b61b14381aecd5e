#pragma once
// The discussion and the history of changes of one issue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

// "owner" is the user, "system" the product, any other text an agent.
struct IssueComment {
  std::string id;
  std::string issue_id;
  std::string author;
  std::string content;  // markdown
  std::int64_t created_at = 0;
  std::optional<std::int64_t> edited_at;

  static corvex::Result<IssueComment> from_json(std::string_view text);
  bool operator==(const IssueComment&) const = default;
};
JSON_TYPE(IssueComment);

struct IssueActivity {
  std::string id;
  std::string issue_id;
  std::string actor;
  std::string type;  // "created", "status", "link-added", ...; any word is kept
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::int64_t at = 0;

  static corvex::Result<IssueActivity> from_json(std::string_view text);
  bool operator==(const IssueActivity&) const = default;
};
JSON_TYPE(IssueActivity);

}  // namespace api
