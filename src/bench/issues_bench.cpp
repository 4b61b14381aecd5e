// The issues page: its grouping alone (2,000 issues with sub-issues, labels and a search, grouped
// by status and by label), and the page's frames at 2,000 issues and at 20,000 (see growth.h): a
// frame with nothing changed, a frame after a wheel step, a search keystroke, a j/k step (see
// keystroke.h for their counters) and a group folded or unfolded with its frame. A long list is
// regrouped on the background executor; the times and the instruction counts are the main
// thread's (the measured loop turns collection on for that thread only). Instructions per iteration, Ir / N:
//   CX_BENCH_ITERATIONS=50 valgrind --tool=callgrind --collect-atstart=no corvex_issues_bench --benchmark_filter=Search
//   CX_BENCH_ITERATIONS=20 valgrind --tool=callgrind --collect-atstart=no corvex_issues_bench --benchmark_filter='BM_IssuesFrame/scroll:0/scale:1/'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "assets/assets.h"
#include "bench/growth.h"
#include "bench/hub_client.h"
#include "bench/keystroke.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/issues/grouping.h"
#include "theme/palette.h"
#include "views/issues/page.h"

namespace {

using gui::px;

constexpr std::size_t kIssues = 2000;

std::vector<api::IssueEntry> make_issues(std::size_t n) {
  std::vector<api::IssueEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    api::IssueEntry e;
    e.id = "i-" + std::to_string(i);
    e.identifier = "DEMO-" + std::to_string(i);
    e.workspace_id = "w-bench";
    e.number = i + 1;
    e.title = "Fix the checkout total for order " + std::to_string(i * 7 % 1000);
    e.status = static_cast<api::IssueStatus>(i % 6);
    e.priority = static_cast<api::IssuePriority>(i % 5);
    e.label_ids = {"l-" + std::to_string(i % 12)};
    if (i % 5 == 4) e.parent_id = "i-" + std::to_string(i - 1);
    e.created_by = i % 3 ? "owner" : "agent:bot";
    e.created_at = static_cast<std::int64_t>(i) * 1000;
    e.updated_at = static_cast<std::int64_t>(n - i) * 1000;
    e.position = static_cast<double>(i);
    out.push_back(std::move(e));
  }
  return out;
}

void group(benchmark::State& st, issue_view::Grouping grouping, const char* query) {
  std::vector<api::IssueEntry> issues = make_issues(kIssues);
  issue_view::ViewState s = issue_view::ViewState::defaults();
  s.grouping = grouping;
  issue_view::GroupSources sources;
  for (int i = 0; i < 12; ++i) sources.labels.push_back("l-" + std::to_string(i));
  std::set<std::string> hits, expanded{"i-3", "i-8"};
  growth::Measure m(st, query, 1);
  for (auto _ : st) {
    issue_view::GroupInput in;
    in.issues = issues;
    in.state = &s;
    in.query = query;
    in.now_ms = 5'000'000;
    in.hits = &hits;
    in.sources = &sources;
    in.expanded = &expanded;
    benchmark::DoNotOptimize(issue_view::group_issues(in));
  }
  m.done();
}

void BM_GroupByStatus(benchmark::State& st) { group(st, issue_view::Grouping::Status, ""); }
void BM_GroupByLabelWithSearch(benchmark::State& st) { group(st, issue_view::Grouping::Label, "checkout 42"); }
BENCHMARK(BM_GroupByStatus)->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupByLabelWithSearch)->Apply(growth::iterations)->Unit(benchmark::kMicrosecond);

// The page in a window of 1600 x 1000 with the issues of one workspace and twelve labels; no
// workspace is named for loading, so nothing goes to the (absent) hub.
struct Page {
  gui::TestApp t;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvex_issues_bench";
  std::optional<gui::Entity<IssuesPage>> page;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;

  explicit Page(int scale) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("XDG_STATE_HOME", dir.c_str(), 1);  // the group folds
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    IssuesPage::register_keys(t.app());
    page = IssuesPage::make(t.app(), bench::nowhere_client(), "all");
    root = kit::Root::make(t.app(), gui::AnyView(*page));
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    std::vector<api::IssueEntry> list = make_issues(kIssues * static_cast<std::size_t>(scale));
    page->update(t.app(), [&](IssuesPage& p, gui::Context<IssuesPage>& cx) {
      std::vector<api::IssueLabel> labels;
      for (int i = 0; i < 12; ++i) {
        api::IssueLabel l;
        l.id = "l-" + std::to_string(i);
        l.name = "area-" + std::to_string(i);
        l.color = "#3b82f6";
        labels.push_back(l);
      }
      p.set_labels("w-bench", std::move(labels), cx);
      p.set_data(std::move(list), std::map<std::string, std::string>{{"w-bench", "Bench"}}, {}, {}, cx);
    });
    for (int i = 0; i < 2; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
    w->window().focus(page->read(t.app()).focus);
    w->draw();
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove_all(dir);
  }
};

// Arg 0: a frame with nothing changed; Arg 1: a frame after a wheel step.
void BM_IssuesFrame(benchmark::State& state) {
  const int scale = growth::scale(state, 1);
  const bool scroll = state.range(0) == 1;
  Page p(scale);
  gui::Window& win = p.w->window();
  if (!win.bounds_of("issues-group-status:in_review")) state.SkipWithError("the rows are not drawn");
  float dy = -40;
  // The pointer rests over the list; each step is one wheel event against the last frame and
  // the one frame after it. The row that comes under the pointer shows its hover in a frame of
  // its own after that (an unchanged frame but for one row, as scroll:0 measures): drawn off the
  // clock and out of the instruction count.
  const gui::Point<gui::Pixels> at = scroll ? p.w->center_of("issues-list") : gui::Point<gui::Pixels>{};
  if (scroll) p.w->simulate_mouse_move(at);
  growth::Measure m(state, "frame" + std::to_string(state.range(0)), scale);
  for (auto _ : state) {
    if (scroll && win.is_dirty()) {
      state.PauseTiming();
      CALLGRIND_TOGGLE_COLLECT;
      win.draw();
      CALLGRIND_TOGGLE_COLLECT;
      state.ResumeTiming();
    }
    if (scroll) {
      p.w->dispatch_scroll_at(at, gui::ScrollDelta::of_pixels(px(0), px(dy)));
      dy = -dy;
    }
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
  }
  m.done();
  state.counters["issues"] = static_cast<double>(kIssues) * scale;
}
BENCHMARK(BM_IssuesFrame)->ArgNames({"scroll", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMillisecond);

// A search typed and taken back: "c", "h", "e" and three backspaces, each with its frame. Keys
// come as typed, a pause apart: the main thread idles before each key at both sizes, as it does
// while the user types and while the regrouping runs. Without the pause the small list's frame
// ran with the caches its last frame left warm, and the long list's after idling through its
// longer regrouping, which compared warm frames with cold ones, not the two lists.
void BM_IssuesSearchKeystroke(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(scale);
  p.page->update(p.t.app(), [&](IssuesPage& me, gui::Context<IssuesPage>& cx) { me.focus_search(p.w->window(), cx); });
  const char* keys[] = {"c", "h", "e", "backspace", "backspace", "backspace"};
  constexpr auto kTypingPause = std::chrono::milliseconds(20);  // 50 keys a second: faster than anyone types
  std::size_t k = 0;
  keystroke::Split split(state, p.t, *p.w, "search", scale);
  for (auto _ : state) {
    std::this_thread::sleep_for(kTypingPause);  // off the thread's clock
    split.key(keys[k++ % 6]);
    split.frame();
  }
  split.done();
}
BENCHMARK(BM_IssuesSearchKeystroke)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

// The first group folded and unfolded by a click on its header, each click with its frame: the
// groups stay as they are, only the rows shown change.
void BM_IssuesFoldGroup(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(scale);
  gui::Window& win = p.w->window();
  std::string header;
  p.page->update(p.t.app(), [&](IssuesPage& me, gui::Context<IssuesPage>& cx) {
    header = "issues-group-" + me.shown(me.now(), cx)->result->groups.front().key;
  });
  const gui::Point<gui::Pixels> at = p.w->center_of(header);
  if (at.x < px(0)) state.SkipWithError("the first group's header is not drawn");
  p.w->simulate_mouse_move(at);
  win.draw();
  growth::Measure m(state, "fold", scale);
  for (auto _ : state) {
    win.dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    win.dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
    p.t.dispatcher().run_until_parked();  // its tasks, without the test app's own drawing
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
  }
  m.done();
}
BENCHMARK(BM_IssuesFoldGroup)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

// The selection walked down and up a row with the arrow keys, from the middle of the list.
void BM_IssuesSelectionKey(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(scale);
  p.page->update(p.t.app(), [&](IssuesPage& me, gui::Context<IssuesPage>& cx) {
    auto rows = me.shown(me.now(), cx);
    me.selected = rows->row(rows->row_count() / 2).key;
    me.move_selection(true, cx);
  });
  const char* keys[] = {"down", "down", "up"};
  std::size_t k = 0;
  keystroke::Split split(state, p.t, *p.w, "select", scale);
  for (auto _ : state) {
    split.key(keys[k++ % 3]);
    split.frame();
  }
  split.done();
}
BENCHMARK(BM_IssuesSelectionKey)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
