// The Codebase tab's work on a capped listing of 5000 files: ranking them against a filter (once
// per new filter text), building the folder tree (once per listing) and walking its visible rows
// (every draw).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "state/context_panel/panel.h"

namespace {

std::vector<std::string> listing() {
  std::vector<std::string> out;
  const char* const dirs[] = {"src/api", "src/views/ui", "src/state", "tests/views", "docs", "scripts"};
  for (int i = 0; i < 5000; ++i) out.push_back(std::string(dirs[i % 6]) + "/m" + std::to_string(i / 6 % 40) + "/file_" + std::to_string(i) + ".cpp");
  return out;
}

void BM_BestFileMatches(benchmark::State& state) {
  auto files = listing();
  for (auto _ : state) benchmark::DoNotOptimize(context_panel::best_file_matches(files, "viewsfile12", 200));
}
BENCHMARK(BM_BestFileMatches);

void BM_BuildTree(benchmark::State& state) {
  auto files = listing();
  for (auto _ : state) benchmark::DoNotOptimize(context_panel::FileTree(files));
}
BENCHMARK(BM_BuildTree);

// The rows of a draw with three folders open.
void BM_VisibleRows(benchmark::State& state) {
  auto files = listing();
  context_panel::FileTree tree(files);
  std::set<std::string> open = {"src", "src/views", "src/views/ui"};
  for (auto _ : state) benchmark::DoNotOptimize(tree.rows(open));
}
BENCHMARK(BM_VisibleRows);

}  // namespace
