// Frames of the documents graph page with 2,000 nodes and about 3,000 links: the whole fitted
// frame, a pan step and a wheel step with the frames they cause, and the layout itself, which runs
// on the background executor.
#include <benchmark/benchmark.h>

#include <optional>

#include "api/client.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "theme/palette.h"
#include "views/documents/graph_page.h"

namespace {

using gui::px;

api::WorkspaceGraph big_graph() {
  using K = api::WorkspaceGraphNodeKind;
  api::WorkspaceGraph g;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto add = [&](std::string id, K kind, std::string label) { g.nodes.push_back({std::move(id), kind, std::move(label), "w", 0, {}}); };
  for (int i = 0; i < 5; ++i) add("g" + std::to_string(i), K::Group, "Group " + std::to_string(i));
  for (int i = 0; i < 25; ++i) add("s" + std::to_string(i), K::Space, "space-" + std::to_string(i));
  for (int i = 0; i < 70; ++i) add("f" + std::to_string(i), K::Folder, "Folder " + std::to_string(i));
  for (int i = 0; i < 100; ++i) add("i" + std::to_string(i), K::Issue, "DEMO-" + std::to_string(i));
  for (int i = 0; i < 1800; ++i) add("d" + std::to_string(i), K::Document, "Design note " + std::to_string(i));
  auto edge = [&](std::string s, std::string t, api::WorkspaceGraphEdgeKind k) { g.edges.push_back({std::move(s), std::move(t), k}); };
  for (int i = 0; i < 25; ++i) edge("g" + std::to_string(i % 5), "s" + std::to_string(i), api::WorkspaceGraphEdgeKind::Contains);
  for (int i = 0; i < 1800; ++i) edge("f" + std::to_string(i % 70), "d" + std::to_string(i), api::WorkspaceGraphEdgeKind::Contains);
  for (int i = 0; i < 1200; ++i) {
    const std::string d = "d" + std::to_string(next() % 1800);
    switch (next() % 3) {
      case 0: edge(d, "s" + std::to_string(next() % 25), api::WorkspaceGraphEdgeKind::Link); break;
      case 1: edge(d, "i" + std::to_string(next() % 100), api::WorkspaceGraphEdgeKind::Link); break;
      default: edge(d, "d" + std::to_string(next() % 1800), api::WorkspaceGraphEdgeKind::Wiki); break;
    }
  }
  std::unordered_map<std::string, std::uint32_t> degree;
  for (const auto& e : g.edges) ++degree[e.source], ++degree[e.target];
  for (auto& n : g.nodes) n.degree = degree[n.id];
  return g;
}

std::shared_ptr<const api::ApiClient> nowhere() {
  corvex::remote::Host h;
  h.id = "bench";
  h.name = "bench";
  h.urls = {"http://127.0.0.1:9"};
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

struct Page {
  gui::TestApp t;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / "corvex_graph_bench.graph.json";
  std::optional<gui::Entity<GraphPage>> page;
  std::optional<gui::TestWindow> w;

  Page() {
    std::filesystem::remove(prefs);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    // A workspace on a hub that never answers: the loader fails and keeps the graph given below.
    page = GraphPage::make(t.app(), nowhere(), std::string("w"), std::nullopt, prefs);
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto e = *page;
    w.emplace(t.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    page->update(t.app(), [](GraphPage& g, gui::Context<GraphPage>& cx) { g.apply_graph(big_graph(), cx); });
    t.run_until_parked();
    w->draw();
    w->draw();
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove(prefs);
  }
};

auto us(gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Timings {
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  void add(gui::Window& w) {
    auto& ft = w.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["build_us"] = build / n;
    state.counters["layout_us"] = layout / n;
    state.counters["prepaint_us"] = prepaint / n;
    state.counters["paint_us"] = paint / n;
  }
};

// The whole page redrawn with every node and link in view.
void BM_GraphFrame(benchmark::State& state) {
  Page p;
  gui::Window& win = p.w->window();
  if (!p.page->read(p.t.app()).picture()) state.SkipWithError("the graph was not laid out");
  Timings t;
  for (auto _ : state) {
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    t.add(win);
  }
  t.report(state);
  state.counters["quads"] = static_cast<double>(win.scene().quads().size());
  state.counters["paths"] = static_cast<double>(win.scene().paths().size());
  state.counters["nodes"] = static_cast<double>(p.page->read(p.t.app()).picture()->nodes.size());
}
BENCHMARK(BM_GraphFrame)->Unit(benchmark::kMicrosecond);

// One pointer move of a drag that pans the graph, and its frame.
void BM_GraphPanFrame(benchmark::State& state) {
  Page p;
  const gui::Point<gui::Pixels> from{px(30), px(500)};
  p.w->simulate_mouse_move(from);
  p.w->simulate_mouse_down(from);
  float x = from.x.value;
  Timings t;
  for (auto _ : state) {
    x = x > 400 ? 30 : x + 3;
    p.w->simulate_mouse_move({px(x), from.y}, gui::MouseButton::Left);
    p.w->draw();
    t.add(p.w->window());
  }
  t.report(state);
}
BENCHMARK(BM_GraphPanFrame)->Unit(benchmark::kMicrosecond);

// One wheel notch (in, then out again), and its frame.
void BM_GraphWheelFrame(benchmark::State& state) {
  Page p;
  float dir = 1;
  Timings t;
  for (auto _ : state) {
    p.w->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, dir));
    dir = -dir;
    p.w->draw();
    t.add(p.w->window());
  }
  t.report(state);
}
BENCHMARK(BM_GraphWheelFrame)->Unit(benchmark::kMicrosecond);

// The layout of the whole graph from scratch (off the main thread in the page).
void BM_GraphLayout(benchmark::State& state) {
  const api::WorkspaceGraph g = big_graph();
  for (auto _ : state) {
    auto pic = graph::lay_out(g, {}, nullptr);
    benchmark::DoNotOptimize(pic.layout.states.data());
  }
}
BENCHMARK(BM_GraphLayout)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
