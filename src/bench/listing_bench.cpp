// Frames of the listing page with 5,000 rows (and 50,000: see growth.h): the agents kind (state sections, every row a
// conversation) and the pull requests kind, each a whole frame and a frame after a scroll step;
// and the work of one push of the records and of one search keystroke.
#include <benchmark/benchmark.h>

#include <optional>

#include "assets/assets.h"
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
  const api::AgentActivity states[] = {api::AgentActivity::Working, api::AgentActivity::Idle, api::AgentActivity::Blocked};
  for (int i = 0; i < kRows * scale; ++i) {
    api::ConversationSummary c;
    c.id = "c" + std::to_string(i);
    c.space_id = "s" + std::to_string(i % (10 * scale));
    c.title = "Refactor the cart totals and their tests " + std::to_string(i);
    c.seat = "claude:opus";
    c.activity = states[i % 3];
    c.terminal_open = true;
    c.last_action = "Ran the unit tests: 214 passed, 2 failed";
    c.last_activity_at = 1'700'000'000'000 - i * 1000;
    c.steps = {{"Read", true}, {"Edit", i % 2 == 0}};
    f.conversations.push_back(std::move(c));
  }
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

auto us(gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void frames(benchmark::State& state, Page& p, const char* first_row, bool scroll, const char* scroll_id, std::string key) {
  gui::Window& win = p.w->window();
  if (!win.bounds_of(first_row)) state.SkipWithError("the rows are not drawn");
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  float dy = -40;
  growth::Measure m(state, std::move(key), growth::scale(state, 1));
  for (auto _ : state) {
    if (scroll) {
      p.w->simulate_scroll(scroll_id, gui::ScrollDelta::of_pixels(px(0), px(dy)));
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

// One push of the same records (agents rebuilt, pull rows compared) and one search keystroke.
void BM_AgentsPush(benchmark::State& state) {
  Page p(ListingKind::Agents, growth::scale(state));
  listing::Feeds f = feeds(growth::scale(state));
  growth::Measure m(state, "push", growth::scale(state));
  for (auto _ : state) {
    listing::Feeds copy = f;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.set_feeds(std::move(copy), cx); });
  }
  m.done();
}
BENCHMARK(BM_AgentsPush)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

void BM_AgentsSearchKeystroke(benchmark::State& state) {
  Page p(ListingKind::Agents, growth::scale(state));
  bool odd = false;
  growth::Measure m(state, "search", growth::scale(state));
  for (auto _ : state) {
    std::string q = odd ? "cart 12" : "cart 1";
    odd = !odd;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) {
      me.change_filters([&](ListingPage& m) { m.agent_filter.query = q; }, cx);
    });
  }
  m.done();
}
BENCHMARK(BM_AgentsSearchKeystroke)->Apply(growth::scaled)->Unit(benchmark::kMillisecond);

}  // namespace

