/*
 * Runs the agents board's state: records come in through `set_records`, a background job derives a
 * model from them, and `take_board` swaps both in together, so that the indexes in the model fit
 * the records shown. Drags, keys and clicks read that pair and end in a request to the host or a
 * write to the hub. Dropping a card does not alter the model here; a saved move is announced as a
 * changed issue. Slow work and the freeing of old records happen in the background, and results
 * come back through a weak handle to the board.
 */
#include "views/board/agents_kanban.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <unordered_set>

#include "api/failure.h"
#include "api/records/issue_write.h"
#include "kit/root.h"
#include "state/canvas/agents_view.h"

namespace board {

namespace {

using Self = gui::WeakEntity<AgentsKanban>;

// All that a move needs, held by value, so the background job reads nothing from the board. An
// unset `status` or `priority` means the drop asks for no change of it.
struct MoveRequest {
  std::string issue_id;
  std::optional<std::string> before_id;
  std::optional<api::IssueStatus> status;
  std::optional<api::IssuePriority> priority;
  api::ApiClient client;
};

// The priority first (a failure stops there), then the move itself.
api::Result<api::IssueEntry> send_move(const MoveRequest& m) {
  if (m.priority) {
    api::IssuePatch patch;
    patch.priority = m.priority;
    auto patched = m.client.patch_issue(m.issue_id, patch);
    if (!patched) return patched.error();
  }
  return m.client.post_issue_move(m.issue_id, m.before_id, m.status);
}

// Sends the move in the background, then reports inside an update of the board: success goes to
// the host as a changed issue, failure to the user as a notification.
gui::Task<void> save_task(Self self, gui::AsyncApp cx, MoveRequest move, gui::WindowId window) {
  auto job = cx.background_spawn([move] { return send_move(move); });
  auto answer = co_await std::move(job);
  self.update(cx, [&](AgentsKanban&, gui::Context<AgentsKanban>& c) {
    // The window is looked up again by its id because it may have closed during the request; then
    // neither outcome is reported.
    gui::Window* w = c.app().window(window);
    if (!w) return;
    if (answer) c.emit(app::PageRequest(app::page_request::IssueChanged{answer.value()}));
    else kit::push_notification(*w, c.app(), gui::SharedString(api::failure_text("Issue move not saved", answer.error())));
  });
}

struct HostSettings {
  std::optional<std::uint32_t> limit;
  std::optional<api::AgentOptionsCatalog> options;
};

// A failure of either leaves its part unset; the second is asked whatever the first gave.
HostSettings fetch_settings(const api::ApiClient& client) {
  HostSettings out;
  if (auto prefs = client.get_preferences()) out.limit = prefs.value().agent_limit;
  if (auto options = client.get_agent_options()) out.options = std::move(options).value();
  return out;
}

gui::Task<void> settings_task(Self self, gui::AsyncApp cx, api::ApiClient client) {
  auto job = cx.background_spawn([client] { return fetch_settings(client); });
  HostSettings got = co_await std::move(job);
  self.update(cx, [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) {
    b.agent_limit = got.limit;
    b.agent_options = std::move(got.options);
    // Counted even when both requests failed: it says that the load was applied, not that it
    // brought values.
    ++b.loads;
    c.notify();
  });
}

}  // namespace

// Builds the board with its saved view flags and starts the load of the host settings. That load
// is not waited for, so the limit and the options are unset at first.
gui::Entity<AgentsKanban> AgentsKanban::make(gui::App& app, api::ApiClient client, std::optional<std::filesystem::path> prefs_path) {
  return app.new_entity<AgentsKanban>([&](gui::Context<AgentsKanban>& cx) {
    AgentsKanban b(std::move(client));
    b.prefs_path = prefs_path ? *prefs_path : agents_view::path();
    const auto prefs = agents_view::load(cx.app(), b.prefs_path);
    b.lanes = prefs.lanes;
    b.idle_open = prefs.idle_open;
    b.focus = cx.focus_handle();
    b.load_host_settings(cx);
    return b;
  });
}

void AgentsKanban::load_host_settings(gui::Context<AgentsKanban>& cx) {
  // The client is copied out so that the task holds its own and not a reference into the board.
  api::ApiClient client = api;
  // Detached because no member keeps the task; its weak handle lets the board go away meanwhile.
  cx.spawn([client](Self self, gui::AsyncApp acx) { return settings_task(std::move(self), acx, client); }).detach();
}

namespace {

// The last hold on many records frees them at a cost no frame should pay.
template <class... T>
void release_off_main(gui::Context<AgentsKanban>& cx, T... held) {
  // The tuple moves into the closure, so this hold ends with the background job. Whatever else
  // still shares a record keeps it alive.
  cx.app().background_spawn([held = std::make_tuple(std::move(held)...)] { (void)held; }).detach();
}

}  // namespace

// The new records and the raised `board_seq` must both be in place before `board_input()` is
// called, since it copies them into the request.
void AgentsKanban::set_records(BoardRecords next, gui::Context<AgentsKanban>& cx) {
  // Records still pending from an earlier call were never shown; they are replaced here and let go
  // in the background.
  release_off_main(cx, std::exchange(pending_records, std::make_shared<const BoardRecords>(std::move(next))));
  ++board_seq;
  // The previous request's task goes with it: only the newest comes back.
  board_job = cx.spawn([in = board_input()](Self self, gui::AsyncApp acx) mutable -> gui::Task<void> {
    auto work = acx.background_spawn([in = std::move(in)] { return agent_board::derive_board(in); });
    agent_board::BoardResult result = co_await std::move(work);
    self.update(acx, [&](AgentsKanban& me, gui::Context<AgentsKanban>& c) { me.take_board(std::move(result), c); });
  });
}

// Takes a snapshot for the job: the newest records, with the shown records and model to compare
// against. These are shared pointers to const data, so the job can read them while the board goes
// on drawing.
agent_board::BoardInput AgentsKanban::board_input() const {
  agent_board::BoardInput in;
  in.seq = board_seq;
  // With nothing pending, the model is derived again from the records already shown.
  in.records = pending_records ? pending_records : records;
  in.previous_records = records;
  in.previous = model;
  return in;
}

void AgentsKanban::take_board(agent_board::BoardResult r, gui::Context<AgentsKanban>& cx) {
  // A result is taken only for the latest request: after two calls `board_seq` is 2, and an answer
  // carrying 1 is dropped.
  if (r.seq != board_seq || !r.records) return;
  // Nothing to show differently: the old records and model stay and no redraw is asked for. Only
  // the pending hold and the result's own are given up.
  if (r.unchanged) {
    release_off_main(cx, std::exchange(pending_records, nullptr), std::move(r.records));
    return;
  }
  if (!r.model) return;
  // Records and model change in the same step, because cards point to issues by index and a mixed
  // pair would name the wrong ones.
  release_off_main(cx, std::exchange(records, std::move(r.records)), std::exchange(model, std::move(r.model)),
                   std::exchange(pending_records, nullptr));
  // The result says for both layouts which columns kept their cards. Without swimlanes there is
  // one lane, so its list is wrapped as the only entry.
  if (lanes) geometry->forget_positions(r.same_lane_column);
  else geometry->forget_positions({r.same_column});
  // Without an issue list the board is redrawn, but no flashes are started.
  if (!records->issues) {
    cx.notify();
    return;
  }
  auto& keys = r.flashes;
  // The column's own flash is one more moving thing; reduced motion keeps the cards' alone.
  if (r.needs_you_flash && !cx.app().reduced_motion()) keys.emplace_back("column:needs-you", 1);
  std::vector<std::pair<std::string, std::uint8_t>> marks;
  marks.reserve(keys.size());
  for (auto& [id, kind] : keys) marks.emplace_back(std::move(id), static_cast<std::uint8_t>(kind));
  row_motion::track(motion, marks, {}, cx.app().now());
  // The timer is needed only if some motion has an end to wait for.
  if (row_motion::next_deadline(motion)) run_motion_timer(cx);
  cx.notify();
}

// Wakes at the next end of a motion, prunes what is over, redraws if that removed something, and
// repeats until nothing is left. Assigning `motion_task` replaces the earlier loop, so one loop at
// a time serves the board.
void AgentsKanban::run_motion_timer(gui::Context<AgentsKanban>& cx) {
  motion_task = cx.spawn([](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<gui::Instant> end;
      gui::Instant now{};
      // A false answer means that the board is gone, and the loop ends with it.
      if (!self.update(acx, [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) {
            end = row_motion::next_deadline(b.motion);
            now = c.app().now();
          }))
        co_return;
      if (!end) co_return;
      // A deadline already past counts as no wait, and 16 ms are added so that the wake falls
      // after the end: 100 ms left gives a wait of 116 ms, and 30 ms overdue gives 16 ms.
      gui::Duration wait = std::max(gui::Duration::zero(), gui::Duration(*end - now)) + std::chrono::milliseconds(16);
      co_await acx.timer(wait);
      if (!self.update(acx, [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) {
            if (row_motion::prune(b.motion, c.app().now())) c.notify();
          }))
        co_return;
    }
  });
}

// The pointer leads into the current records, so it must not be kept past the next `take_board`.
// Null for a card without an issue, or when its index lies outside the list.
const api::IssueEntry* AgentsKanban::issue_of(const BoardCard& card) const {
  if (!card.issue || !records->issues || *card.issue >= records->issues->size()) return nullptr;
  return &(*records->issues)[*card.issue];
}

// Folded idle cards and hidden ones count as content, so a board that shows no main cards may
// still not be empty.
bool AgentsKanban::empty() const {
  return std::all_of(model->columns.begin(), model->columns.end(), [](const BoardColumn& c) { return c.cards.empty() && c.idle.empty() && c.hidden == 0; });
}

std::size_t AgentsKanban::live_agents() const {
  return static_cast<std::size_t>(std::count_if(model->agents.begin(), model->agents.end(), [](const BoardAgent& a) { return a.live(); }));
}

// ---- drag and drop

namespace {

// The main cards of `column` in `lane`, from the lanes the model made.
std::size_t lane_size(const agent_board::BoardModel& m, std::size_t column, const LaneKey& lane) {
  if (lane.kind == LaneKey::Kind::All) return m.columns[column].cards.size();
  // A lane the model does not have, or one without that column, counts as zero cards.
  for (const auto& l : m.lane_cards)
    if (l.lane == lane) return column < l.cards.size() ? l.cards[column].size() : 0;
  return 0;
}

}  // namespace

// Called as the pointer moves, so it asks for a redraw only when the dimmed card or the target has
// really changed.
void AgentsKanban::hover_drop(const std::string& card_id, std::size_t column, const LaneKey& lane, std::optional<std::size_t> slot,
                              gui::Context<AgentsKanban>& cx) {
  bool changed = dragging != card_id;  // the dragged card dims at once
  dragging = card_id;
  static const std::vector<api::IssueEntry> kNone;
  const auto& issues = records->issues ? *records->issues : kNone;
  auto action = agent_board::drop_action(model->columns, issues, model->agents, card_id, column);
  if (action.kind == agent_board::DropAction::Kind::NotAllowed) {
    // The pointer is over a column that takes nothing: no other column shows itself as the place.
    if (drop_target) {
      drop_target.reset();
      changed = true;
    }
  } else {
    // With no slot given, the card goes after the last one: in a lane with 3 main cards the index
    // is 3.
    std::size_t index = slot ? *slot : lane_size(*model, column, lane);
    DropTarget next{lane, index, column};
    if (drop_target != next) {
      drop_target = std::move(next);
      changed = true;
    }
  }
  if (changed) cx.notify();
}

// Ends the drag and carries out what `plan_drop` decides. The drag state is cleared first, so the
// dimmed card and the marked place vanish even when the plan is to do nothing.
void AgentsKanban::drop_card(std::size_t column, const CardDrag& drag, gui::Window& w, gui::Context<AgentsKanban>& cx) {
  dragging.reset();
  std::optional<DropTarget> kept = std::move(drop_target);
  drop_target.reset();
  // A place remembered for another column says nothing about this one; the plan is then made
  // without a place.
  if (kept && kept->column != column) kept.reset();
  cx.notify();
  static const std::vector<api::IssueEntry> kNone;
  const auto& issues = records->issues ? *records->issues : kNone;
  std::optional<std::pair<LaneKey, std::size_t>> place;
  if (kept) place = std::make_pair(kept->lane, kept->index);
  auto plan = agent_board::plan_drop(model->columns, issues, model->agents, drag.card_id, column, place);
  const BoardCard* card = agent_board::find_card(model->columns, drag.card_id);
  const api::IssueEntry* issue = card ? issue_of(*card) : nullptr;
  // Only cards with an issue can be moved; this also covers a card that left the model during the
  // drag.
  if (!issue) return;
  switch (plan.kind) {
    case agent_board::DropPlan::Kind::Nothing: return;
    case agent_board::DropPlan::Kind::StartAgent: start_agent_for(*card, cx); return;
    case agent_board::DropPlan::Kind::AskDone: ask_done(*issue, w, cx); return;
    case agent_board::DropPlan::Kind::Save: save_move(*issue, plan.before_id, plan.status, plan.priority, w, cx); return;
  }
}

void AgentsKanban::save_move(api::IssueEntry issue, std::optional<std::string> before_id, std::optional<api::IssueStatus> status,
                             std::optional<api::IssuePriority> priority, gui::Window& w, gui::Context<AgentsKanban>& cx) {
  MoveRequest move{issue.id, std::move(before_id), status, priority, api};
  gui::WindowId window = w.id();
  // Detached, so a second drop does not cancel a save still under way.
  cx.spawn([move, window](Self self, gui::AsyncApp acx) { return save_task(std::move(self), acx, move, window); }).detach();
}

// ---- opening

void AgentsKanban::open_card(const BoardCard& card, gui::Context<AgentsKanban>& cx) {
  if (const api::IssueEntry* issue = issue_of(card)) {
    cx.emit(app::PageRequest(app::page_request::Open{state::page::Issue{issue->id}}));
    return;
  }
  // A card without an issue stands for its agents, and the first of them is opened.
  if (!card.agents.empty()) open_agent(card.agents.front(), cx);
}

// Finds where the agent lives by its id, first among the conversations and then among the shell
// agents by pane. If neither has it, nothing is opened.
void AgentsKanban::open_agent(std::size_t agent, gui::Context<AgentsKanban>& cx) {
  if (agent >= model->agents.size()) return;
  const std::string& id = model->agents[agent].id;
  for (const auto& c : records->conversations)
    if (c.id == id) {
      std::optional<std::string> tab = c.tab ? std::optional<std::string>(c.tab->id) : std::nullopt;
      cx.emit(app::PageRequest(app::page_request::Reveal{c.space_id, tab, std::nullopt, c.id}));
      return;
    }
  for (const auto& s : records->shell_agents)
    if (s.pane_id == id) {
      cx.emit(app::PageRequest(app::page_request::Reveal{s.space_id, s.tab_id, std::nullopt, std::nullopt}));
      return;
    }
}

void AgentsKanban::start_agent_for(const BoardCard& card, gui::Context<AgentsKanban>& cx) {
  const api::IssueEntry* issue = issue_of(card);
  // A card that follows an agent gets no second one started on its issue.
  if (!issue || card.follows_agent) return;
  cx.emit(app::PageRequest(app::page_request::StartAgent{*issue, agent_board::least_busy_seat(agent_options, model->agents),
                                                         agent_board::default_tool_seats(agent_options)}));
}

bool AgentsKanban::on_key_down(const gui::Keystroke& key, gui::Context<AgentsKanban>& cx) {
  const auto& m = key.modifiers;
  // Shift is not among the modifiers turned away, so the arrows work with it held too.
  if (m.control || m.alt || m.platform || m.function) return false;
  static const std::pair<std::string_view, agent_board::Direction> kArrows[] = {{"up", agent_board::Direction::Up},
                                                                               {"down", agent_board::Direction::Down},
                                                                               {"left", agent_board::Direction::Left},
                                                                               {"right", agent_board::Direction::Right}};
  for (const auto& [name, d] : kArrows)
    if (key.key == name) {
      // The arrow counts as handled even if the selection stays where it was.
      selected = agent_board::next_card(model->columns, selected, d);
      cx.notify();
      return true;
    }
  if (key.key != "s" && key.key != "enter") return false;
  // The selection is kept as an id, and its card may have gone in a newer model. The key is then
  // not taken.
  const BoardCard* card = selected ? agent_board::find_card(model->columns, *selected) : nullptr;
  if (!card) return false;
  if (key.key == "s") start_agent_for(*card, cx);
  else open_card(*card, cx);
  return true;
}

// ---- geometry of the cards drawn

BoardGeometry::Column& BoardGeometry::column(std::size_t lane, std::size_t column) {
  if (lanes.size() <= lane) lanes.resize(lane + 1);
  auto& l = lanes[lane];
  if (l.columns.size() <= column) l.columns.resize(column + 1);
  return l.columns[column];
}

// Takes a drawn height in two places: by id, which outlives rebuilds, and by position. The sum
// follows each change: a first height of 40 gives sum 40 over 1 card, and 52 later for the same
// card adds 12 and leaves the count at 1.
void BoardGeometry::record(std::size_t lane, std::size_t column, std::size_t card, const std::string& id, float height) {
  auto [it, fresh] = by_id.try_emplace(id, height);
  if (fresh) {
    measured_sum += height;
    ++measured;
    ++revision;
  } else if (it->second != height) {
    measured_sum += height - it->second;
    it->second = height;
    ++revision;
  }
  Column& c = this->column(lane, column);
  // Slots are not made here; a position beyond the list is kept by id only.
  if (card < c.heights.size() && c.heights[card] != height) {
    c.heights[card] = height;
    ++revision;
  }
}

void BoardGeometry::forget_positions() { forget_positions({}); }

// Marks columns for refilling but leaves their heights in place. With `kept` as {{true, false}},
// only the first column of the first lane stays filled; lanes and columns beyond the list are all
// marked, so an empty list marks everything.
void BoardGeometry::forget_positions(const std::vector<std::vector<bool>>& kept) {
  for (std::size_t l = 0; l < lanes.size(); ++l)
    for (std::size_t c = 0; c < lanes[l].columns.size(); ++c)
      if (l >= kept.size() || c >= kept[l].size() || !kept[l][c]) lanes[l].columns[c].filled = false;
}

void BoardGeometry::rezoom(float z) {
  if (zoom == z) return;
  // At the first zoom there is nothing measured to scale, and dividing by 0 is avoided.
  if (zoom > 0) {
    // From zoom 1 to 1.5 a card of 40 becomes 60. The sum is scaled alike, so the average used for
    // undrawn cards stays in step.
    const float k = z / zoom;
    for (auto& [id, h] : by_id) h *= k;
    measured_sum *= k;
    for (Lane& l : lanes) {
      // Below zero means not drawn yet; that mark is left alone.
      if (l.height >= 0) l.height *= k;
      for (Column& c : l.columns)
        for (float& h : c.heights)
          if (h >= 0) h *= k;
    }
    ++revision;
  }
  zoom = z;
}

// ---- preferences

void AgentsKanban::toggle_lanes(gui::Context<AgentsKanban>& cx) {
  lanes = !lanes;
  // The same cards are now grouped differently, so no column's heights can be trusted by position.
  geometry->forget_positions();
  agents_view::set_flag(cx.app(), prefs_path, agents_view::Flag::Lanes, lanes);
  cx.notify();
}

void AgentsKanban::toggle_idle(bool drawn_open, gui::Context<AgentsKanban>& cx) {
  // Turns round what the user saw, not the stored flag, as the two may differ: a fold drawn open
  // is closed even if `idle_open` was already false.
  idle_open = !drawn_open;
  agents_view::set_flag(cx.app(), prefs_path, agents_view::Flag::IdleOpen, idle_open);
  cx.notify();
}

}  // namespace board
