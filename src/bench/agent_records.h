// The agent record the listing and canvas benchmarks fill their pages with: the `i`th of a run
// spread over `spaces` spaces, each a little different so nothing is shared by accident.
#pragma once

#include <cstdint>
#include <string>

#include "api/records/conversation.h"

namespace bench_records {

inline api::ConversationSummary conversation(int i, int spaces) {
  static constexpr api::AgentActivity kStates[] = {api::AgentActivity::Working, api::AgentActivity::Idle, api::AgentActivity::Blocked};
  api::ConversationSummary c;
  c.id = "c" + std::to_string(i);
  c.space_id = "s" + std::to_string(i % spaces);
  c.title = "Refactor the cart totals and their tests " + std::to_string(i);
  c.seat = "claude:opus";
  c.activity = kStates[i % 3];
  c.terminal_open = true;
  c.last_action = "Ran the unit tests: 214 passed, 2 failed";
  c.last_activity_at = 1'700'000'000'000 - static_cast<std::int64_t>(i) * 1000;
  c.steps = {{"Read", true}, {"Edit", i % 2 == 0}};
  return c;
}

}  // namespace bench_records
