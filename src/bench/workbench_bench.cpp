// A frame of the workbench page: 12 tabs in the strip, the active tab split into 8 panes.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>

#include "gui/test_platform.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "views/terminal/pool.h"
#include "views/workbench/workbench.h"

namespace {

using gui::px;
using views::workbench::Workbench;

// Times single frames of a workbench page in a test app: a plain redraw, a redraw with live
// terminals, and a step of a divider drag. Each benchmark owns a Page and opens it first, which
// feeds generated tab listings to the view, puts it in a window and draws once, so timing starts
// from a page already laid out. The ids made up in the JSON are looked up again later as pane,
// divider and terminal names, so both sides must change together. A terminal pool has to be in the
// Page before it is opened.
std::string pane_json(int i) {
  return "{\"id\":\"p" + std::to_string(i) + "\",\"number\":" + std::to_string(i + 1) + ",\"label\":\"pane " + std::to_string(i) +
         "\",\"title\":\"npm run test -- --watch " + std::to_string(i) + "\"" +
         (i % 2 ? ",\"conversationId\":\"c" + std::to_string(i) + "\",\"tool\":\"claude\",\"activity\":\"working\"" : "") + "}";
}

// A balanced tree over panes [from, to).
std::string tree(int from, int to, int depth) {
  // The range must hold at least one pane: an empty one never reaches this case and would recurse
  // without end.
  if (to - from == 1) return "{\"kind\":\"pane\",\"paneId\":\"p" + std::to_string(from) + "\"}";
  // Rounds down, so 3 panes split into 1 and 2. For [0, 8) the root is s0-8 going "right", its
  // halves s0-4 and s4-8 go "down", the next four splits go "right" again, and the panes sit at
  // depth 3.
  const int mid = (from + to) / 2;
  return "{\"kind\":\"split\",\"id\":\"s" + std::to_string(from) + "-" + std::to_string(to) + "\",\"direction\":\"" +
         (depth % 2 ? "down" : "right") + "\",\"ratio\":0.5,\"first\":" + tree(from, mid, depth + 1) + ",\"second\":" + tree(mid, to, depth + 1) + "}";
}

std::vector<api::TabSummary> tabs() {
  std::vector<api::TabSummary> out;
  for (int t = 0; t < 12; ++t) {
    const int panes = t == 0 ? 8 : 1;
    std::string list;
    // Pane ids start again at p0 in every tab, so they are unique only within a tab. The layout
    // below covers the same range, which gives each leaf its pane.
    for (int i = 0; i < panes; ++i) list += (i ? "," : "") + pane_json(i);
    const std::string json = "{\"id\":\"t" + std::to_string(t) + "\",\"spaceId\":\"s\",\"number\":" + std::to_string(t + 1) +
                             ",\"label\":\"Tab number " + std::to_string(t + 1) + " of the nightly run\",\"labelSource\":\"agent\",\"panes\":[" + list +
                             "],\"layout\":" + tree(0, panes, 0) + ",\"activity\":\"working\"}";
    auto tab = api::TabSummary::from_json(json);
    // A listing that does not parse is dropped here without a message; losing the first tab would
    // show up later as a missing pane.p7.
    if (tab) out.push_back(*tab);
  }
  return out;
}

// Members are destroyed from last to first, so the window, root, view and pool handles all go
// before the app they belong to. Keep t first.
struct Page {
  gui::TestApp t;
  std::shared_ptr<views::TerminalPool> pool;  // set before `open_page`: panes show live terminals
  std::optional<gui::Entity<Workbench>> wb;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
};

void open_page(Page& p) {
  gui::TestApp& t = p.t;
  kit::init_dialogs(t.app());
  corvex::remote::Host host;
  host.id = "bench";
  host.urls = {"http://127.0.0.1:9"};  // nothing answers: the page draws from the tabs given below
  api::SpaceSummary space;
  space.id = "s";
  space.name = "web";
  space.path = "/home/dev/web";
  Workbench::Options o{api::ApiClient(corvex::remote::Connection::create(host)), space, {}, "t0", "p0"};
  if (p.pool) o.services.pool = p.pool;
  auto wb = Workbench::make(t.app(), std::move(o));
  // Lets the work started by make run until it has nothing ready, before the listing is put in by
  // hand.
  t.run_until_parked();
  wb.update(t.app(), [](Workbench& me, gui::Context<Workbench>& cx) {
    me.apply_listing(tabs(), cx);
    // t0 is the only tab with 8 panes, so it has to be the active one for the grid to be drawn.
    me.select_tab("t0", std::string("p0"), cx);
  });
  p.wb = wb;
  p.root = kit::Root::make(t.app(), gui::AnyView(wb));
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
  // A local handle, so the window's callback captures the entity and not the Page.
  auto root = *p.root;
  p.w.emplace(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
  // The first draw gives elements their bounds, which the benchmarks query right after this
  // returns.
  p.w->window().draw();
}

void BM_WorkbenchFrame(benchmark::State& state) {
  Page p;
  open_page(p);
  gui::Window& win = p.w->window();
  // p7 is the last leaf of the layout, so finding its bounds shows that the split tree was drawn
  // to its end.
  if (!win.bounds_of("pane.p7")) state.SkipWithError("the grid is not drawn");
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  for (auto _ : state) {
    // Nothing changes between iterations, so the redraw has to be asked for.
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
  // The node count as it stands after the last frame, not an average like the timings.
  state.counters["layout_nodes"] = static_cast<double>(win.layout_engine().node_count());
}
BENCHMARK(BM_WorkbenchFrame)->Unit(benchmark::kMicrosecond);

// The same frame with a live terminal in every pane, each a screen full of a build's output; then
// the frame after four of them printed a line each, as agents at work do.
void fill_terminals(Page& p, int lines) {
  for (int i = 0; i < 8; ++i) {
    // Odd panes carry a conversationId in their JSON and are found under it, as agent:c1; even
    // ones are plain shells, as shell:p0.
    const std::string key = i % 2 ? "agent:c" + std::to_string(i) : "shell:p" + std::to_string(i);
    const views::PooledView* v = p.pool->get(key);
    if (!v || !v->terminal()) continue;
    v->terminal()->update(p.t.app(), [&](views::TerminalView& t, gui::Context<views::TerminalView>& cx) {
      std::string out;
      for (int l = 0; l < lines; ++l)
        out += "\x1b[32m\xe2\x9c\x93\x1b[0m src/checkout/cart_" + std::to_string(l) + ".test.ts (" + std::to_string(l * 7 % 97) +
               " ms) \x1b[2mpassed\x1b[0m\r\n";
      // All lines go in as one feed with one notify, so filling a terminal asks for a single
      // redraw.
      t.feed(out);
      cx.notify();
    });
  }
}

void BM_WorkbenchFrameLiveTerminals(benchmark::State& state) {
  Page p;
  p.pool = std::make_shared<views::TerminalPool>();
  open_page(p);
  gui::Window& win = p.w->window();
  win.draw();  // the terminals take their sizes
  fill_terminals(p, 60);
  // Draws the filled screens once here, so the first timed frame does not pay for the 60 new
  // lines.
  win.draw();
  // One terminal for each pane of the active tab; any other number means the frames would measure
  // a different page.
  if (p.pool->size() != 8) state.SkipWithError("the panes have no terminals");
  const bool output = state.range(0) != 0;
  // Runs on across iterations and terminals, so each printed line differs from the one before.
  int n = 0;
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  for (auto _ : state) {
    if (output) {
      // Steps by 2 to reach panes 0, 2, 4 and 6, the ones with shell keys.
      for (int i = 0; i < 8; i += 2) {
        const views::PooledView* v = p.pool->get("shell:p" + std::to_string(i));
        if (!v || !v->terminal()) continue;
        v->terminal()->update(p.t.app(), [&](views::TerminalView& t, gui::Context<views::TerminalView>& cx) {
          t.feed("PASS tests/unit/" + std::to_string(++n) + ".test.ts\r\n");
          cx.notify();
        });
      }
    } else {
      // Only the idle case forces a redraw. With output, the notify calls above ask for it, so the
      // frame costs what a real change costs.
      win.refresh();
    }
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / iterations;
  state.counters["layout_us"] = layout / iterations;
  state.counters["prepaint_us"] = prepaint / iterations;
  state.counters["paint_us"] = paint / iterations;
  // The view and root handles are let go before the pool, while the app and its window still
  // exist.
  p.wb.reset();
  p.root.reset();
  p.pool.reset();
}
BENCHMARK(BM_WorkbenchFrameLiveTerminals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One pointer move of a divider drag and the frame it causes.
void BM_WorkbenchDividerDragFrame(benchmark::State& state) {
  Page p;
  open_page(p);
  gui::Window& win = p.w->window();
  // The root split, between the left four panes and the right four. Its direction is "right", so
  // the drag moves along x and y stays fixed.
  auto d = win.bounds_of("divider.s0-8");
  if (!d) {
    state.SkipWithError("no divider");
    return;
  }
  const gui::Point<gui::Pixels> from{d->origin.x + d->size.width / 2, d->origin.y + d->size.height / 2};
  // The pointer is placed on the divider before the press, as a real mouse would arrive there.
  p.w->simulate_mouse_move(from);
  p.w->simulate_mouse_down(from);
  float x = from.x.value;
  for (auto _ : state) {
    // Moves 3 px a frame and jumps back to 600 once past 1000: 1000, 1003, 600, 603. The position
    // differs from the last in every iteration, so no frame repeats the previous one.
    x = x > 1000 ? 600 : x + 3;
    p.w->simulate_mouse_move({px(x), from.y}, gui::MouseButton::Left);
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
  }
}
BENCHMARK(BM_WorkbenchDividerDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
