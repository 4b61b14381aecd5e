#pragma once
// The agent route of the writing assistant and this month's writing usage.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/writing_settings.h"
#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct WritingAgentTool {
  std::string tool;
  bool available = false;
  std::vector<std::string> seats;

  // The tool's label in the agent picker, with " (not found)" when the host lacks its command.
  std::string label() const;

  static corvex::Result<WritingAgentTool> from_json(std::string_view text);
  static corvex::Result<WritingAgentTool> from_value(const json::Value& value);
  bool operator==(const WritingAgentTool&) const = default;
};
JSON_TYPE(WritingAgentTool);

struct WritingAgent {
  bool available = false;
  std::string default_seat;
  std::vector<WritingAgentTool> tools;

  static corvex::Result<WritingAgent> from_json(std::string_view text);
  static corvex::Result<WritingAgent> from_value(const json::Value& value);
  bool operator==(const WritingAgent&) const = default;
};
JSON_TYPE(WritingAgent);

struct WritingUsageEntry {
  double at = 0.0;  // milliseconds since the Unix epoch
  WritingProvider provider = WritingProvider::Agent;
  std::string model;
  std::string action;
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  double cost_usd = 0.0;

  static corvex::Result<WritingUsageEntry> from_json(std::string_view text);
  static corvex::Result<WritingUsageEntry> from_value(const json::Value& value);
  bool operator==(const WritingUsageEntry&) const = default;
};
JSON_TYPE(WritingUsageEntry);

struct WritingUsage {
  std::string month;
  double spent_usd = 0.0;
  std::uint32_t requests = 0;
  std::vector<WritingUsageEntry> recent;

  static corvex::Result<WritingUsage> from_json(std::string_view text);
  static corvex::Result<WritingUsage> from_value(const json::Value& value);
  bool operator==(const WritingUsage&) const = default;
};
JSON_TYPE(WritingUsage);

// The label of an agent choice: "claude" is "Claude Code", "codex" is "Codex", other ids as they
// stand; a choice "tool:seat" adds " · seat " and the seat.
std::string writing_tool_label(std::string_view tool);
std::string writing_choice_label(std::string_view choice);

// A token count with its digits grouped in threes by commas: "1,234,567".
std::string token_count_text(std::uint64_t count);

}  // namespace api
