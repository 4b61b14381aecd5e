// Frames of the listing page with 5,000 rows (and 50,000: see growth.h): the agents kind (state sections, every row a
// conversation) and the pull requests kind, each a whole frame and a frame after a scroll step;
// and one push of the records and one search keystroke, each twice: the main thread's part (the
// request, then the swap of the result) and the background executor's (making the list).
//
// The push and search figures count only their measured part of each iteration (manual time; under
// callgrind only that part is collected), so Ir / N is the figure as in growth.h:
//   CX_BENCH_ITERATIONS=5 valgrind --tool=callgrind --collect-atstart=no corvex_listing_bench
//     --benchmark_filter='^BM_AgentsPush/scale:1/iterations:'   (one line)
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include "assets/assets.h"
#include "bench/agent_records.h"
#include "bench/growth.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "theme/palette.h"
#include "views/listing/page.h"

namespace {

using gui::px;
using listing::ListingKind;
using listing::ListingPage;

constexpr int kRows = 5000;

listing::Feeds feeds(int scale) {
  listing::Feeds f;
  f.scope_title = "Demo";
  for (int s = 0; s < 10 * scale; ++s) {
    api::SpaceSummary space;
    space.id = "s" + std::to_string(s);
    space.name = "service-" + std::to_string(s);
    space.path = "/home/demo/src/" + space.name;
    space.git.emplace();
    space.git->branch = "feature/checkout-" + std::to_string(s);
    space.git->repo_name = space.name;
    f.spaces.push_back(std::move(space));
  }
  for (int i = 0; i < kRows * scale; ++i) f.conversations.push_back(bench_records::conversation(i, 10 * scale));
  for (int g = 0; g < 10; ++g) {
    api::PullRequestGroup group;
    group.space_id = "s" + std::to_string(g);
    group.refreshed_at = 1'700'000'000'000;
    for (int n = 0; n < kRows * scale / 10; ++n) {
      api::PullRequestSummary pr;
      pr.number = static_cast<std::uint32_t>(n + 1);
      pr.title = "Make the checkout resilient to slow payment providers " + std::to_string(n);
      pr.url = "https://github.com/demo/service-" + std::to_string(g) + "/pull/" + std::to_string(n + 1);
      pr.branch = "fix/checkout-" + std::to_string(n);
      pr.author = "dev" + std::to_string(n % 40);
      pr.updated_at = 1'700'000'000'000 - n * 60'000;
      group.pull_requests.push_back(std::move(pr));
    }
    f.pull_request_groups.push_back(std::move(group));
  }
  return f;
}

struct Page {
  gui::TestApp t;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvex_listing_bench";
  std::optional<gui::Entity<ListingPage>> page;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;

  Page(ListingKind kind, int scale) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    ListingPage::Setup s;
    s.kind = kind;
    s.sections_path = dir / "sections.json";
    s.filters_path = dir / "filters.json";
    page = ListingPage::make(t.app(), std::move(s));
    root = kit::Root::make(t.app(), gui::AnyView(*page));
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    page->update(t.app(), [scale](ListingPage& p, gui::Context<ListingPage>& cx) { p.set_feeds(feeds(scale), cx); });
    for (int i = 0; i < 2; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove_all(dir);
  }
};

// A measured part is a small share of an iteration: a fixed count keeps the run short.
constexpr int kSplitIterations = 30;
using growth::Split;

auto us(gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void frames(benchmark::State& state, Page& p, const char* first_row, bool scroll, const char* scroll_id, std::string key) {
  gui::Window& win = p.w->window();
  if (!win.bounds_of(first_row)) state.SkipWithError("the rows are not drawn");
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  float dy = -40;
  // The pointer rests over the list; each step is one wheel event against the last frame and
  // the one frame after it, which shows the hover of the row now under the pointer. Only a hover
  // that changes layout asks for a frame of its own after that: drawn off the clock and out of
  // the instruction count.
  const gui::Point<gui::Pixels> at = scroll ? p.w->center_of(scroll_id) : gui::Point<gui::Pixels>{};
  if (scroll) p.w->simulate_mouse_move(at);
  growth::Measure m(state, std::move(key), growth::scale(state, 1));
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
    auto& ft = win.last_frame_timings();
    build += us(ft.build), layout += us(ft.layout), prepaint += us(ft.prepaint), paint += us(ft.paint);
  }
  m.done();
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build / n;
  state.counters["layout_us"] = layout / n;
  state.counters["prepaint_us"] = prepaint / n;
  state.counters["paint_us"] = paint / n;
}

// Arg 0: a whole frame of the list as it stands; Arg 1: a frame after a wheel step.
void BM_AgentsFrame(benchmark::State& state) {
  Page p(ListingKind::Agents, growth::scale(state, 1));
  frames(state, p, "list-section-needs-you", state.range(0) == 1, "listing-scroll", "agents" + std::to_string(state.range(0)));
}
BENCHMARK(BM_AgentsFrame)->ArgNames({"scroll", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMillisecond);

void BM_PullsFrame(benchmark::State& state) {
  Page p(ListingKind::PullRequests, growth::scale(state, 1));
  frames(state, p, "list-pr-https://github.com/demo/service-0/pull/1", state.range(0) == 1, "listing-pulls",
         "pulls" + std::to_string(state.range(0)));
}
BENCHMARK(BM_PullsFrame)->ArgNames({"scroll", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMillisecond);

// One push of the same records on the main thread: set_feeds (which asks for the list), then the
// swap of the list made. The page's own request is dropped and the list made here off the clock,
// as the background executor would.
void BM_AgentsPush(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::Agents, scale);
  listing::Feeds f = feeds(scale);
  Split m(state, "push", scale, kRows * scale);
  for (auto _ : state) {
    listing::Feeds copy = f;
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.set_feeds(std::move(copy), cx); });
    m.off();
    listing::AgentListResult made;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>&) {
      me.agent_job = {};
      made = listing::derive_agent_list(me.agent_list_input(true));
    });
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.take_agent_list(std::move(made), cx); });
    m.off();
    p.t.run_until_parked();
    m.next();
  }
  m.done();
}
BENCHMARK(BM_AgentsPush)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the background executor does for that push: the whole list made from the records.
void BM_AgentsPushOffThread(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::Agents, scale);
  listing::AgentListInput in = p.page->read(p.t.app()).agent_list_input(true);
  listing::AgentListResult shown;  // freed after the next is made, as on the page (see the pages bench)
  Split m(state, "push-off", scale, kRows * scale);
  for (auto _ : state) {
    m.on();
    listing::AgentListResult made = listing::derive_agent_list(in);
    m.off();
    benchmark::DoNotOptimize(made.view->items.size());
    shown = std::move(made);
    m.next();
  }
  m.done();
}
BENCHMARK(BM_AgentsPushOffThread)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// One search keystroke on the main thread: the filter change (which asks for the rows), then the
// swap of the rows made (off the clock, as for the push).
void BM_AgentsSearchKeystroke(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::Agents, scale);
  bool odd = false;
  Split m(state, "search", scale, kRows * scale);
  for (auto _ : state) {
    std::string q = odd ? "cart 12" : "cart 1";
    odd = !odd;
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) {
      me.change_filters([&](ListingPage& page) { page.agent_filter.query = q; }, cx);
    });
    m.off();
    listing::AgentListResult made;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>&) {
      me.agent_job = {};
      made = listing::derive_agent_list(me.agent_list_input(false));
    });
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.take_agent_list(std::move(made), cx); });
    m.off();
    p.t.run_until_parked();
    m.next();
  }
  m.done();
}
BENCHMARK(BM_AgentsSearchKeystroke)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the background executor does for that keystroke: the rows filtered from the kept list.
void BM_AgentsSearchOffThread(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::Agents, scale);
  listing::AgentListInput in = p.page->read(p.t.app()).agent_list_input(false);
  bool odd = false;
  Split m(state, "search-off", scale, kRows * scale);
  for (auto _ : state) {
    in.key.filter.query = odd ? "cart 12" : "cart 1";
    odd = !odd;
    m.on();
    listing::AgentListResult made = listing::derive_agent_list(in);
    m.off();
    benchmark::DoNotOptimize(made.view->items.size());
    m.next();
  }
  m.done();
}
BENCHMARK(BM_AgentsSearchOffThread)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
