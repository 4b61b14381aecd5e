#pragma once
// The inbox of messages that agents send to other agents, one entry per recipient.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct InboxSender {
  std::optional<std::string> conversation_id;
  std::optional<std::string> pane_id;
  std::optional<std::string> name;
  std::optional<std::string> tool;

  static corvex::Result<InboxSender> from_json(std::string_view text);
  bool operator==(const InboxSender&) const = default;
};
JSON_TYPE(InboxSender);

struct InboxMessage {
  std::string id;
  std::string text;
  double created_at = 0;  // milliseconds since the epoch
  InboxSender from;

  static corvex::Result<InboxMessage> from_json(std::string_view text);
  bool operator==(const InboxMessage&) const = default;
};
JSON_TYPE(InboxMessage);

struct InboxEntry {
  std::string id;
  std::string kind;  // "pane" is the kind the views look for; any word is kept
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  std::optional<std::string> conversation_id;
  std::string name;
  bool draft = false;
  std::string delivery;  // "now", "at-stop", "at-reset", "at-prompt", "needs-you" or another word
  std::optional<double> resets_at;  // seconds since the epoch
  std::optional<std::string> tool;
  std::vector<InboxMessage> messages;

  static corvex::Result<InboxEntry> from_json(std::string_view text);
  // The answer of GET /api/inbox.
  static corvex::Result<std::vector<InboxEntry>> list_from_json(std::string_view text);
  // Position of a key in declaration order; 11 for a key the entry does not know.
  static std::size_t field_index(std::string_view key);
  bool operator==(const InboxEntry&) const = default;
};
JSON_TYPE(InboxEntry);

}  // namespace api
