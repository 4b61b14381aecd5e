#pragma once
// The words every view uses for an agent: the tool catalogue, the agent's label from its seat,
// and its status text from its conversation record.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/conversation.h"

namespace agent_tool {

struct CatalogueEntry {
  std::string_view id;
  std::string_view name;
};
// The seventeen agent tools the hub can run, in display order.
extern const std::array<CatalogueEntry, 17> kCatalogue;

struct ToolEntry {
  std::string tool;  // the seat up to its first ":"
  std::string name;  // the display name, the id itself when unknown, empty for an empty id
  std::string seat;  // after the first ":", or "Active seat"
};
ToolEntry lookup(std::string_view seat);
// "Claude Code", "Claude Code · claude:work", the unknown text itself, or "Agent" for none.
std::string name_or_agent(const std::optional<std::string>& seat, const std::optional<std::string>& fallback);

}  // namespace agent_tool

namespace agent_status {

struct Live {};
struct Ended {};
struct EndedWithCode {
  std::int64_t code = 0;
};
using EndState = std::variant<Live, Ended, EndedWithCode>;

struct AgentStatusInput {
  EndState ended = Live{};
  const api::AgentWaiting* waiting = nullptr;  // borrowed from the record for the call
  std::optional<std::string> detail;
  bool done_unseen = false;
  bool stopped = false;
  bool lost = false;
  api::AgentActivity activity = api::AgentActivity::Idle;
};

struct AgentSummary {
  std::string label;
  std::string status;
  std::optional<std::string> extra;  // always empty here
};

// The inputs of the status decision, taken from a conversation record.
AgentStatusInput input_for(const api::ConversationSummary& c);
// The status text at `now_ms` (milliseconds since the epoch).
std::string text(const AgentStatusInput& in, std::int64_t now_ms);
// The working detail on one line, at most 80 characters ("…" after 79).
std::string shorten_detail(std::string_view detail);
// Label and status, read at the wall clock.
AgentSummary summarize(const std::optional<std::string>& seat, const std::optional<std::string>& fallback,
                       const AgentStatusInput& in);
AgentSummary for_row(const api::ConversationSummary& c, const std::optional<std::string>& fallback);
// Milliseconds since the epoch from the real-time clock; 0 before the epoch.
std::int64_t wall_clock_ms();

}  // namespace agent_status

namespace fmt_text {

// "59s", "1 min", "1h", "2h 1 min".
std::string elapsed(std::int64_t seconds);
// "1st", "2nd", "11th", "23rd".
std::string ordinal(std::uint32_t n);
// "Waiting for a build slot: make release (2nd in line, 3 min)" or "Running in background: …".
std::string elapsed_since(const api::AgentWaiting& waiting, std::int64_t now_ms);

}  // namespace fmt_text
