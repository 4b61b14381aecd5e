#pragma once
// One label or label group of a workspace.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct IssueLabel {
  std::string id;
  std::string workspace_id;
  std::string name;
  std::string color;  // "#rrggbb" for labels the client creates
  bool is_group = false;
  std::optional<std::string> group_id;

  static corvex::Result<IssueLabel> from_json(std::string_view text);
  // The answer of creating a label, parsed first.
  static corvex::Result<IssueLabel> from_value(const json::Value& value);
  static corvex::Result<std::vector<IssueLabel>> list_from_json(std::string_view text);
  // Position of a key in declaration order, or none for a key the label does not know.
  static std::optional<std::size_t> field_index(std::string_view key);
  bool operator==(const IssueLabel&) const = default;
};
JSON_TYPE(IssueLabel);

}  // namespace api
