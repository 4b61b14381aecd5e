// The home, dashboard and overview pages inside the root: the lists the root hands over, a start
// from the composer that becomes an agent tab, and what the root tells the other two pages.
#include <thread>

#include "../app/root_fixture.h"
#include "views/dashboard/page.h"
#include "views/home/page.h"
#include "views/listing/page.h"
#include "views/overview/page.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"

namespace {

using namespace state::page;

class HomeInRoot : public RootTest {
 protected:
  const home::HomePage& home_page() { return root().page.as<app::main_page::Home>()->view.read(t_.app()); }
};

TEST_F(HomeInRoot, TheComposersStartBecomesAnAgentTabInTheChosenSpace) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  ASSERT_TRUE(home_page().loaded);
  ASSERT_FALSE(home_page().groups.empty());
  EXPECT_FALSE(home_page().conversations.empty());
  const std::string target = home_page().groups.front().spaces.front().id;
  root().page.as<app::main_page::Home>()->view.update(t_.app(), [](home::HomePage& p, gui::Context<home::HomePage>& c) {
    p.composer.update(c.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("Write the release notes", ec); });
  });
  settle();
  clear_log();
  window_->draw();
  window_->simulate_click("home-ask");
  for (int i = 0; i < 50 && !requested("POST /api/spaces/" + target + "/tabs"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/spaces/" + target + "/tabs"));
}

TEST_F(HomeInRoot, TheDashboardHearsWhetherItsConversationIsLive) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Dashboard{"db-velocity"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::Dashboard);
  const auto& page = root().page.as<app::main_page::Dashboard>()->view.read(t_.app());
  ASSERT_TRUE(page.dashboard);
  bool listed = false;
  for (const auto& c : sidebar().conversations) listed = listed || (c.id == "c-rate" && !c.ended && !c.finished_at);
  EXPECT_EQ(page.conversation_live, listed);
  EXPECT_EQ(location(), state::PageLocation(Dashboard{"db-velocity"}));
}

TEST_F(HomeInRoot, TheOverviewTakesItsSpaceFromTheSidebar) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Overview{"s-api"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::SpaceOverview);
  const auto& page = root().page.as<app::main_page::SpaceOverview>()->view.read(t_.app());
  ASSERT_TRUE(page.space);
  EXPECT_EQ(page.space->id, "s-api");
  EXPECT_TRUE(page.canvas);
  EXPECT_EQ(location(), state::PageLocation(Overview{"s-api"}));
  // The embedded agents listing holds the space's own agents, under the space's empty-state texts.
  ASSERT_TRUE(page.listing);
  auto listing = page.listing->downcast<listing::ListingPage>();
  ASSERT_TRUE(listing);
  const auto& shown = listing->read(t_.app());
  ASSERT_FALSE(shown.feeds().spaces.empty());
  EXPECT_EQ(shown.feeds().spaces.front().id, "s-api");
  EXPECT_FALSE(shown.feeds().conversations.empty());
  for (const auto& c : shown.feeds().conversations) EXPECT_EQ(c.space_id, "s-api") << c.id;
  ASSERT_TRUE(shown.embedded_texts);
  EXPECT_EQ(shown.embedded_texts->first, "No agent is running in api or its worktrees.");
}

TEST_F(HomeInRoot, TheOverviewsHeaderCarriesItsListingsHistorySwitch) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Overview{"s-api"});
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("agents-history"));
  window_->simulate_click("agents-history");
  settle();
  const auto& page = root().page.as<app::main_page::SpaceOverview>()->view.read(t_.app());
  auto listing = page.listing->downcast<listing::ListingPage>();
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->read(t_.app()).history);
  EXPECT_TRUE(agents_view::read(state::KeyedFile(agents_view::overview_path())).history);
}

TEST_F(HomeInRoot, APullRequestRowOpensItsAddressInTheBrowser) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const auto& lists = home_page().pull_groups;
  std::string url;
  for (const auto& g : lists)
    for (const auto& pr : g.pull_requests)
      if (url.empty() && (pr.status == api::PullRequestStatus::Open || pr.status == api::PullRequestStatus::Draft)) url = pr.url;
  ASSERT_FALSE(url.empty());
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("home-pr-" + url));
  // The section sits under the fold: the user scrolls down to it first.
  window_->simulate_scroll("home-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-600)));
  settle();
  window_->draw();
  const std::size_t before = t_.platform().opened_urls.size();
  window_->simulate_click("home-pr-" + url);
  settle();
  ASSERT_EQ(t_.platform().opened_urls.size(), before + 1);
  EXPECT_EQ(t_.platform().opened_urls.back(), url);
}

TEST_F(HomeInRoot, AWaitingAgentsRowOpensItsSpaceAtItsTab) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const api::ConversationSummary* waiting = nullptr;
  for (const auto& c : home_page().conversations)
    if (!waiting && c.terminal_open && c.activity == api::AgentActivity::Blocked && c.tab) waiting = &c;
  ASSERT_TRUE(waiting);
  const std::string space = waiting->space_id, tab = waiting->tab->id;
  window_->draw();
  window_->simulate_click("home-conversation-" + waiting->id);
  settle();
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().active_tab(), tab);
  EXPECT_EQ(location(), state::PageLocation(Space{space}));
}

}  // namespace
