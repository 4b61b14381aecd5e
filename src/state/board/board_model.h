#pragma once
// The agents board's model made from its records, off the main thread: a push hands the records
// to one background job, which makes the agents in their order, the columns, the lanes and which
// cards flash; the main thread swaps the result in whole, and drops a result made for an older push.
//
//   BoardResult r = derive_board(input);  // on the background executor
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "state/board/agent_board.h"

namespace agent_board {

// What the board's host hands over; issues stay none until they have loaded.
struct BoardRecords {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  std::map<std::string, std::string> workspace_names;
  std::optional<std::vector<api::IssueEntry>> issues;
  bool operator==(const BoardRecords&) const = default;
};

struct BoardModel {
  std::vector<BoardAgent> agents;  // listed agents of the board's spaces, in the board's order
  std::vector<BoardColumn> columns;
  std::vector<LaneCards> lane_cards;  // the swimlanes; none before the issues have loaded
  // Card id to its column and its place in the column's main list (the first card of that id).
  std::optional<std::pair<std::size_t, std::size_t>> card_place(std::string_view id) const;
  // What `card_place` reads: open addressing over the main lists' own ids, one block where a map
  // of tens of thousands of cards allocates each entry. 0 is empty, else (column << 28 | place) + 1.
  std::vector<std::uint32_t> card_slots;
  // Agent id to its record (conversations, then shell agents) in the records the model was made from.
  std::unordered_map<std::string, std::size_t> conversation_at, shell_at;
  // What the next model is compared with: the order kept, each agent's bucket and each card's column.
  agent_order::AgentOrderMemory order_memory;
  std::vector<std::pair<std::string, AgentBucket>> agent_states;
  // The columns of a model made without issues are those last known: kept here. A model made
  // with them compares with its own `columns`, and the map of them is made only when needed.
  std::optional<CardColumns> card_columns;
  bool compare_own = false;
};

struct BoardInput {
  std::uint64_t seq = 0;
  std::shared_ptr<const BoardRecords> records;
  // What the board shows now: unchanged records make nothing new; a model to compare with.
  std::shared_ptr<const BoardRecords> previous_records;
  std::shared_ptr<const BoardModel> previous;
};

struct BoardResult {
  std::uint64_t seq = 0;
  bool unchanged = false;  // the records are those shown: nothing to swap in
  std::shared_ptr<const BoardRecords> records;
  std::shared_ptr<const BoardModel> model;
  std::vector<std::pair<std::string, int>> flashes;  // (card id, flash kind), as `motion_keys`
  bool needs_you_flash = false;  // a card of Needs you flashes as needing the user
  // Per column, whether its cards stand as in the previous model: without lanes, and per lane
  // position with them. The heights of those kept need not be looked up again.
  std::vector<bool> same_column;
  std::vector<std::vector<bool>> same_lane_column;
};

// Any thread: reads only what the input holds.
BoardResult derive_board(const BoardInput& in);

}  // namespace agent_board
