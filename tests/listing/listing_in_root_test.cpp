// The listing and home pages inside the program: the clicks that ask the root for a page land on
// that page, and the views that share agents-view.json each keep their key in it.
#include <thread>

#include "../app/root_fixture.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "state/pages.h"

namespace {

using namespace state::page;

using ListingInRoot = RootTest;

TEST_F(ListingInRoot, APullRequestRowOpensItsPage) {
  open(session_with_page(R"({"kind": "list", "list": "pulls"})"));
  ASSERT_EQ(kind(), app::PageKind::Listing);
  click("list-pr-https://example.com/demo/web/pull/42");
  EXPECT_EQ(kind(), app::PageKind::PullRequest);
  EXPECT_EQ(location(), state::PageLocation(PullRequest{"s-web", 42}));
}

TEST_F(ListingInRoot, TheHomeSectionsViewAllOpensItsListing) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  window_->simulate_scroll("home-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-900)));
  settle();
  window_->draw();
  click("home-all-Recent documents");
  EXPECT_EQ(kind(), app::PageKind::Listing);
  EXPECT_EQ(location(), state::PageLocation(List{state::SidebarSection::Documents}));
}

TEST_F(ListingInRoot, TheOverviewsSpaceLinkOpensTheSpace) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Overview{"s-web"});
  settle();
  window_->draw();
  click("crumb-0-web");
  EXPECT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(location(), state::PageLocation(Space{"s-web"}));
}

// The agents page and its board each set their own key through the file's one store, and every
// key is there for the next start.
TEST_F(ListingInRoot, ThePageAndItsBoardWriteAgentsViewInTurnAndBothSurvive) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  click("agents-history");
  click("agents-view-kanban");
  click("kanban-lanes");
  click("agents-view-list");
  click("agents-view-kanban");
  t_.run_until_parked();
  const agents_view::AgentsViewPrefs next_start = agents_view::read(state::KeyedFile(agents_view::path()));
  EXPECT_TRUE(next_start.history);
  EXPECT_TRUE(next_start.lanes);
  EXPECT_EQ(next_start.view, agents_view::AgentsView::Kanban);
}

}  // namespace
