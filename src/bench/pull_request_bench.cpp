// Frames of a pull request page's Files tab over a large request: 50 files with 100 changed lines
// each (5,000 lines in all), every diff loaded, scrolled by three lines a frame in split and in
// unified layout (and 500 files, 50,000 lines: see growth.h); preparing every diff again (the
// whitespace option, off the main thread); and the cost of laying the sections out as rows once.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gui/test_platform.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "bench/growth.h"
#include "views/file_view/code_view.h"
#include "views/pull_request/page.h"

namespace {

using gui::px;
using namespace pull_request;

constexpr std::size_t kFiles = 50, kLinesPerFile = 100;

api::DiffLine line(api::DiffLineKind kind, std::optional<std::uint32_t> o, std::optional<std::uint32_t> n, std::size_t i) {
  api::DiffLine l;
  l.kind = kind;
  l.old_line = o;
  l.new_line = n;
  const std::string s = std::to_string(i);
  l.tokens = {{"  const ", "#c678dd"}, {"entry_" + s, "#e06c75"}, {" = ", "#abb2bf"}, {"build", "#61afef"},
              {"(\"row " + s + " of the generated table\", " + s + ");", "#98c379"}, {" // keep in sync", "#7f848e"}};
  return l;
}

// Seven hunks of 20 lines: 5 context, 5 deletions, 10 additions (105 changed lines).
api::PullRequestDiffLines diff(std::size_t file) {
  api::PullRequestDiffLines d;
  d.path = "src/generated/part_" + std::to_string(file) + ".ts";
  d.foreground = "#abb2bf";
  std::uint32_t o = 1, n = 1;
  for (std::size_t h = 0; h < kLinesPerFile / 15 + 1; ++h) {
    api::DiffHunk hunk;
    hunk.old_start = o;
    hunk.new_start = n;
    hunk.section = "export function part()";
    for (int k = 0; k < 5; ++k, ++o, ++n) hunk.lines.push_back(line(api::DiffLineKind::Context, o, n, o));
    for (int k = 0; k < 5; ++k, ++o) hunk.lines.push_back(line(api::DiffLineKind::Deletion, o, std::nullopt, o));
    for (int k = 0; k < 10; ++k, ++n) hunk.lines.push_back(line(api::DiffLineKind::Addition, std::nullopt, n, n));
    hunk.old_lines = 10;
    hunk.new_lines = 15;
    d.hunks.push_back(std::move(hunk));
  }
  return d;
}

struct Page {
  gui::TestApp t;
  std::optional<gui::Entity<PullRequestPage>> view;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
};

void open_page(Page& p, DiffLayout layout, std::size_t scale = 1) {
  const auto dir = std::filesystem::temp_directory_path() / ("pr-bench-" + std::to_string(::getpid()));
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  kit::init_dialogs(p.t.app());
  corvex::remote::Host host;
  host.id = "bench";
  host.urls = {"http://127.0.0.1:9"};  // nothing answers: the request and its diffs are handed in below
  PageHooks hooks;
  hooks.fetch_picture = [](const std::string&) { return Picture(); };
  auto view = PullRequestPage::make(p.t.app(), std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(host)),
                                    "s-bench", 1, std::move(hooks));
  p.t.run_until_parked();
  view.update(p.t.app(), [layout, scale](PullRequestPage& page, gui::Context<PullRequestPage>& cx) {
    page.layout = layout;
    page.view.state = Loadable<api::PullRequestView>::State::Loaded;
    page.view.value.number = 1;
    page.view.value.title = "Regenerate the tables";
    page.view.value.head_sha = "head";
    page.first_files_loading = false;
    FileListEntry list;
    for (std::size_t f = 0; f < kFiles * scale; ++f) {
      api::PullRequestFileEntry e;
      auto d = diff(f);
      e.path = d.path;
      e.additions = 70;
      e.deletions = 35;
      list.files.push_back(e);
      DiffKey key{"head", std::nullopt, d.path, page.dark()};
      page.diffs[key] = DiffEntry{std::make_shared<const PreparedDiff>(prepare_diff(d, false)), {}};
    }
    page.file_lists[FileListKey{"head", std::nullopt}] = std::move(list);
    cx.notify();
  });
  p.view = view;
  p.root = kit::Root::make(p.t.app(), gui::AnyView(view));
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1400), px(900)}};
  auto root = *p.root;
  p.w.emplace(p.t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
  p.w->window().draw();
  std::filesystem::remove_all(dir);
}

void scroll_frames(benchmark::State& state, DiffLayout layout) {
  Page p;
  open_page(p, layout, static_cast<std::size_t>(growth::scale(state)));
  gui::Window& win = p.w->window();
  if (!win.bounds_of("pr-diff")) state.SkipWithError("the diff is not drawn");
  double build = 0, layout_us = 0, prepaint = 0, paint = 0;
  auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  p.w->simulate_scroll("pr-diff", gui::ScrollDelta::of_lines(0, -800));
  win.draw();
  int step = 0;
  // The pointer rests over the diff; each step is one wheel event against the last frame and the
  // one frame after it. A hover frame that may follow (the row now under the pointer) is drawn
  // off the clock and out of the instruction count.
  const gui::Point<gui::Pixels> at = p.w->center_of("pr-diff");
  p.w->simulate_mouse_move(at);
  std::uint64_t hover_frames = 0;
  growth::Measure m(state, layout == DiffLayout::Split ? "split" : "unified", growth::scale(state));
  const std::uint64_t frames_before = win.frame_count();
  for (auto _ : state) {
    if (win.is_dirty()) {
      state.PauseTiming();
      CALLGRIND_TOGGLE_COLLECT;
      win.draw();
      ++hover_frames;
      CALLGRIND_TOGGLE_COLLECT;
      state.ResumeTiming();
    }
    const float dy = (step++ / 500) % 2 ? 1.f : -1.f;
    p.w->dispatch_scroll_at(at, gui::ScrollDelta::of_lines(0, dy));
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout_us += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  m.done();
  const double n = static_cast<double>(state.iterations());
  state.counters["draws"] = static_cast<double>(win.frame_count() - frames_before - hover_frames) / n;
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout_us / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
  state.counters["rows"] = static_cast<double>(p.view->read(p.t.app()).diff_rows->size());
  state.counters["layout_nodes"] = static_cast<double>(win.layout_engine().node_count());
}

void BM_PullRequestDiffScrollSplit(benchmark::State& state) { scroll_frames(state, DiffLayout::Split); }
void BM_PullRequestDiffScrollUnified(benchmark::State& state) { scroll_frames(state, DiffLayout::Unified); }
BENCHMARK(BM_PullRequestDiffScrollSplit)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PullRequestDiffScrollUnified)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// Every loaded diff prepared again, as a change of the whitespace option asks: work for the
// background executor (the main thread only swaps the result in), 5,000 and 50,000 lines.
void BM_PullRequestPrepareDiffs(benchmark::State& state) {
  // As the page holds them: each shown diff's source, which the diff prepared again shares.
  std::vector<std::shared_ptr<const api::PullRequestDiffLines>> sources;
  for (std::size_t f = 0; f < kFiles * static_cast<std::size_t>(growth::scale(state)); ++f)
    sources.push_back(std::make_shared<const api::PullRequestDiffLines>(diff(f)));
  growth::Measure m(state, "prepare", growth::scale(state));
  for (auto _ : state)
    for (const auto& s : sources) benchmark::DoNotOptimize(prepare_diff(s, true).lines.size());
  m.done();
}
BENCHMARK(BM_PullRequestPrepareDiffs)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

void BM_PullRequestSectionRows(benchmark::State& state) {
  std::vector<PreparedDiff> diffs;
  for (std::size_t f = 0; f < kFiles; ++f) diffs.push_back(prepare_diff(diff(f), false));
  for (auto _ : state) {
    std::vector<DiffRow> rows;
    for (std::size_t f = 0; f < kFiles; ++f) {
      FileSection s{diffs[f].source->path, Loaded{DiffKey{"head", std::nullopt, diffs[f].source->path, true}, {}, false, false}, f};
      section_rows(s, &diffs[f], {}, rows);
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_PullRequestSectionRows)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The tree order of 2,000 changed files in nested folders: what every render of the Files tab and
// every j, k, n or p computes.
void BM_PullRequestTreeOrder(benchmark::State& state) {
  std::vector<api::PullRequestFileEntry> files;
  for (std::size_t i = 0; i < 2000; ++i) {
    api::PullRequestFileEntry f;
    f.path = "src/Module_" + std::to_string(i % 40) + "/part_" + std::to_string(i % 7) + "/File_" + std::to_string(i) + ".ts";
    files.push_back(std::move(f));
  }
  for (auto _ : state) benchmark::DoNotOptimize(visible_files(files, ListRule{}).size());
}
BENCHMARK(BM_PullRequestTreeOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
