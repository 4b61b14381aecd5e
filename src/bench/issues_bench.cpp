// The issues page's grouping, which runs on every render: 2000 issues with sub-issues, labels
// and a search, grouped by status and by label. Instructions per grouping, Ir / N:
//   CX_BENCH_ITERATIONS=50 valgrind --tool=callgrind --collect-atstart=no corvex_issues_bench --benchmark_filter=Search
#include <benchmark/benchmark.h>

#include "bench/growth.h"
#include "state/issues/grouping.h"

namespace {

std::vector<api::IssueEntry> make_issues(std::size_t n) {
  std::vector<api::IssueEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    api::IssueEntry e;
    e.id = "i-" + std::to_string(i);
    e.identifier = "DEMO-" + std::to_string(i);
    e.title = "Fix the checkout total for order " + std::to_string(i * 7 % 1000);
    e.status = static_cast<api::IssueStatus>(i % 6);
    e.priority = static_cast<api::IssuePriority>(i % 5);
    e.label_ids = {"l-" + std::to_string(i % 12)};
    if (i % 5 == 4) e.parent_id = "i-" + std::to_string(i - 1);
    e.created_by = i % 3 ? "owner" : "agent:bot";
    e.created_at = static_cast<std::int64_t>(i) * 1000;
    e.updated_at = static_cast<std::int64_t>(n - i) * 1000;
    e.position = static_cast<double>(i);
    out.push_back(std::move(e));
  }
  return out;
}

void group(benchmark::State& st, issue_view::Grouping grouping, const char* query) {
  std::vector<api::IssueEntry> issues = make_issues(2000);
  issue_view::ViewState s = issue_view::ViewState::defaults();
  s.grouping = grouping;
  issue_view::GroupSources sources;
  for (int i = 0; i < 12; ++i) sources.labels.push_back("l-" + std::to_string(i));
  std::set<std::string> hits, expanded{"i-3", "i-8"};
  growth::Measure m(st, query, 1);
  for (auto _ : st) {
    issue_view::GroupInput in;
    in.issues = issues;
    in.state = &s;
    in.query = query;
    in.now_ms = 5'000'000;
    in.hits = &hits;
    in.sources = &sources;
    in.expanded = &expanded;
    benchmark::DoNotOptimize(issue_view::group_issues(in));
  }
  m.done();
}

void BM_GroupByStatus(benchmark::State& st) { group(st, issue_view::Grouping::Status, ""); }
void BM_GroupByLabelWithSearch(benchmark::State& st) { group(st, issue_view::Grouping::Label, "checkout 42"); }
BENCHMARK(BM_GroupByStatus)->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupByLabelWithSearch)->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
