#pragma once
// The writing assistant's request body and the events of its streamed answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/writing_settings.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct WritingRequest {
  std::string action;
  std::string prompt;
  std::string selection;
  std::string context;

  // Compact JSON with the four keys in order, every one a string.
  std::string serialize() const;
};

struct WritingStart {
  WritingProvider provider = WritingProvider::Agent;
  std::string model;
  bool local = false;
  std::optional<WritingBilling> billing;
  bool operator==(const WritingStart&) const = default;
};
JSON_TYPE(WritingStart);

struct WritingText {
  std::string text;
  bool operator==(const WritingText&) const = default;
};
JSON_TYPE(WritingText);

struct WritingDone {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  double cost_usd = 0.0;
  double spent_usd = 0.0;
  std::optional<WritingBilling> billing;
  bool operator==(const WritingDone&) const = default;
};
JSON_TYPE(WritingDone);

struct WritingError {
  std::string message;
  bool operator==(const WritingError&) const = default;
};
JSON_TYPE(WritingError);

struct WritingEvent : std::variant<WritingStart, WritingText, WritingDone, WritingError> {
  using variant::variant;

  // One event, with nothing after it but white space.
  static corvex::Result<WritingEvent> from_json(std::string_view text);
};
JSON_TYPE(WritingEvent);

// How a finished answer is labelled by its billing: "US$ 0.0123" (four decimals under a dollar,
// two from there), "subscription", or "free, local". Without a billing in the done event, a local
// answer counts as local and any other as billed per request.
std::string writing_cost_label(const WritingDone& done, bool local);

}  // namespace api
