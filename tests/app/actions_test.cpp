// The window's corvex:: actions and their start-up bindings, on the root view.
#include "root_fixture.h"
#include "state/keymap.h"
#include "kit/menu.h"
#include "views/app/actions.h"

namespace {

// Opens no window itself: each test calls open() first, with a saved session where the starting
// tabs or page matter. Actions and keys then go through window_, and settle() comes before the
// checks of what they changed.
class ActionsTest : public RootTest {
 protected:
  // The base set-up runs first, because the bindings are installed on the app it provides.
  void SetUp() override {
    RootTest::SetUp();
    views::install_bindings(t_.app());
  }
  // Reads the file anew on each call, so a call after each toggle shows what that toggle wrote.
  std::string layout_text() { return read_text(dir_ / "layout.json"); }
};

// Escape on the settings page goes to the page held in settings_return_page, or home when that is
// empty. The three parts cover a remembered page, an empty field, and Escape pressed outside the
// settings.
TEST_F(ActionsTest, EscapeLeavesTheSettingsForThePageBefore) {
  open();
  open_item(state::page::Issue{"i-1"});
  settle();
  open_item(state::page::AppSettings{state::AppSettingsSection::Appearance});
  settle();
  ASSERT_EQ(kind(), app::PageKind::AppSettings);
  window_->draw();
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-1"}));
  // Nothing remembered: home. Away from the settings Escape is not taken.
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>&) { me.settings_return_page.reset(); });
  // The issue is the current page here, so ending at Home below shows the fallback and not a
  // return to the issue.
  window_->dispatch_action(corvex::OpenAppSettings{});
  settle();
  ASSERT_EQ(kind(), app::PageKind::AppSettings);
  // Cleared again after the settings have opened, since opening them is what can fill the field.
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>&) { me.settings_return_page.reset(); });
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_EQ(kind(), app::PageKind::Home);
  // A page other than home, so that a taken Escape would show: it stays.
  open_item(state::page::Issues{"backlog"});
  // Starting from Home would prove nothing here: a handled Escape would also end at Home.
  settle();
  window_->draw();
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_EQ(location(), state::PageLocation(state::page::Issues{"backlog"}));
}

// The workspace menu's "g s" chord shows the workspace's settings; Escape leaves them for the page
// before, and no focus stays behind on a control of the settings page that is gone.
TEST_F(ActionsTest, EscapeAfterTheSettingsChordLeavesNothingFocused) {
  open();
  // Kept for the comparison at the end: Escape must return to exactly this location and not just
  // to the same kind of page.
  const state::PageLocation before = location();
  click("workspace-switcher");
  // The chord is sent while the menu is open, so the menu must be on screen before the keys are
  // simulated.
  ASSERT_TRUE(window_->bounds_of("menu-row-Settings"));
  window_->simulate_keystrokes("g s");
  settle();
  window_->draw();
  ASSERT_EQ(kind(), app::PageKind::Settings);
  window_->simulate_keystrokes("escape");
  settle();
  // Draws the restored page before the focus is checked, so that the check applies to the page now
  // shown and not to the settings page just left.
  window_->draw();
  EXPECT_EQ(location(), before);
  EXPECT_FALSE(window_->window().focused_bounds());
}

// A click on bare page area must not cut the window off from its key bindings. The palette opening
// on ctrl-k is the visible proof that the binding was still reached.
TEST_F(ActionsTest, APressOnTheEmptyPageKeepsTheWindowsKeys) {
  open();
  open_item(state::page::List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  // Below the listing's rows: nothing there takes the press or the focus.
  window_->simulate_click_at({gui::px(800), gui::px(780)});
  settle();
  window_->simulate_keystrokes("ctrl-k");
  settle();
  EXPECT_TRUE(root().palette);
}

// The click at (640, 700) lands outside the onboarding's controls, and Enter must still act on the
// onboarding. The check asks that the Welcome stage has been left; it does not fix which stage
// follows.
TEST_F(ActionsTest, APressBesideTheOnboardingLeavesItsEnterWorking) {
  open();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
  settle();
  window_->draw();
  ASSERT_TRUE(root().onboarding);
  window_->simulate_click_at({gui::px(640), gui::px(700)});
  settle();
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_NE(root().onboarding->read(t_.app()).stage, onboarding::Stage::Welcome);
}

// Both actions must lead to the General section. Going home in between makes the second action do
// its own navigation; without that step the comparison would pass on the page that About had left
// open.
TEST_F(ActionsTest, AboutAndOpenAppSettingsOpenTheSamePage) {
  open();
  window_->dispatch_action(corvex::About{});
  settle();
  auto about = location();
  open_item(state::page::Home{});
  settle();
  window_->dispatch_action(corvex::OpenAppSettings{});
  settle();
  EXPECT_EQ(location(), about);
  EXPECT_EQ(about, state::PageLocation(state::page::AppSettings{state::AppSettingsSection::General}));
}

// A sidebar that was never resized has no width of its own, so the file must hold null for it in
// both states, not the default written out as a number. The checks search the raw text, so the
// spacing after the colon counts.
TEST_F(ActionsTest, ToggleSidebarTwiceWritesTheLayoutWithoutADefaultWidth) {
  open();
  window_->dispatch_action(corvex::ToggleSidebar{});
  settle();
  EXPECT_TRUE(root().frame.read(t_.app()).sizes.sidebar_collapsed);
  std::string first = layout_text();
  EXPECT_NE(first.find("\"sidebar_collapsed\": true"), std::string::npos) << first;
  EXPECT_NE(first.find("\"sidebar_width\": null"), std::string::npos) << first;
  window_->draw();
  // Bounds come from drawing, hence the draw after the toggle: the collapsed column must be absent
  // from the new frame.
  EXPECT_FALSE(window_->bounds_of("sidebar-column"));
  window_->dispatch_action(corvex::ToggleSidebar{});
  settle();
  std::string second = layout_text();
  EXPECT_NE(second.find("\"sidebar_collapsed\": false"), std::string::npos) << second;
  EXPECT_NE(second.find("\"sidebar_width\": null"), std::string::npos) << second;
}

TEST_F(ActionsTest, CloseTabAndTheAppTabCommands) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-2"}}},
    {"id": "c", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})");
  // The active tab moves from a to b, and the page shown follows the tab's saved location, issue
  // i-2.
  window_->dispatch_action(corvex::RunCommand("app-tab.next"));
  settle();
  EXPECT_EQ(root().session.app_tabs.active, "b");
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-2"}));
  // Closing the active b leaves a and c. The graph page then showing means that the tab on the
  // right, c, took over, not a on the left.
  window_->dispatch_action(corvex::CloseTab{});
  settle();
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(location(), state::PageLocation(state::page::Graph{}));
  // The same closing, this time through the command's name. c has no tab to its right, and a alone
  // remains.
  window_->dispatch_action(corvex::RunCommand("app-tab.close"));
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 1u);
  // The last app tab stays.
  window_->dispatch_action(corvex::CloseTab{});
  settle();
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 1u);
}

TEST(AppActions, RegisteredInOrderWithTheirTexts) {
  gui::TestApp t;
  views::install_bindings(t.app());
  const auto& names = t.app().actions().names();
  // Gives a name's position in registration order, or the length of the list when the name is not
  // registered.
  auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(at("corvex::ToggleFullScreen"), at("corvex::Quit"));
  EXPECT_LT(at("corvex::ShowWindow"), at("corvex::LeaveSettings"));
  EXPECT_LT(at("corvex::NewIssue"), at("corvex::OpenAppSettings"));
  // The argument is a valid JSON string, so the refusal comes from the action itself and not from
  // a parse error. ToggleSidebar below carries no data and is built even though it is handed an
  // object.
  auto built = t.app().actions().build("corvex::RunCommand", "\"x\"");
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "corvex::RunCommand cannot be built from JSON");
  EXPECT_TRUE(t.app().actions().build("corvex::ToggleSidebar", "{\"any\": 1}"));
  EXPECT_FALSE(t.app().actions().documentation("corvex::Zoom"));
  EXPECT_TRUE(t.app().actions().documentation("corvex::LeaveSettings"));
}

}  // namespace

namespace {

TEST_F(ActionsTest, EscapeInAMenuOrAFieldStaysThere) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})");
  open_item(state::page::AppSettings{state::AppSettingsSection::Appearance});
  settle();
  // The right click falls on tab b while the settings are the current page, so an Escape that got
  // past the menu would show as a change of page.
  window_->simulate_click("app-tab-b", gui::MouseButton::Right);
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("menu-row-Pin tab"));
  // The menu holds the focus: Escape is the menu's (the kit's own binding closes it).
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_EQ(kind(), app::PageKind::AppSettings);
  // Closes the menu by its id, which ends in the id of the tab it belongs to, so that the rename
  // below starts without a menu holding the focus.
  t_.app().defer([](gui::App& a) { kit::close_menu("context-menu-b", a); });
  settle();
  // In the tab's name field Escape ends the edit only.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.start_app_tab_rename("b", w, c); });
  window_->draw();
  window_->simulate_keystrokes("escape");
  settle();
  // Two things must hold after the one key press: the edit is over, and the settings page did not
  // also react to it.
  EXPECT_FALSE(root().renaming_app_tab);
  EXPECT_EQ(kind(), app::PageKind::AppSettings);
}

}  // namespace

namespace {

// The context panel toggle, drawn over the page's top right corner (also, disabled, while the
// panel is open on a page without content), never covers the page header's actions.
TEST_F(ActionsTest, TheContextToggleKeepsClearOfTheHeaderActions) {
  open(session_with_page(R"({"kind": "issues", "view": "active"})"));
  ASSERT_EQ(kind(), app::PageKind::Issues);
  window_->draw();
  // The first pass opens the context panel and the second closes it again, so the header is
  // checked in both states.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    window_->dispatch_action(corvex::ToggleContextPanel{});
    settle();
    window_->draw();
    auto button = window_->bounds_of("issues-new");
    ASSERT_TRUE(button);
    if (auto toggle = window_->bounds_of("context-toggle")) {
      // Touching edges are allowed; overlap is not. When no toggle is drawn there is nothing to
      // compare.
      EXPECT_LE(button->right(), toggle->left());
    }
    if (i == 0) {
      EXPECT_TRUE(window_->bounds_of("context-toggle"));  // open on a page without content
    }
  }
}

}  // namespace

namespace {

TEST_F(ActionsTest, OpenReleasesOpensTheDownloadPageOnce) {
  open();
  window_->dispatch_action(corvex::OpenReleases{});
  settle();
  // Comparing the whole list catches a second opening as well as a wrong address.
  EXPECT_EQ(t_.platform().opened_urls, std::vector<std::string>{std::string(views::kReleasesUrl)});
}

}  // namespace
