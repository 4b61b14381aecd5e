#pragma once
// The agents board's model: which agents it shows and in which order, which card stands in which
// of its six columns, the order of a column's cards, a card's lane, the keyboard move, what a drop
// on a column means, and which cards flash after a change. Plain logic; the page draws it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/records/agent_options.h"
#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/issue.h"
#include "api/records/space.h"
#include "state/canvas/agent_order.h"

namespace agent_board {

using agent_order::AgentBucket;

enum Column : std::uint8_t { Backlog = 0, Todo = 1, NeedsYou = 2, Working = 3, InReview = 4, Done = 5 };
const char* column_key(std::size_t column);
const char* column_title(std::size_t column);

struct BoardAgent {
  std::string id;  // conversation id, or a shell agent's pane id
  std::string space_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> seat;
  bool has_pull_request = false;
  AgentBucket bucket = AgentBucket::Idle;
  bool live() const { return bucket != AgentBucket::Inactive; }
  bool operator==(const BoardAgent&) const = default;
};

// One per listed agent: its ordering item and what the board shows of it.
struct AgentEntry {
  agent_order::AgentOrderItem item;
  BoardAgent agent;
};

struct BoardCard {
  std::string id;                     // "issue:{id}", or the agent's id
  std::optional<std::size_t> issue;   // position in the issues
  std::vector<std::size_t> agents;    // positions in the board's agents
  bool follows_agent = false;         // an issue card with a live agent or one with a pull request
  bool idle = false;                  // the idle part of Working
  std::size_t column = Backlog;
  bool operator==(const BoardCard&) const = default;
};

struct BoardColumn {
  std::vector<BoardCard> cards;
  std::vector<BoardCard> idle;
  std::size_t hidden = 0;  // Done cards after the first 30
};

struct Placement {
  bool idle = false;
  std::size_t column = Backlog;
  bool operator==(const Placement&) const = default;
};

// Tab id to the agent it shows: conversations with a tab, then shell agents; a later entry wins.
std::unordered_map<std::string, std::string> agent_by_tab(const std::vector<api::ConversationSummary>& conversations,
                                                          const std::vector<api::ShellAgent>& shells);

// Conversations first, then shell agents, each in the order given; `spaces` (with their tabs, for
// who created whom) for the pull-request flag and the creator links.
std::vector<AgentEntry> agent_entries(const std::vector<api::ConversationSummary>& conversations,
                                      const std::vector<api::ShellAgent>& shells, const std::vector<api::SpaceSummary>& spaces);
// The same of records read in place.
std::vector<AgentEntry> agent_entries(const std::vector<const api::ConversationSummary*>& conversations,
                                      const std::vector<const api::ShellAgent*>& shells, const std::vector<api::SpaceSummary>& spaces);
std::vector<agent_order::AgentOrderItem> order_items(const std::vector<AgentEntry>& entries);

// An agent card from its agent; none when hidden (ended without a pull request).
std::optional<Placement> place_agent(AgentBucket bucket, bool has_pull_request);
// An issue card from its status and its agents' (pull request, bucket); none when canceled.
std::optional<Placement> place_issue(api::IssueStatus status, const std::vector<std::pair<bool, AgentBucket>>& agents);

std::vector<BoardColumn> columns(const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents);
// The same, and per issue its lane's space (none for "No space"), read in the same pass over the
// issues for `lane_cards`.
std::vector<BoardColumn> columns(const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents,
                                 std::vector<const std::string*>* lane_spaces);

// Card id to column over every column, main list first, then the idle list.
using CardColumns = std::unordered_map<std::string, std::size_t>;
CardColumns card_columns(const std::vector<BoardColumn>& columns);
// The card of that id in any list of any column.
const BoardCard* find_card(const std::vector<BoardColumn>& columns, const std::string& id);
// What a column header counts: its main and idle cards (the hidden Done cards not).
std::size_t column_count(const BoardColumn& column);

struct LaneKey {
  enum class Kind { All, NoSpace, Space } kind = Kind::All;
  std::string space_id;
  std::string text() const { return kind == Kind::All ? "all" : kind == Kind::NoSpace ? "none" : space_id; }
  bool operator==(const LaneKey&) const = default;
};
LaneKey lane_key(const BoardCard& card, const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents);
std::vector<BoardCard> cards_in_lane(const std::vector<BoardCard>& cards, const LaneKey& lane, const std::vector<api::IssueEntry>& issues,
                                     const std::vector<BoardAgent>& agents);

// The lanes of a board with swimlanes: each card's lane once, in the order the cards first show
// it (columns left to right, cards top to bottom), every space before "No space".
std::vector<LaneKey> lane_keys(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                               const std::vector<BoardAgent>& agents);
// Each lane (in `lane_keys` order) with its cards per column, as positions in the column's main
// and idle lists: one pass over the cards, where asking `cards_in_lane` of every lane walks them
// once per lane.
struct LaneCards {
  LaneKey lane;
  std::vector<std::vector<std::size_t>> cards, idle;  // per column
};
std::vector<LaneCards> lane_cards(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                                  const std::vector<BoardAgent>& agents);
// With the issues' lane spaces from `columns`, the issues are not read again.
std::vector<LaneCards> lane_cards(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                                  const std::vector<BoardAgent>& agents, const std::vector<const std::string*>* lane_spaces);

enum class Direction { Up = 0, Down = 1, Left = 2, Right = 3 };
std::optional<std::string> next_card(const std::vector<BoardColumn>& columns, const std::optional<std::string>& selected, Direction d);

struct DropAction {
  enum class Kind { NotAllowed, StartAgent, SetStatus, Reorder } kind = Kind::NotAllowed;
  api::IssueStatus status = api::IssueStatus::Backlog;
  bool confirm = false;
  bool operator==(const DropAction&) const = default;
};
DropAction drop_action(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                       const std::vector<BoardAgent>& agents, const std::string& card_id, std::size_t target);

api::IssuePriority priority_between(api::IssuePriority own, std::optional<api::IssuePriority> above,
                                    std::optional<api::IssuePriority> below);

// The seats of the default tool's accounts, in the catalogue's order; none without a catalogue.
std::vector<std::string> default_tool_seats(const std::optional<api::AgentOptionsCatalog>& catalog);
// The seat of the default tool's account that the fewest live agents use (the first on ties);
// none without a catalogue or a matching account.
std::optional<std::string> least_busy_seat(const std::optional<api::AgentOptionsCatalog>& catalog,
                                           const std::vector<BoardAgent>& agents);

// What dropping a card at a place of a column does, with what the hub then needs.
struct DropPlan {
  enum class Kind { Nothing, Save, AskDone, StartAgent } kind = Kind::Nothing;
  std::string issue_id;
  std::optional<std::string> before_id;  // the issue it goes before; none: at the end
  std::optional<api::IssueStatus> status;
  std::optional<api::IssuePriority> priority;  // a priority to set first
  bool operator==(const DropPlan&) const = default;
};
// `lane` and `index` are the place the pointer last showed in `column` (none: the end of the
// whole column); the index counts the dragged card when it is in that list.
DropPlan plan_drop(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                   const std::vector<BoardAgent>& agents, const std::string& card_id, std::size_t column,
                   const std::optional<std::pair<LaneKey, std::size_t>>& place);

// The header's count of running agents: "{n} running", or against a limit (0 counts as none)
// "{n} of {limit} agents running" with its tooltip, warning from 80 % of the limit.
struct RunningText {
  std::string text;
  std::optional<std::string> tooltip;
  bool warn = false;
  bool operator==(const RunningText&) const = default;
};
RunningText running_text(std::size_t live, std::optional<std::uint32_t> limit);

// The finish dialog's question: the issue's first pull or merge request link named in its
// forge's words (studio mode: "update to review"), or the plain question without one.
std::string done_message(const api::IssueEntry& issue, bool studio);
std::string done_title(const api::IssueEntry& issue);

// (agent id, flash kind) for agents whose bucket changed or that are new.
std::vector<std::pair<std::string, int>> state_changes(const std::vector<std::pair<std::string, AgentBucket>>& before,
                                                       const std::vector<std::pair<std::string, AgentBucket>>& now);
// (card id, flash kind) for cards that moved or whose agents changed state; none without columns
// to compare with. `was`, when given, is the columns compared with, and `card_columns` is then
// ignored: cards standing in the order they stood there are matched in step with them, and the
// others looked up in a map of them made only then.
std::vector<std::pair<std::string, int>> motion_keys(const std::optional<CardColumns>& card_columns,
                                                     const std::vector<BoardColumn>& columns,
                                                     const std::vector<std::pair<std::string, int>>& changes,
                                                     const std::vector<BoardAgent>& agents,
                                                     const std::vector<BoardColumn>* was = nullptr);

}  // namespace agent_board
