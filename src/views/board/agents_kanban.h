#pragma once
// The agents board: the workspace's issues and the agents working on them as cards in six
// columns, optionally one lane per space. Its host hands it the records (`set_records`); the board
// rebuilds its model from them, moves issues through the hub when cards are dropped, and asks its
// host (page requests) to open an issue or an agent, or to start one on an issue.
//
//   auto board = board::AgentsKanban::make(app, client);
//   board.update(app, [&](AgentsKanban& b, auto& c) { b.set_records(std::move(records), c); });
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/client.h"
#include "api/records/agent_options.h"
#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/issue.h"
#include "api/records/space.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/window.h"
#include "state/board/agent_board.h"
#include "state/row_motion.h"
#include "views/app/events.h"

namespace board {

using agent_board::BoardAgent;
using agent_board::BoardCard;
using agent_board::BoardColumn;
using agent_board::LaneKey;

// What the host hands over; issues stay none until they have loaded.
struct BoardRecords {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  std::map<std::string, std::string> workspace_names;
  std::optional<std::vector<api::IssueEntry>> issues;
  bool operator==(const BoardRecords&) const = default;
};

// Where the dragged card would land: its lane, its slot among the lane's main cards of the column
// (counting the dragged card), the column.
struct DropTarget {
  LaneKey lane;
  std::size_t index = 0;
  std::size_t column = 0;
  bool operator==(const DropTarget&) const = default;
};

// Cards far from view are not built: the board keeps each card's height as last drawn and each
// column's and lane's place, builds the cards near the visible part of its scroll and stands one
// spacer of their height for each run of the others.
struct BoardGeometry {
  struct Column {
    float top = -1;  // window y of the body, unscrolled; below zero: not drawn yet
    std::vector<float> heights;  // per card; below zero: not drawn yet
    bool filled = false;  // heights taken over from `by_id` after a rebuild
  };
  struct Lane {
    float top = -1, height = -1;
    std::vector<Column> columns;
  };
  std::vector<Lane> lanes;  // by lane position (one lane without swimlanes)
  std::unordered_map<std::string, float> by_id;  // every card's last drawn height
  double measured_sum = 0;
  std::size_t measured = 0;

  Column& column(std::size_t lane, std::size_t column);
  void record(std::size_t lane, std::size_t column, std::size_t card, const std::string& id, float height);
  // A card not drawn yet counts as the average of those that were.
  float estimate(float fallback) const { return measured ? static_cast<float>(measured_sum / double(measured)) : fallback; }
  // After a rebuild the positions of cards change: heights are taken over by id at the next draw.
  void forget_positions();
};

// The value an issue card's drag carries, and the ghost under the pointer.
struct CardDrag {
  std::string card_id;
  gui::SharedString label;
  gui::AnyElement render(gui::Window& w, gui::Context<CardDrag>& cx);
};

class AgentsKanban {
 public:
  using Event = app::PageRequest;

  // `prefs_path`: agents-view.json (lanes and the idle fold); the state folder's when none.
  static gui::Entity<AgentsKanban> make(gui::App& app, api::ApiClient client,
                                        std::optional<std::filesystem::path> prefs_path = std::nullopt);
  explicit AgentsKanban(api::ApiClient c) : api(std::move(c)) {}

  // Rebuilds when anything differs from what the board holds.
  void set_records(BoardRecords next, gui::Context<AgentsKanban>& cx);
  void rebuild(gui::Context<AgentsKanban>& cx);

  void hover_drop(const std::string& card_id, std::size_t column, const LaneKey& lane, std::optional<std::size_t> slot,
                  gui::Context<AgentsKanban>& cx);
  void drop_card(std::size_t column, const CardDrag& drag, gui::Window& w, gui::Context<AgentsKanban>& cx);
  void save_move(api::IssueEntry issue, std::optional<std::string> before_id, std::optional<api::IssueStatus> status,
                 std::optional<api::IssuePriority> priority, gui::Window& w, gui::Context<AgentsKanban>& cx);
  void open_card(const BoardCard& card, gui::Context<AgentsKanban>& cx);
  void open_agent(std::size_t agent, gui::Context<AgentsKanban>& cx);
  void start_agent_for(const BoardCard& card, gui::Context<AgentsKanban>& cx);
  // True when the key was the board's.
  bool on_key_down(const gui::Keystroke& key, gui::Context<AgentsKanban>& cx);
  void ask_done(const api::IssueEntry& issue, gui::Window& w, gui::Context<AgentsKanban>& cx);
  void toggle_lanes(gui::Context<AgentsKanban>& cx);
  void toggle_idle(bool drawn_open, gui::Context<AgentsKanban>& cx);

  const api::IssueEntry* issue_of(const BoardCard& card) const;
  bool empty() const;
  std::size_t live_agents() const;

  gui::AnyElement render(gui::Window& w, gui::Context<AgentsKanban>& cx);

  // Records.
  api::ApiClient api;
  std::filesystem::path prefs_path;
  BoardRecords records;
  std::optional<std::uint32_t> agent_limit;
  std::optional<api::AgentOptionsCatalog> agent_options;

  // The model.
  std::vector<BoardAgent> agents;
  std::vector<BoardColumn> columns;
  agent_order::AgentOrderMemory order_memory;
  std::vector<std::pair<std::string, agent_order::AgentBucket>> agent_states;
  std::optional<std::map<std::string, std::size_t>> card_columns;
  std::vector<agent_board::LaneCards> lane_cards;  // the swimlanes, by rebuild
  // Agent id to its record in `records` (conversations, then shell agents), by rebuild.
  std::unordered_map<std::string, std::size_t> conversation_at, shell_at;

  // View state.
  std::optional<std::string> selected;
  std::optional<std::string> dragging;
  std::optional<DropTarget> drop_target;
  bool lanes = false;
  bool idle_open = false;
  gui::FocusHandle focus;
  row_motion::RowMotion motion;
  gui::Task<void> motion_task;
  std::uint32_t loads = 0;  // creation loads applied (tests)
  gui::ScrollHandle scroll;
  std::shared_ptr<BoardGeometry> geometry = std::make_shared<BoardGeometry>();

 private:
  void load_host_settings(gui::Context<AgentsKanban>& cx);
  void run_motion_timer(gui::Context<AgentsKanban>& cx);
};

// The pieces of the render, one file each.
gui::AnyElement column_header(const AgentsKanban& page, std::size_t column);
// `lane_ix`: the lane's place in `lane_cards` (with swimlanes) and in the geometry.
gui::AnyElement column_body(const AgentsKanban& page, std::size_t column, const LaneKey& lane, std::size_t lane_ix, gui::Window& w,
                            gui::Context<AgentsKanban>& cx);
gui::AnyElement board_card(const AgentsKanban& page, const BoardCard& card, bool gap_above, gui::Window& w,
                           gui::Context<AgentsKanban>& cx);

}  // namespace board
