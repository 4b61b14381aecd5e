// The space overview's canvas view, fed by the root: a card per space of the space and its
// worktrees, with the cards of their tabs under them, drawn once the view is picked; messages fly.
#include <thread>

#include "root_fixture.h"
#include "views/canvas/agent_canvas.h"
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
