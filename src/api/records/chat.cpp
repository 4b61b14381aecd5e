/*
 * Ties the chat records to their JSON form and implements their readers. Each JSON_TYPE body
 * builds a function-local static table on its first call, pairing JSON names with members or enum
 * values. The from_ methods parse nothing themselves: they name a target type and pass the input
 * to records::read_text or records::read_value. Nested records are reached through the member
 * types, so reading a history goes on to its messages and from there to their parts and usage.
 */
#include "api/records/chat.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {
// Indexed by the enum's numeric value, so the order must follow ChatRole: User is 0 and gives
// "user", System is 2 and gives "system". A role added to the enum without an entry here would
// make wire_name read past the end.
constexpr std::string_view kRoles[] = {"user", "assistant", "system"};
}  // namespace

JSON_TYPE(ChatRole) {
  // Each word is paired with its value here, so the order is free, but the words must stay equal
  // to those in kRoles, or reading JSON and wire_name would disagree on a role's name.
  static const json::Enum<ChatRole> e(
      "ChatRole", {{"user", ChatRole::User}, {"assistant", ChatRole::Assistant}, {"system", ChatRole::System}});
  return e;
}

std::string_view wire_name(ChatRole role) { return kRoles[static_cast<int>(role)]; }

template <>
corvex::Result<ChatRole> match_variant<ChatRole>(std::string_view text) {
  return records::match_listed<ChatRole>(text, kRoles);
}

JSON_TYPE(ChatUsage) {
  static const auto r = json::Record<ChatUsage>("ChatUsage")
                            .optional_default("inputTokens", &ChatUsage::input_tokens)
                            .optional_default("outputTokens", &ChatUsage::output_tokens)
                            .optional_default("cacheReadTokens", &ChatUsage::cache_read_tokens)
                            .optional_default("cacheWriteTokens", &ChatUsage::cache_write_tokens);
  return r;
}

JSON_TYPE(ChatMessage) {
  static const auto r = json::Record<ChatMessage>("ChatMessage")
                            .required("id", &ChatMessage::id)
                            .required("conversationId", &ChatMessage::conversation_id)
                            .required("seq", &ChatMessage::seq)
                            .required("role", &ChatMessage::role)
                            .defaulted("parts", &ChatMessage::parts)
                            .required("createdAt", &ChatMessage::created_at)
                            .defaulted("turn", &ChatMessage::turn)
                            .defaulted("done", &ChatMessage::done)
                            .optional_default("usage", &ChatMessage::usage)
                            .optional_default("costUsd", &ChatMessage::cost_usd)
                            .optional_default("error", &ChatMessage::error);
  return r;
}

JSON_TYPE(ChatHistory) {
  static const auto r = json::Record<ChatHistory>("ChatHistory")
                            .defaulted("messages", &ChatHistory::messages)
                            .defaulted("seq", &ChatHistory::seq)
                            .defaulted("pending", &ChatHistory::pending)
                            .defaulted("running", &ChatHistory::running)
                            .optional_default("permissionMode", &ChatHistory::permission_mode)
                            .defaulted("modes", &ChatHistory::modes);
  return r;
}

JSON_TYPE(ConversationPage) {
  static const auto r = json::Record<ConversationPage>("ConversationPage")
                            .required("path", &ConversationPage::path)
                            .required("name", &ConversationPage::name)
                            .defaulted("lastAt", &ConversationPage::last_at)
                            .defaulted("mtimeMs", &ConversationPage::mtime_ms);
  return r;
}

corvex::Result<ChatUsage> ChatUsage::from_json(std::string_view text) { return records::read_text<ChatUsage>(text); }
corvex::Result<std::optional<ChatUsage>> ChatUsage::from_json_optional(std::string_view text) {
  return records::read_text<std::optional<ChatUsage>>(text);
}
corvex::Result<ChatUsage> ChatUsage::from_value(const json::Value& held) {
  return records::read_value<ChatUsage>(held, json::Road::Held);
}
corvex::Result<ChatMessage> ChatMessage::from_json(std::string_view text) { return records::read_text<ChatMessage>(text); }
corvex::Result<ChatMessage> ChatMessage::from_value(const json::Value& held) {
  // Road::Held says that the members are already parsed values, not text. It matters for the parts
  // below, whose "kind" may then be a position instead of a string.
  return records::read_value<ChatMessage>(held, json::Road::Held);
}
corvex::Result<ChatHistory> ChatHistory::from_json(std::string_view text) { return records::read_text<ChatHistory>(text); }
corvex::Result<ConversationPage> ConversationPage::from_json(std::string_view text) {
  return records::read_text<ConversationPage>(text);
}
corvex::Result<std::vector<ConversationPage>> ConversationPage::list_from_json(std::string_view text) {
  return records::read_text<std::vector<ConversationPage>>(text);
}

}  // namespace api
