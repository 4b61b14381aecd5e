// One frame of the sidebar's workspace tree on the large data set: 20 groups of 10 spaces each
// (200 spaces), 10 tabs a space (2,000 tabs), 500 of them running an agent, one agent changing
// state every frame. Rendered, laid out and painted on the test platform; CPU time per frame.

#include <benchmark/benchmark.h>

#include <ctime>

#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/tree_list.h"

namespace {

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

api::SpaceListing large_listing() {
  api::SpaceListing l;
  int agents = 0;
  for (int g = 0; g < 20; ++g) {
    api::GroupListing group;
    group.id = "g" + std::to_string(g);
    group.name = "Group " + std::to_string(g);
    for (int s = 0; s < 10; ++s) {
      api::SpaceSummary space;
      space.id = group.id + "-s" + std::to_string(s);
      space.name = "space " + std::to_string(g * 10 + s);
      space.path = "/home/demo/src/" + space.id;
      for (int t = 0; t < 10; ++t) {
        api::TabSummary tab;
        tab.id = space.id + "-t" + std::to_string(t);
        tab.space_id = space.id;
        tab.number = static_cast<std::uint32_t>(t + 1);
        tab.label = "Task " + std::to_string(t) + " of " + space.name;
        tab.label_source = api::LabelSource::Name;
        api::PaneSummary pane;
        pane.id = tab.id + "-p";
        pane.number = 1;
        pane.label = "shell";
        if (t < 3 && agents < 500) {
          pane.tool = "agent";
          pane.activity = static_cast<api::AgentActivity>(agents % 3);
          ++agents;
        }
        tab.panes.push_back(pane);
        space.tabs.push_back(std::move(tab));
      }
      space.tab_count = 10;
      group.spaces.push_back(std::move(space));
    }
    l.groups.push_back(std::move(group));
  }
  return l;
}

// The sidebar's spaces tab as the frame draws it, filling a 1,000 px column, scrolled to the
// middle of the tree.
struct TreeView {
  gui::Entity<sidebar::Sidebar> sidebar;
  gui::AnyElement render(gui::Window& w, gui::Context<TreeView>& cx) {
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.drop_zones.clear();
      auto column = gui::div().flex().flex_col().w(gui::px(300)).h(gui::px(1000));
      column.child(sidebar::render_spaces_tab(s, w, c));
      out = gui::AnyElement(std::move(column));
    });
    return std::move(*out);
  }
};

void BM_SidebarTreeFrame(benchmark::State& state) {
  gui::TestApp t;
  kit::init(t.app());
  corvex::remote::Host host;
  host.id = "bench";
  host.urls = {"http://127.0.0.1:9"};
  auto sb = t.app().new_entity<sidebar::Sidebar>([&](auto&) {
    sidebar::Sidebar s(api::ApiClient(corvex::remote::Connection::create(host)), std::string("w-demo"), std::nullopt);
    s.listing = large_listing();
    s.open_target = state::page::Space{"g3-s4"};
    s.shown_tab_id = "g3-s4-t2";
    return s;
  });
  auto view = t.app().new_entity<TreeView>([&](auto&) { return TreeView{sb}; });
  gui::WindowOptions o;
  o.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(320), gui::px(1000)}};
  auto w = t.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); }, o);
  w.draw();
  sb.update(t.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { sidebar::frame_cells(s).spaces_list.scroll_to_item(1100); });
  std::size_t frame = 0;
  for (auto _ : state) {
    double before = thread_cpu_seconds();
    // A live update: one agent changes state, as the event stream does many times a second.
    sb.update(t.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
      auto& pane = s.listing->groups[frame % 20].spaces[frame % 10].tabs[0].panes[0];
      pane.activity = static_cast<api::AgentActivity>(frame % 3);
    });
    ++frame;
    w.window().refresh();
    w.draw();
    benchmark::DoNotOptimize(w.scene().size());
    state.SetIterationTime(thread_cpu_seconds() - before);
  }
  state.counters["rows"] = static_cast<double>(sidebar::tree_lines(sb.read(t.app()), *sb.read(t.app()).listing).size());
}
BENCHMARK(BM_SidebarTreeFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
