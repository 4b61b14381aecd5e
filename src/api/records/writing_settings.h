#pragma once
// The writing assistant's settings, the state of a stored API key, and how requests are routed
// and paid for.

#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

enum class WritingProvider { Agent, Anthropic, Openai, Ollama };
JSON_TYPE(WritingProvider);

enum class WritingBilling { Api, Subscription, Local };
JSON_TYPE(WritingBilling);

// The wire strings of the values.
std::string_view wire_name(WritingProvider provider);
std::string_view wire_name(WritingBilling billing);

struct WritingSettings {
  WritingProvider provider = WritingProvider::Agent;
  std::optional<std::string> agent_seat;
  std::string agent_model;
  std::string anthropic_model;
  std::string openai_model;
  std::string ollama_model;
  std::string ollama_url;
  double monthly_cap_usd = 0.0;

  static corvex::Result<WritingSettings> from_json(std::string_view text);
  static corvex::Result<WritingSettings> from_value(const json::Value& value);
  bool operator==(const WritingSettings&) const = default;
};
JSON_TYPE(WritingSettings);

// What the hub tells of a key it holds; the key itself never comes back.
struct WritingKey {
  bool configured = false;
  std::optional<std::string> hint;

  static corvex::Result<WritingKey> from_json(std::string_view text);
  static corvex::Result<WritingKey> from_value(const json::Value& value);
  bool operator==(const WritingKey&) const = default;
};
JSON_TYPE(WritingKey);

}  // namespace api
