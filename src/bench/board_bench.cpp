// The agents board's model, made whole on the background executor on every change of its records:
// 2000 issues (every tenth worked on by an agent) and 200 agents in 20 spaces; then the swimlanes
// of it (the lanes, and each lane's cards of each column, in one pass); the main thread's part of a
// push (the request and the swap of the model made); and the board's frame, without and with
// lanes. Each at that size and at ten times it (scale:1 and scale:10, see growth.h): a rebuild may
// grow with the records, a frame should not grow with the cards out of view.
//
// Instructions per iteration (the push counts only its main thread's part, manual time):
//   CX_BENCH_ITERATIONS=5 valgrind --tool=callgrind --collect-atstart=no corvex_board_bench
//     --benchmark_filter='^BM_BoardFrame/lanes:0/scale:1/iterations:'   (one line; Ir / 5)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "bench/growth.h"
#include "bench/hub_client.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "state/board/agent_board.h"
#include "state/board/board_model.h"
#include "views/board/agents_kanban.h"

namespace {

struct Board {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::IssueEntry> issues;
};

Board make_board(int scale = 1) {
  Board b;
  for (int s = 0; s < 20 * scale; ++s) {
    api::SpaceSummary space;
    space.id = "s-" + std::to_string(s);
    space.name = "space " + std::to_string(s);
    b.spaces.push_back(std::move(space));
  }
  for (int a = 0; a < 200 * scale; ++a) {
    api::ConversationSummary c;
    c.id = "c-" + std::to_string(a);
    c.space_id = "s-" + std::to_string(a % (20 * scale));
    c.activity = static_cast<api::AgentActivity>(a % 3);
    c.terminal_open = a % 7 != 0;
    c.last_activity_at = 1000 * a;
    b.conversations.push_back(std::move(c));
  }
  for (int i = 0; i < 2000 * scale; ++i) {
    api::IssueEntry e;
    e.id = "i-" + std::to_string(i);
    e.status = static_cast<api::IssueStatus>(i % 6);
    e.priority = static_cast<api::IssuePriority>(i % 5);
    e.position = i;
    e.completed_at = i;
    if (i % 10 == 0) e.links.push_back(api::IssueConversationLink{"c-" + std::to_string(i / 10)});
    else if (i % 3 == 0) e.links.push_back(api::IssueSpaceLink{"s-" + std::to_string(i % (20 * scale))});
    b.issues.push_back(std::move(e));
  }
  return b;
}

agent_board::BoardRecords records_of(Board b) {
  agent_board::BoardRecords r;
  r.spaces = std::move(b.spaces);
  r.conversations = std::move(b.conversations);
  r.issues = std::move(b.issues);
  return r;
}

// What the background executor does for a push: the whole model made from the records, against
// the model shown (the order it keeps, the flashes).
void BM_BoardRebuild(benchmark::State& st) {
  agent_board::BoardInput in;
  in.records = std::make_shared<const agent_board::BoardRecords>(records_of(make_board(growth::scale(st))));
  in.previous = agent_board::derive_board(in).model;
  growth::Measure m(st, "rebuild", growth::scale(st));
  for (auto _ : st) benchmark::DoNotOptimize(agent_board::derive_board(in).model);
  m.done();
}
BENCHMARK(BM_BoardRebuild)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

void BM_BoardLanes(benchmark::State& st) {
  const Board b = make_board(growth::scale(st));
  auto entries = agent_board::agent_entries(b.conversations, {}, b.spaces);
  std::vector<agent_board::BoardAgent> agents;
  for (const auto& e : entries) agents.push_back(e.agent);
  const auto columns = agent_board::columns(b.issues, agents);
  growth::Measure m(st, "lanes", growth::scale(st));
  for (auto _ : st) {
    std::size_t n = 0;
    for (const auto& lane : agent_board::lane_cards(columns, b.issues, agents))
      for (const auto& c : lane.cards) n += c.size();
    benchmark::DoNotOptimize(n);
  }
  m.done();
}
BENCHMARK(BM_BoardLanes)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// The board in a window wide enough for its six columns, its records handed over and drawn.
struct Page {
  gui::TestApp t;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / "corvex_board_bench.agents-view.json";
  std::optional<gui::Entity<board::AgentsKanban>> board;
  std::optional<gui::TestWindow> w;

  Page(int scale, bool lanes) {
    std::filesystem::remove(prefs);
    kit::init(t.app());
    board = board::AgentsKanban::make(t.app(), bench::nowhere_client(), prefs);
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(1720), gui::px(900)}};
    auto e = *board;
    w.emplace(t.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    board::BoardRecords r = records_of(make_board(scale));
    board->update(t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>& cx) {
      k.set_records(std::move(r), cx);
      if (lanes != k.lanes) k.toggle_lanes(cx);
    });
    t.run_until_parked();
    w->draw();
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove(prefs);
  }
};

// The whole board redrawn, one lane and one per space.
void BM_BoardFrame(benchmark::State& st) {
  const bool lanes = st.range(0) != 0;
  Page p(growth::scale(st, 1), lanes);
  gui::Window& win = p.w->window();
  growth::Measure m(st, lanes ? "frame-lanes" : "frame", growth::scale(st, 1));
  for (auto _ : st) {
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
  }
  m.done();
  st.counters["quads"] = static_cast<double>(win.scene().quads().size());

}
BENCHMARK(BM_BoardFrame)->ArgNames({"lanes", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);

using growth::Split;

// One push of changed records on the main thread: set_records (which asks for the model), then the
// swap of the model made. The board's own request is dropped and the model made here off the
// clock, as the background executor would.
void BM_BoardPush(benchmark::State& st) {
  const int scale = growth::scale(st);
  Page p(scale, false);
  std::vector<agent_board::BoardRecords> pushes(2, records_of(make_board(scale)));
  pushes[1].conversations.front().activity = api::AgentActivity::Blocked;
  std::size_t turn = 0;
  Split m(st, "push", scale);
  for (auto _ : st) {
    agent_board::BoardRecords copy = pushes[turn++ % 2];
    m.on();
    p.board->update(p.t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>& cx) { k.set_records(std::move(copy), cx); });
    m.off();
    agent_board::BoardResult made;
    p.board->update(p.t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>&) {
      k.board_job = {};
      made = agent_board::derive_board(k.board_input());
    });
    m.on();
    p.board->update(p.t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>& cx) { k.take_board(std::move(made), cx); });
    m.off();
    p.t.run_until_parked();
    m.next();
  }
  m.done();
}
BENCHMARK(BM_BoardPush)->Iterations(30)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
