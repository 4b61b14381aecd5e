/*
 * Maps inbox entries, their messages and the senders to JSON keys and implements the readers. An
 * entry holds a list of messages and each message holds its sender, so reading a list of entries
 * runs through all three tables. A failure in an inner record therefore surfaces through the outer
 * read.
 */
#include "api/records/inbox.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// The array form needs the first three elements; only the tool may be left off.
JSON_TYPE(InboxSender) {
  static const auto r = json::Record<InboxSender>("InboxSender")
                            .optional("conversationId", &InboxSender::conversation_id)
                            .optional("paneId", &InboxSender::pane_id)
                            .optional("name", &InboxSender::name)
                            .optional_default("tool", &InboxSender::tool);
  return r;
}

// "from" itself must be present, although the fields inside the sender may all be empty: a sender
// of null names is still a sender.
JSON_TYPE(InboxMessage) {
  static const auto r = json::Record<InboxMessage>("InboxMessage")
                            .required("id", &InboxMessage::id)
                            .required("text", &InboxMessage::text)
                            .required("createdAt", &InboxMessage::created_at)
                            .required("from", &InboxMessage::from);
  return r;
}

// The kind and the delivery are plain strings, so a new word from the hub is kept and does not
// fail the read. A missing "delivery" leaves an empty string, which views must expect beside the
// known words.
JSON_TYPE(InboxEntry) {
  static const auto r = json::Record<InboxEntry>("InboxEntry")
                            .required("id", &InboxEntry::id)
                            .required("kind", &InboxEntry::kind)
                            .optional("tabId", &InboxEntry::tab_id)
                            .optional("paneId", &InboxEntry::pane_id)
                            .optional("conversationId", &InboxEntry::conversation_id)
                            .required("name", &InboxEntry::name)
                            .required("draft", &InboxEntry::draft)
                            .defaulted("delivery", &InboxEntry::delivery)
                            .optional("resetsAt", &InboxEntry::resets_at)
                            .optional("tool", &InboxEntry::tool)
                            .required("messages", &InboxEntry::messages);
  return r;
}

corvex::Result<InboxSender> InboxSender::from_json(std::string_view text) { return records::read_text<InboxSender>(text); }
corvex::Result<InboxMessage> InboxMessage::from_json(std::string_view text) { return records::read_text<InboxMessage>(text); }
corvex::Result<InboxEntry> InboxEntry::from_json(std::string_view text) { return records::read_text<InboxEntry>(text); }
corvex::Result<std::vector<InboxEntry>> InboxEntry::list_from_json(std::string_view text) {
  return records::read_text<std::vector<InboxEntry>>(text);
}

// The list must follow the order of the record table above, since the position is the answer.
// "delivery" gives 7, and an unknown key gives the list's size, 11, which is one past "messages"
// and must not be used as an index.
std::size_t InboxEntry::field_index(std::string_view key) {
  static constexpr std::string_view keys[] = {"id",     "kind",     "tabId",    "paneId", "conversationId", "name",
                                              "draft",  "delivery", "resetsAt", "tool",   "messages"};
  return records::key_index(keys, key).value_or(std::size(keys));
}

}  // namespace api
