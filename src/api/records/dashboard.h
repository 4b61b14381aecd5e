#pragma once
// A page an agent wrote that the user saved as a dashboard.

#include <cstdint>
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

struct Dashboard {
  std::string id;
  std::string workspace_id;
  std::string title;
  std::optional<std::string> icon;
  std::optional<std::string> conversation_id;
  std::optional<std::string> source_path;
  std::optional<std::int64_t> refresh_requested_at;  // milliseconds since the epoch
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  // A refresh counts as under way for 15 minutes after it was asked for.
  static constexpr std::int64_t refresh_window_ms = 15 * 60 * 1000;
  // The hub's time may be anything in range: the difference is taken without signed overflow.
  bool refresh_in_progress(std::int64_t now_ms) const {
    if (!refresh_requested_at) return false;
    const std::int64_t at = *refresh_requested_at;
    if (at >= now_ms) return true;
    return static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(at) <
           static_cast<std::uint64_t>(refresh_window_ms);
  }

  static corvex::Result<Dashboard> from_json(std::string_view text);
  // The answers of saving, refreshing and renaming a dashboard, parsed first.
  static corvex::Result<Dashboard> from_value(const json::Value& value);
  static corvex::Result<std::vector<Dashboard>> list_from_json(std::string_view text);
  bool operator==(const Dashboard&) const = default;
};
JSON_TYPE(Dashboard);

}  // namespace api
