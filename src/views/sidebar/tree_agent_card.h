#pragma once
// The agent card beside a hovered agent row: the agent's title and state, the steps it has left
// (the current one marked) and how many are done, and the file it works in. Only the card whose
// row the hover tracking reports as due is drawn (tree_hover.h).
#include <optional>
#include <string>
#include <string_view>

#include "api/records/conversation.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The text cut to `n` characters with "…" in the middle (unchanged when it fits).
std::string cut_middle(std::string_view text, std::size_t n);
// "{label} · {path}" in display form, cut to fit a card's width; the path alone without a label.
std::string file_label(std::string_view path, const std::optional<std::string>& label, const std::optional<std::string>& home);

// Adds the hover listeners of row `key` and, while its card is due, the card of `conversation`.
void render_agent_card(Sidebar& sidebar, gui::Div& row, const api::ConversationSummary& conversation,
                       const std::optional<std::string>& file, const std::string& key, gui::Context<Sidebar>& cx);

// The conversation the sidebar lists under this id.
const api::ConversationSummary* find_conversation(const Sidebar& sidebar, std::string_view id);

}  // namespace sidebar
