// The real sidebar inside the root's frame, as the user meets it: rows clicked open their pages and
// record them in the app tab, a second click opens a background tab, folds survive a restart.
#include "root_fixture.h"
#include "views/sidebar/folds.h"
#include "views/ui/tooltips.h"
#include "state/notices/sounds_store.h"
#include "../support/scene_text.h"

namespace {

using namespace state::page;
using state::PageLocation;
using state::SavedPage;
namespace saved = state::saved;

const char* kOneTab = R"({"workspace": "w-demo", "pages": {}, "folds": {},
  "app_tabs": {"tabs": [{"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "Home", "pinned": false}],
               "active": "a", "closed": []}})";

class SidebarWiring : public RootTest {
 protected:
  void click(const std::string& id) {
    window_->draw();
    ASSERT_TRUE(window_->bounds_of(id)) << id;
    window_->simulate_click(id);
    settle();
  }
  const state::AppTabs& tabs() { return root().session.app_tabs; }
  // A space's row: the tree's, or the flat list's until the tree is drawn.
  std::string space_row(const std::string& id) {
    window_->draw();
    return window_->bounds_of("row." + id) ? "row." + id : "space." + id;
  }
};

TEST_F(SidebarWiring, TheSidebarIsDrawnInTheFrameColumn) {
  open(kOneTab);
  window_->draw();
  auto column = window_->bounds_of("sidebar-column");
  auto card = window_->bounds_of("main-card");
  ASSERT_TRUE(column && card);
  ASSERT_TRUE(window_->bounds_of("home"));
  EXPECT_TRUE(column->contains(window_->bounds_of("home")->center()));
  EXPECT_LE(column->right().value, card->left().value);
  EXPECT_TRUE(window_->bounds_of(space_row("s-web"))) << "the listing's spaces are drawn";
}

TEST_F(SidebarWiring, ARowClickedOpensItsPageInTheActiveAppTab) {
  open(kOneTab);
  click("issues");
  EXPECT_EQ(location(), PageLocation(Issues{"active"}));
  EXPECT_EQ(sidebar().open_target, PageLocation(Issues{"active"}));
  ASSERT_EQ(tabs().tabs.size(), 1u);
  EXPECT_EQ(tabs().tabs.front().location.page, SavedPage(saved::Issues{"active"}));
  EXPECT_EQ(state::Session::load(session_path()).pages.at("w-demo"), SavedPage(saved::Issues{"active"}));

  // A tab row (a space row with tabs folds): the workbench of that space, its tab list asked of
  // the hub.
  clear_log();
  click("tab.t-web-1");
  EXPECT_EQ(location(), PageLocation(Space{"s-web"}));
  EXPECT_EQ(tabs().tabs.front().location.page.index(), SavedPage(saved::Space{}).index());
}

TEST_F(SidebarWiring, TheSameRowAgainWithinASecondAndAHalfOpensABackgroundTab) {
  open(kOneTab);
  click("issues");
  t_.advance_clock(std::chrono::milliseconds(1400));
  click("issues");
  ASSERT_EQ(tabs().tabs.size(), 2u);
  EXPECT_EQ(tabs().active, "a");  // in the background
  EXPECT_EQ(tabs().tabs.back().location.page, SavedPage(saved::Issues{"active"}));
  EXPECT_EQ(location(), PageLocation(Issues{"active"}));
  // Later than that it is a first open again: no new tab.
  t_.advance_clock(std::chrono::milliseconds(1600));
  click("issues");
  EXPECT_EQ(tabs().tabs.size(), 2u);
}

TEST_F(SidebarWiring, FoldsSurviveARestart) {
  open(kOneTab);
  root().sidebar.update(t_.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::fold_row(s, "g-product", c); });
  settle();
  EXPECT_EQ(state::Session::load(session_path()).folds.at("w-demo").collapsed, std::vector<std::string>{"g-product"});

  window_.reset();
  root_ = {};
  open();  // the session file as the first root left it
  EXPECT_EQ(sidebar().folded, std::set<std::string>{"g-product"});
}

// A free terminal's row names its folder on hover, and gives way to an open menu.
TEST_F(SidebarWiring, AFreeTerminalRowsTooltipGivesWayToAnOpenMenu) {
  open(kOneTab);
  auto rest_on = [&](const char* id) {
    window_->simulate_mouse_move({gui::px(900), gui::px(900)});
    t_.advance_clock(std::chrono::seconds(1));
    window_->draw();
    window_->simulate_hover(id);
    t_.advance_clock(std::chrono::seconds(2));
    t_.run_until_parked();
    window_->draw();
    return scene_text(*window_).find(no_spaces("/home/demo/scratch")) != std::string::npos;
  };
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("free-terminal-ft-scratch"));
  EXPECT_TRUE(rest_on("free-terminal-ft-scratch"));
  ui::set_menu_open_query([] { return true; });
  EXPECT_FALSE(rest_on("free-terminal-ft-scratch"));
  ui::set_menu_open_query(nullptr);
}

// A mute set elsewhere (the settings page) shows in the footer at once, and its button then
// unmutes.
TEST_F(SidebarWiring, TheMuteButtonFollowsAChangeMadeElsewhere) {
  sounds::Sounds::install(t_.app(), dir_ / "sounds.json");
  open(kOneTab);
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("mute-sounds"));
  t_.app().update([](gui::App& a) { sounds::Sounds::global(a).set_muted(true, a); });
  settle();
  window_->draw();
  window_->simulate_click("mute-sounds");
  settle();
  EXPECT_FALSE(sounds::Sounds::global(t_.app()).prefs.muted) << "the button showed the old state and muted again";
}

}  // namespace
