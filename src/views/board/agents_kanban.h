#pragma once
// The agents board: the workspace's issues and the agents working on them as cards in six
// columns, optionally one lane per space. Its host hands it the records (`set_records`); the board
// rebuilds its model from them, moves issues through the hub when cards are dropped, and asks its
// host (page requests) to open an issue or an agent, or to start one on an issue.
//
//   auto board = board::AgentsKanban::make(app, client);
//   board.update(app, [&](AgentsKanban& b, auto& c) { b.set_records(std::move(records), c); });
#include <cstdint>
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
#include "state/board/board_model.h"
#include "state/row_motion.h"
#include "views/app/events.h"

namespace board {

using agent_board::BoardAgent;
using agent_board::BoardCard;
using agent_board::BoardColumn;
using agent_board::LaneKey;

using BoardRecords = agent_board::BoardRecords;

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
    // Where each card ends below the first one's top, gaps included: made again when a height
    // or the estimate has changed since (`revision`).
    std::vector<double> ends;
    std::uint64_t ends_revision = ~std::uint64_t{0};
    std::vector<std::size_t> built;  // the cards built in the last frame, by place

  };
  struct Lane {
    float top = -1, height = -1;
    std::vector<Column> columns;
  };
  std::vector<Lane> lanes;  // by lane position (one lane without swimlanes)
  std::unordered_map<std::string, float> by_id;  // every card's last drawn height
  double measured_sum = 0;
  std::size_t measured = 0;
  std::uint64_t revision = 0;  // counts the changes of any card's height
  float zoom = 0;  // the interface zoom the heights were measured at; 0: none measured yet

  Column& column(std::size_t lane, std::size_t column);
  void record(std::size_t lane, std::size_t column, std::size_t card, const std::string& id, float height);
  // A card not drawn yet counts as the average of those that were.
  float estimate(float fallback) const { return measured ? static_cast<float>(measured_sum / double(measured)) : fallback; }
  // After a rebuild the positions of cards change: heights are taken over by id at the next draw,
  // except in the columns whose cards stand as they did (`kept`, by lane, then column).
  void forget_positions();
  void forget_positions(const std::vector<std::vector<bool>>& kept);
  // Heights measured at another zoom scaled to `z`, until they are drawn and measured again.
  void rezoom(float z);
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

  // Keeps the records pending and asks for the model made of them off the main thread; the board
  // shows the previous model until then, and only the newest request's result is taken.
  void set_records(BoardRecords next, gui::Context<AgentsKanban>& cx);
  agent_board::BoardInput board_input() const;
  void take_board(agent_board::BoardResult result, gui::Context<AgentsKanban>& cx);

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

  // Records: those the model shown was made from, and the newest handed over while one is made.
  api::ApiClient api;
  std::filesystem::path prefs_path;
  std::shared_ptr<const BoardRecords> records = std::make_shared<const BoardRecords>();
  std::shared_ptr<const BoardRecords> pending_records;
  std::optional<std::uint32_t> agent_limit;
  std::optional<api::AgentOptionsCatalog> agent_options;

  // The model, swapped in whole from the background job.
  std::shared_ptr<const agent_board::BoardModel> model = std::make_shared<const agent_board::BoardModel>();
  std::uint64_t board_seq = 0;
  gui::Task<void> board_job;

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
