#pragma once
// The usage footer of an agent pane and the seat menu of its account element.
#include <optional>
#include <string>
#include <vector>

#include "api/records/agent_options.h"
#include "api/records/tab.h"
#include "gui/window.h"
#include "state/workbench/agent_usage.h"
#include "views/workbench/texts.h"

namespace views::workbench {

class Workbench;

// None for a pane without a conversation. `width` is the pane's width in window pixels (0 or less:
// not known yet).
std::optional<gui::AnyElement> usage_footer(Workbench& me, const api::PaneSummary& pane, float width,
                                            gui::Context<Workbench>& cx);

struct SeatEntry {
  std::string seat;
  std::string label;
  bool current = false;
  bool switchable = false;
  bool operator==(const SeatEntry&) const = default;
};
struct SeatGroup {
  std::string tool;
  std::vector<SeatEntry> entries;
  bool operator==(const SeatGroup&) const = default;
};
// The tool whose accounts an agent's account element offers: the context's, "claude" when the hub
// names none.
std::string account_tool(const api::AgentContext& c);

// Grouped by tool in the order tools first appear, the agent's own tool first.
std::vector<SeatGroup> seat_menu_groups(const std::vector<api::SeatAccount>& seats, const std::string& current_seat,
                                        const std::string& tool);

// The figures of the context card, each limit's reset told from `now_s` (seconds since the epoch).
agent_usage::UsageDetails context_details(const api::AgentContext& c, double now_s);

// A seat group's heading: the tool's name in the agent catalogue, the id for a tool it lacks.
std::string tool_display_name(const std::string& tool);

// Before moving a busy agent to another account; none while it is idle.
std::optional<Confirmation> switch_after_turn_warning(api::AgentActivity activity, const std::string& account);
std::optional<Confirmation> switch_now_warning(api::AgentActivity activity, const std::string& account);

}  // namespace views::workbench
