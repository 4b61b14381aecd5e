#pragma once
// The canvas's card tree, rebuilt whole from a space's tabs and conversations each time the
// workbench applies its tabs: a space card on top, a card per tab (a tab opened by another tab
// hangs under that tab's card), and a card per pane under a tab that holds several panes.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/space.h"
#include "api/records/tab.h"
#include "state/canvas/card.h"

namespace canvas {

// What the workbench hands in of its space before each rebuild.
struct CanvasSource {
  std::string space_id;
  std::string space_name;
  std::optional<std::string> branch;
  std::optional<api::Creator> created_by;
  std::map<std::string, api::Creator> tab_creators;  // tab id to the tab's createdBy
};

// Tab id to a copy of its createdBy record; a later tab with the same id wins.
std::map<std::string, api::Creator> created_by_index(const std::vector<api::TabSummary>& tabs);
CanvasSource source_of(const api::SpaceSummary& space);

// The part of `text` before its first ":", or all of it.
std::string_view split_key(std::string_view text);

// The space card, its children the root tab cards, for tabs in tab-strip order.
CanvasCard sync_with_tabs(const CanvasSource& source, const std::vector<api::TabSummary>& tabs,
                          const std::vector<api::ConversationSummary>& conversations);

// Each tab's parent after breaking loops and dropping parents that are not listed (none: a root).
std::map<std::string, std::optional<std::string>> resolve_parents(const std::vector<api::TabSummary>& tabs);

// The cards under the top cards that stand for one agent each, depth first: a tab card with pane
// cards is not one (its panes are), every other card below the top cards is.
std::vector<const CanvasCard*> agent_units(const std::vector<CanvasCard>& top);

// The card with `key` in the forest, depth first in order; none when absent.
const CanvasCard* find_card(const std::vector<CanvasCard>& cards, std::string_view key);
CanvasCard* find_card(std::vector<CanvasCard>& cards, std::string_view key);

// One end of a message between agents, as the hub names it.
struct MessageEnd {
  std::optional<std::string> conversation_id;
  std::optional<std::string> pane_id;
  bool operator==(const MessageEnd&) const = default;
};
// The key of the card that shows that agent: the first card, depth first, whose conversation is
// the end's, else the first whose pane is; space cards never. None when no card shows it.
std::optional<std::string> card_of(const std::vector<CanvasCard>& cards, const MessageEnd& end);

}  // namespace canvas
