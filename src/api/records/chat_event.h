#pragma once
// One event of a conversation's chat stream: a whole message, a piece of text, or the hub's error.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/chat.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct ChatMessageEvent {
  ChatMessage message;  // the message as it now stands, with all its parts
  bool operator==(const ChatMessageEvent&) const = default;
};
struct ChatDeltaEvent {
  std::string message_id;
  std::size_t part = 0;  // the part that grows, from 0
  std::string text;
  bool operator==(const ChatDeltaEvent&) const = default;
};
struct ChatErrorEvent {
  std::string text;
  bool operator==(const ChatErrorEvent&) const = default;
};
JSON_TYPE(ChatMessageEvent);
JSON_TYPE(ChatDeltaEvent);
JSON_TYPE(ChatErrorEvent);

// A union tagged by "type", which may stand anywhere among the members.
struct ChatLiveEvent : std::variant<ChatMessageEvent, ChatDeltaEvent, ChatErrorEvent> {
  using Message = ChatMessageEvent;
  using Delta = ChatDeltaEvent;
  using Error = ChatErrorEvent;
  using variant::variant;

  // The data of one event; the stream drops an event that fails to read.
  static corvex::Result<ChatLiveEvent> from_json(std::string_view text);
};
JSON_TYPE(ChatLiveEvent);

}  // namespace api
