// What the checks pane does on each draw of a run page with a long log: rebuilding the run page's
// rows, comparing them with the last ones, and finding the log search's hits.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "state/checks/pull_checks.h"

namespace {

// Times three calls over one failed run that has a single log of kLines lines. A Fixture owns the
// view, the open state and the logs, and input() lends pointers to them to build_run_rows, so the
// Fixture has to outlive every input made from it. Each benchmark does its setup before the timed
// loop: the rows to compare with, or the hits to show, are made once.
constexpr std::uint32_t kLines = 50'000;

struct Fixture {
  api::ChecksView view;
  pull_checks::ExpandedJobs jobs;
  pull_checks::ExpandedSteps steps;
  pull_checks::OpenGroups groups;
  pull_checks::JobLogs logs;

  Fixture() {
    api::CheckWorkflowRun run;
    run.id = 1;
    run.state = api::CheckRunState::Failed;
    api::CheckJob job;
    job.id = 10;
    job.state = api::CheckRunState::Failed;
    // Steps 1 to 3 pass and step 4 fails; the log below carries the same number 4.
    for (std::uint32_t s = 1; s <= 4; ++s) {
      api::CheckStep step;
      step.number = s;
      step.state = s == 4 ? api::CheckRunState::Failed : api::CheckRunState::Passed;
      job.steps.push_back(step);
    }
    run.jobs.push_back(job);
    view.runs.push_back(run);
    auto log = std::make_shared<api::CheckJobLog>();
    log->job_id = 10;
    log->available = true;
    api::CheckLogStep big{4, "Run tests", {}, 0};
    for (std::uint32_t n = 1; n <= kLines; ++n) {
      api::CheckLogLine l;
      l.n = n;
      bool header = n % 200 == 1;
      l.kind = header ? api::CheckLogLineKind::Group : n % 997 == 0 ? api::CheckLogLineKind::Error : api::CheckLogLineKind::Plain;
      if (header) l.group = 150;
      l.depth = header ? 0 : 1;
      l.text = "  PASS  src/module_" + std::to_string(n) + "/feature.test.ts (" + std::to_string(n % 97) + " ms)";
      big.lines.push_back(std::move(l));
    }
    log->steps.push_back(std::move(big));
    logs[10] = pull_checks::JobLogState::loaded(std::move(log));
  }
  pull_checks::RunRowsInput input(std::span<const pull_checks::SearchHit> hits) const {
    return {&view, 1, &jobs, &steps, &groups, &logs, hits};
  }
};

void BM_RunRowsUnchanged(benchmark::State& state) {
  Fixture f;
  pull_checks::RunRows last = pull_checks::build_run_rows(f.input({}));
  for (auto _ : state) {
    pull_checks::RunRows rows = pull_checks::build_run_rows(f.input({}));
    benchmark::DoNotOptimize(pull_checks::rows_diff(last, rows));
  }
  state.counters["rows"] = static_cast<double>(last.size());
}
BENCHMARK(BM_RunRowsUnchanged)->Unit(benchmark::kMillisecond);

void BM_RunHits(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(pull_checks::run_hits(f.view.runs[0], f.logs, "module_42"));
}
BENCHMARK(BM_RunHits)->Unit(benchmark::kMillisecond);

void BM_RunRowsWithHits(benchmark::State& state) {
  Fixture f;
  auto hits = pull_checks::run_hits(f.view.runs[0], f.logs, "module_42");
  for (auto _ : state) benchmark::DoNotOptimize(pull_checks::build_run_rows(f.input(hits)));
  state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_RunRowsWithHits)->Unit(benchmark::kMillisecond);

}  // namespace
