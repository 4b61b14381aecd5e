// The page links of a page (the workbench's crumbs) dragged onto the app tab strip open their page
// in a new tab there.
#include "root_fixture.h"

namespace {

class CrumbDragTest : public RootTest {};

TEST_F(CrumbDragTest, ACrumbDroppedOnTheStripOpensItsPageInANewTab) {
  // Tab b is active and holds the workbench, so the crumbs on screen are its own.
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": ""},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "space", "space": "s-web", "tab": "t-web-1"}}, "title": ""}],
    "active": "b"}})");
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  // Crumbs may appear some frames after the page, so this polls up to 200 times with 10 ms sleeps;
  // the assertion after it catches a timeout.
  for (int i = 0; i < 200 && !window_->bounds_of("crumb-0"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("crumb-0"));
  auto first = *window_->bounds_of("app-tab-a");
  // Just 4 px inside the left edge of the first tab, so the drop lands before it and the new tab
  // gets index 0.
  gui::Point<gui::Pixels> before_first{first.origin.x + gui::px(4), first.origin.y + first.size.height / 2.0f};
  window_->simulate_drag_to(window_->center_of("crumb-0"), before_first);
  settle();
  const auto& tabs = root().session.app_tabs.tabs;
  ASSERT_EQ(tabs.size(), 3u);
  const auto* space = std::get_if<state::saved::Space>(&tabs[0].location.page);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->space, "s-web");
  EXPECT_EQ(root().session.app_tabs.active, tabs[0].id);
  EXPECT_FALSE(root().item_drag_active);
}

}  // namespace
