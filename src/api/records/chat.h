/*
 * Declares plain value types for the chat and the functions that read them from JSON. A history
 * owns its messages, and a message owns its parts and its optional usage, so copying a history
 * copies the whole tree. A message also reads from an already parsed value, because a chat event
 * carries one inside it.
 */
#pragma once
// A conversation's chat: its history, messages and token counts, and the conversation's pages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/chat_part.h"
#include "api/records/variant.h"
#include "api/records/work_deps.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// The numeric values index the name table in chat.cpp, so reordering the roles or adding one means
// changing that table in step.
enum class ChatRole { User, Assistant, System };

std::string_view wire_name(ChatRole role);
template <>
corvex::Result<ChatRole> match_variant<ChatRole>(std::string_view text);
JSON_TYPE(ChatRole);

struct ChatUsage {
  // The counts are optional so that a missing count stays distinct from a reported 0.
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> cache_read_tokens;
  std::optional<std::uint64_t> cache_write_tokens;

  static corvex::Result<ChatUsage> from_json(std::string_view text);
  // null gives none; anything else is read as counts.
  static corvex::Result<std::optional<ChatUsage>> from_json_optional(std::string_view text);
  static corvex::Result<ChatUsage> from_value(const json::Value& held);
  bool operator==(const ChatUsage&) const = default;
};
JSON_TYPE(ChatUsage);

struct ChatMessage {
  std::string id;
  std::string conversation_id;
  std::uint64_t seq = 0;
  // User is only the starting value: the role is required in JSON, so a message that was read has
  // its own.
  ChatRole role = ChatRole::User;
  std::vector<ChatPart> parts;
  std::int64_t created_at = 0;
  std::uint64_t turn = 0;
  bool done = false;
  std::optional<ChatUsage> usage;
  std::optional<double> cost_usd;
  std::optional<std::string> error;

  static corvex::Result<ChatMessage> from_json(std::string_view text);
  // A message among held members: the message of a chat event.
  static corvex::Result<ChatMessage> from_value(const json::Value& held);
  bool operator==(const ChatMessage&) const = default;
};
JSON_TYPE(ChatMessage);

struct ChatHistory {
  std::vector<ChatMessage> messages;
  std::uint64_t seq = 0;
  std::vector<std::string> pending;
  bool running = false;
  std::optional<std::string> permission_mode;  // the `id` of the entry of `modes` in force
  std::vector<ChatPermissionModeOption> modes;

  static corvex::Result<ChatHistory> from_json(std::string_view text);
  // Compares every message and part in depth, so the cost grows with the length of the history.
  bool operator==(const ChatHistory&) const = default;
};
JSON_TYPE(ChatHistory);

struct ConversationPage {
  std::string path;
  std::string name;
  double last_at = 0;
  double mtime_ms = 0;

  static corvex::Result<ConversationPage> from_json(std::string_view text);
  static corvex::Result<std::vector<ConversationPage>> list_from_json(std::string_view text);
  bool operator==(const ConversationPage&) const = default;
};
JSON_TYPE(ConversationPage);

}  // namespace api
