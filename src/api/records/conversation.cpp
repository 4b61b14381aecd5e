/*
 * Maps the JSON of agent conversations to the structs of the header and back to field positions.
 * Each JSON_TYPE body builds one static table that names the wire keys, the members they fill and
 * whether a key may be absent. The from_json functions hand their text to records::read_text with
 * the wanted type, which may also be an optional or a vector of a record. The key list
 * kSummaryKeys and the table of ConversationSummary describe the same fields, so a change to one
 * has to be made in the other.
 */
#include "api/records/conversation.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// Ties the two wire words to the enumerators. PendingRequest::kind can hold the same word
// "permission" but does not go through this table.
JSON_TYPE(AttentionKind) {
  static const json::Enum<AttentionKind> e(
      "AttentionKind", {{"permission", AttentionKind::Permission}, {"question", AttentionKind::Question}});
  return e;
}

JSON_TYPE(PendingRequest) {
  // The kind is bound to a plain string, so a word other than "permission" still reads, and
  // is_permission() is then false.
  static const auto r = json::Record<PendingRequest>("PendingRequest")
                            .required("id", &PendingRequest::id)
                            .required("kind", &PendingRequest::kind)
                            .required("summary", &PendingRequest::summary);
  return r;
}

JSON_TYPE(ConversationTab) {
  // All five keys are required: a tab without its pane number is an error, not pane 0, even though
  // the member starts at 0.
  static const auto r = json::Record<ConversationTab>("ConversationTab")
                            .required("id", &ConversationTab::id)
                            .required("number", &ConversationTab::number)
                            .required("label", &ConversationTab::label)
                            .required("labelSource", &ConversationTab::label_source)
                            .required("pane", &ConversationTab::pane);
  return r;
}

namespace {
// The position in this list is what field_index returns, so the order is part of the contract:
// "id" is 0, "tab" is 19 and "pendingRequest" is 27. Keep it in step with the calls in the record
// table below; a key added in the middle shifts every position after it.
constexpr std::string_view kSummaryKeys[] = {
    "id",           "seat",          "agentSessionId", "mode",         "permissionMode", "spaceId",
    "title",        "summary",       "summaryParagraphs", "activity",  "attention",      "steps",
    "lastAction",   "lastCommand",   "writtenPaths",   "writing",      "contextPercent", "pullRequests",
    "terminalOpen", "tab",           "lastActivityAt", "seen",         "ended",          "lostAt",
    "finishedAt",   "archived",      "waiting",        "pendingRequest"};
}  // namespace

// In the array form every field up to `lastActivityAt` needs its element except the defaulted ones,
// `lastAction` included; the seven after it may be left off.
JSON_TYPE(ConversationSummary) {
  using S = ConversationSummary;
  // The calls follow the wire order, not the member order of the struct, which is grouped for
  // memory use: `archived` is the seventh member but the twenty-sixth field here. Reordering the
  // members is therefore harmless to the format, while reordering these calls changes the array
  // form.
  static const auto r = json::Record<S>("ConversationSummary")
                            .required("id", &S::id)
                            .required("seat", &S::seat)
                            .required("agentSessionId", &S::agent_session_id)
                            .defaulted("mode", &S::mode, ConversationMode::Terminal)
                            .optional_default("permissionMode", &S::permission_mode)
                            .required("spaceId", &S::space_id)
                            .required("title", &S::title)
                            .optional_default("summary", &S::summary)
                            .defaulted("summaryParagraphs", &S::summary_paragraphs)
                            .required("activity", &S::activity)
                            .optional_default("attention", &S::attention)
                            .required("steps", &S::steps)
                            .optional("lastAction", &S::last_action)
                            .optional_default("lastCommand", &S::last_command)
                            .defaulted("writtenPaths", &S::written_paths)
                            .defaulted("writing", &S::writing)
                            .optional_default("contextPercent", &S::context_percent)
                            .defaulted("pullRequests", &S::pull_requests)
                            .required("terminalOpen", &S::terminal_open)
                            .optional_default("tab", &S::tab)
                            .required("lastActivityAt", &S::last_activity_at)
                            .defaulted("seen", &S::seen)
                            .optional_default("ended", &S::ended)
                            .optional_default("lostAt", &S::lost_at)
                            .optional_default("finishedAt", &S::finished_at)
                            .defaulted("archived", &S::archived)
                            .optional_default("waiting", &S::waiting)
                            .optional_default("pendingRequest", &S::pending_request);
  return r;
}

corvex::Result<PendingRequest> PendingRequest::from_json(std::string_view text) {
  return records::read_text<PendingRequest>(text);
}
// An absent request is a success that holds an empty optional, so callers have to check twice:
// first the Result, then the optional inside it.
corvex::Result<std::optional<PendingRequest>> PendingRequest::from_json_optional(std::string_view text) {
  return records::read_text<std::optional<PendingRequest>>(text);
}
corvex::Result<ConversationTab> ConversationTab::from_json(std::string_view text) {
  return records::read_text<ConversationTab>(text);
}
corvex::Result<std::optional<ConversationTab>> ConversationTab::from_json_optional(std::string_view text) {
  return records::read_text<std::optional<ConversationTab>>(text);
}
corvex::Result<ConversationSummary> ConversationSummary::from_json(std::string_view text) {
  return records::read_text<ConversationSummary>(text);
}
corvex::Result<std::vector<ConversationSummary>> ConversationSummary::list_from_json(std::string_view text) {
  return records::read_text<std::vector<ConversationSummary>>(text);
}
// Answers from kSummaryKeys alone, without reading a record: "lastActivityAt" gives 20. The number
// is no guide to the order of the struct's members.
std::optional<std::size_t> ConversationSummary::field_index(std::string_view key) {
  return records::key_index(kSummaryKeys, key);
}

}  // namespace api
