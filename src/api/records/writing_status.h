#pragma once
// The hub's whole answer about its writing assistant.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/writing_agent.h"
#include "api/records/writing_settings.h"
#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct WritingStatus {
  WritingSettings settings;
  std::optional<WritingBilling> billing;
  std::optional<std::map<std::string, WritingKey>> keys;
  bool key_configured = false;
  std::optional<std::string> key_hint;
  std::optional<WritingAgent> agent;
  WritingUsage usage;
  std::optional<std::string> blocked;

  // The seat of the agent route: the chosen seat, else the host's default, else "claude".
  std::string seat_in_use() const;
  // The model that writes under the current settings, as the views label it.
  std::string model_in_use() const;

  static corvex::Result<WritingStatus> from_json(std::string_view text);
  static corvex::Result<WritingStatus> from_value(const json::Value& value);
  bool operator==(const WritingStatus&) const = default;
};
JSON_TYPE(WritingStatus);

}  // namespace api
