// The command palette on every keystroke: re-rank a thousand entries and draw the frame (see
// keystroke.h for the counters). Instructions per keystroke with its frame, Ir / N:
//   CX_BENCH_ITERATIONS=300 valgrind --tool=callgrind --collect-atstart=no corvex_palette_bench
#include <benchmark/benchmark.h>

#include "bench/keystroke.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "views/palette/palette.h"

namespace {

// Root view of the window. It holds the palette's entity, so the benchmark can still read the
// palette once the window is open.
struct Host {
  gui::Entity<palette::Palette> palette;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().relative_().child(gui::AnyView(palette));
  }
};

// Makes 40 spaces, 400 conversations, 300 issues and 240 documents, 980 records in all. Everything
// derives from the loop index, so each run ranks the same data.
palette::PaletteData thousand_entries() {
  palette::PaletteData d;
  // A fixed time, not the clock: the ages counted back from it below stay the same between runs.
  d.now = 1'700'000'000'000;
  const char* words[] = {"build", "review", "deploy", "fix", "docs", "tests", "release", "refactor", "api", "ui"};
  for (int i = 0; i < 40; ++i) {
    api::SpaceSummary s;
    s.id = "s" + std::to_string(i);
    s.name = std::string(words[i % 10]) + "-space-" + std::to_string(i);
    s.path = "/src/" + s.name;
    d.spaces.push_back(s);
    d.workspace_spaces.insert(s.id);
  }
  for (int i = 0; i < 400; ++i) {
    api::ConversationSummary c;
    c.id = "c" + std::to_string(i);
    c.space_id = "s" + std::to_string(i % 40);
    // The two words step at different rates, giving 100 pairs that each occur four times: i = 57
    // makes "Agent refactor tests task 57".
    c.title = std::string("Agent ") + words[i % 10] + " " + words[(i / 10) % 10] + " task " + std::to_string(i);
    c.activity = static_cast<api::AgentActivity>(i % 3);
    c.terminal_open = i % 5 != 0;
    c.last_activity_at = d.now - i * 60'000;
    d.conversations.push_back(c);
  }
  for (int i = 0; i < 300; ++i) {
    api::IssueEntry e;
    e.id = "i" + std::to_string(i);
    e.identifier = "COR-" + std::to_string(i);
    e.title = std::string("Issue about ") + words[i % 10] + " and " + words[(i / 3) % 10];
    e.updated_at = d.now - i * 3'600'000;
    d.issues.push_back(e);
  }
  for (int i = 0; i < 240; ++i)
    d.documents.push_back({"d" + std::to_string(i), std::string("Notes on ") + words[i % 10] + " " + std::to_string(i),
                           "Documents / Team / " + std::string(words[(i / 10) % 10]), d.now - i * 1000});
  return d;
}

void BM_PaletteKeystroke(benchmark::State& state) {
  gui::TestApp t;
  kit::init_text_input(t.app());
  auto data = thousand_entries();
  std::optional<gui::Entity<Host>> host;
  // The callback fills `host`, which is dereferenced below, so the window has to be opened first.
  auto w = t.open_window([&](gui::Window& win, gui::App& cx) {
    auto p = palette::Palette::make(data, false, win, cx);
    host = cx.new_entity<Host>([&](auto&) { return Host{p}; });
    return gui::AnyView(*host);
  });
  w.draw();
  const std::size_t entries = host->read(t.app()).palette.read(t.app()).entries().size();
  // The query runs r, re, rev, re, r and back to empty, so it never grows however many iterations
  // run; 300 iterations make 50 whole cycles.
  const char* keys[] = {"r", "e", "v", "backspace", "backspace", "backspace"};
  std::size_t k = 0;
  keystroke::Split split(state, t, w);
  for (auto _ : state) {
    // The 6 must equal the number of keys above.
    split.key(keys[k++ % 6]);
    split.frame();
  }
  split.done();
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_PaletteKeystroke)->Apply(growth::iterations)->Unit(benchmark::kMillisecond);

}  // namespace
