#pragma once
// The inbox store: the latest copy of the messages the hub queues per recipient, which panes and
// conversation rows ask for their badge, and the texts of the message dialog.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/inbox.h"
#include "api/records/tab.h"

namespace inbox {

using Targets = std::map<std::string, std::optional<api::TabTarget>>;

class InboxStore {
 public:
  // Replaces the stored load; true when it differs from what was stored.
  bool store(std::vector<api::InboxEntry> entries, Targets targets);
  std::optional<api::InboxEntry> entry_for(const std::optional<std::string>& conversation_id, const std::string& pane_id) const;
  std::optional<api::InboxEntry> entry_by_id(const std::string& id) const;
  std::optional<api::TabTarget> tab_target(const std::string& key) const;
  const std::vector<api::InboxEntry>& entries() const { return entries_; }

 private:
  std::vector<api::InboxEntry> entries_;
  Targets targets_;
};

// The keys whose tabs a load looks up: per entry its pane, conversation or tab id (the first
// present and non-empty), per message its sender's pane or conversation id; sorted, unique.
std::vector<std::string> target_keys(const std::vector<api::InboxEntry>& entries);

// The 1-based place of a message among the entry's messages by time, and their count.
std::optional<std::pair<std::size_t, std::size_t>> queue_position(const std::vector<api::InboxMessage>& messages,
                                                                  const std::string& message_id);
std::string_view delivery_reason(std::string_view delivery);
std::string reason_line(std::string_view delivery, std::optional<double> resets_at, double now_seconds);
std::string resets_in(double reset_seconds, double now_seconds);
// "3:07 PM", local time; empty when the instant cannot be shown.
std::string clock_time(double epoch_ms);

struct MessageParty {
  std::optional<std::string> conversation_id;
  std::optional<std::string> pane_id;
  bool operator==(const MessageParty&) const = default;
};
struct MessageEvent {
  MessageParty from;
  MessageParty to;
  bool operator==(const MessageEvent&) const = default;
};
std::optional<MessageEvent> read_message_event(std::string_view line);

}  // namespace inbox
