// A 1 MB markdown document (headings, paragraphs with marks and links, lists, tables, code)
// in the renderer's virtual list on the test platform: the main thread's CPU for the first frame
// (the first screen from a parsed prefix, layout and paint; the whole text parses on the pool)
// and for one frame scrolled by a wheel notch, in the 1 MB document and in one of 10 MB (scale:1
// and scale:10, see growth.h). Figures are the main thread's own CPU time: the first screen must
// stay under 30 ms, a scrolled frame under 2 ms whatever the length of the document. The forge
// conversion of the same text is measured too (once per text per run).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/growth.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "state/markdown/forge_markdown.h"
#include "views/markdown/markdown.h"
#include "views/markdown/doc.h"

namespace {

std::string megabytes(int salt, std::size_t n = 1) {
  std::string out;
  int section = 0;
  while (out.size() < (n << 20)) {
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

// The document as a page holds it: one shared text, handed to the renderer each frame.
struct Doc {
  std::shared_ptr<const std::string> text;
  gui::AnyElement render(gui::Window& w, gui::Context<Doc>& cx) {
    return gui::div().size_full().child(forge_text::render_markdown_list(w, cx.app(), "bench-doc", text, true));
  }
};

void BM_FirstScreen(benchmark::State& state) {
  int salt = 0;
  for (auto _ : state) {
    std::string text = megabytes(++salt);  // a new text each time: nothing cached
    gui::TestApp app;
    auto view = app.app().new_entity<Doc>([&](auto&) { return Doc{std::make_shared<const std::string>(text)}; });
    double start = growth::thread_cpu_seconds();
    auto window = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
    window.draw();
    state.SetIterationTime(growth::thread_cpu_seconds() - start);
  }
}
BENCHMARK(BM_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollFrame(benchmark::State& state) {
  std::string text = megabytes(0, static_cast<std::size_t>(growth::scale(state)));
  gui::TestApp app;
  auto view = app.app().new_entity<Doc>([&](auto&) { return Doc{std::make_shared<const std::string>(text)}; });
  auto window = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  window.draw();
  app.run_until_parked();  // the whole text parsed in the background
  window.draw();
  // The pointer rests over the document; each step is one wheel event and the one frame after it.
  const gui::Point<gui::Pixels> at = window.center_of("bench-doc");
  window.simulate_mouse_move(at);
  window.draw();
  growth::Measure m(state, "scroll", growth::scale(state));
  for (auto _ : state) {
    window.dispatch_scroll_at(at, gui::ScrollDelta::of_lines(0, -3));
    window.draw();
  }
  m.done();
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(200)->Apply(growth::scaled);

void BM_Parse(benchmark::State& state) {
  std::string text = megabytes(3);
  for (auto _ : state) benchmark::DoNotOptimize(markdown_doc::parse(text));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ForgeConversion(benchmark::State& state) {
  std::string text = megabytes(7);
  for (auto _ : state) benchmark::DoNotOptimize(forge_markdown::to_markdown(text));
}
BENCHMARK(BM_ForgeConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
