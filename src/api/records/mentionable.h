#pragma once
// An issue or document the user can mention in text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct Mentionable {
  std::string kind;  // "issue"; the views take any other word as a document
  std::string id;
  std::optional<std::string> identifier;
  std::string title;
  std::optional<std::string> path;
  std::string workspace_id;
  std::string workspace_name;

  bool is_issue() const { return kind == "issue"; }

  static corvex::Result<Mentionable> from_json(std::string_view text);
  static corvex::Result<std::vector<Mentionable>> list_from_json(std::string_view text);
  // Position 0 to 6 in declaration order, or none for a key the record does not know.
  static std::optional<std::size_t> field_index(std::string_view key);
  bool operator==(const Mentionable&) const = default;
};
JSON_TYPE(Mentionable);

}  // namespace api
