// The onboarding launcher: what it hands the view, its first loads, one view at a time.
#include "../views_app/root_fixture.h"
#include "kit/text_editor.h"
#include "views/onboarding_launcher.h"

namespace {

class OnboardingTest : public RootTest {
 protected:
  void launch() {
    with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
    settle();
  }
  const onboarding::Onboarding& view() { return root().onboarding->read(t_.app()); }
};

TEST_F(OnboardingTest, LaunchHandsOverTheWindowsStateAndStartsTheFirstLoads) {
  open();
  clear_log();
  launch();
  ASSERT_TRUE(root().onboarding);
  EXPECT_EQ(view().workspace, std::optional<std::string>("w-demo"));
  EXPECT_EQ(view().connection, connection_);
  EXPECT_TRUE(view().focus.is_focused(window_->window()));
  EXPECT_EQ(view().workspace_name.read(t_.app()).text(), "");
  EXPECT_EQ(view().folder.read(t_.app()).text(), "");
  for (const char* r : {"GET /api/setup", "GET /api/workspaces", "GET /api/machine/capacity", "GET /api/preferences",
                        "GET /api/setup/folders"})
    EXPECT_TRUE(requested(r)) << r;
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("onboarding"));
  // Its events end it, and the page of the main area never changed; the sidebar loads again what
  // it may have created and the root has the focus back.
  std::uint32_t reloads = root().sidebar_reloads;
  window_->simulate_click("onboarding-close");
  settle();
  EXPECT_FALSE(root().onboarding);
  EXPECT_FALSE(root().onboarding_subscription);
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(root().sidebar_reloads, reloads + 1);
  EXPECT_TRUE(root().focus_handle.is_focused(window_->window()));
}

TEST_F(OnboardingTest, ASecondLaunchReplacesTheFirst) {
  open();
  launch();
  auto first = root().onboarding->downgrade();
  launch();
  settle();
  EXPECT_FALSE(first.upgrade());
  EXPECT_TRUE(root().onboarding);
  EXPECT_TRUE(root().onboarding_subscription);
}

TEST_F(OnboardingTest, NoWorkspaceAndTheMarkerOfAnotherAppId) {
  app::RootInputs in;  // no hub: the sidebar never settles on a workspace
  in.session_path = session_path();
  in.layout_path = dir_ / "layout.json";
  in.state_path = dir_ / "state.json";
  window_.emplace(t_.open_window([&](gui::Window& w, gui::App& cx) {
    root_ = app::CorvexApp::create(in, w, cx);
    return gui::AnyView(root_);
  }));
  setenv("CX_APP_ID", "corvex-other", 1);
  launch();
  EXPECT_FALSE(view().workspace);
  EXPECT_EQ(view().marker, dir_ / "corvex" / "corvex-other.onboarded");
  unsetenv("CX_APP_ID");
}

}  // namespace
