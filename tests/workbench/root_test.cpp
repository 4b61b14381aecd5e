// The workbench as the window's root view shows it: what it closes goes to the window's closed-tab
// history, and the reopen command follows the order of every close, app tabs included; the unsaved
// edits of the window's file views and the details beside a focused file.
#include "../app/root_fixture.h"
#include "state/documents/file_drafts.h"
#include "state/keymap.h"
#include "views/terminal/pool.h"

namespace {

const char* const kAgentBesideFile = R"({"id": "t-web-3", "spaceId": "s-web", "number": 3, "name": null, "label": "Review checkout flow",
  "labelSource": "agent", "naming": "agent", "activity": "blocked", "parentTabId": null, "preview": false, "createdBy": null,
  "panes": [
    {"id": "p-web-review", "number": 1, "name": null, "label": "Review checkout flow", "conversationId": "c-checkout",
     "mode": "terminal", "activity": "blocked", "tool": "claude", "title": "Review checkout flow", "file": null, "waiting": null},
    {"id": "p-file", "number": 2, "name": null, "label": "a.ts", "conversationId": null, "mode": null, "activity": null,
     "tool": null, "title": null, "file": {"name": "a.ts", "path": "src/a.ts"}, "waiting": null}],
  "layout": {"kind": "split", "id": "s-x", "direction": "right", "ratio": 0.5,
             "first": {"kind": "pane", "paneId": "p-web-review"}, "second": {"kind": "pane", "paneId": "p-file"}}})";

class WorkbenchRoot : public RootTest {
 protected:
  std::size_t dialogs() {
    auto kit_root = kit::root_of(window_->window());
    return kit_root ? kit_root->read(t_.app()).dialog_count() : 0;
  }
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

TEST_F(WorkbenchRoot, AFileWithUnsavedEditsAsksBeforeItsPaneCloses) {
  route(R"({"method": "GET", "path": "/api/spaces/s-web/tabs", "body": [)" + std::string(kAgentBesideFile) + "]}");
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-3", "pane": "p-web-review"})"));
  window_->draw();
  // The file view keeps its edits in the application's drafts.
  t_.app().update([](gui::App& cx) { file_drafts::set(cx, "p-file", file_drafts::FileDraft{"src/a.ts", "a", {}, 0, true}); });
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("tab-unsaved-t-web-3")) << "the chip marks the unsaved file";
  clear_log();
  window_->simulate_click("close-pane-p-file");
  settle();
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_FALSE(requested("DELETE /api/tabs/t-web-3/panes/p-file"));
}

TEST_F(WorkbenchRoot, TheDetailsKeepTheLastFocusedAgentWhileAFileHasTheFocus) {
  route(R"({"method": "GET", "path": "/api/spaces/s-web/tabs", "body": [)" + std::string(kAgentBesideFile) + "]}");
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-3", "pane": "p-web-review"})"));
  window_->draw();
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("details-resize")) << "the review agent's details are shown";
  window_->simulate_click("pane-header-p-file");
  settle();
  window_->draw();
  EXPECT_EQ(workbench().focused_pane(), "p-file");
  EXPECT_TRUE(window_->bounds_of("details-resize"));
}

TEST_F(WorkbenchRoot, ACtrlClickOnACrumbOpensItsPageInANewAppTabInsteadOfNavigating) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-3", "pane": "p-web-tests"})"));
  window_->draw();
  const std::size_t tabs = root().session.app_tabs.tabs.size();
  // The space's crumb: a plain click shows the canvas; with Ctrl the space opens in a tab of its own.
  gui::Modifiers ctrl;
  ctrl.control = true;
  window_->simulate_click("crumb-0", gui::MouseButton::Left, 1, ctrl);
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), tabs + 1);
  const state::SavedPageVariant& opened = root().session.app_tabs.tabs.back().location.page;
  const auto* page = std::get_if<state::saved::Space>(&opened);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->space, "s-web");
}

}  // namespace

// Another page in the main area takes the workbench's terminals off screen: they stop answering
// and sending sizes until the workbench shows them again.
TEST_F(WorkbenchRoot, LeavingTheWorkbenchHidesItsTerminals) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1"})"));
  window_->draw();
  settle();
  auto pool = app::terminal_pool(t_.app());
  std::vector<std::string> terminals;
  for (const auto& key : pool->keys().order)
    if (pool->get(key) && pool->get(key)->terminal()) terminals.push_back(key);
  ASSERT_FALSE(terminals.empty());
  for (const auto& key : terminals) EXPECT_TRUE(pool->get(key)->terminal()->read(t_.app()).visible()) << key;

  window_->dispatch_action(corvex::RunCommand("nav.home"));
  settle();
  for (const auto& key : terminals) {
    ASSERT_TRUE(pool->get(key)) << key;
    EXPECT_FALSE(pool->get(key)->terminal()->read(t_.app()).visible()) << key;
  }
}
