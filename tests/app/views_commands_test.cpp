// Registry command ids run on the root view: the page the user sees, the zoom and its notice, the
// gate while the search is open, the issue dialogs and the hub calls, and back and forward.
#include <thread>

#include "root_fixture.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "state/keymap.h"
#include "views/app/actions.h"
#include "views/app/commands_host.h"

namespace {

using namespace state::page;
using state::PageLocation;

constexpr const char* kTwoTabs = R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})";

class Commands : public RootTest {
 protected:
  void TearDown() override {
    RootTest::TearDown();
    // The zoom is process-wide.
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
  void run(const std::string& id) {
    window_->dispatch_action(corvex::RunCommand(id));
    settle();
  }
  std::size_t dialogs() {
    auto kit_root = kit::root_of(window_->window());
    return kit_root ? kit_root->read(t_.app()).dialog_count() : 0;
  }
  std::string layout_text() { return read_text(dir_ / "layout.json"); }
};

TEST_F(Commands, PageCommandsOpenTheirPages) {
  open(kTwoTabs);
  const std::pair<const char*, PageLocation> cases[] = {
      {"nav.graph", Graph{}},
      {"nav.issues", Issues{"active"}},
      {"settings.open", AppSettings{state::AppSettingsSection::General}},
      {"help.shortcuts", AppSettings{state::AppSettingsSection::Shortcuts}},
      {"nav.home", Home{}},
  };
  for (const auto& [id, where] : cases) {
    // Through the window, as a chord sends it, also after a page that held the focus.
    run(id);
    EXPECT_EQ(location(), where) << id;
  }
}

TEST_F(Commands, ZoomStepsWriteTheLayoutAndShowTheNotice) {
  open();
  run("view.zoom-in");
  run("view.zoom-in");
  EXPECT_EQ(state::zoom::current(), 120u);
  EXPECT_NE(layout_text().find("\"zoom_percent\": 120"), std::string::npos) << layout_text();
  run("view.zoom-reset");
  EXPECT_EQ(state::zoom::current(), 100u);
  EXPECT_EQ(layout_text().find("\"zoom_percent\": 1"), std::string::npos) << layout_text();
  // A reset at 100 % changes nothing and says nothing.
  run("view.zoom-reset");
  EXPECT_EQ(root().toasts, (std::vector<std::string>{"Zoom 110%", "Zoom 120%", "Zoom 100%"}));
  for (int i = 0; i < 8; ++i) run("view.zoom-out");
  EXPECT_EQ(state::zoom::current(), 50u);
  EXPECT_EQ(root().toasts.back(), "Zoom 50%");
}

TEST_F(Commands, TheOpenSearchHoldsBackCommandsButItsOwnToggle) {
  open(kTwoTabs);
  run("app-tab.new");  // the new-tab search
  ASSERT_TRUE(root().palette);
  run("nav.graph");
  run("app-tab.next");
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(root().session.app_tabs.active, "a");
  run("app.palette");
  EXPECT_FALSE(root().palette);
  run("app-tab.next");
  EXPECT_EQ(root().session.app_tabs.active, "b");
  EXPECT_EQ(kind(), app::PageKind::Graph);
  // An id no command has goes on untouched.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { EXPECT_FALSE(me.run_command("no.such", w, c)); });
}

TEST_F(Commands, ReopenClosedBringsBackTheAppTabClosedLast) {
  open(kTwoTabs);
  run("app-tab.next");
  run("app-tab.close");
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  clear_log();
  run("tab.reopen-closed");
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_FALSE(requested("POST /api/tabs/reopen"));
  // With one app tab, closing it does nothing.
  run("app-tab.close");
  run("app-tab.close");
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 1u);
}

TEST_F(Commands, CreationCommandsReachTheHub) {
  open();
  clear_log();
  run("terminal.new");
  EXPECT_TRUE(requested("POST /api/terminals")) << ::testing::PrintToString(requests());
  run("document.new");
  EXPECT_TRUE(requested("POST /api/documents")) << ::testing::PrintToString(requests());
  // The group prompt is a dialog.
  run("group.new");
  EXPECT_EQ(dialogs(), 1u);
}

TEST_F(Commands, NewIssueOpensTheCreatedIssue) {
  open();
  auto issue = connection_->request("GET", "/api/issues/i-1", std::nullopt, std::nullopt);
  ASSERT_TRUE(issue);
  route(R"({"method": "POST", "path": "/api/issues", "times": 1, "body": )" + issue->body + "}");
  run("issue.new");
  ASSERT_EQ(dialogs(), 1u);
  window_->draw();
  window_->simulate_click("new-issue-title");
  window_->simulate_input("Dark mode");
  window_->simulate_keystrokes("ctrl-enter");  // the secondary Enter also opens the issue
  for (int i = 0; i < 40 && dialogs() > 0; ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  settle();
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_TRUE(requested("POST /api/issues")) << ::testing::PrintToString(requests());
  EXPECT_EQ(kind(), app::PageKind::Issue);
}

TEST_F(Commands, NewIssueInTheGeneralViewDoesNothing) {
  open(R"({"workspace": "general", "pages": {}, "folds": {}})");
  ASSERT_TRUE(sidebar().all_workspaces);
  sidebar().workspace_id.reset();  // no workspace chosen
  run("issue.new");
  EXPECT_EQ(dialogs(), 0u);
}

TEST_F(Commands, StartAgentOnAnIssueRevealsTheNewTab) {
  open();
  auto answer = connection_->request("GET", "/api/issues/i-1", std::nullopt, std::nullopt);
  ASSERT_TRUE(answer);
  auto issue = api::IssueEntry::from_json(answer->body);
  ASSERT_TRUE(issue) << answer->body;
  // The hub answers the issue as the start left it; the sidebar takes that copy.
  json::Value after = *json::parse(answer->body);
  after.set("title", "Started on");
  route(R"({"method": "POST", "path": "/api/issues/i-1/start", "times": 1, "body": {"issue": )" + json::to_text(after) +
        R"(, "spaceId": "s-api", "tabId": "t-api-2", "conversationId": "c-none"}})");
  t_.advance_clock(std::chrono::milliseconds(5));
  const auto changed_before = sidebar().issues_changed_at;
  with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    app::open_issue_start_dialog(me, *issue, std::nullopt, {}, w, c);
  });
  ASSERT_EQ(dialogs(), 1u);
  window_->draw();
  // The choices are the spaces of the issue's workspace, as the sidebar lists them.
  ASSERT_TRUE(window_->bounds_of("start-repo-s-api"));
  window_->simulate_click("start-repo-s-api");
  window_->draw();
  window_->simulate_click("start-agent");
  for (int i = 0; i < 40 && dialogs() > 0; ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  settle();
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_TRUE(requested("POST /api/issues/i-1/start")) << ::testing::PrintToString(requests());
  EXPECT_NE(sidebar().issues_changed_at, changed_before);  // the sidebar took the answered issue
  // The agent's tab is shown once the sidebar lists its space.
  t_.advance_clock(app::CorvexApp::kLookInterval);
  settle();
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().space().id, "s-api");
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-2"));
}

TEST_F(Commands, PointerBackAndForwardStepTheAppTabHistory) {
  open(kTwoTabs);
  run("nav.issues");
  // Pages replaced within half a second are passed through, not kept.
  t_.advance_clock(std::chrono::seconds(1));
  run("nav.graph");
  window_->draw();
  gui::Point<gui::Pixels> middle = window_->bounds_of("app-tabs")->origin;
  window_->simulate_mouse_down(middle, gui::MouseButton::Back);
  settle();
  EXPECT_EQ(location(), PageLocation(Issues{"active"}));
  window_->simulate_mouse_down(middle, gui::MouseButton::Forward);
  settle();
  EXPECT_EQ(location(), PageLocation(Graph{}));
}

// The onboarding covers the page: a back or forward press over it would change the page unseen.
TEST_F(Commands, PointerBackAndForwardOverTheOnboardingLeaveThePage) {
  open(kTwoTabs);
  run("nav.issues");
  t_.advance_clock(std::chrono::seconds(1));
  run("nav.graph");
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
  settle();
  window_->draw();
  ASSERT_TRUE(root().onboarding);
  for (auto button : {gui::MouseButton::Back, gui::MouseButton::Forward}) {
    window_->simulate_mouse_down({gui::px(640), gui::px(400)}, button);
    settle();
    EXPECT_EQ(location(), PageLocation(Graph{}));
  }
  EXPECT_TRUE(root().onboarding);
}

TEST_F(Commands, ABackStepIntoAnotherWorkspaceSwitchesTheSidebar) {
  open(kTwoTabs);
  const gui::Instant now = t_.app().now();
  auto& history = root().histories["a"];
  history.record(state::HistoryEntry{"general", state::saved::Graph{}}, now - std::chrono::seconds(10));
  history.record(state::HistoryEntry{"w-demo", state::saved::Home{}}, now - std::chrono::seconds(5));
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    app::navigate_history(me, state::HistoryDirection::Back, w, c);
  });
  settle();
  EXPECT_TRUE(sidebar().all_workspaces);
  EXPECT_EQ(state::Session::load(session_path()).pages["general"], state::SavedPage(state::saved::Graph{}));
  EXPECT_EQ(kind(), app::PageKind::Graph);
}

}  // namespace
