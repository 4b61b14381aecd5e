/*
 * Reads the agent route and the month's usage from JSON, and makes the short texts that describe
 * them. The readers nest: an agent reads its list of tools, and a usage reads its list of entries,
 * through the tables defined here. The label functions build on writing_tool_label, so a tool is
 * named alike in the picker and in a seat choice.
 */
#include "api/records/writing_agent.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(WritingAgentTool) {
  using T = WritingAgentTool;
  // A tool listed without "seats" still reads and has an empty list.
  static const auto r = json::Record<T>("WritingAgentTool")
                            .required("tool", &T::tool)
                            .required("available", &T::available)
                            .defaulted("seats", &T::seats);
  return r;
}

JSON_TYPE(WritingAgent) {
  using A = WritingAgent;
  static const auto r = json::Record<A>("WritingAgent")
                            .required("available", &A::available)
                            .required("defaultSeat", &A::default_seat)
                            .defaulted("tools", &A::tools);
  return r;
}

JSON_TYPE(WritingUsageEntry) {
  using E = WritingUsageEntry;
  // The token counts and the cost may be left out and then stay at zero; the fields that tell
  // when, by whom and for what the request was made may not.
  static const auto r = json::Record<E>("WritingUsageEntry")
                            .required("at", &E::at)
                            .required("provider", &E::provider)
                            .required("model", &E::model)
                            .required("action", &E::action)
                            .defaulted("inputTokens", &E::input_tokens)
                            .defaulted("outputTokens", &E::output_tokens)
                            .defaulted("costUsd", &E::cost_usd);
  return r;
}

JSON_TYPE(WritingUsage) {
  using U = WritingUsage;
  static const auto r = json::Record<U>("WritingUsage")
                            .required("month", &U::month)
                            .required("spentUsd", &U::spent_usd)
                            .required("requests", &U::requests)
                            .defaulted("recent", &U::recent);
  return r;
}

corvex::Result<WritingAgentTool> WritingAgentTool::from_json(std::string_view t) { return records::read_text<WritingAgentTool>(t); }
corvex::Result<WritingAgentTool> WritingAgentTool::from_value(const json::Value& v) { return records::read_value<WritingAgentTool>(v); }
corvex::Result<WritingAgent> WritingAgent::from_json(std::string_view t) { return records::read_text<WritingAgent>(t); }
corvex::Result<WritingAgent> WritingAgent::from_value(const json::Value& v) { return records::read_value<WritingAgent>(v); }
corvex::Result<WritingUsageEntry> WritingUsageEntry::from_json(std::string_view t) { return records::read_text<WritingUsageEntry>(t); }
corvex::Result<WritingUsageEntry> WritingUsageEntry::from_value(const json::Value& v) { return records::read_value<WritingUsageEntry>(v); }
corvex::Result<WritingUsage> WritingUsage::from_json(std::string_view t) { return records::read_text<WritingUsage>(t); }
corvex::Result<WritingUsage> WritingUsage::from_value(const json::Value& v) { return records::read_value<WritingUsage>(v); }

// The comparison is exact, so "Claude" with a capital comes back unchanged.
std::string writing_tool_label(std::string_view tool) {
  if (tool == "claude") return "Claude Code";
  if (tool == "codex") return "Codex";
  return std::string(tool);
}

std::string WritingAgentTool::label() const {
  return available ? writing_tool_label(tool) : writing_tool_label(tool) + " (not found)";
}

std::string token_count_text(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  // Room for the digits and at least as many commas as can be needed: seven digits reserve 9, the
  // length of "1,234,567".
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three. For 1234567 that is
    // before i = 1 (6 left) and i = 4 (3 left). The test of `i` keeps 123456 from starting with a
    // comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string writing_choice_label(std::string_view choice) {
  // Only the first colon splits, so "codex:a:b" gives "Codex · seat a:b".
  auto colon = choice.find(':');
  if (colon == std::string_view::npos) return writing_tool_label(choice);
  return writing_tool_label(choice.substr(0, colon)) + " · seat " + std::string(choice.substr(colon + 1));
}

}  // namespace api
