// A frame of a full window: a sidebar tree of 300 rows, a tab strip, a grid of four panes.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdlib>

#include "gui/lists.h"
#include "gui/test_platform.h"

namespace {
using gui::px;

// A view whose render builds the whole element tree anew on each call. rows and tabs are filled
// once, before the window opens, so edits is the only input that differs from one frame to the
// next.
struct Workbench {
  std::vector<gui::SharedString> rows;
  std::vector<std::string> tabs;
  int edits = 0;  // one line of the first pane shows the count of edits
  gui::AnyElement render(gui::Window&, gui::Context<Workbench>&) {
    auto sidebar = gui::div().id("sidebar").flex().flex_col().w(px(264)).h_full().overflow_y_scroll().bg(gui::rgb(0x1b1b1b));
    // The text of a row is also its id, so the texts have to differ. The left padding cycles
    // through 8, 20 and 32 px as i % 3 goes through 0, 1 and 2.
    for (std::size_t i = 0; i < rows.size(); ++i)
      sidebar.child(gui::div().id(rows[i]).group("row").flex().flex_none().items_center().h(px(26)).pl(px(8 + 12 * (i % 3))).gap(px(6))
                        .hover([](gui::StyleRefinement& s) { s.bg(gui::rgb(0x2a2a2a)); })
                        .on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {})
                        .child(gui::svg("icons/folder.svg").size(px(14)))
                        .child(gui::div().flex_1().min_w_0().truncate().child(rows[i]))
                        .child(gui::div().px_(px(4)).rounded(px(4)).bg(gui::rgb(0x333333)).text_size(px(10)).child("3")));
    auto strip = gui::div().id("tab-bar").flex().h(px(36)).gap(px(2)).items_center().px_(px(6));
    for (auto& t : tabs)
      strip.child(gui::div().id(gui::SharedString("tab." + t)).group(gui::SharedString("tab-" + t)).relative_().flex().flex_none().items_center()
                      .rounded(px(6)).h(px(28)).max_w(px(224)).pl(px(10)).pr(px(6)).text_size(px(12)).cursor_pointer()
                      .child(gui::div().flex().min_w_0().items_center().gap(px(6))
                                 .child(gui::svg("icons/terminal.svg").size(px(14)))
                                 .child(gui::div().truncate().child(gui::SharedString(t))))
                      .child(gui::div().absolute().top(px(0)).bottom(px(0)).right(px(4)).opacity(0)
                                 .group_hover(gui::SharedString("tab-" + t), [](gui::StyleRefinement& s) { s.opacity(1); })
                                 .child(gui::div().size(px(16)).rounded(px(4)).child(gui::svg("icons/close.svg").size(px(12))))));
    // p goes into the id to keep the four panes apart, and p == 0 picks the one pane that shows
    // the edit.
    auto pane = [this](int p) {
      auto body = gui::div().flex().flex_col().flex_1().overflow_hidden().p(px(4));
      // 75 lines of 16 px make 1200 px, more than the window's height, so the overflow_hidden body
      // clips the last ones.
      for (int line = 0; line < 75; ++line) {
        gui::AnyElement text = edits && p == 0 && line == edits % 75
                                   ? gui::AnyElement(gui::SharedString("edited " + std::to_string(edits) + " times"))
                                   : gui::AnyElement("the quick brown fox jumps over the lazy dog");
        body.child(gui::div().flex().flex_none().h(px(16)).gap(px(4))
                       .child(gui::div().w(px(30)).text_color(gui::rgb(0x777777)).child(gui::SharedString(std::to_string(line))))
                       .child(gui::div().flex_1().truncate().child(std::move(text))));
      }
      return gui::div().id(gui::SharedString("pane-" + std::to_string(p))).flex().flex_col().flex_1().border(px(1)).border_color(gui::rgb(0x333333))
          .child(gui::div().flex().items_center().h(px(28)).px_(px(8)).gap(px(6)).bg(gui::rgb(0x202020))
                     .child(gui::svg("icons/bot.svg").size(px(14)))
                     .child(gui::div().flex_1().truncate().child("Agent pane"))
                     .child(gui::div().size(px(16)).rounded(px(4)).child(gui::svg("icons/close.svg").size(px(12)))))
          .child(std::move(body));
    };
    auto grid = gui::div().flex().flex_col().flex_1().gap(px(2))
                    .child(gui::div().flex().flex_1().gap(px(2)).child(pane(0)).child(pane(1)))
                    .child(gui::div().flex().flex_1().gap(px(2)).child(pane(2)).child(pane(3)));
    return gui::AnyElement(gui::div().id("root").key_context("CorvexWindow").flex().size_full().text_size(px(13))
                               .child(std::move(sidebar))
                               .child(gui::div().flex().flex_col().flex_1().child(std::move(strip)).child(std::move(grid))));
  }
};

// `edit`: each frame changes the text of one line, as a terminal or a log does; otherwise the
// frame redraws an unchanged window (a hover, a blink elsewhere).
void full_window_frame(benchmark::State& state, bool edit) {
  gui::TestApp t;
  auto view = t.app().new_entity<Workbench>([](auto&) {
    Workbench w;
    for (int i = 0; i < 300; ++i) w.rows.push_back(gui::SharedString("row-" + std::to_string(i) + " workspace item"));
    for (int i = 0; i < 12; ++i) w.tabs.push_back("tab " + std::to_string(i));
    return w;
  });
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
  // The window shows the same entity that view refers to, which is why the update in the loop
  // reaches the tree being drawn.
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); }, options);
  gui::Window& win = w.window();
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  // This flips collection instead of setting it: with collection off at the start it turns on here
  // and off after the loop, while a run started with it on would collect the setup and skip the
  // frames.
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) {
    if (edit) view.update(t.app(), [](Workbench& w, auto&) { ++w.edits; });
    // Asked for on each pass because without an edit nothing in the view has changed that would
    // call for a new frame.
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    // From here to the end of the pass t is the frame's timings and hides the TestApp of that
    // name, so code that needs the app has to stand above this line.
    auto& t = win.last_frame_timings();
    build += us(t.build), layout += us(t.layout), prepaint += us(t.prepaint), paint += us(t.paint);
  }
  CALLGRIND_TOGGLE_COLLECT;
  double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
  // These last four are read once after the loop and not divided, so they describe the state the
  // last frame left.
  state.counters["layout_nodes"] = static_cast<double>(win.layout_engine().node_count());
  state.counters["batches"] = static_cast<double>(win.scene().batches().size());
  state.counters["primitives"] = static_cast<double>(win.scene().size());
  state.counters["reused_layouts"] = static_cast<double>(win.layout_engine().reused_layouts());
}
void BM_FullWindowFrame(benchmark::State& state) { full_window_frame(state, false); }
void BM_FullWindowFrameEditedLine(benchmark::State& state) { full_window_frame(state, true); }
// CX_BENCH_ITERATIONS fixes the count; under callgrind (--collect-atstart=no) only the loop is
// collected, so Ir / N is one frame:
//   CX_BENCH_ITERATIONS=5 valgrind --tool=callgrind --collect-atstart=no gui_bench --benchmark_filter='^BM_FullWindowFrame/'
void fixed_iterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("CX_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}
// Apply calls fixed_iterations while the benchmark is being registered, before main, so the
// variable has to be in the environment when the program starts.
BENCHMARK(BM_FullWindowFrame)->Unit(benchmark::kMicrosecond)->Apply(fixed_iterations);
BENCHMARK(BM_FullWindowFrameEditedLine)->Unit(benchmark::kMicrosecond)->Apply(fixed_iterations);

// A window at rest but for a spinner beside `rows` rows: the cost of one of its steps. Drawn
// alone, a step rebuilds the spinner only, whatever the rows; otherwise the whole tree.
struct SpinnerPage {
  int rows = 0;
  bool alone = false;
  gui::AnyElement render(gui::Window&, gui::Context<SpinnerPage>&) {
    auto list = gui::div().id("rows").flex().flex_col().flex_1().overflow_hidden();
    // All rows are built whether or not they fit: 600 rows of 22 px are 13200 px in a 900 px
    // window.
    for (int i = 0; i < rows; ++i)
      list.child(gui::div().flex().flex_none().items_center().h(px(22)).gap(px(6)).px_(px(8))
                     .child(gui::svg("icons/folder.svg").size(px(14)))
                     .child(gui::div().flex_1().truncate().child(gui::SharedString("row " + std::to_string(i)))));
    gui::Animation a = gui::Animation(std::chrono::seconds(1)).repeating().at_frames_per_second(12);
    if (alone) a.drawn_alone();
    auto arc = gui::with_animation("spin", std::move(a), [](float t) {
      // t is captured by value because the drawing runs after this builder has returned.
      return gui::AnyElement(gui::canvas({}, [t](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
        // A t of 0.25 is a quarter turn. In the 24 px box below r is 24 / 2 - 2 = 10, which leaves
        // room for the 2 px stroke.
        const float turn = t * 6.2831853f, r = b.size.width.value / 2 - 2;
        const gui::Point<gui::Pixels> c = b.center();
        w.paint_path({{c, {c.x + px(r * std::cos(turn)), c.y + px(r * std::sin(turn))}}}, gui::rgb(0xcccccc), false, px(2));
      }).size_full());
    });
    return gui::AnyElement(gui::div().size_full().flex().flex_col().text_size(px(13)).bg(gui::rgb(0x1b1b1b))
                               .child(std::move(list))
                               .child(gui::div().flex().flex_none().h(px(32)).items_center().px_(px(8))
                                          .child(gui::div().size(px(24)).child(std::move(arc)))));
  }
};
// Arguments: the count of rows, then 1 to draw the spinner alone or 0 for the plain animation.
void spinner_step(benchmark::State& state) {
  gui::TestApp t;
  auto view = t.app().new_entity<SpinnerPage>([&](auto&) { return SpinnerPage{int(state.range(0)), state.range(1) != 0}; });
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1440), px(900)}};
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); }, options);
  // Comes before the frame count is read, so frames drawn while the window settles are not charged
  // to the steps.
  t.run_until_parked();
  const uint64_t before = w.window().frame_count();
  CALLGRIND_TOGGLE_COLLECT;
  // A step lasts 1000 / 12 = 83.3 ms, so 84 ms takes the clock past a whole one. The surplus adds
  // up: 125 advances are 10500 ms, the length of 126 steps, so frames_per_step may end a little
  // above 1.
  for (auto _ : state) t.advance_clock(std::chrono::milliseconds(84));  // one step of the twelve a second
  CALLGRIND_TOGGLE_COLLECT;
  state.counters["frames_per_step"] = double(w.window().frame_count() - before) / double(state.iterations());
}
// rows, drawn alone
BENCHMARK(spinner_step)->ArgsProduct({{60, 600}, {0, 1}})->Unit(benchmark::kMicrosecond)->Apply(fixed_iterations);

}  // namespace
