// Frames of a window of live terminals and nothing else: the grid painting's own cost, at an idle
// refresh and while some of the terminals print a line per frame.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/test_platform.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "views/terminal/view.h"

namespace {

using gui::px;

// Two rows of four, read as views[r * 4 + c] with no bounds check: row 1, column 2 is views[6]. So
// all eight views must be in the vector before the first draw.
struct Grid {
  std::vector<gui::Entity<views::TerminalView>> views;
  gui::AnyElement render(gui::Window&, gui::Context<Grid>&) {
    auto root = gui::div().size_full().flex().flex_col();
    for (std::size_t r = 0; r < 2; ++r) {
      auto row = gui::div().flex_1().flex().min_h(px(0));
      for (std::size_t c = 0; c < 4; ++c)
        row.child(gui::div().flex_1().min_w_0().overflow_hidden().child(gui::AnyView(views[r * 4 + c])));
      root.child(std::move(row));
    }
    return root;
  }
};

// A build's output: coloured marks, dim words, lines of different lengths.
std::string screenful(int lines) {
  std::string out;
  for (int l = 0; l < lines; ++l)
    out += "\x1b[32m\xe2\x9c\x93\x1b[0m src/checkout/cart_" + std::to_string(l) + ".test.ts (" + std::to_string(l * 7 % 97) +
           " ms) \x1b[2mpassed\x1b[0m" + std::string(static_cast<std::size_t>(l % 5) * 6, '.') + "\r\n";
  return out;
}

// Members are destroyed in reverse order, so the window and the grid handle go before the app they
// belong to.
struct Window {
  gui::TestApp t;
  std::optional<gui::Entity<Grid>> grid;
  std::optional<gui::TestWindow> w;

  Window() {
    corvex::remote::Host host;
    host.id = "bench";
    host.urls = {"http://127.0.0.1:9"};  // nothing answers: the screens come from `feed`
    api::ApiClient api(corvex::remote::Connection::create(host));
    auto g = t.app().new_entity<Grid>([](gui::Context<Grid>&) { return Grid{}; });
    for (int i = 0; i < 8; ++i) {
      std::string pane = "p" + std::to_string(i);
      // The lambda holds its own copies of `api` and `pane`, so it stays usable after this loop
      // turn and the constructor end.
      auto v = views::TerminalView::create(t.app(), [api, pane](std::uint16_t c, std::uint16_t r) { return api.pane_shell_target(pane, c, r); });
      g.update(t.app(), [&](Grid& me, gui::Context<Grid>&) { me.views.push_back(v); });
    }
    grid = g;
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    w.emplace(t.open_window([g](gui::Window&, gui::App&) { return gui::AnyView(g); }, options));
    w->window().draw();  // the terminals take their sizes
    for (auto& v : views()) feed(v, screenful(80));
    w->window().draw();
  }
  const std::vector<gui::Entity<views::TerminalView>>& views() { return grid->read(t.app()).views; }
  void feed(const gui::Entity<views::TerminalView>& v, const std::string& bytes) {
    v.update(t.app(), [&](views::TerminalView& me, gui::Context<views::TerminalView>& cx) {
      me.feed(bytes);
      // With output on, the frame loop does not call refresh(), so this is what tells the window
      // that the view has changed.
      cx.notify();
    });
  }
};

// Arg 0: an idle refresh; arg 1: four of the eight print a line each frame.
void BM_TerminalGridFrame(benchmark::State& state) {
  Window win;
  gui::Window& w = win.w->window();
  if (win.views().front().read(win.t.app()).cols() < 20) state.SkipWithError("the terminals have no size");
  const bool output = state.range(0) != 0;
  int n = 0;
  double prepaint = 0, paint = 0;
  // Floating-point microseconds keep the fraction: 1,500 ns counts as 1.5, not 1.
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  for (auto _ : state) {
    if (output) {
      // Views 0, 2, 4 and 6 print and the odd ones stay unchanged. `n` rises with each line, so
      // the first frame prints 1 to 4 and the second 5 to 8. The feeding falls inside the
      // benchmark's timed loop, but not in the prepaint and paint sums.
      for (std::size_t i = 0; i < 8; i += 2) win.feed(win.views()[i], "PASS tests/unit/" + std::to_string(++n) + ".test.ts\r\n");
    } else {
      w.refresh();
    }
    w.draw();
    benchmark::DoNotOptimize(w.scene().size());
    // Read after draw(), so that the timings are those of the frame just made.
    prepaint += us(w.last_frame_timings().prepaint);
    paint += us(w.last_frame_timings().paint);
  }
  const double iterations = static_cast<double>(state.iterations());
  double shaped = 0, reused = 0;
  // Summed over the views, so the per-frame row counts are for the whole window, not for one
  // terminal.
  for (auto& v : win.views()) {
    shaped += static_cast<double>(v.read(win.t.app()).rows_shaped());
    reused += static_cast<double>(v.read(win.t.app()).rows_reused());
  }
  state.counters["rows_shaped_per_frame"] = shaped / iterations;
  state.counters["rows_reused_per_frame"] = reused / iterations;
  state.counters["prepaint_us"] = prepaint / iterations;
  state.counters["paint_us"] = paint / iterations;
  state.counters["cols"] = win.views().front().read(win.t.app()).cols();
  state.counters["rows"] = win.views().front().read(win.t.app()).rows();
}
BENCHMARK(BM_TerminalGridFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
