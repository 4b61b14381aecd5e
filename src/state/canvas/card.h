#pragma once
// One card of the agent canvas: a space, a tab, or one pane of a tab with several panes. Plain data
// that the canvas builds from the workbench's tabs and draws; what the user arranged (sizes, free
// positions) is applied to x, y, w and h before drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/creator.h"

namespace canvas {

enum class CardKind : std::uint8_t { Space = 0, Tab = 1, Pane = 2 };

// The numeric order is the urgency order, smallest first.
enum class CardState : std::uint8_t {
  Blocked = 0,   // the agent waits for the user
  Working = 1,
  Idle = 2,
  Stopped = 3,   // a conversation whose terminal is not open
  Terminal = 4,  // a terminal without agent activity, or a group without agent
  File = 5,      // the pane shows a file
};

// Why an idle agent waits: the argument of `ui::queue_status_dot`.
enum class WaitingKind : std::uint8_t { Queued = 0, Background = 1 };

struct CanvasCard {
  std::string key;  // "space:{id}", "tab:{id}" or "pane:{id}": the card's id in element ids
  CardKind kind = CardKind::Space;
  std::string title;
  std::optional<std::string> caption;  // the line under the title; none for a space card
  // What the card is doing: the agent's summary or last action, a file's path, the space's counts.
  std::optional<std::string> detail;
  bool detail_is_last_action = false;
  std::optional<std::string> tool;  // the agent tool running in the pane
  CardState state = CardState::Terminal;
  std::string space_id;  // every card carries it; keys the space's entity icon
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> branch;  // space cards
  std::optional<std::string> number;  // the number part of the tab's or pane's title
  std::optional<std::uint32_t> steps_done;  // present when the conversation has steps
  std::uint32_t steps_total = 0;
  bool seen = false;
  std::optional<WaitingKind> waiting;
  // Who started what this card shows: the space's record on a space card, the tab's on tab cards
  // and on the pane cards of that tab.
  std::optional<api::Creator> created_by;
  std::optional<std::int64_t> last_activity;  // ms since the epoch
  std::vector<CanvasCard> children;
  // Top-left corner and size in canvas units, before the canvas's zoom and pan.
  float x = 0, y = 0, w = 0, h = 0;

  bool operator==(const CanvasCard&) const;
};

// An idle agent whose steps are all done and that nobody has looked at since.
bool shows_done(const CanvasCard& card);
// The name a file card's icon is picked by: the file's path, else the title.
std::string_view file_name(const CanvasCard& card);

}  // namespace canvas
