#pragma once
// How far an agent's conversation has come: its steps, its end and the requests it opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct ConversationStep {
  std::string text;
  bool done = false;
  bool current = false;

  static corvex::Result<ConversationStep> from_json(std::string_view text);
  bool operator==(const ConversationStep&) const = default;
};
JSON_TYPE(ConversationStep);

struct ConversationEnded {
  int64_t at = 0;
  std::optional<int64_t> exit_code;

  static corvex::Result<ConversationEnded> from_json(std::string_view text);
  bool operator==(const ConversationEnded&) const = default;
};
JSON_TYPE(ConversationEnded);

struct OpenedPullRequest {
  std::string url;
  uint32_t number = 0;

  static corvex::Result<OpenedPullRequest> from_json(std::string_view text);
  bool operator==(const OpenedPullRequest&) const = default;
};
JSON_TYPE(OpenedPullRequest);

}  // namespace api
