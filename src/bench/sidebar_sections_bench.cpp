// CPU of the plain logic the agents and pull-request sections run at every render of the sidebar:
// the pull-request buckets and both trees for 600 pull requests in 30 spaces, and the agent order
// (with its remembered order) for 300 agents, a third of them created by another agent.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "state/sidebar/agents_section.h"
#include "state/sidebar/pull_tree.h"

namespace {

// Times section logic on generated input that is the same in every run. The pull-request benchmark
// rebuilds its three results from unchanged lists each iteration, while the agent benchmark passes
// each iteration's remembered order on to the next, so its iterations depend on one another.
std::vector<std::vector<api::PullRequestSummary>> pull_groups() {
  std::vector<std::vector<api::PullRequestSummary>> groups(30);
  const api::PullRequestStatus statuses[] = {api::PullRequestStatus::Open, api::PullRequestStatus::Draft,
                                             api::PullRequestStatus::Merged, api::PullRequestStatus::Open};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < 20; ++i) {
      api::PullRequestSummary pr;
      pr.number = static_cast<std::uint32_t>(g * 100 + i);
      pr.status = statuses[i % 4];
      pr.mine = i % 3 == 0;
      pr.review_requested = i % 5 == 0;
      pr.branch = "branch-" + std::to_string(i % 7);
      // The base equals the time handed to pull_tree below, so ages run from 0 to 19 minutes
      // whatever the real date.
      pr.updated_at = 2'000'000'000'000 - static_cast<std::int64_t>(i * 60'000);
      if (i % 2) pr.checks = api::ChecksState::Passing;
      groups[g].push_back(std::move(pr));
    }
  }
  return groups;
}

void BM_PullTrees(benchmark::State& state) {
  auto groups = pull_groups();
  std::vector<const std::vector<api::PullRequestSummary>*> lists;
  // These point into `groups`, which must not be resized or destroyed while `lists` is in use.
  for (const auto& g : groups) lists.push_back(&g);
  for (auto _ : state) {
    auto actions = pull_tree::action_groups(lists, 2'000'000'000'000);
    auto nodes = pull_tree::space_nodes(lists, 2'000'000'000'000);
    auto summary = pull_tree::summary(lists, 2'000'000'000'000);
    benchmark::DoNotOptimize(actions);
    benchmark::DoNotOptimize(nodes);
    benchmark::DoNotOptimize(summary);
  }
}
BENCHMARK(BM_PullTrees)->Unit(benchmark::kMicrosecond);

void BM_AgentOrder(benchmark::State& state) {
  std::vector<agents_section::OrderItem> items;
  for (std::size_t i = 0; i < 300; ++i) {
    agents_section::OrderItem item;
    item.id = "agent-" + std::to_string(i);
    // Agents 1, 4, 7 and so on name the one before them as creator. That one's index is a multiple
    // of 3, so it has no creator itself and the creator chains are one level deep.
    if (i % 3 == 1) item.creator = "agent-" + std::to_string(i - 1);
    item.key = static_cast<std::int64_t>(i * 1000);
    item.bucket = static_cast<std::uint8_t>(i % 3);
    items.push_back(std::move(item));
  }
  // Seeds the memory from an order made with none, so the first timed pass already works with a
  // remembered order.
  auto memory = agents_section::remembered_order(agents_section::order(items, {}, false), items);
  for (auto _ : state) {
    auto rows = agents_section::order(items, memory, false);
    memory = agents_section::remembered_order(rows, items);
    auto forest = agents_section::nest(rows);
    benchmark::DoNotOptimize(forest);
  }
}
BENCHMARK(BM_AgentOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
