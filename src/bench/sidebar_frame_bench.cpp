// One frame of the sidebar while it scrolls through a large workspace: 200 spaces in 20 groups,
// 2,000 tabs (500 of them running an agent, one of which changes state each frame), a dozen free
// terminals, three pull requests per space. Each iteration scrolls the spaces list by one row and
// draws the whole window (build, layout, prepaint and paint of the sidebar). At scale 10 (see
// growth.h): 2,000 spaces. The frame must stay under 4 ms of CPU; the worst frame is reported
// beside the mean.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "bench/growth.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/state.h"

namespace {

double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

api::SpaceListing large_listing(int scale) {
  api::SpaceListing l;
  int n = 0;
  for (int g = 0; g < 20 * scale; ++g) {
    api::GroupListing group;
    group.id = "g-" + std::to_string(g);
    group.name = "Group " + std::to_string(g);
    for (int s = 0; s < 10; ++s, ++n) {
      api::SpaceSummary sp;
      sp.id = "s-" + std::to_string(n);
      sp.name = "service-" + std::to_string(n) + "-backend";
      sp.path = "/home/demo/src/" + sp.name;
      sp.git = api::GitInfo{};
      sp.git->branch = "feature/branch-" + std::to_string(n);
      for (int t = 0; t < 10; ++t) {
        api::TabSummary tab;
        tab.id = sp.id + "-t" + std::to_string(t);
        tab.space_id = sp.id;
        tab.label = "Agent working on task " + std::to_string(t);
        api::PaneSummary pane;
        pane.id = tab.id + "-p";
        pane.number = 1;
        pane.label = tab.label;
        // Every fourth tab runs an agent: 500 in all.
        if (t % 4 == 0) {
          pane.tool = "claude";
          pane.activity = api::AgentActivity::Working;
          sp.agents.working += 1;
        }
        tab.panes.push_back(pane);
        sp.tabs.push_back(tab);
      }
      group.spaces.push_back(std::move(sp));
    }
    l.groups.push_back(std::move(group));
  }
  return l;
}

struct Column {
  gui::AnyView sidebar;
  gui::AnyElement render(gui::Window&, gui::Context<Column>&) {
    return gui::div().w(gui::px(300)).h(gui::px(1000)).flex().flex_col().child(sidebar);
  }
};

void BM_SidebarScrollFrame(benchmark::State& state) {
  gui::TestApp t;
  kit::init(t.app());
  corvex::remote::Host host;
  host.id = "bench";
  host.name = "Bench";
  host.urls = {"http://127.0.0.1:9"};
  auto sb = t.app().new_entity<sidebar::Sidebar>([&](auto&) {
    sidebar::Sidebar s(api::ApiClient(corvex::remote::Connection::create(host)), std::string("w-big"), std::nullopt);
    s.workspaces = {api::WorkspaceSummary{"w-big", "Big workspace", 200, std::nullopt, std::nullopt}};
    s.listing = large_listing(growth::scale(state));
    // Three pull requests for every space: the tab strip counts what needs the user.
    std::vector<api::PullRequestGroup> pulls;
    for (const auto& group : s.listing->groups)
      for (const auto& sp : group.spaces) {
        api::PullRequestGroup g;
        g.space_id = sp.id;
        for (std::uint32_t n = 1; n <= 3; ++n) {
          api::PullRequestSummary pr;
          pr.number = n;
          pr.title = "Change " + std::to_string(n);
          pr.url = "https://forge.example/" + sp.id + "/pull/" + std::to_string(n);
          pr.branch = sp.git->branch.value_or("main");
          pr.mine = n == 1;
          pr.review_requested = n == 2;
          g.pull_requests.push_back(std::move(pr));
        }
        pulls.push_back(std::move(g));
      }
    s.pull_requests.set_loaded(std::move(pulls));
    for (int i = 0; i < 12; ++i)
      s.terminals.push_back(api::FreeTerminal{"ft-" + std::to_string(i), "/home/demo/scratch-" + std::to_string(i), "claude",
                                              "scratch", std::nullopt});
    return s;
  });
  auto column = t.app().new_entity<Column>([&](auto&) { return Column{gui::AnyView(sb)}; });
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(1200), gui::px(1000)}};
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(column); }, options);
  gui::Window& win = w.window();
  win.draw();

  std::size_t rows = sb.read(t.app()).frame_cells->rows->size();
  double worst = 0, total = 0;
  std::size_t step = 0;
  growth::Measure m(state, "frame", growth::scale(state));
  for (auto _ : state) {
    double start = thread_cpu_us();
    auto& list = sb.read(t.app()).frame_cells->spaces_list;
    // Down one row per frame, back to the top at the end.
    if (list.scroll_top().item_ix + 40 >= rows) list.scroll_to_item(0);
    else list.scroll_by(gui::px(29));
    // A live update per frame: one agent changes its state.
    sb.update(t.app(), [step](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& cx) {
      auto& group = s.listing->groups[step % 20];
      auto& pane = group.spaces[(step / 20) % 10].tabs[0].panes[0];
      pane.activity = pane.activity == api::AgentActivity::Working ? api::AgentActivity::Blocked : api::AgentActivity::Working;
      cx.notify();
    });
    win.draw();
    double spent = thread_cpu_us() - start;
    worst = std::max(worst, spent);
    total += spent;
    ++step;
    benchmark::DoNotOptimize(win.scene().size());
  }
  m.done();
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["cpu_us_mean"] = total / static_cast<double>(step);
  state.counters["cpu_us_worst"] = worst;
  state.counters["layout_nodes"] = static_cast<double>(win.layout_engine().node_count());
}
BENCHMARK(BM_SidebarScrollFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

}  // namespace
