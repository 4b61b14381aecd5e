// The space overview's canvas view, fed by the root: a card per space of the space and its
// worktrees, with the cards of their tabs under them, drawn once the view is picked; messages fly.
#include <thread>

#include "root_fixture.h"
#include "kit/menu.h"
#include "views/canvas/agent_canvas.h"
#include "views/graph/codebase_graph_view.h"
#include "views/overview/page.h"

namespace {

class OverviewCanvas : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  }
  std::optional<gui::Entity<canvas::AgentCanvas>> canvas() {
    const auto* overview = root().page.as<app::main_page::SpaceOverview>();
    if (!overview || !overview->view.read(t_.app()).canvas) return std::nullopt;
    return overview->view.read(t_.app()).canvas->downcast<canvas::AgentCanvas>();
  }
};

TEST_F(OverviewCanvas, TheCanvasShowsTheSpacesTheirTabsAndMessages) {
  std::optional<api::SpaceSummary> web = find_space("s-web");
  ASSERT_TRUE(web);
  std::vector<std::string> spaces, tabs;
  for (const api::SpaceSummary* s : web->descendants()) {
    spaces.push_back("space:" + s->id);
    for (const auto& t : s->tabs) tabs.push_back(t.id);
  }
  ASSERT_FALSE(tabs.empty()) << "the demo's web space has tabs";
  open_item(state::page::Overview{"s-web"});
  settle();
  ASSERT_TRUE(canvas());
  std::vector<std::string> keys, tab_ids;
  for (const auto& card : canvas()->read(t_.app()).items()) {
    keys.push_back(card.key);
    for (const auto& child : card.children)
      if (child.tab_id) tab_ids.push_back(*child.tab_id);
  }
  EXPECT_EQ(keys, spaces);
  EXPECT_EQ(tab_ids, tabs);
  // Picked, the canvas draws them.
  window_->simulate_click("overview-view-canvas");
  settle();
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("canvas-card-space:s-web"));
  // A message between two of its agents flies across the canvas shown.
  control("POST", "/__fixture/events",
          R"({"data": {"type": "message", "from": {"conversationId": "c-login"}, "to": {"conversationId": "c-checkout"}}})");
  for (int i = 0; i < 300 && canvas()->read(t_.app()).flights().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_EQ(canvas()->read(t_.app()).flights().size(), 1u);
  // A space the sidebar no longer lists leaves the canvas empty.
  sidebar().listing.reset();
  notify_sidebar();
  EXPECT_TRUE(canvas()->read(t_.app()).items().empty());
}

}  // namespace

namespace {

// The graph made when its tab is first picked learns the space's name and its agents' writes at
// once, not at the sidebar's next change.
TEST_F(OverviewCanvas, TheGraphPickedLaterIsHandedTheSpaceAtOnce) {
  std::optional<api::SpaceSummary> web = find_space("s-web");
  ASSERT_TRUE(web);
  open_item(state::page::Overview{"s-web"});
  settle();
  const auto* overview = root().page.as<app::main_page::SpaceOverview>();
  ASSERT_TRUE(overview);
  ASSERT_FALSE(overview->view.read(t_.app()).graph);
  window_->simulate_click("overview-view-graph");
  settle();
  ASSERT_TRUE(overview->view.read(t_.app()).graph);
  auto graph = overview->view.read(t_.app()).graph->downcast<CodebaseGraphView>();
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->read(t_.app()).space_name, std::optional<std::string>(web->name));
  EXPECT_TRUE(graph->read(t_.app()).written_total);
}

}  // namespace

namespace {

// A tab's card on the overview's canvas offers the tab's own entries, which act on the hub, as on
// the space's own canvas.
TEST_F(OverviewCanvas, ATabsCardOffersTheTabsEntries) {
  std::optional<api::SpaceSummary> web = find_space("s-web");
  ASSERT_TRUE(web);
  ASSERT_FALSE(web->tabs.empty());
  const std::string tab = web->tabs.front().id;
  open_item(state::page::Overview{"s-web"});
  settle();
  window_->simulate_click("overview-view-canvas");
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("canvas-card-tab:" + tab));
  window_->simulate_click("canvas-card-tab:" + tab, gui::MouseButton::Right);
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("menu-item-tab-menu-split-right"));
  clear_log();
  window_->simulate_click("menu-item-tab-menu-split-right");
  bool sent = false;
  for (int i = 0; i < 300 && !sent; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    sent = requested("POST /api/tabs/" + tab + "/panes");
  }
  EXPECT_TRUE(sent);
}

}  // namespace
