/*
 * Turns what is known about agents into something to draw. done_not_seen and its lookup by id
 * decide whether a conversation counts as finished but unread, activity_mark maps a bare activity
 * to a mark, and status_dot draws a mark under an element id ending in its status_name.
 * pane_status goes another way and yields a summary instead of a mark. Nothing here keeps state.
 */
#include "views/workbench/status.h"

#include <algorithm>

#include "state/lookups.h"
#include "theme/palette.h"
#include "views/ui/status.h"
#include "views/workbench/view.h"

namespace views::workbench {

bool done_not_seen(const api::ConversationSummary& c) {
  // The check for empty steps matters: all_of is true for an empty list, so an idle conversation
  // without steps would otherwise count as finished.
  if (c.activity != api::AgentActivity::Idle || c.seen || c.steps.empty()) return false;
  if (c.waiting && c.waiting->kind != api::WaitingKind::Other) return false;
  return std::all_of(c.steps.begin(), c.steps.end(), [](const api::ConversationStep& s) { return s.done; });
}

bool conversation_done_not_seen(const std::vector<api::ConversationSummary>& list, const std::optional<std::string>& id) {
  if (!id) return false;
  for (const auto& c : list) {
    if (c.id == *id) return done_not_seen(c);
  }
  return false;
}

const char* status_name(StatusMark mark) {
  switch (mark) {
    case StatusMark::None: return "status-none";
    case StatusMark::Idle: return "status-idle";
    case StatusMark::Working: return "status-working";
    case StatusMark::Blocked: return "status-blocked";
    case StatusMark::Done: return "status-done";
    case StatusMark::Queued: return "status-queued";
    case StatusMark::Background: return "status-background";
  }
  return "status-none";
}

StatusMark activity_mark(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Idle: return StatusMark::Idle;
    case api::AgentActivity::Working: return StatusMark::Working;
    case api::AgentActivity::Blocked: return StatusMark::Blocked;
  }
  return StatusMark::Idle;
}

std::optional<agent_status::AgentSummary> pane_status(const std::vector<api::ConversationSummary>& conversations,
                                                      const api::PaneSummary& pane) {
  if (pane.conversation_id) {
    for (const auto& c : conversations)
      if (c.id == *pane.conversation_id) return agent_status::for_row(c, pane.tool);
    // When neither source has a row for the conversation, control falls through to the pane's own
    // activity.
    if (auto row = agent_status::row_for(*pane.conversation_id)) return agent_status::for_row(*row, pane.tool);
  }
  if (!pane.activity) return std::nullopt;
  agent_status::AgentStatusInput in;
  in.activity = *pane.activity;
  return agent_status::summarize(pane.tool, std::nullopt, in);
}

gui::AnyElement status_dot(const std::string& id_prefix, StatusMark mark, float size) {
  // None and Idle draw the same dot; only the id tells them apart, "status-none" or "status-idle"
  // after the prefix.
  ui::StatusDotKind kind = ui::StatusDotKind::Idle;
  switch (mark) {
    case StatusMark::Working: kind = ui::StatusDotKind::Working; break;
    case StatusMark::Blocked: kind = ui::StatusDotKind::Blocked; break;
    case StatusMark::Done: kind = ui::StatusDotKind::Done; break;
    case StatusMark::Queued: kind = ui::StatusDotKind::Queued; break;
    case StatusMark::Background: kind = ui::StatusDotKind::Background; break;
    case StatusMark::None:
    case StatusMark::Idle: break;
  }
  return gui::div()
      .id(id_prefix + status_name(mark))
      .flex()
      .flex_none()
      .items_center()
      .justify_center()
      .child(ui::status_dot_for(kind, zoomed(size).value));
}

}  // namespace views::workbench
