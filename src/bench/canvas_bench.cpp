// Frames of the agent canvas with 200 cards (and 2,000: see growth.h): a whole frame fitted to the window, a pan step, a
// zoom step of the wheel and a card drag step, each with the frame it causes; the far view's image, made off the main
// thread; and the main thread's part of a push of the records to the agents page showing its canvas (5,000 agents, and
// 50,000): the push, then the swap of the cards.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "assets/assets.h"
#include "bench/agent_records.h"
#include "bench/growth.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "theme/palette.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/canvas_paint.h"
#include "views/listing/page.h"

namespace {

using canvas::AgentCanvas;
using canvas::CanvasCard;
using gui::px;

// Ten spaces of twenty agents; every fifth tab a group of two panes.
std::vector<CanvasCard> items(int scale) {
  std::vector<CanvasCard> out;
  const canvas::CardState states[] = {canvas::CardState::Working, canvas::CardState::Idle, canvas::CardState::Blocked,
                                      canvas::CardState::Terminal};
  for (int s = 0; s < 10 * scale; ++s) {
    CanvasCard space;
    space.key = "space:s" + std::to_string(s);
    space.title = "service-" + std::to_string(s);
    space.space_id = "s" + std::to_string(s);
    space.branch = "feature/checkout-" + std::to_string(s);
    space.detail = "20 agents · 20 tabs";
    for (int t = 0; t < 20; ++t) {
      CanvasCard tab;
      const std::string id = std::to_string(s) + "-" + std::to_string(t);
      tab.key = "tab:t" + id;
      tab.kind = canvas::CardKind::Tab;
      tab.title = "Refactor the cart totals and their tests " + id;
      tab.caption = "Tab " + std::to_string(t + 1) + " · claude:opus";
      tab.detail = "Ran the unit tests: 214 passed, 2 failed in cart_totals.test.ts";
      tab.tool = "claude";
      tab.state = states[t % 4];
      tab.space_id = space.space_id;
      tab.tab_id = "t" + id;
      tab.pane_id = "p" + id;
      tab.conversation_id = "c" + id;
      tab.steps_done = static_cast<std::uint32_t>(t % 5);
      tab.steps_total = 5;
      tab.last_activity = 1'700'000'000'000;
      space.children.push_back(std::move(tab));
    }
    out.push_back(std::move(space));
  }
  return out;
}

struct Page {
  gui::TestApp t;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / "corvex_canvas_bench.canvas.json";
  std::optional<gui::Entity<AgentCanvas>> canvas;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;

  explicit Page(int scale) {
    std::filesystem::remove(prefs);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    AgentCanvas::Options o;
    o.key = "all";
    o.title = "Running agents";
    o.prefs_path = prefs;
    canvas = AgentCanvas::make(t.app(), std::move(o));
    root = kit::Root::make(t.app(), gui::AnyView(*canvas));
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    w->draw();
    canvas->update(t.app(), [scale](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.set_items(items(scale), {}, {}, cx); });
    t.run_until_parked();
    w->window().refresh();
    w->draw();
    settle();
  }
  // Until the work the frames asked for is done and drawn: a far view's image among it, so that
  // the frames timed are those of a canvas that has stood a while.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove(prefs);
  }
  // The tool logos are decoded once a run, the first time any view shows one (the sidebar, the
  // listing); a canvas fitted small enough to show none meets that cost at its first zoom step.
  // A frame close up pays it here, and the view goes back where it was.
  void show_logos() {
    const canvas::Pt pan = canvas->read(t.app()).pan();
    const float zoom = canvas->read(t.app()).zoom();
    close_up();
    canvas->update(t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
      c.set_view(pan, zoom);
      cx.notify();
    });
    w->draw();
  }
  // Zoom 1 centred on the first space: the frame of someone working among the cards.
  void close_up() {
    canvas->update(t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
      c.set_view({40, 60}, 1);
      cx.notify();
    });
    w->draw();
  }
};

struct Timings {
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  void add(gui::Window& w) {
    auto& ft = w.last_frame_timings();
    auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
};

void report(benchmark::State& state, const Timings& t) {
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = t.build / n;
  state.counters["layout_us"] = t.layout / n;
  state.counters["prepaint_us"] = t.prepaint / n;
  state.counters["paint_us"] = t.paint / n;
}

void report(benchmark::State& state, double build, double layout, double prepaint, double paint) {
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
}

auto us(gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A whole frame; Arg 1: fitted (every card in view), Arg 0: zoomed in (a few dozen in view).
void BM_CanvasFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1));
  if (state.range(0) == 0) p.close_up();
  gui::Window& win = p.w->window();
  if (p.canvas->read(p.t.app()).cards_drawn() == 0) state.SkipWithError("the cards are not drawn");
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  growth::Measure m(state, "frame" + std::to_string(state.range(0)), growth::scale(state, 1));
  for (auto _ : state) {
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  m.done();
  report(state, build, layout, prepaint, paint);
  // Space and tab cards, in either form.
  state.counters["cards_in_view"] = static_cast<double>(p.canvas->read(p.t.app()).cards_drawn());
  state.counters["zoom"] = p.canvas->read(p.t.app()).zoom();
  state.counters["far_image"] = p.canvas->read(p.t.app()).drew_far_image();
}
BENCHMARK(BM_CanvasFrame)->ArgNames({"fitted", "scale"})->ArgsProduct({{1, 0}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);

// The far view's image of the fitted canvas made, as its background job makes it (wall time: the
// renderer draws it in bands on a few threads). At zoom 0.1 at both sizes, where every card is small.
void BM_CanvasFarImage(benchmark::State& state) {
  Page p(growth::scale(state));
  p.canvas->update(p.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
    // About the view's centre, as the wheel zooms.
    const gui::Bounds<gui::Pixels> v = c.viewport();
    const float cx0 = v.size.width.value / 2, cy0 = v.size.height.value / 2, k = 0.1f / c.zoom();
    c.set_view({cx0 - k * (cx0 - c.pan().x), cy0 - k * (cy0 - c.pan().y)}, 0.1f);
    cx.notify();
  });
  p.settle();
  const auto far = p.canvas->read(p.t.app()).far_image();
  if (!far || !far->image) {
    state.SkipWithError("no far image");
    return;
  }
  const std::shared_ptr<const canvas::FarInput> input = far->input;
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto image = canvas::make_far_image(*input);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(image);
  }
  CALLGRIND_TOGGLE_COLLECT;
  state.counters["cards"] = static_cast<double>(input->cards.size());
  state.counters["lines"] = static_cast<double>(input->lines.size());
  state.counters["pixels"] = static_cast<double>(input->width) * input->height;
}
BENCHMARK(BM_CanvasFarImage)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pointer move of a pan with the Grab tool, and its frame.
void BM_CanvasPanFrame(benchmark::State& state) {
  Page p(growth::scale(state, 1));
  if (state.range(0) == 0) p.close_up();
  // The margin left of the fitted content is empty canvas.
  const gui::Point<gui::Pixels> from{px(20), px(120)};
  p.w->simulate_mouse_move(from);
  p.w->simulate_mouse_down(from);
  // The drag starts off the clock: its one-time set-up is not a step, and a real drag is many.
  float x = from.x.value + 3;
  p.w->simulate_mouse_move({px(x), from.y + px(5)}, gui::MouseButton::Left);
  p.w->draw();
  Timings t;
  growth::Measure m(state, "pan" + std::to_string(state.range(0)), growth::scale(state, 1));
  for (auto _ : state) {
    x = x > 400 ? 20 : x + 3;
    p.w->simulate_mouse_move({px(x), from.y}, gui::MouseButton::Left);
    p.w->draw();
    benchmark::DoNotOptimize(p.w->scene().size());
    t.add(p.w->window());
  }
  m.done();
  report(state, t);
  if (!p.canvas->read(p.t.app()).panning()) state.SkipWithError("no pan");
  p.w->simulate_mouse_up({px(x), from.y});
}
BENCHMARK(BM_CanvasPanFrame)->ArgNames({"fitted", "scale"})->ArgsProduct({{1, 0}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);

// One notch of the control-wheel zoom and its frame.
void BM_CanvasZoomFrame(benchmark::State& state) {
  Page p(growth::scale(state));
  p.show_logos();
  int step = 0;
  Timings t;
  growth::Measure m(state, "zoom", growth::scale(state));
  for (auto _ : state) {
    const float dy = (step++ / 8) % 2 ? -1.f : 1.f;
    p.canvas->update(p.t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
      gui::ScrollWheelEvent e;
      e.position = {px(800), px(500)};
      e.delta = gui::ScrollDelta::of_lines(0, dy);
      e.modifiers.control = true;
      c.on_scroll_wheel(e, p.w->window(), cx);
    });
    p.w->draw();
    benchmark::DoNotOptimize(p.w->scene().size());
    t.add(p.w->window());
  }
  m.done();
  report(state, t);
}
BENCHMARK(BM_CanvasZoomFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// One pointer move of a card drag under way with the Select tool, and its frame.
void BM_CanvasDragFrame(benchmark::State& state) {
  Page p(growth::scale(state));
  p.close_up();
  p.canvas->update(p.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.set_tool(true, cx); });
  p.w->draw();
  auto card = p.w->bounds_of("canvas-card-tab:t0-1");
  if (!card) {
    state.SkipWithError("no card");
    return;
  }
  const gui::Point<gui::Pixels> from{card->origin.x + px(20), card->origin.y + px(10)};
  p.w->simulate_mouse_move(from);
  p.w->simulate_mouse_down(from);
  // The drag starts off the clock: its one-time set-up is not a step, and a real drag is many.
  float x = from.x.value + 3;
  p.w->simulate_mouse_move({px(x), from.y + px(5)}, gui::MouseButton::Left);
  p.w->draw();
  Timings t;
  growth::Measure m(state, "drag", growth::scale(state));
  for (auto _ : state) {
    x = x > from.x.value + 400 ? from.x.value + 10 : x + 3;
    p.w->simulate_mouse_move({px(x), from.y + px(5)}, gui::MouseButton::Left);
    p.w->draw();
    benchmark::DoNotOptimize(p.w->scene().size());
    t.add(p.w->window());
  }
  m.done();
  report(state, t);
  if (!p.canvas->read(p.t.app()).dragging()) state.SkipWithError("no drag");
}
BENCHMARK(BM_CanvasDragFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// Ten spaces of twenty tabs, a pane each with its agent, among 5,000 agents.
listing::Feeds listing_feeds(int scale) {
  constexpr int kAgents = 5000;
  listing::Feeds f;
  f.scope_title = "Demo";
  const int spaces = 10 * scale;
  for (int s = 0; s < spaces; ++s) {
    api::SpaceSummary space;
    space.id = "s" + std::to_string(s);
    space.name = "service-" + std::to_string(s);
    space.path = "/home/demo/src/" + space.name;
    for (int t = 0; t < 20; ++t) {
      api::TabSummary tab;
      tab.id = "t" + std::to_string(s) + "-" + std::to_string(t);
      tab.space_id = space.id;
      tab.number = static_cast<std::uint32_t>(t + 1);
      tab.label = "Refactor the cart totals " + std::to_string(t);
      api::PaneSummary pane;
      pane.id = "p" + std::to_string(s) + "-" + std::to_string(t);
      pane.label = "1";
      pane.conversation_id = "c" + std::to_string(t * spaces + s);
      tab.panes.push_back(std::move(pane));
      space.tabs.push_back(std::move(tab));
    }
    f.spaces.push_back(std::move(space));
  }
  for (int i = 0; i < kAgents * scale; ++i) f.conversations.push_back(bench_records::conversation(i, spaces));
  return f;
}

// The main thread's part of one push to the agents page showing its canvas: set_feeds (which asks
// for the cards), then the swap of the cards made. The page's own requests are dropped and the cards
// made here off the clock, as the background executor would.
void BM_CanvasListingPush(benchmark::State& state) {
  const int scale = growth::scale(state);
  gui::TestApp t;
  const auto dir = std::filesystem::temp_directory_path() / "corvex_canvas_listing_bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);  // the page's view file
  kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  theme::sync_kit(t.app());
  listing::ListingPage::Setup s;
  s.kind = listing::ListingKind::Agents;
  s.sections_path = dir / "sections.json";
  s.agents_view_path = dir / "agents-view.json";
  s.canvas = true;
  s.force_view = agents_view::AgentsView::Canvas;
  auto page = listing::ListingPage::make(t.app(), std::move(s));
  auto root = kit::Root::make(t.app(), gui::AnyView(page));
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
  gui::TestWindow w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options);
  const listing::Feeds f = listing_feeds(scale);
  page.update(t.app(), [&](listing::ListingPage& p, gui::Context<listing::ListingPage>& cx) { p.set_feeds(f, cx); });
  t.run_until_parked();
  w.draw();
  gui::Entity<AgentCanvas> canvas = *page.read(t.app()).canvas;
  if (canvas.read(t.app()).items().empty()) state.SkipWithError("the canvas has no cards");
  growth::Split m(state, "listing-push", scale, 5000.0 * scale);
  for (auto _ : state) {
    listing::Feeds copy = f;
    m.on();
    page.update(t.app(), [&](listing::ListingPage& p, gui::Context<listing::ListingPage>& cx) { p.set_feeds(std::move(copy), cx); });
    m.off();
    page.update(t.app(), [](listing::ListingPage& p, gui::Context<listing::ListingPage>&) { p.canvas_job = {}, p.agent_job = {}; });
    canvas::PreparedItems made = canvas::prepare_items(listing::canvas_items_of(f), f.conversations, f.shell_agents);
    m.on();
    canvas.update(t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.take_items(std::move(made), true, cx); });
    m.off();
    t.run_until_parked();
    w.draw();
    m.next();
  }
  m.done();
  t.run_until_parked();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CanvasListingPush)->Iterations(10)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
