// A workbench tab closed by its button goes into the closed-tab history even when the hub's answer
// leaves its space out: the workbench knows it.
#include "root_fixture.h"
#include "json/json.h"

namespace {

class ClosedTabSpaceTest : public RootTest {};

TEST_F(ClosedTabSpaceTest, TheWorkbenchFillsTheSpaceOfAClosedTab) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1", "pane": "p-web-shell"})"));
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  route(R"({"method": "DELETE", "path": "/api/tabs/t-web-1", "body": {"closed": {"tab": "t-web-1", "token": "k1"}}})");
  clear_log();
  window_->simulate_hover("tab-t-web-1");
  click("close-tab-button-t-web-1");
  for (int i = 0; i < 100 && root().closed.entries().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("DELETE /api/tabs/t-web-1"));
  ASSERT_EQ(root().closed.entries().size(), 1u);
  const auto* tab = std::get_if<state::closed::Tab>(&root().closed.entries().back());
  ASSERT_TRUE(tab);
  const json::Value* space = tab->closed.find("spaceId");
  ASSERT_TRUE(space && space->is_string());
  EXPECT_EQ(space->as_string(), "s-web");
}

}  // namespace
