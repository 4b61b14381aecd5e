// Frames of a file view showing a 20,000-line coloured file: scrolling the unwrapped list by three
// lines a frame, and the same with wrapping on; and both in a 200,000-line file (see growth.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gui/test_platform.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "views/file_view/code_view.h"
#include "bench/growth.h"
#include "views/file_view/file_view.h"

namespace {

using gui::px;

// Times the frame that follows each wheel event over a large generated file, with wrapping off or
// on. open_page builds the view, hands it the preview made here and draws once; scroll_frames then
// finds the list by its id, jumps into the file and times one scroll and one draw per pass. Each
// frame's build, layout, prepaint and paint times are summed and reported as averages. The order
// matters: the list can be found only after the first draw.
api::FilePreview big_file(std::size_t lines) {
  api::FilePreview p;
  p.path = "/home/dev/web/src/generated.ts";
  p.name = "generated.ts";
  p.kind = api::FilePreviewKind::Code;
  p.mtime_ms = 1;
  p.foreground = "#abb2bf";
  p.highlighted = true;
  p.lines.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    // Eleven coloured pieces a line, three of them holding the index, so no two lines have the
    // same text.
    p.lines.push_back({{"export ", "#c678dd"}, {"const ", "#c678dd"}, {"entry_" + n, "#e06c75"}, {" = ", "#abb2bf"},
                       {"build", "#61afef"}, {"(", "#abb2bf"}, {"\"row " + n + " of the generated table\"", "#98c379"},
                       {", ", "#abb2bf"}, {n, "#d19a66"}, {");", "#abb2bf"}, {" // keep in sync", "#7f848e"}});
  }
  return p;
}

// Members are destroyed in reverse order: the window and the view handles go first, the app they
// belong to last.
struct Page {
  gui::TestApp t;
  std::optional<gui::Entity<file_view::FileView>> view;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
};

void open_page(Page& p, bool wrap, std::size_t lines) {
  const auto dir = std::filesystem::temp_directory_path() / ("fv-bench-" + std::to_string(::getpid()));
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  kit::init_dialogs(p.t.app());
  // Wrapping is set before the view is made, so the first draw already has the list that
  // scroll_frames looks for.
  code_view::change(p.t.app(), [wrap](code_view::CodeViewPrefs& prefs) { prefs.wrap = wrap; });
  corvex::remote::Host host;
  host.id = "bench";
  host.urls = {"http://127.0.0.1:9"};  // nothing answers: the preview is handed in below
  file_view::FileView::Options o{api::ApiClient(corvex::remote::Connection::create(host)), "p1",
                                 api::PaneFileRef{"/home/dev/web/src/generated.ts", "generated.ts"}, true, "/home/dev/web"};
  auto view = file_view::FileView::make(p.t.app(), std::move(o));
  // Work started by making the view runs to rest here, ahead of the preview handed in next.
  p.t.run_until_parked();
  view.update(p.t.app(), [lines](file_view::FileView& v, gui::Context<file_view::FileView>& cx) {
    v.apply_preview(big_file(lines), file_view::image::None{}, cx);
  });
  p.view = view;
  p.root = kit::Root::make(p.t.app(), gui::AnyView(view));
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1200), px(900)}};
  auto root = *p.root;
  p.w.emplace(p.t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
  p.w->window().draw();
  std::filesystem::remove_all(dir);
}

void scroll_frames(benchmark::State& state, bool wrap) {
  Page p;
  open_page(p, wrap, 20000 * static_cast<std::size_t>(growth::scale(state)));
  gui::Window& win = p.w->window();
  // The two modes draw their lines under different ids, so the id has to follow the wrap setting.
  const char* list = wrap ? "file-lines-wrapped" : "file-lines";
  if (!win.bounds_of(list)) state.SkipWithError("the lines are not drawn");
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  // Into the middle of the file first, then a notch (three lines) a frame, back and forth.
  // The pointer then rests there; each step is one wheel event and the one frame after it.
  const gui::Point<gui::Pixels> at = p.w->center_of(list);
  p.w->simulate_scroll(list, gui::ScrollDelta::of_lines(0, -10000));
  // Draws the jump before the timed loop, which keeps its cost out of the first pass.
  win.draw();
  int step = 0;
  growth::Measure m(state, wrap ? "wrapped" : "plain", growth::scale(state));
  for (auto _ : state) {
    // The direction turns every 500 steps: steps 0 to 499 give -1, further into the file, and 500
    // to 999 give +1, back again. However many passes run, the view stays within the same stretch
    // of lines.
    const float dy = (step++ / 500) % 2 ? 1.f : -1.f;
    p.w->dispatch_scroll_at(at, gui::ScrollDelta::of_lines(0, dy));
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  m.done();
  // The sums cover all passes, so dividing by the iteration count gives microseconds per frame.
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
  state.counters["layout_nodes"] = static_cast<double>(win.layout_engine().node_count());
}

void BM_FileViewScroll(benchmark::State& state) { scroll_frames(state, false); }
void BM_FileViewScrollWrapped(benchmark::State& state) { scroll_frames(state, true); }
BENCHMARK(BM_FileViewScroll)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileViewScrollWrapped)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

}  // namespace
