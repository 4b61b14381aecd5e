#pragma once
// Change topics: the hub names a topic on its event stream when something changed; the client
// keeps one process-wide counter per topic, and every view that shows hub data waits until the
// counters of its topics move (or its own period passes) and then reloads.
//
// Waits poll the counters (at most every 250 ms) so that the event-stream thread only ever does
// one atomic increment per event and never touches views, tasks or locks.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/app.h"

namespace json {
class Value;
}

namespace changes {

enum class ChangeTopic : std::uint8_t {
  Workspaces = 0,
  Spaces = 1,
  Tabs = 2,
  Conversations = 3,
  Documents = 4,
  Vault = 5,
  Issues = 6,
  Inbox = 7,
  ShellAgents = 8,
  Terminals = 9,
  Context = 10,
  Library = 11,
  Heavy = 12,
  Runners = 13,
  Dashboards = 14,
};

inline constexpr std::size_t kTopicCount = 15;

struct TopicEntry {
  ChangeTopic topic;
  std::string_view wire_name;
};

// The fifteen topics in number order, each with the exact lower-case name the hub sends.
const std::array<TopicEntry, kTopicCount>& topic_table();
std::string_view wire_name(ChangeTopic topic);
// Exact, case-sensitive match of a wire name.
std::optional<ChangeTopic> topic_from_wire(std::string_view name);

// Reads one event of the hub's event stream. A {"type": "changed", "topic": <known name>} event
// moves that topic's counter and returns the topic; anything else changes nothing.
std::optional<ChangeTopic> read_change_event(const json::Value& event);

// Moves a topic's counter, for a local change other views must see without waiting for the hub.
void bump(ChangeTopic topic);
// Moves every counter once, in number order.
void bump_all();
// The counter's current value; only a change of a sum of counters means anything.
std::uint64_t counter(ChangeTopic topic);
// The wrap-around sum of the listed topics' counters (a topic may be listed more than once).
std::uint64_t sum(const std::vector<ChangeTopic>& topics);

// Completes when the sum of the listed topics' counters differs from its value at the wait's first
// poll, or once at least `period` has passed since then. The two cannot be told apart: callers
// reload either way. Ticks are `period` when it is under 250 ms, else 250 ms, so a change is seen
// within one tick and the period may be overrun by up to one tick, never cut short.
gui::Task<void> wait_for_topics(gui::AsyncApp cx, std::vector<ChangeTopic> topics,
                                gui::Duration period);

}  // namespace changes
