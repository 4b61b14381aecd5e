// The workbench as the window's root view shows it: what it closes goes to the window's closed-tab
// history, and the reopen command follows the order of every close, app tabs included.
#include "../app/root_fixture.h"
#include "state/keymap.h"

namespace {

class WorkbenchRoot : public RootTest {
 protected:
  int reopen_calls() {
    int n = 0;
    for (const auto& r : requests()) n += r == "POST /api/tabs/reopen";
    return n;
  }
  void reopen_command() {
    window_->dispatch_action(corvex::RunCommand("tab.reopen-closed"));
    settle();
  }
};

// App tabs on issue pages of the demo workspace, t0 active.
std::string session_with_app_tabs(int n) {
  std::string tabs;
  for (int i = 0; i < n; ++i)
    tabs += std::string(i ? "," : "") + R"({"id": "t)" + std::to_string(i) +
            R"(", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-)" + std::to_string(i) +
            R"("}}, "title": "Tab )" + std::to_string(i) + R"("})";
  return R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [)" + tabs +
         R"(], "active": "t0", "closed": []}})";
}

TEST_F(WorkbenchRoot, ATabClosedFromItsChipIsReopenedByTheCommand) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1"})"));
  route(R"({"method": "DELETE", "path": "/api/tabs/t-web-1", "body": {"closed": {"spaceId": "s-web", "tab": "t-web-1"}}})");
  auto listing = connection_->request("GET", "/api/spaces/s-web/tabs", std::nullopt, std::nullopt);
  ASSERT_TRUE(listing);
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "body": )" + json::to_text(json::parse(listing->body)->as_array().front()) + "}");
  window_->draw();
  window_->simulate_click("close-tab-button-t-web-1");
  settle();
  ASSERT_EQ(root().closed.entries().size(), 1u);
  EXPECT_EQ(state::app_tabs::label_of(root().closed.entries().back()), "shell");
  EXPECT_EQ(state::Session::load(session_path()).closed_tabs.size(), 1u);
  clear_log();
  reopen_command();
  EXPECT_EQ(reopen_calls(), 1);
  EXPECT_TRUE(root().closed.entries().empty());
}

TEST_F(WorkbenchRoot, CloseOtherTabsIsReopenedBeforeAnEarlierClosedTab) {
  open(session_with_app_tabs(3));
  // A workbench tab was closed first (as the window's closed-entry channel hands it over).
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>& c) {
    me.take_closed_entry(state::closed::Tab{"Fix login", json::Value::object({{"spaceId", "s-web"}})}, c.app());
  });
  window_->draw();
  window_->simulate_click("app-tab-t0", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Close other tabs");
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  clear_log();
  // The rightmost app tab comes back first, then the other one, and only then the workbench tab.
  reopen_command();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(root().session.app_tabs.active, "t2");
  reopen_command();
  EXPECT_EQ(root().session.app_tabs.active, "t1");
  EXPECT_EQ(reopen_calls(), 0);
  reopen_command();
  EXPECT_EQ(reopen_calls(), 1);
}

}  // namespace
