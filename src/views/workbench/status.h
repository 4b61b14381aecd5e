#pragma once
// The status marks of tab chips and pane headers: the shared status dots under element ids.
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "state/agent_status.h"
#include "api/records/tab.h"
#include "gui/window.h"

namespace views::workbench {

// A conversation that finished and that the user has not looked at yet.
bool done_not_seen(const api::ConversationSummary& c);
bool conversation_done_not_seen(const std::vector<api::ConversationSummary>& list, const std::optional<std::string>& id);

enum class StatusMark { None, Idle, Working, Blocked, Done, Queued, Background };
const char* status_name(StatusMark mark);  // "status-working", ...
StatusMark activity_mark(api::AgentActivity a);
// A dot of `size` px with the element id "{id_prefix}{status name}".
gui::AnyElement status_dot(const std::string& id_prefix, StatusMark mark, float size);
// The status an agent pane's glyph tells on hover: its conversation's (from the workbench's list,
// else the shared table), else its tool with its activity; none for a pane without either.
std::optional<agent_status::AgentSummary> pane_status(const std::vector<api::ConversationSummary>& conversations,
                                                      const api::PaneSummary& pane);

}  // namespace views::workbench
