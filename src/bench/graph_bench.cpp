// Frames of the documents graph page with 2,000 nodes and about 3,000 links, and with ten times
// as many (scale:10, see growth.h), both laid out by the page's force layout: the whole frame, a
// pan step and a wheel step with the frames they cause, each fitted (every node in view; where
// the nodes are a few pixels wide, as at scale:10, the links and nodes are one image made off the
// main thread) and close up (a fixed screen scale, where the nodes in view stay as many while the
// rest lie off screen and should cost nothing); and the far view's image and the layout, which run
// on the background executor, and the main thread's part of swapping in a new image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/client.h"
#include "assets/assets.h"
#include "bench/growth.h"
#include "bench/hub_client.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "theme/palette.h"
#include "views/documents/graph_page.h"

namespace {

using gui::px;

// 2,000 nodes and 3,025 links at scale 1, `scale` times as many of each kind.
api::WorkspaceGraph big_graph(int scale = 1) {
  using K = api::WorkspaceGraphNodeKind;
  api::WorkspaceGraph g;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto add = [&](std::string id, K kind, std::string label) { g.nodes.push_back({std::move(id), kind, std::move(label), "w", 0, {}}); };
  const int groups = 5 * scale, spaces = 25 * scale, folders = 70 * scale, issues = 100 * scale, docs = 1800 * scale;
  auto n = [](int i) { return std::to_string(i); };
  for (int i = 0; i < groups; ++i) add("g" + n(i), K::Group, "Group " + n(i));
  for (int i = 0; i < spaces; ++i) add("s" + n(i), K::Space, "space-" + n(i));
  for (int i = 0; i < folders; ++i) add("f" + n(i), K::Folder, "Folder " + n(i));
  for (int i = 0; i < issues; ++i) add("i" + n(i), K::Issue, "DEMO-" + n(i));
  for (int i = 0; i < docs; ++i) add("d" + n(i), K::Document, "Design note " + n(i));
  auto edge = [&](std::string s, std::string t, api::WorkspaceGraphEdgeKind k) { g.edges.push_back({std::move(s), std::move(t), k}); };
  for (int i = 0; i < spaces; ++i) edge("g" + n(i % groups), "s" + n(i), api::WorkspaceGraphEdgeKind::Contains);
  for (int i = 0; i < docs; ++i) edge("f" + n(i % folders), "d" + n(i), api::WorkspaceGraphEdgeKind::Contains);
  for (int i = 0; i < 1200 * scale; ++i) {
    const std::string d = "d" + n(static_cast<int>(next() % static_cast<std::uint32_t>(docs)));
    switch (next() % 3) {
      case 0: edge(d, "s" + n(static_cast<int>(next() % static_cast<std::uint32_t>(spaces))), api::WorkspaceGraphEdgeKind::Link); break;
      case 1: edge(d, "i" + n(static_cast<int>(next() % static_cast<std::uint32_t>(issues))), api::WorkspaceGraphEdgeKind::Link); break;
      default: edge(d, "d" + n(static_cast<int>(next() % static_cast<std::uint32_t>(docs))), api::WorkspaceGraphEdgeKind::Wiki); break;
    }
  }
  std::unordered_map<std::string, std::uint32_t> degree;
  for (const auto& e : g.edges) ++degree[e.source], ++degree[e.target];
  for (auto& node : g.nodes) node.degree = degree[node.id];
  return g;
}

// The graph at `scale` times the size, laid out once (off the clock) and shared by the pages of
// every benchmark at that size; the page itself lays out on the background executor.
struct Laid {
  api::WorkspaceGraph graph;
  std::shared_ptr<const graph::Picture> picture;
};
const Laid& laid(int scale) {
  static std::map<int, Laid> made;
  if (auto it = made.find(scale); it != made.end()) return it->second;
  Laid l{big_graph(scale), nullptr};
  l.picture = std::make_shared<const graph::Picture>(graph::lay_out(l.graph, {}, nullptr));
  return made.emplace(scale, std::move(l)).first->second;
}

std::shared_ptr<const api::ApiClient> nowhere() { return std::make_shared<const api::ApiClient>(bench::nowhere_client()); }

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
    // The far view's image is made off the main thread: frames from here on are drawn with it.
    t.run_until_parked();
    w->draw();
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
    p.w->dispatch_mouse_move_at({px(x), from.y}, gui::MouseButton::Left);
    p.w->draw();
    t.add(p.w->window());
  }
  m.done();
  t.report(state);
}
BENCHMARK(BM_GraphPanFrame)->Apply(frame_args);

// One wheel notch (in, then out again) against the last frame, and the one frame after it (which
// shows the far view's image scaled and asks for the image of the new zoom). That image is made
// and swapped in off the clock, with the frame that shows it: waiting idle for it would leave the
// caches and the core's clock cold for the next step, which a real loop drawing frames meanwhile
// does not (a frame after 300 ms idle takes two to three times as long for the same instructions).
void BM_GraphWheelFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1), close_up(state));
  const gui::Point<gui::Pixels> at = p.w->center_of("graph");
  p.w->simulate_mouse_move(at);
  float dir = 1;
  Timings t;
  growth::Split m(state, key("wheel", state), growth::scale(state, 1));
  for (auto _ : state) {
    m.on();
    p.w->dispatch_scroll_at(at, gui::ScrollDelta::of_lines(0, dir));
    dir = -dir;
    p.w->draw();
    m.off();
    t.add(p.w->window());
    p.t.run_until_parked();
    p.w->draw();
    m.next();
  }
  m.done();
  t.report(state);
}
// Fitted at scale:10 each step waits for an image (a few hundred ms of the background's time): fewer steps.
void wheel_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"close_up", "scale"})->Args({0, 1})->Args({1, 1})->Args({1, 10})->Unit(benchmark::kMicrosecond)->UseManualTime();
  growth::iterations(b);
}
void wheel_far_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"close_up", "scale"})->Args({0, 10})->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(30);
  growth::iterations(b);
}
BENCHMARK(BM_GraphWheelFrame)->Apply(wheel_args);
BENCHMARK(BM_GraphWheelFrame)->Apply(wheel_far_args);

// The pointer moving from one node onto another, fitted, and the frame that lights it: at scale:10
// drawn from the dimmed images (made off the clock at the first hover) and the lit shapes.
void BM_GraphHoverFrame(benchmark::State& state) {
  Page p(growth::scale(state, 0));
  const auto& page = p.page->read(p.t.app());
  const auto& pic = *page.picture();
  const auto& view = *page.camera()->view;
  // Two nodes clear of the legend that the pointer finds.
  std::vector<gui::Point<gui::Pixels>> spots;
  for (std::size_t i = 0; i < pic.nodes.size() && spots.size() < 2; i += 7) {
    const auto c = view.to_screen({pic.layout.states[i].x, pic.layout.states[i].y});
    if (c.x < 300 || c.y < 300 || c.x > 1500 || c.y > 900) continue;
    p.w->dispatch_mouse_move_at({px(c.x), px(c.y)});
    if (page.hovered() == pic.nodes[i].id) spots.push_back({px(c.x), px(c.y)});
  }
  if (spots.size() < 2) return state.SkipWithError("no nodes to hover");
  p.w->draw();
  p.t.run_until_parked();
  p.w->draw();
  std::size_t k = 0;
  growth::Measure m(state, "hover", growth::scale(state, 0));
  for (auto _ : state) {
    p.w->dispatch_mouse_move_at(spots[++k % 2]);
    p.w->draw();
  }
  m.done();
  state.counters["paths"] = static_cast<double>(p.w->window().scene().paths().size());
}
BENCHMARK(BM_GraphHoverFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// The main thread's part of taking a new far image: the wheel step asks for it (off the clock),
// then its arrival, the old one let go, and the frame that shows it. By instructions this is a
// frame's worth; by time it includes waking cold from the wait for the image.
void BM_GraphFarSwap(benchmark::State& state) {
  Page p(growth::scale(state, 0));
  const gui::Point<gui::Pixels> at = p.w->center_of("graph");
  p.w->simulate_mouse_move(at);
  float dir = 1;
  growth::Split m(state, "swap", 10);
  std::uint64_t last = 0, swaps = 0;
  for (auto _ : state) {
    p.w->dispatch_scroll_at(at, gui::ScrollDelta::of_lines(0, dir));
    dir = -dir;
    p.w->draw();
    m.on();
    p.t.run_until_parked();
    p.w->draw();
    m.off();
    m.next();
    const auto& far = p.page->read(p.t.app()).far_image();
    if (far && far->image && far->image->id != last) ++swaps, last = far->image->id;
  }
  m.done();
  state.counters["swaps"] = static_cast<double>(swaps);
}
BENCHMARK(BM_GraphFarSwap)->ArgName("scale")->Arg(10)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20)->Apply(growth::iterations);

// The far view's image of the fitted graph (made on the background executor after each zoom); at
// scale:1 the fitted nodes are too large to be drawn from one.
void BM_GraphFarImage(benchmark::State& state) {
  Page p(growth::scale(state, 0));
  const auto picture = p.page->read(p.t.app()).picture();
  const float scale = p.screen_scale();
  const auto colours = graph::far_colours(theme::palette());
  std::shared_ptr<const graph::FarImage> image;
  for (auto _ : state) {
    image = graph::make_far_image(picture, scale, 1, colours);
    benchmark::DoNotOptimize(image.get());
  }
  if (!image) state.SkipWithError("no image at the fitted scale");
  else state.counters["pixels"] = static_cast<double>(image->image->size.width) * image->image->size.height;
  state.counters["scale"] = scale;
}
BENCHMARK(BM_GraphFarImage)->ArgName("scale")->Arg(10)->Unit(benchmark::kMillisecond);

// The layout of the whole graph from scratch (off the main thread in the page).
void BM_GraphLayout(benchmark::State& state) {
  const api::WorkspaceGraph g = big_graph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto pic = graph::lay_out(g, {}, nullptr);
    benchmark::DoNotOptimize(pic.layout.states.data());
  }
  state.counters["nodes"] = static_cast<double>(g.nodes.size());
}
BENCHMARK(BM_GraphLayout)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
