#pragma once
// The dispatch of one hub event on the event-stream thread: it only sends on the root view's
// channels and moves the change counters, and never blocks.
#include <optional>
#include <string>
#include <vector>

#include "gui/channel.h"

namespace app {

struct Signal {};

// A chat message between agents: who sent it and to whom.
struct MessageEvent {
  std::string from;
  std::string to;
  bool operator==(const MessageEvent&) const = default;
};

// {"type": "message", "from": ..., "to": ...}; none for any other text.
std::optional<MessageEvent> read_message_event(const std::string& data);

struct EventSenders {
  gui::Sender<Signal> refresh;
  gui::Sender<Signal> pull_requests;
  gui::Sender<MessageEvent> messages;
  gui::Sender<std::vector<std::string>> codebase;  // space ids
  gui::Sender<Signal> terminals;                    // the free terminals changed
};

void dispatch_event(const std::string& data, const EventSenders& senders);

}  // namespace app
