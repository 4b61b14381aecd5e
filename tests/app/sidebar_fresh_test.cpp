// A write the program itself makes shows in the sidebar at once, not when the next load comes.
#include "root_fixture.h"

namespace {

class SidebarFresh : public RootTest {};

TEST_F(SidebarFresh, ATabRenamedInTheWorkbenchStripReloadsTheSidebarAtOnce) {
  route(R"({"method": "PATCH", "path": "/api/tabs/t-web-1", "body": {"id": "t-web-1", "name": "Renamed"}})");
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1"})"));
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  window_->draw();
  window_->simulate_click("tab-label-t-web-1", gui::MouseButton::Left, 2);
  settle();
  clear_log();
  window_->draw();
  window_->simulate_keystrokes("ctrl-a");
  window_->simulate_input("Renamed");
  window_->simulate_keystrokes("enter");
  settle();  // no clock moves: the sidebar's own periods never come round
  // The sidebar asks for its listing again right after the write answered.
  auto log = requests();
  auto patch = std::find(log.begin(), log.end(), "PATCH /api/tabs/t-web-1");
  ASSERT_NE(patch, log.end());
  EXPECT_TRUE(std::any_of(patch, log.end(), [](const std::string& r) { return r.rfind("GET /api/spaces?", 0) == 0; }));
}

}  // namespace
