// One keystroke in the block editor with 5,000 blocks (and 50,000: see growth.h), the frame drawn
// after it (see keystroke.h for the counters). Instructions per keystroke with its frame, Ir / N:
//   CX_BENCH_ITERATIONS=200 valgrind --tool=callgrind --collect-atstart=no corvex_block_editor_bench
//     --benchmark_filter='hosted:1/scale:1/'   (one line)

#include <benchmark/benchmark.h>

#include <string>

#include "bench/growth.h"
#include "bench/keystroke.h"
#include "gui/test_platform.h"
#include "views/block_editor/block_editor.h"

namespace {

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().w(gui::px(800)).h(gui::px(900)).flex_col().child(child);
  }
};

std::string blocks(int scale) {
  static const char* const kinds[] = {"## Heading {n}\n\n", "Some **bold** text with *emphasis* and `code` {n}.\n\n",
                                      "- item {n}\n", "- [ ] task {n}\n\n", "> quoted {n}\n\n"};
  std::string out;
  for (int n = 0; n < 1000 * scale; ++n)
    for (const char* k : kinds) {
      std::string piece = k;
      piece.replace(piece.find("{n}"), 3, std::to_string(n));
      out += piece;
    }
  return out;
}

void BM_KeystrokeIn5000Blocks(benchmark::State& state) {
  gui::TestApp t;
  views::RichField::register_keys(t.app());
  auto editor = views::BlockEditor::make(t.app());
  const int scale = growth::scale(state, 1);
  std::string doc = blocks(scale);
  // With the services a host page gives: the frame then brings its diagram and image caches in
  // line with every row, every draw.
  bool hosted = state.range(0) != 0;
  editor.update(t.app(), [&](views::BlockEditor& e, auto& cx) {
    if (hosted) {
      e.set_diagram_service(std::make_shared<const views::DiagramService>(
          [](const std::string&) -> api::Result<api::RenderedDiagram> { return corvex::Error("offline"); }));
      e.set_image_loader(std::make_shared<const views::ImageLoader>(
          [](const std::string&) -> api::Result<std::string> { return corvex::Error("offline"); }));
      e.set_attachments({}, cx);
    }
    e.set_markdown(doc, cx);
  });
  auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(editor)}; });
  auto w = t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); });
  w.draw();
  editor.update(t.app(), [&](views::BlockEditor& e, auto& cx) { e.focus_row(1, cx); });
  t.run_until_parked();
  w.draw();
  const std::size_t rows = editor.read(t.app()).row_count();
  std::size_t k = 0;
  keystroke::Split split(state, t, w, "hosted" + std::to_string(state.range(0)), scale);
  for (auto _ : state) {
    split.key(k++ % 2 == 0 ? "x" : "backspace");
    split.frame();
  }
  split.done();
  state.counters["blocks"] = static_cast<double>(rows);
}
BENCHMARK(BM_KeystrokeIn5000Blocks)
    ->ArgNames({"hosted", "scale"})
    ->ArgsProduct({{0, 1}, {1, 10}})
    ->Apply(growth::iterations)
    ->Unit(benchmark::kMillisecond);

}  // namespace
