#pragma once
// A conversation drawn as one row: the agent's glyph with its status badge, its title, the step
// progress or a trailing text; resting on it shows the agent card.
#include <optional>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The tab's label when the user named it, "Tab 2" / "Tab 2 › 3" for a numbered tab, else the title.
std::string conversation_title(const api::ConversationSummary& conversation);

// Which status badge the glyph carries.
enum class ConversationBadge : std::uint8_t { Queued, Background, Done, Idle, Working, Blocked };
ConversationBadge conversation_badge_kind(const api::ConversationSummary& conversation);
// That badge as a status dot of `size` (already zoomed).
gui::AnyElement conversation_status_dot(const api::ConversationSummary& conversation, float size);

// The row "conversation.{id}" with `label` (as a rule the title); a click opens the space with
// the conversation. A Div: the callers wrap it further (drags, menus, the agent card). `pane_id`,
// when the row stands for a pane, also finds the inbox entry that names that pane.
gui::Div render_conversation_row(Sidebar& sidebar, const api::ConversationSummary& conversation, gui::AnyElement label,
                                 const std::optional<std::string>& trailing, gui::Context<Sidebar>& cx,
                                 const std::string& pane_id = {});
// The context-usage meter: a 14 px bar filled to the percent, with the number from 75 % on
// (amber, red from 90 %).
gui::AnyElement conversation_badge(double context_percent);
// The conversation's pull requests with the state the pull-request feed knows ("OPEN" otherwise).
std::vector<api::PullRequestBadge> conversation_pull_requests(const Sidebar& sidebar, const api::ConversationSummary& conversation);
// The same with the conversation's title as its label, with the conversation's menu: headed by
// "Open in new tab" (and a middle press) while it runs in a tab.
gui::AnyElement render_conversation_item(Sidebar& sidebar, const api::ConversationSummary& conversation,
                                         const std::optional<std::string>& trailing, gui::Context<Sidebar>& cx);

}  // namespace sidebar
