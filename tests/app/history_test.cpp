// Each page shown becomes the active app tab's place and enters that tab's history: back and
// forward stay within the tab across switches, and a window without tabs gets its first one.
#include "root_fixture.h"
#include "state/app/commands.h"
#include "views/app/commands_host.h"
#include "views/documents/graph_page.h"

namespace {

using namespace state::page;
using state::PageLocation;

class TabHistory : public RootTest {
 protected:
  void go(const std::string& id) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.run_command(id, w, c); });
    settle();
    // Pages kept for less than half a second are passed through, not remembered.
    t_.advance_clock(std::chrono::seconds(1));
  }
  void step(state::HistoryDirection direction) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::navigate_history(me, direction, w, c); });
    settle();
    t_.advance_clock(std::chrono::seconds(2));
  }
  const state::AppTab* tab(const std::string& id) {
    for (const auto& t : root().session.app_tabs.tabs)
      if (t.id == id) return &t;
    return nullptr;
  }
};

TEST_F(TabHistory, AWindowWithoutTabsRemembersItsPagesInItsFirstTab) {
  open();
  // The home page shown at the start, once the sidebar has its workspace, is the first tab's page.
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  const std::string first = root().session.app_tabs.active;
  EXPECT_EQ(tab(first)->location.page, state::SavedPage(state::saved::Home{}));
  t_.advance_clock(std::chrono::seconds(1));
  go("nav.graph");
  go("nav.issues");
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  ASSERT_EQ(root().session.app_tabs.active, first);
  EXPECT_EQ(tab(first)->location.page, state::SavedPage(state::saved::Issues{"active"}));
  step(state::HistoryDirection::Back);
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_EQ(tab(first)->location.page, state::SavedPage(state::saved::Graph{}));
  step(state::HistoryDirection::Back);
  EXPECT_EQ(location(), PageLocation(Home{}));
  step(state::HistoryDirection::Back);  // nothing before the first page
  EXPECT_EQ(location(), PageLocation(Home{}));
  step(state::HistoryDirection::Forward);
  step(state::HistoryDirection::Forward);
  EXPECT_EQ(location(), PageLocation(Issues{"active"}));
  // A second tab next to the first keeps both ids apart, though made in one millisecond.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.open_in_new_app_tab(state::saved::Pipeline{}, std::nullopt, w, c);
  });
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_NE(root().session.app_tabs.tabs[0].id, root().session.app_tabs.tabs[1].id);
}

TEST_F(TabHistory, BackAndForwardStayWithinTheTabAcrossSwitches) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})");
  t_.advance_clock(std::chrono::seconds(4));
  go("nav.issues");
  go("nav.graph");
  EXPECT_EQ(tab("a")->location.page, state::SavedPage(state::saved::Graph{}));

  go("app-tab.next");
  ASSERT_EQ(root().session.app_tabs.active, "b");
  EXPECT_EQ(location(), PageLocation(Graph{}));
  go("nav.home");
  EXPECT_EQ(tab("b")->location.page, state::SavedPage(state::saved::Home{}));
  // Tab a's place is the page it was left on.
  EXPECT_EQ(tab("a")->location.page, state::SavedPage(state::saved::Graph{}));

  go("app-tab.previous");
  ASSERT_EQ(root().session.app_tabs.active, "a");
  EXPECT_EQ(location(), PageLocation(Graph{}));
  step(state::HistoryDirection::Back);
  EXPECT_EQ(location(), PageLocation(Issues{"active"}));
  EXPECT_EQ(tab("a")->location.page, state::SavedPage(state::saved::Issues{"active"}));
  // Tab b's history went nowhere into tab a's.
  go("app-tab.next");
  step(state::HistoryDirection::Back);
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_EQ(root().session.app_tabs.active, "b");
  // The session file holds the places.
  EXPECT_EQ(state::Session::load(session_path()).app_tabs.tabs.size(), 2u);
}

TEST_F(TabHistory, ATabOfAnotherWorkspaceKeySwitchesTheSidebarThere) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}},
    {"id": "b", "location": {"workspace": "general", "page": {"kind": "pipeline"}}}], "active": "a"}})");
  ASSERT_EQ(location(), PageLocation(Graph{}));
  go("app-tab.next");
  EXPECT_TRUE(sidebar().all_workspaces);
  EXPECT_EQ(location(), PageLocation(Pipeline{}));
  EXPECT_EQ(root().session.workspace, std::optional<std::string>("general"));
  EXPECT_EQ(tab("b")->location, (state::AppTabPlace{"general", state::saved::Pipeline{}}));
  go("app-tab.previous");
  EXPECT_FALSE(sidebar().all_workspaces);
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_EQ(tab("a")->location, (state::AppTabPlace{"w-demo", state::saved::Graph{}}));
  EXPECT_EQ(tab("b")->location, (state::AppTabPlace{"general", state::saved::Pipeline{}}));
}

TEST_F(TabHistory, APageALinkOpensIsRememberedToo) {
  open();
  t_.advance_clock(std::chrono::seconds(4));
  go("nav.graph");
  const auto* graph = root().page.as<app::main_page::Graph>();
  ASSERT_TRUE(graph);
  graph->view.update(t_.app(), [](GraphPage&, gui::Context<GraphPage>& c) {
    c.emit(app::PageRequest(app::page_request::Open{Pipeline{}}));
  });
  settle();
  ASSERT_EQ(location(), PageLocation(Pipeline{}));
  EXPECT_EQ(tab(root().session.app_tabs.active)->location.page, state::SavedPage(state::saved::Pipeline{}));
  t_.advance_clock(std::chrono::seconds(1));
  step(state::HistoryDirection::Back);
  EXPECT_EQ(location(), PageLocation(Graph{}));
}

}  // namespace
