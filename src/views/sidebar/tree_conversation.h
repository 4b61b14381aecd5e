#pragma once
// A conversation drawn as one row: the agent's glyph with its status badge, its title, the step
// progress or a trailing text; resting on it shows the agent card.
#include <optional>
#include <string>

#include "api/records/conversation.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The tab's label when the user named it, "Tab 2" / "Tab 2 › 3" for a numbered tab, else the title.
std::string conversation_title(const api::ConversationSummary& conversation);

// Which status badge the glyph carries.
enum class ConversationBadge : std::uint8_t { Queued, Background, Done, Idle, Working, Blocked };
ConversationBadge conversation_badge_kind(const api::ConversationSummary& conversation);

// The row "conversation.{id}" with `label` (as a rule the title); a click opens the space with
// the conversation.
gui::AnyElement render_conversation_row(Sidebar& sidebar, const api::ConversationSummary& conversation,
                                        gui::AnyElement label, const std::optional<std::string>& trailing,
                                        gui::Context<Sidebar>& cx);
// The same with the conversation's title as its label.
gui::AnyElement render_conversation_item(Sidebar& sidebar, const api::ConversationSummary& conversation,
                                         const std::optional<std::string>& trailing, gui::Context<Sidebar>& cx);

}  // namespace sidebar
