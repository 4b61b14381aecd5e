// Frames of the codebase graph page on a large space: 20,000 files in 12 × 20 × 8 folders with
// 60,000 imports, which the architecture mode draws as 240 blocks and about 1,800 links (scale:1;
// the dependencies mode at the same size too). The pointer moves from one block onto another and
// the frame lights the new one's links and dims the rest: the view's paint (the scene built and
// put in order), and with render:1 the CPU renderer's frame of it too (its text aside: the test
// platform's fonts are not the renderer's).
//
// Instructions per frame:
//   CX_BENCH_ITERATIONS=20 valgrind --tool=callgrind --collect-atstart=no
//     build/src/corvex_codebase_graph_bench --benchmark_filter='BM_CodebaseHoverFrame/mode:2/render:0'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "assets/assets.h"
#include "bench/growth.h"
#include "bench/hub_client.h"
#include "gui/render/software_renderer.h"
#include "gui/test_platform.h"
#include "gui/text/freetype_text_system.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "state/graph/codebase_graph.h"
#include "theme/palette.h"
#include "views/graph/codebase_graph_view.h"

namespace {

using gui::px;

api::CodebaseFiles big_space() {
  api::CodebaseFiles f;
  f.folder = "/home/u/big";
  std::uint32_t seed = 4242;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 20; ++b)
      for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 10 && f.files.size() < 20000; ++k) {
          api::CodebaseMapFile file;
          file.path = "pkg" + std::to_string(a) + "/mod" + std::to_string(b) + "/part" + std::to_string(c) + "/file" +
                      std::to_string(k) + (k % 3 ? ".ts" : ".rs");
          file.lines = 20 + next() % 400;
          file.changed = next() % 17 == 0;
          file.written = next() % 23 == 0;
          f.files.push_back(std::move(file));
        }
  // Imports mostly stay in their folder or go to a near one of the same package; a few go anywhere.
  const auto n = static_cast<std::uint32_t>(f.files.size());
  constexpr std::uint32_t kBlock = 80, kPackage = 20 * kBlock;  // files of a pkg/mod folder, of a pkg
  for (int i = 0; i < 60000; ++i) {
    const std::uint32_t from = next() % n, r = next() % 100, pkg = from / kPackage, mod = from % kPackage / kBlock;
    std::uint32_t to;
    if (r < 85) to = from / kBlock * kBlock + next() % kBlock;
    else if (r < 99) to = pkg * kPackage + (mod + 1 + next() % 4) % 20 * kBlock + next() % kBlock;
    else to = next() % n;
    f.links.push_back({from, std::min(to, n - 1)});
  }
  return f;
}

std::shared_ptr<const api::ApiClient> nowhere() { return std::make_shared<const api::ApiClient>(bench::nowhere_client()); }

struct Page {
  gui::TestApp t;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / "corvex_codebase_graph_bench.json";
  gui::Entity<CodebaseGraphView> view;
  std::optional<gui::TestWindow> w;

  explicit Page(codebase_graph::GraphMode mode) {
    std::filesystem::remove(prefs);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    // A hub that never answers: the load fails, and the files below are handed over instead.
    view = CodebaseGraphView::make(t.app(), "s", nowhere(), prefs);
    t.run_until_parked();
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto e = view;
    w.emplace(t.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    view.update(t.app(), [mode](CodebaseGraphView& g, gui::Context<CodebaseGraphView>& c) {
      codebase_graph::FilesLoad load;
      load.answer = big_space();
      load.model = codebase_graph::build_model(load.answer);
      g.apply_files(std::move(load), c);
      g.set_mode(mode, c);
    });
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove(prefs);
    std::filesystem::remove(prefs.string() + ".lock");
  }
};

void BM_CodebaseHoverFrame(benchmark::State& state) {
  Page p(static_cast<codebase_graph::GraphMode>(state.range(0)));
  const auto& g = p.view.read(p.t.app());
  // Two blocks (groups) that the pointer finds, well inside the canvas.
  std::vector<gui::Point<gui::Pixels>> spots;
  std::optional<std::size_t> first;
  for (float y = 200; y < 800 && spots.size() < 2; y += 9)
    for (float x = 200; x < 1400 && spots.size() < 2; x += 13) {
      const gui::Point<gui::Pixels> at{px(x), px(y)};
      if (auto hit = g.hit_test(at); hit && hit != first) first = hit, spots.push_back(at);
    }
  if (spots.size() < 2) return state.SkipWithError("no blocks to hover");
  const bool render = state.range(1) != 0;
  gui::FreeTypeTextSystem fonts;
  gui::SoftwareRenderer renderer(fonts);
  std::vector<uint32_t> pixels;
  const gui::Size<int> size{1600, 1000};
  if (render) renderer.draw(p.w->window().scene(), size, {0, 0, 0, 1}, pixels);
  std::size_t k = 0;
  growth::Measure m(state, "hover", 1);
  for (auto _ : state) {
    p.w->dispatch_mouse_move_at(spots[++k % 2]);
    p.w->draw();
    if (render) renderer.draw(p.w->window().scene(), size, {0, 0, 0, 1}, pixels);
  }
  m.done();
  const gui::Scene& scene = p.w->window().scene();
  state.counters["paths"] = static_cast<double>(scene.paths().size());
  state.counters["quads"] = static_cast<double>(scene.quads().size());
  state.counters["sprites"] = static_cast<double>(scene.monochrome_sprites().size());
}
BENCHMARK(BM_CodebaseHoverFrame)
    ->ArgNames({"mode", "render"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Apply(growth::iterations);

}  // namespace
