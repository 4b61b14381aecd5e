// The user's choices that the state files keep, each made through the window, then the program
// ended and started again on the same state folder and hub: the next start shows the choice.
#include "../support/restart.h"
#include "state/app/layout_writes.h"
#include "state/app/session_writes.h"
#include "base/state_files.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "theme/setting.h"

namespace {

using test_support::RestartTest;

// A session of the demo's workspace on `page`.
std::string session_on(const std::string& page) {
  return R"({"workspace": "w-demo", "pages": {"w-demo": )" + page + R"(}, "folds": {}})";
}
const std::string kOnHome = session_on(R"({"kind": "home"})");
const std::string kOnWebAgent = session_on(R"({"kind": "space", "space": "s-web", "tab": "t-web-2", "pane": "p-web-agent"})");

float width_of(gui::TestWindow& w, std::string_view id) {
  auto b = w.bounds_of(std::string(id));
  EXPECT_TRUE(b) << "no element " << id;
  return b ? b->size.width.value : 0;
}

// Choices made with a few clicks on one page, seen after the start by what the page then shows
// (`after`) and no longer shows (`gone`, shown before the clicks).
TEST_F(RestartTest, ChoicesMadeWithClicksAreThereAtTheNextStart) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> clicks;
    const char* then_keys;
    const char* after;
    const char* gone;
  };
  const std::string agents = R"({"kind": "list", "list": "agents"})";
  const std::string notifications = R"({"kind": "appsettings", "section": "notifications"})";
  const Case cases[] = {
      {"a folded group", R"({"kind": "home"})", {"group.g-product"}, nullptr, "group.g-product", "row.s-web"},
      {"a listing filter", agents, {"agents-space", "menu-row-api"}, nullptr, "agents-filters-clear-space", nullptr},
      {"the agents view", agents, {"agents-view-canvas"}, nullptr, "canvas-title", "agents-filters"},
      {"the canvas layout", agents, {"agents-view-canvas", "canvas-layout-columns"}, nullptr, "canvas-column-working", nullptr},
      {"a saved issue view", R"({"kind": "issues", "view": "active"})", {"issues-layout-board", "issues-save"}, "enter",
       "issues-board", nullptr},
      {"the notification cards", notifications, {"notify-cards"}, nullptr, "notify-on", "cards-on-screen"},
      {"a sound", notifications, {"finished-on"}, nullptr, "finished-on", "finished-sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(state_folder());
    start(session_on(c.page));
    if (c.gone) {
      EXPECT_TRUE(shown(c.gone));
    }
    for (const std::string& id : c.clicks) click(id);
    if (c.then_keys) keys(c.then_keys);
    ASSERT_TRUE(shown(c.after));
    if (c.gone) {
      ASSERT_FALSE(window().bounds_of(c.gone));
    }
    restart();
    EXPECT_TRUE(shown(c.after));
    if (c.gone) {
      EXPECT_FALSE(window().bounds_of(c.gone));
    }
    stop();
    test_support::demo_hub().reset();
  }
}

// A tab shown while its group was folded stays pinned under the fold after the user moved on, and
// after a start: the first frames draw before the listing arrives and must not drop it.
TEST_F(RestartTest, ATabPinnedUnderAFoldedGroupStaysPinned) {
  start(kOnHome);
  click("tab.t-web-1");
  click("group.g-product");
  click("home");
  ASSERT_TRUE(shown("tab.t-web-1.label"));  // pinned under the folded group
  ASSERT_FALSE(window().bounds_of("tab.t-web-2.label"));
  restart();
  ASSERT_TRUE(shown("group.g-product"));
  EXPECT_TRUE(shown("tab.t-web-1.label"));
  EXPECT_FALSE(window().bounds_of("tab.t-web-2.label"));
  EXPECT_NE(read_text(session_file()).find("t-web-1"), std::string::npos) << read_text(session_file());
}

// The library's scope is seen in what the panel asks the hub (the demo hub answers every scope
// with the agent's library).
TEST_F(RestartTest, TheContextPanelKeepsItsTabAndItsLibraryScope) {
  start(kOnWebAgent);
  if (!shown("panel-tab-codebase")) click("context-toggle");
  click("library-scope");
  click("menu-row-This workspace");
  click("panel-tab-codebase");
  ASSERT_TRUE(shown("codebase-body"));
  stop();
  const std::size_t before = test_support::hub_requests().size();
  start();
  EXPECT_TRUE(shown("codebase-body"));
  EXPECT_FALSE(window().bounds_of("library-search"));
  click("panel-tab-library");
  EXPECT_TRUE(shown("library-search"));
  std::vector<std::string> asked;
  auto log = test_support::hub_requests();
  for (std::size_t i = before; i < log.size(); ++i)
    if (log[i].path == "/api/conversations/c-login/library") asked.push_back(log[i].target);
  EXPECT_EQ(asked, std::vector<std::string>{"/api/conversations/c-login/library?scope=workspace"});
}

TEST_F(RestartTest, TheZoomStays) {
  start(kOnHome);
  ASSERT_TRUE(shown("sidebar-column"));
  const float before = width_of(window(), "sidebar-column");
  keys("ctrl-=");
  EXPECT_EQ(state::zoom::current(), 110u);
  restart();
  EXPECT_EQ(state::zoom::current(), 110u);
  ASSERT_TRUE(shown("sidebar-column"));
  EXPECT_NEAR(width_of(window(), "sidebar-column"), before * 1.1f, 1.0f);
}

TEST_F(RestartTest, TheSidebarWidthStays) {
  start(kOnHome);
  ASSERT_TRUE(shown("sidebar-resize"));
  auto handle = window().center_of("sidebar-resize");
  window().simulate_drag_to(handle, {gui::px(400), handle.y});
  settle();
  ASSERT_NEAR(width_of(window(), "sidebar-column"), 400, 2);
  restart();
  ASSERT_TRUE(shown("sidebar-column"));
  EXPECT_NEAR(width_of(window(), "sidebar-column"), 400, 2);
}

TEST_F(RestartTest, TheThemeStays) {
  start(session_on(R"({"kind": "appsettings", "section": "appearance"})"));
  click("theme-card-light");
  const gui::Hsla light = theme::palette().app;
  restart();
  ASSERT_TRUE(shown("theme-card-light"));
  auto stored = theme::stored_setting();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->setting.mode.kind, theme::ThemeMode::Kind::Light);
  EXPECT_EQ(theme::palette().app, light);
}

TEST_F(RestartTest, TheAppTabsStayWithTheActiveOne) {
  start(kOnHome);
  ASSERT_TRUE(shown("issues"));
  window().simulate_click("issues", gui::MouseButton::Middle);  // opens the issues page in a new app tab
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  const std::string issues_tab = root().session.app_tabs.tabs[1].id;
  click("app-tab-" + issues_tab);
  ASSERT_EQ(root().page.kind(), app::PageKind::Issues);
  restart();
  EXPECT_TRUE(shown("app-tab-" + issues_tab));
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(root().page.kind(), app::PageKind::Issues);
}

// A second process started with the same app id writes the same layout and session files. Each
// starts from the files as they were and changes its own keys; neither erases the other's, on
// disk or at the next start.
TEST_F(RestartTest, ASecondProcessesLayoutKeysStay) {
  start(kOnHome);
  const auto layout_file = state::pref_path("layout.json");
  state::ClientLayout theirs = state::ClientLayout::load(layout_file, state::state_path(state::app_id()));
  state::LayoutWrites other(theirs);
  theirs.zoom_percent = 120;
  other.write(layout_file, theirs);

  ASSERT_TRUE(shown("sidebar-resize"));
  auto handle = window().center_of("sidebar-resize");
  window().simulate_drag_to(handle, {gui::px(400), handle.y});
  settle();
  restart();
  EXPECT_EQ(state::zoom::current(), 120u) << read_text(layout_file);
  ASSERT_TRUE(shown("sidebar-column"));
  EXPECT_NEAR(width_of(window(), "sidebar-column"), 400 * 1.2f, 2);
}

TEST_F(RestartTest, ASecondProcessesPinsStay) {
  start(kOnHome);
  state::Session theirs = state::Session::load(session_file());
  state::SessionWrites other(theirs);
  const state::Folds their_folds{{"group.g-x"}, {}, {{"group.g-x", {state::Pin{"s-x", "t-x"}}}}};
  theirs.folds["w-other"] = their_folds;
  other.write(session_file(), theirs);

  // This window pins a tab under a folded group of its own workspace.
  click("tab.t-web-1");
  click("group.g-product");
  click("home");
  ASSERT_TRUE(shown("tab.t-web-1.label"));
  restart();
  EXPECT_TRUE(shown("tab.t-web-1.label"));
  EXPECT_EQ(root().session.folds["w-other"], their_folds) << read_text(session_file());
  stop();
  // The other process moves on: the window's pin stays on disk too.
  theirs.folds["w-other"].tab_pins.clear();
  other.write(session_file(), theirs);
  start();
  EXPECT_TRUE(shown("tab.t-web-1.label")) << read_text(session_file());
  EXPECT_TRUE(root().session.folds["w-other"].tab_pins.empty());
}

}  // namespace
