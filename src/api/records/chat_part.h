#pragma once
// One part of a chat message: prose, thinking, a tool call, an attachment, a permission request,
// questions to the user or a notice.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "json/value.h"
#include "result.h"

namespace api {

struct ChatAttachment {
  std::string kind;  // the hub's word, kept as it comes
  std::string path;
  std::string name;
  // Among held members, as a chat event holds its message.
  static corvex::Result<ChatAttachment> from_value(const json::Value& held);
  bool operator==(const ChatAttachment&) const = default;
};
JSON_TYPE(ChatAttachment);

struct ChatQuestionOption {
  std::string label;
  std::string description;
  // Among held members, as a chat event holds its message.
  static corvex::Result<ChatQuestionOption> from_value(const json::Value& held);
  bool operator==(const ChatQuestionOption&) const = default;
};
JSON_TYPE(ChatQuestionOption);

struct ChatQuestion {
  std::string question;  // also the key of its answer in the part's `answers`
  std::string header;
  std::vector<ChatQuestionOption> options;
  bool multi_select = false;
  // Among held members, as a chat event holds its message.
  static corvex::Result<ChatQuestion> from_value(const json::Value& held);
  bool operator==(const ChatQuestion&) const = default;
};
JSON_TYPE(ChatQuestion);

struct ChatTextPart {
  std::string text;
  bool operator==(const ChatTextPart&) const = default;
};
struct ChatThinkingPart {
  std::string text;
  bool operator==(const ChatThinkingPart&) const = default;
};
struct ChatToolPart {
  std::string id;
  std::string tool;
  json::Value input;  // the call's arguments; null when the agent gave none
  std::string summary;
  std::string status;  // "running", "failed", "denied", or another word once finished
  std::optional<std::string> output;
  bool operator==(const ChatToolPart&) const = default;
};
struct ChatAttachmentPart {
  ChatAttachment attachment;
  bool operator==(const ChatAttachmentPart&) const = default;
};
struct ChatPermissionPart {
  std::string id;
  std::string tool;
  json::Value input;
  std::string summary;
  std::string status;  // "pending" while it waits for the user
  std::optional<std::string> reason;
  bool operator==(const ChatPermissionPart&) const = default;
};
struct ChatQuestionPart {
  std::string id;
  std::vector<ChatQuestion> questions;
  std::string status;                  // "pending" while the questions wait for answers
  std::optional<json::Value> answers;  // question text to one answer or a list of answers
  bool operator==(const ChatQuestionPart&) const = default;
};
struct ChatNoticePart {
  std::string level;  // "error" is drawn as an error
  std::string text;
  bool operator==(const ChatNoticePart&) const = default;
};
JSON_TYPE(ChatTextPart);
JSON_TYPE(ChatThinkingPart);
JSON_TYPE(ChatToolPart);
JSON_TYPE(ChatAttachmentPart);
JSON_TYPE(ChatPermissionPart);
JSON_TYPE(ChatQuestionPart);
JSON_TYPE(ChatNoticePart);

// A union tagged by "kind". Read from text (a chat history) the tag is a string; among held members
// (a message inside a chat event) it may also be the variant's position.
struct ChatPart : std::variant<ChatTextPart, ChatThinkingPart, ChatToolPart, ChatAttachmentPart, ChatPermissionPart,
                               ChatQuestionPart, ChatNoticePart> {
  using Text = ChatTextPart;
  using Thinking = ChatThinkingPart;
  using Tool = ChatToolPart;
  using Attachment = ChatAttachmentPart;
  using Permission = ChatPermissionPart;
  using Question = ChatQuestionPart;
  using Notice = ChatNoticePart;
  using variant::variant;

  static corvex::Result<ChatPart> from_json(std::string_view text);
  // A part among held members, as a chat event holds its message.
  static corvex::Result<ChatPart> from_value(const json::Value& held);
  // The variant a tag names, by its position, or the unknown-variant failure.
  static corvex::Result<std::size_t> match_variant(std::string_view tag);
};
JSON_TYPE(ChatPart);


}  // namespace api
