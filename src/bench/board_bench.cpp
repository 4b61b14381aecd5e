// The agents board's model, rebuilt whole on every change of its records: 2000 issues (every
// tenth worked on by an agent) and 200 agents in 20 spaces; then what the render asks of it with
// swimlanes on (the lanes, and each lane's cards of each column).
#include <benchmark/benchmark.h>

#include "state/board/agent_board.h"

namespace {

struct Board {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::IssueEntry> issues;
};

Board make_board() {
  Board b;
  for (int s = 0; s < 20; ++s) {
    api::SpaceSummary space;
    space.id = "s-" + std::to_string(s);
    space.name = "space " + std::to_string(s);
    b.spaces.push_back(std::move(space));
  }
  for (int a = 0; a < 200; ++a) {
    api::ConversationSummary c;
    c.id = "c-" + std::to_string(a);
    c.space_id = "s-" + std::to_string(a % 20);
    c.activity = static_cast<api::AgentActivity>(a % 3);
    c.terminal_open = a % 7 != 0;
    c.last_activity_at = 1000 * a;
    b.conversations.push_back(std::move(c));
  }
  for (int i = 0; i < 2000; ++i) {
    api::IssueEntry e;
    e.id = "i-" + std::to_string(i);
    e.status = static_cast<api::IssueStatus>(i % 6);
    e.priority = static_cast<api::IssuePriority>(i % 5);
    e.position = i;
    e.completed_at = i;
    if (i % 10 == 0) e.links.push_back(api::IssueConversationLink{"c-" + std::to_string(i / 10)});
    else if (i % 3 == 0) e.links.push_back(api::IssueSpaceLink{"s-" + std::to_string(i % 20)});
    b.issues.push_back(std::move(e));
  }
  return b;
}

void BM_BoardRebuild(benchmark::State& st) {
  const Board b = make_board();
  agent_order::AgentOrderMemory memory;
  for (auto _ : st) {
    auto entries = agent_board::agent_entries(b.conversations, {}, b.spaces);
    auto items = agent_board::order_items(entries);
    auto rows = agent_order::order(items, memory, false);
    memory = agent_order::remembered_order(rows, items);
    std::vector<agent_board::BoardAgent> agents;
    for (const auto& r : rows) agents.push_back(entries[r.index].agent);
    auto columns = agent_board::columns(b.issues, agents);
    benchmark::DoNotOptimize(agent_board::card_columns(columns));
  }
}
BENCHMARK(BM_BoardRebuild)->Unit(benchmark::kMicrosecond);

void BM_BoardLanes(benchmark::State& st) {
  const Board b = make_board();
  auto entries = agent_board::agent_entries(b.conversations, {}, b.spaces);
  std::vector<agent_board::BoardAgent> agents;
  for (const auto& e : entries) agents.push_back(e.agent);
  const auto columns = agent_board::columns(b.issues, agents);
  for (auto _ : st) {
    std::size_t n = 0;
    for (const auto& lane : agent_board::lane_keys(columns, b.issues, agents))
      for (const auto& c : columns) n += agent_board::cards_in_lane(c.cards, lane, b.issues, agents).size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BoardLanes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
