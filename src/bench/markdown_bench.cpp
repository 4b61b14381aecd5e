// A 1 MB markdown document (headings, paragraphs with marks and links, lists, tables, code)
// in the renderer's virtual list on the test platform: the main thread's CPU for the first frame
// (the first screen from a parsed prefix, layout and paint; the whole text parses on the pool)
// and for one frame scrolled by a wheel notch through the whole document. Figures are the main
// thread's own CPU time (manual time): the first screen must stay under 30 ms, a scrolled frame
// under 4 ms. The forge conversion of the same text is measured too (once per text per run).
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "state/markdown/forge_markdown.h"
#include "views/markdown/markdown.h"
#include "views/markdown/doc.h"

namespace {

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string one_megabyte(int salt) {
  std::string out;
  int section = 0;
  while (out.size() < (1u << 20)) {
    ++section;
    out += "## Section " + std::to_string(section) + " of run " + std::to_string(salt) + "\n\n";
    out += "Agents write *plans* and **reviews** here, with `code spans`, [links](https://example.test/" +
           std::to_string(section) + ") and ~~struck~~ words that wrap over several lines of the column.\n\n";
    out += "- first point\n- second point with more words\n  1. nested\n  2. nested again\n\n";
    out += "| name | state | owner |\n|---|---|---|\n| build | green | ann |\n| tests | red | bob |\n\n";
    out += "```rust\nfn main() {\n    println!(\"hello {}\", " + std::to_string(section) + ");\n}\n```\n\n";
    out += "> A quoted remark that stands apart.\n\n";
  }
  return out;
}

struct Doc {
  std::string text;
  gui::AnyElement render(gui::Window& w, gui::Context<Doc>& cx) {
    return gui::div().size_full().child(forge_text::render_markdown_list(w, cx.app(), "bench-doc", text, true));
  }
};

void BM_FirstScreen(benchmark::State& state) {
  int salt = 0;
  for (auto _ : state) {
    std::string text = one_megabyte(++salt);  // a new text each time: nothing cached
    gui::TestApp app;
    auto view = app.app().new_entity<Doc>([&](auto&) { return Doc{text}; });
    double start = thread_cpu_seconds();
    auto window = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
    window.draw();
    state.SetIterationTime(thread_cpu_seconds() - start);
  }
}
BENCHMARK(BM_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollFrame(benchmark::State& state) {
  std::string text = one_megabyte(0);
  gui::TestApp app;
  auto view = app.app().new_entity<Doc>([&](auto&) { return Doc{text}; });
  auto window = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  window.draw();
  app.run_until_parked();  // the whole text parsed in the background
  window.draw();
  for (auto _ : state) {
    double start = thread_cpu_seconds();
    window.simulate_scroll("bench-doc", gui::ScrollDelta::of_lines(0, -3));
    window.draw();
    state.SetIterationTime(thread_cpu_seconds() - start);
  }
}
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_Parse(benchmark::State& state) {
  std::string text = one_megabyte(3);
  for (auto _ : state) benchmark::DoNotOptimize(markdown_doc::parse(text));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ForgeConversion(benchmark::State& state) {
  std::string text = one_megabyte(7);
  for (auto _ : state) benchmark::DoNotOptimize(forge_markdown::to_markdown(text));
}
BENCHMARK(BM_ForgeConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
