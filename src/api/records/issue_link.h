#pragma once
// What an issue points at: a document, group, space, conversation, branch, pull request or address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct IssueDocumentLink {
  std::string id;
  bool operator==(const IssueDocumentLink&) const = default;
};
struct IssueGroupLink {
  std::string id;
  bool operator==(const IssueGroupLink&) const = default;
};
struct IssueSpaceLink {
  std::string id;
  bool operator==(const IssueSpaceLink&) const = default;
};
struct IssueConversationLink {
  std::string id;
  bool operator==(const IssueConversationLink&) const = default;
};
struct IssueBranchLink {
  std::string space_id;
  std::string name;
  bool operator==(const IssueBranchLink&) const = default;
};
struct IssuePrLink {
  std::string space_id;
  std::uint64_t number = 0;
  std::string url;
  bool operator==(const IssuePrLink&) const = default;
};
struct IssueUrlLink {
  std::string url;
  std::optional<std::string> title;
  bool operator==(const IssueUrlLink&) const = default;
};

// A union tagged by "kind", written with the tag first.
struct IssueLink : std::variant<IssueDocumentLink, IssueGroupLink, IssueSpaceLink, IssueConversationLink,
                                IssueBranchLink, IssuePrLink, IssueUrlLink> {
  using Document = IssueDocumentLink;
  using Group = IssueGroupLink;
  using Space = IssueSpaceLink;
  using Conversation = IssueConversationLink;
  using Branch = IssueBranchLink;
  using Pr = IssuePrLink;
  using Url = IssueUrlLink;
  using variant::variant;

  static corvex::Result<IssueLink> from_json(std::string_view text);
  static corvex::Result<IssueLink> from_value(const json::Value& value);
  // The variant a tag names, by its position, or the unknown-variant failure.
  static corvex::Result<std::size_t> match_variant(std::string_view tag);
  // The tag word of this link ("document", ..., "url").
  std::string_view kind() const;
  // One JSON object, "kind" first, then the variant's fields; a missing title is left out.
  std::string to_json() const;
};
JSON_TYPE(IssueDocumentLink);
JSON_TYPE(IssueGroupLink);
JSON_TYPE(IssueSpaceLink);
JSON_TYPE(IssueConversationLink);
JSON_TYPE(IssueBranchLink);
JSON_TYPE(IssuePrLink);
JSON_TYPE(IssueUrlLink);
JSON_TYPE(IssueLink);

}  // namespace api
