/*
 * Describes the three chat stream events to the JSON reader and reads one from its text. The union
 * picks a record by the "type" member, and that record fills its struct; a message event goes on
 * into the ChatMessage table in chat.cpp.
 */
#include "api/records/chat_event.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// The failure texts name the part's type "usize".
bool read_usize(json::Input& in, std::size_t& out) {
  // The member is a plain size_t, so the value is read through the json::Usize wrapper and then
  // copied out. The copy comes after the check, so a failed read leaves `out` as it was.
  json::Usize v;
  if (!json::Codec<json::Usize>::read(in, v)) return false;
  out = v.value;
  return true;
}

}  // namespace

JSON_TYPE(ChatMessageEvent) {
  static const auto r = json::Record<ChatMessageEvent>::variant("ChatLiveEvent::Message")
                            .required("message", &ChatMessageEvent::message);
  return r;
}

JSON_TYPE(ChatDeltaEvent) {
  static const auto r = json::Record<ChatDeltaEvent>::variant("ChatLiveEvent::Delta")
                            .required("messageId", &ChatDeltaEvent::message_id)
                            .custom("part", &ChatDeltaEvent::part, json::Presence::Required, &read_usize)
                            .required("text", &ChatDeltaEvent::text);
  return r;
}

JSON_TYPE(ChatErrorEvent) {
  static const auto r =
      json::Record<ChatErrorEvent>::variant("ChatLiveEvent::Error").required("text", &ChatErrorEvent::text);
  return r;
}

JSON_TYPE(ChatLiveEvent) {
  static const auto u = json::Union<ChatLiveEvent>("ChatLiveEvent", "type")
                            .variant<ChatMessageEvent>("message")
                            .variant<ChatDeltaEvent>("delta")
                            .variant<ChatErrorEvent>("error");
  return u;
}

corvex::Result<ChatLiveEvent> ChatLiveEvent::from_json(std::string_view text) {
  return records::read_text<ChatLiveEvent>(text);
}

}  // namespace api
