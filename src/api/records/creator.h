#pragma once
// Where a space or a tab was created from.

#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct Creator {
  std::optional<std::string> conversation_id;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  std::optional<std::string> space_id;

  static corvex::Result<Creator> from_json(std::string_view text);
  // A "createdBy" that the hub may send as null: null gives none.
  static corvex::Result<std::optional<Creator>> from_json_optional(std::string_view text);
  static corvex::Result<Creator> from_value(const json::Value& value);

  bool operator==(const Creator&) const = default;
};
JSON_TYPE(Creator);

}  // namespace api
