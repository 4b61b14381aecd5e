// Frames of the documents graph page with 2,000 nodes and about 3,000 links, and with ten times
// as many (scale:10, see growth.h): the whole frame, a pan step and a wheel step with the frames
// they cause, each fitted (every node in view, so the frame grows with the graph) and close up
// (a fixed screen scale, where the nodes in view stay as many while the rest lie off screen and
// should cost nothing); and the layout itself, which runs on the background executor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "api/client.h"
#include "assets/assets.h"
#include "bench/growth.h"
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

// The graph at `scale` times the size with its layout: `scale` copies of the graph side by side,
// each laid out as the first. A force layout of 20,000 nodes takes minutes (it runs off the main
// thread in the page), and copies keep what a frame meets the same: as many nodes to a screen.
struct Laid {
  api::WorkspaceGraph graph;
  std::shared_ptr<const graph::Picture> picture;
};
const Laid& laid(int scale) {
  static std::map<int, Laid> made;
  if (auto it = made.find(scale); it != made.end()) return it->second;
  static const api::WorkspaceGraph one = big_graph();
  static const graph::Picture first = graph::lay_out(one, {}, nullptr);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (const auto& s : first.layout.states) x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  const float w = x1 - x0 + 100, h = y1 - y0 + 100;
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(scale))));
  Laid l;
  auto pic = std::make_shared<graph::Picture>();
  for (int k = 0; k < scale; ++k) {
    const std::string tag = k ? "~" + std::to_string(k) : "";
    const float dx = static_cast<float>(k % cols) * w, dy = static_cast<float>(k / cols) * h;
    for (auto n : one.nodes) n.id += tag, l.graph.nodes.push_back(std::move(n));
    for (auto e : one.edges) e.source += tag, e.target += tag, l.graph.edges.push_back(std::move(e));
    const std::size_t base = pic->nodes.size();
    for (auto n : first.nodes) n.id += tag, pic->nodes.push_back(std::move(n));
    for (const auto& id : first.layout.ids) pic->layout.ids.push_back(id + tag);
    for (auto s : first.layout.states) s.x += dx, s.y += dy, pic->layout.states.push_back(s);
    for (const auto& [s, t] : first.layout.links) pic->layout.links.emplace_back(s + base, t + base);
    pic->layout.pinned.insert(pic->layout.pinned.end(), first.layout.pinned.begin(), first.layout.pinned.end());
    pic->edge_kinds.insert(pic->edge_kinds.end(), first.edge_kinds.begin(), first.edge_kinds.end());
    pic->radii.insert(pic->radii.end(), first.radii.begin(), first.radii.end());
    for (auto ns : first.neighbours) {
      for (auto& n : ns) n += base;
      pic->neighbours.push_back(std::move(ns));
    }
  }
  pic->layout.alpha = first.layout.alpha;
  graph::index_cells(*pic);
  l.picture = std::move(pic);
  return made.emplace(scale, std::move(l)).first->second;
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

  // Close up: wheel notches at the centre until a world unit spans `kCloseUp` pixels.
  static constexpr float kCloseUp = 2;
  explicit Page(int scale = 1, bool close_up = false) {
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
    const Laid& l = laid(scale);
    page->update(t.app(), [&l](GraphPage& g, gui::Context<GraphPage>& cx) { g.show_laid_out(l.graph, l.picture, cx); });
    t.run_until_parked();
    w->draw();
    w->draw();
    for (int i = 0; close_up && i < 200 && screen_scale() < kCloseUp; ++i) {
      w->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, 1));
      w->draw();
    }
  }
  float screen_scale() {
    const auto& view = page->read(t.app()).camera()->view;
    return view ? view->scale : 0;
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

// The page's frames fitted (every node in view) and close up, at both sizes.
void frame_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"close_up", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Unit(benchmark::kMicrosecond);
  growth::iterations(b);
}
int close_up(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
std::string key(const char* what, const benchmark::State& state) { return std::string(what) + std::to_string(close_up(state)); }

// The whole page redrawn.
void BM_GraphFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1), close_up(state));
  gui::Window& win = p.w->window();
  if (!p.page->read(p.t.app()).picture()) state.SkipWithError("the graph was not laid out");
  Timings t;
  growth::Measure m(state, key("frame", state), growth::scale(state, 1));
  for (auto _ : state) {
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    t.add(win);
  }
  m.done();
  t.report(state);
  state.counters["quads"] = static_cast<double>(win.scene().quads().size());
  state.counters["paths"] = static_cast<double>(win.scene().paths().size());
  state.counters["nodes"] = static_cast<double>(p.page->read(p.t.app()).picture()->nodes.size());
}
BENCHMARK(BM_GraphFrame)->Apply(frame_args);

// One pointer move of a drag that pans the graph, and its frame.
void BM_GraphPanFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1), close_up(state));
  const gui::Point<gui::Pixels> from{px(30), px(500)};
  p.w->simulate_mouse_move(from);
  p.w->simulate_mouse_down(from);
  float x = from.x.value;
  Timings t;
  growth::Measure m(state, key("pan", state), growth::scale(state, 1));
  for (auto _ : state) {
    x = x > 400 ? 30 : x + 3;
    p.w->simulate_mouse_move({px(x), from.y}, gui::MouseButton::Left);
    p.w->draw();
    t.add(p.w->window());
  }
  m.done();
  t.report(state);
}
BENCHMARK(BM_GraphPanFrame)->Apply(frame_args);

// One wheel notch (in, then out again), and its frame.
void BM_GraphWheelFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1), close_up(state));
  float dir = 1;
  Timings t;
  growth::Measure m(state, key("wheel", state), growth::scale(state, 1));
  for (auto _ : state) {
    p.w->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, dir));
    dir = -dir;
    p.w->draw();
    t.add(p.w->window());
  }
  m.done();
  t.report(state);
}
BENCHMARK(BM_GraphWheelFrame)->Apply(frame_args);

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
