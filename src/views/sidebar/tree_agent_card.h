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
#include "api/records/inbox.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The text cut to `n` characters with "…" in the middle (unchanged when it fits).
std::string cut_middle(std::string_view text, std::size_t n);
// "{label} · {path}" in display form, cut to fit a card's width; the path alone without a label.
std::string file_label(std::string_view path, const std::optional<std::string>& label, const std::optional<std::string>& home);

// The card's title: the conversation's own without a tab, "Tab 3" (or "Tab 3 › 2") for a tab named
// by its number, else the tab's label.
std::string card_title(const api::ConversationSummary& conversation);

// One line of the card's timeline: a step not done yet (the current one marked while the agent
// works), the group of the done steps, or a message another agent left for this one.
struct TimelineEntry {
  enum class Kind : std::uint8_t { Step, DoneGroup, Message };
  Kind kind = Kind::Step;
  std::size_t step = 0;  // a step entry's index in the conversation's steps
  bool current = false;
  std::vector<std::size_t> done_steps;
  // A message: the other party (its key and name), the excerpt, when it came (ms since the
  // epoch), its place among the messages from 1, whether it is the last, and the party's tool.
  std::string party_key;
  std::string party_name;
  std::string excerpt;
  double time = 0;
  std::size_t position = 0;
  bool last = false;
  std::optional<std::string> tool;
};
// The steps not done in order, the messages (oldest first) after the current step or before all
// steps when none is current, then one group of the done steps when there are any.
std::vector<TimelineEntry> timeline_entries(const api::ConversationSummary& conversation,
                                            const std::vector<api::InboxMessage>& messages = {});
// The entry "{prefix}.step.{i}", "{prefix}.done" or "{prefix}.message.{position}"; a message's age
// is taken against `now_ms`.
gui::AnyElement render_timeline_entry(const api::ConversationSummary& conversation, const std::string& prefix,
                                      const TimelineEntry& entry, std::int64_t now_ms = 0);
// The card's timeline never grows past the window: its height limit at 100 % zoom for a window of
// `window_height` unzoomed pixels, with or without the file label beneath.
float timeline_max_height(float window_height, bool with_file);
// The scroll offset after a wheel step of `delta` pixels (positive: up); none when the timeline
// does not scroll.
std::optional<float> scrolled_offset(float offset, float delta, float content_height, float viewport_height);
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
