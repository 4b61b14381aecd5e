// Building the root view: the workspace it shows, the page it restores, what it keeps.
#include "root_fixture.h"

namespace {

using namespace state::page;

TEST_F(RootTest, OpensOnTheHomePageAndSettlesOnTheFirstWorkspace) {
  open();
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
  EXPECT_TRUE(find_space("s-web"));
  EXPECT_TRUE(window_->bounds_of("sidebar-column"));
  EXPECT_TRUE(window_->bounds_of("page.Home"));
}

TEST_F(RootTest, WorkspaceChoiceFromLaunchAndSession) {
  struct Case {
    std::string name;
    std::optional<std::string> session_workspace, launch_workspace;
    bool all;
    std::optional<std::string> sidebar_workspace;
  };
  // "general" is not a workspace id: it turns on all_workspaces and leaves workspace_id empty,
  // from the session and from launch alike. In the last case the two disagree, and w-demo from
  // launch beats w-other from the session.
  for (const Case& c : {
           Case{"session general", "general", std::nullopt, true, std::nullopt},
           Case{"launch general", std::nullopt, "general", true, std::nullopt},
           Case{"session workspace", "w-demo", std::nullopt, false, "w-demo"},
           Case{"launch wins", "w-other", "w-demo", false, "w-demo"},
       }) {
    SCOPED_TRACE(c.name);
    // Builds a JSON value, quoted for an id and a bare null without one, so the session text
    // parses in both situations.
    std::string ws = c.session_workspace ? "\"" + *c.session_workspace + "\"" : "null";
    std::string session = R"({"workspace": )" + ws + R"(, "pages": {}, "folds": {}})";
    write_text(session_path(), session);
    app::RootInputs in;
    in.connection = nullptr;  // no hub: only the choice is looked at
    in.workspace = c.launch_workspace;
    in.session_path = session_path();
    in.layout_path = dir_ / "layout.json";
    in.state_path = dir_ / "state.json";
    gui::Entity<app::CorvexApp> root;
    // The root needs the window it lives in, so it is created inside the callback; the captured
    // handle lets the test read it afterwards.
    auto w = t_.open_window([&](gui::Window& win, gui::App& cx) {
      root = app::CorvexApp::create(in, win, cx);
      return gui::AnyView(root);
    });
    const sidebar::Sidebar& bar = root.read(t_.app()).sidebar.read(t_.app());
    EXPECT_EQ(bar.all_workspaces, c.all);
    EXPECT_EQ(bar.workspace_id, c.sidebar_workspace);
    // All cases share the same session, layout and state paths, so each window is closed before
    // the next case writes its session.
    t_.app().close_window(w.id());
    // The root wrote the page it showed; that write lands before the next case's file.
    settle();
  }
}

TEST_F(RootTest, RestoresTheSavedPageThroughTheLocateCall) {
  open(session_with_page(R"({"kind": "issue", "id": "i-2"})"));
  EXPECT_EQ(location(), state::PageLocation(Issue{"i-2"}));
  EXPECT_TRUE(requested("GET /api/locate/issue/i-2"));
}

TEST_F(RootTest, ALaunchSpaceIsSelectedAndNoPageIsRestored) {
  open(session_with_page(R"({"kind": "issue", "id": "i-2"})"), std::nullopt, "s-api");
  EXPECT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(location(), state::PageLocation(Space{"s-api"}));
  // The saved issue is the same one as in the test above, where this request is made, so its
  // absence shows that the restore was skipped.
  EXPECT_FALSE(requested("GET /api/locate/issue/i-2"));
}

TEST_F(RootTest, ASavedSpacePageComesBackThroughTheSidebarWithItsTabAndPane) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-2", "pane": "p-web-agent"})"));
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  // Compares the saved form, which names the tab and pane beside the space, so landing on the
  // right space with another tab fails.
  EXPECT_EQ(root().current_saved_page(t_.app()),
            state::SavedPage(state::saved::Space{"s-web", "t-web-2", "p-web-agent"}));
}

TEST_F(RootTest, KeepsTheNewestFiftyClosedTabs) {
  std::string closed;
  // Writes the entries oldest first, labelled t0 to t69, with a comma before each one but the
  // first.
  for (int i = 0; i < 70; ++i)
    closed += std::string(i ? "," : "") + R"({"kind": "terminal", "label": "t)" + std::to_string(i) +
              R"(", "folder": "/tmp"})";
  open(R"({"workspace": null, "pages": {}, "folds": {}, "closed_tabs": [)" + closed + "]}");
  ASSERT_EQ(root().closed.entries().size(), 50u);
  // Of 70 entries the oldest 20, t0 to t19, are dropped, so the front of the list is t20.
  EXPECT_EQ(std::get<state::closed::Terminal>(root().closed.entries().front()).label, "t20");
}

}  // namespace

namespace {

TEST_F(RootTest, StartUpTimingReportsFramesUntilTheFirstData) {
  // Capture starts before the root exists, so that no timing line can be written ahead of it.
  testing::internal::CaptureStderr();
  app::RootInputs in;
  in.session_path = session_path();
  in.layout_path = dir_ / "layout.json";
  in.state_path = dir_ / "state.json";
  // Takes the start from the test's own clock. It moves only by the 42 ms below, which is why the
  // report can be compared with an exact number.
  in.started_at = t_.app().now();
  gui::Entity<app::CorvexApp> root;
  auto w = t_.open_window([&](gui::Window& win, gui::App& cx) {
    root = app::CorvexApp::create(in, win, cx);
    return gui::AnyView(root);
  });
  t_.advance_clock(std::chrono::milliseconds(42));
  w.draw();
  // The workspaces alone are no data yet: the tree is still loading.
  root.read(t_.app()).sidebar.update(t_.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    s.workspaces.push_back(api::WorkspaceSummary{});
    c.notify();
  });
  w.draw();
  // Reading the capture also ends it, so the text is kept and joined with the second capture
  // later; the first-frame line may be in either part.
  std::string before = testing::internal::GetCapturedStderr();
  EXPECT_EQ(before.find("data_frame"), std::string::npos) << before;
  testing::internal::CaptureStderr();
  // The listing cannot be had: its reason is what the window shows.
  root.read(t_.app()).sidebar.update(t_.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    s.list_error = "Server unreachable.";
    c.notify();
  });
  w.draw();
  // Forces one more frame after the data frame, so a report that repeats itself would show up in
  // the output.
  w.window().refresh();
  w.draw();
  std::string err = before + testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("TIMING first_frame_ms="), std::string::npos) << err;
  EXPECT_NE(err.find("TIMING data_frame_ms=42\n"), std::string::npos) << err;
  // The word TIMING stands before data_frame on its own line, so a search starting at data_frame
  // can only find a later report.
  EXPECT_EQ(err.find("TIMING", err.find("data_frame")), std::string::npos) << err;  // nothing after it
  // The start time is cleared once the data frame has been reported.
  EXPECT_FALSE(root.read(t_.app()).started_at);
}

}  // namespace

namespace {

TEST_F(RootTest, ForcedOnboardingOpensInTheFirstWindowOnly) {
  // Set before either root is created. The first window stays open while the second is made, and
  // only the first may want onboarding.
  setenv("CX_ONBOARDING", "1", 1);
  std::vector<bool> wanted;
  for (int i = 0; i < 2; ++i) {
    app::RootInputs in;
    in.session_path = session_path();
    in.layout_path = dir_ / "layout.json";
    in.state_path = dir_ / "state.json";
    gui::Entity<app::CorvexApp> root;
    t_.open_window([&](gui::Window& win, gui::App& cx) {
      root = app::CorvexApp::create(in, win, cx);
      return gui::AnyView(root);
    });
    wanted.push_back(root.read(t_.app()).onboarding_wanted);
  }
  // The environment belongs to the whole process; left set, the variable would reach roots built
  // by later tests in the same run.
  unsetenv("CX_ONBOARDING");
  EXPECT_EQ(wanted, (std::vector<bool>{true, false}));
}

}  // namespace
