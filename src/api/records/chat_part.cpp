/*
 * Describes each kind of chat part to the JSON reader and implements the readers for parts and
 * what they hold. Every variant has a record of its own, and the ChatPart union chooses among them
 * by the "kind" member. Parts arrive either as text or as values already parsed inside a chat
 * event, and both ways end in the same tables. The order of the variants is shared by the union,
 * kPartTags and the std::variant in the header.
 */
#include "api/records/chat_part.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(ChatAttachment) {
  static const auto r = json::Record<ChatAttachment>("ChatAttachment")
                            .required("kind", &ChatAttachment::kind)
                            .required("path", &ChatAttachment::path)
                            .required("name", &ChatAttachment::name);
  return r;
}

JSON_TYPE(ChatQuestionOption) {
  static const auto r = json::Record<ChatQuestionOption>("ChatQuestionOption")
                            .required("label", &ChatQuestionOption::label)
                            .defaulted("description", &ChatQuestionOption::description);
  return r;
}

JSON_TYPE(ChatQuestion) {
  // Only the question's own text is required, since its answer is looked up by that text. A
  // question without options, header or multiSelect still reads.
  static const auto r = json::Record<ChatQuestion>("ChatQuestion")
                            .required("question", &ChatQuestion::question)
                            .defaulted("header", &ChatQuestion::header)
                            .defaulted("options", &ChatQuestion::options)
                            .defaulted("multiSelect", &ChatQuestion::multi_select);
  return r;
}

JSON_TYPE(ChatTextPart) {
  static const auto r = json::Record<ChatTextPart>::variant("ChatPart::Text").required("text", &ChatTextPart::text);
  return r;
}

JSON_TYPE(ChatThinkingPart) {
  static const auto r =
      json::Record<ChatThinkingPart>::variant("ChatPart::Thinking").required("text", &ChatThinkingPart::text);
  return r;
}

// `input` takes null as an ordinary value; `output` and `reason` take null as none.
JSON_TYPE(ChatToolPart) {
  // The id, tool and status must be there, while a call that has no output yet still reads, with
  // `output` left empty.
  static const auto r = json::Record<ChatToolPart>::variant("ChatPart::Tool")
                            .required("id", &ChatToolPart::id)
                            .required("tool", &ChatToolPart::tool)
                            .defaulted("input", &ChatToolPart::input)
                            .defaulted("summary", &ChatToolPart::summary)
                            .required("status", &ChatToolPart::status)
                            .optional_default("output", &ChatToolPart::output);
  return r;
}

JSON_TYPE(ChatAttachmentPart) {
  static const auto r = json::Record<ChatAttachmentPart>::variant("ChatPart::Attachment")
                            .required("attachment", &ChatAttachmentPart::attachment);
  return r;
}

JSON_TYPE(ChatPermissionPart) {
  // Has the same shape as a tool part except for its last member, `reason` in place of `output`.
  // The two stay separate types, so code that visits a ChatPart can tell a request from a call.
  static const auto r = json::Record<ChatPermissionPart>::variant("ChatPart::Permission")
                            .required("id", &ChatPermissionPart::id)
                            .required("tool", &ChatPermissionPart::tool)
                            .defaulted("input", &ChatPermissionPart::input)
                            .defaulted("summary", &ChatPermissionPart::summary)
                            .required("status", &ChatPermissionPart::status)
                            .optional_default("reason", &ChatPermissionPart::reason);
  return r;
}

JSON_TYPE(ChatQuestionPart) {
  static const auto r = json::Record<ChatQuestionPart>::variant("ChatPart::Question")
                            .required("id", &ChatQuestionPart::id)
                            .defaulted("questions", &ChatQuestionPart::questions)
                            .required("status", &ChatQuestionPart::status)
                            .optional_default("answers", &ChatQuestionPart::answers);
  return r;
}

JSON_TYPE(ChatNoticePart) {
  static const auto r = json::Record<ChatNoticePart>::variant("ChatPart::Notice")
                            .required("level", &ChatNoticePart::level)
                            .required("text", &ChatNoticePart::text);
  return r;
}

JSON_TYPE(ChatPart) {
  // Keep these calls in the order of ChatPart's alternatives: among held members a tag may be the
  // variant's position, so 0 has to mean text and 2 a tool call. A new kind goes at the end of all
  // three lists, which leaves the existing positions unchanged.
  static const auto u = json::Union<ChatPart>("ChatPart", "kind")
                            .variant<ChatTextPart>("text")
                            .variant<ChatThinkingPart>("thinking")
                            .variant<ChatToolPart>("tool")
                            .variant<ChatAttachmentPart>("attachment")
                            .variant<ChatPermissionPart>("permission")
                            .variant<ChatQuestionPart>("question")
                            .variant<ChatNoticePart>("notice");
  return u;
}

namespace {
// The positions here are what match_variant returns, so they must equal the alternatives' indexes
// in ChatPart: "text" is 0, "tool" is 2 and "notice" is 6.
constexpr std::string_view kPartTags[] = {"text", "thinking", "tool", "attachment", "permission", "question", "notice"};
}  // namespace

corvex::Result<ChatAttachment> ChatAttachment::from_value(const json::Value& held) {
  return records::read_value<ChatAttachment>(held, json::Road::Held);
}
corvex::Result<ChatQuestionOption> ChatQuestionOption::from_value(const json::Value& held) {
  return records::read_value<ChatQuestionOption>(held, json::Road::Held);
}
corvex::Result<ChatQuestion> ChatQuestion::from_value(const json::Value& held) {
  return records::read_value<ChatQuestion>(held, json::Road::Held);
}
corvex::Result<ChatPart> ChatPart::from_json(std::string_view text) { return records::read_text<ChatPart>(text); }
corvex::Result<ChatPart> ChatPart::from_value(const json::Value& held) {
  return records::read_value<ChatPart>(held, json::Road::Held);
}
corvex::Result<std::size_t> ChatPart::match_variant(std::string_view tag) {
  // A known tag gives its position, so "permission" returns 4. A tag outside the table, such as
  // "image", falls through to the failure, which is built from the tag and the same table.
  if (auto i = records::key_index(kPartTags, tag)) return *i;
  return records::unknown_variant(tag, kPartTags);
}

}  // namespace api
