#pragma once
// The dispatch of one hub event on the event-stream thread: it only sends on the root view's
// channels and moves the change counters, and never blocks.
#include <optional>
#include <string>
#include <vector>

#include "gui/channel.h"
#include "views/chat/inbox.h"

namespace app {

struct Signal {};

struct EventSenders {
  gui::Sender<Signal> refresh;
  gui::Sender<Signal> pull_requests;
  gui::Sender<inbox::MessageEvent> messages;  // who sent a message to whom
  gui::Sender<std::vector<std::string>> codebase;  // space ids
  gui::Sender<Signal> terminals;                    // the free terminals changed
};

void dispatch_event(const std::string& data, const EventSenders& senders);

}  // namespace app
