#pragma once
// The agent card beside a hovered agent row: the agent's title and state, the steps it has left
// (the current one marked) and how many are done, and the file it works in. Only the card whose
// row the hover tracking reports as due is drawn (tree_hover.h).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/records/conversation.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The text cut to `n` characters with "…" in the middle (unchanged when it fits).
std::string cut_middle(std::string_view text, std::size_t n);
// "{label} · {path}" in display form, cut to fit a card's width; the path alone without a label.
std::string file_label(std::string_view path, const std::optional<std::string>& label, const std::optional<std::string>& home);

// One line of the card's timeline: a step not done yet (the current one marked while the agent
// works), or the group of the done steps.
struct TimelineEntry {
  enum class Kind : std::uint8_t { Step, DoneGroup };
  Kind kind = Kind::Step;
  std::size_t step = 0;  // a step entry's index in the conversation's steps
  bool current = false;
  std::vector<std::size_t> done_steps;
};
// The steps not done in order, then one group of the done ones when there are any.
std::vector<TimelineEntry> timeline_entries(const api::ConversationSummary& conversation);
// The entry "{prefix}.step.{i}" or "{prefix}.done".
gui::AnyElement render_timeline_entry(const api::ConversationSummary& conversation, const std::string& prefix,
                                      const TimelineEntry& entry);
// The line across the card and the muted one-line label that close it.
std::pair<gui::AnyElement, gui::AnyElement> separator_and_label(const std::string& text);

// What resting on a space or branch row shows: the agent's card when the row stands for a listed
// conversation, else a tooltip ("{label} · {path}", or the pane's text over the file label).
struct RowHoverCard {
  api::ConversationSummary conversation;
  std::optional<std::string> file;
};
using RowHover = std::variant<RowHoverCard, std::string>;
RowHover row_hover(const Sidebar& sidebar, const api::TabSummary* tab, const api::PaneSummary* pane,
                   const std::optional<std::string>& label, const std::string& path);
// Gives the row its hover: the card under `key`, or the tooltip.
void apply_row_hover(Sidebar& sidebar, gui::Div& row, const RowHover& hover, const std::string& key, gui::Context<Sidebar>& cx);

// Adds the hover listeners of row `key` and, while its card is due, the card of `conversation`.
void render_agent_card(Sidebar& sidebar, gui::Div& row, const api::ConversationSummary& conversation,
                       const std::optional<std::string>& file, const std::string& key, gui::Context<Sidebar>& cx);

// The conversation the sidebar lists under this id.
const api::ConversationSummary* find_conversation(const Sidebar& sidebar, std::string_view id);

}  // namespace sidebar
