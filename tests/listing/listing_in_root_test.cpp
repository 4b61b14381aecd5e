// The listing and home pages inside the program: the clicks that ask the root for a page land on
// that page, and the views that share agents-view.json each keep their key in it.
#include <fstream>
#include <functional>
#include <thread>

#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "state/canvas/agents_view.h"
#include "state/canvas/prefs.h"
#include "state/keyed_file.h"
#include "state/pages.h"
#include "views/listing/page.h"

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

// Ctrl-click and middle click open the row's page in a new app tab after the listing, which stays
// in its own tab.
TEST_F(ListingInRoot, CtrlOrMiddleClickOnARowOpensItInANewTab) {
  using Rows = std::vector<std::pair<std::string, state::SavedPage>>;  // a row's id and its page
  struct Case {
    const char* list;
    std::function<Rows(const listing::ListingPage&)> rows;
  };
  const std::vector<Case> cases = {
      {"pulls",
       [](const listing::ListingPage&) {
         return Rows{{"list-pr-https://example.com/demo/web/pull/42", state::saved::PullRequest{"s-web", 42}}};
       }},
      {"documents",
       [](const listing::ListingPage& p) {
         Rows out;
         for (const auto& d : p.feeds().documents) out.emplace_back("list-doc-" + d.id, state::saved::Document{d.id});
         return out;
       }},
      {"agents",
       [](const listing::ListingPage& p) {
         Rows out;
         for (const auto& c : p.feeds().conversations)
           if (c.tab && !c.archived)
             out.emplace_back("list-conversation-" + c.id, state::saved::Space{c.space_id, c.tab->id, std::nullopt});
         for (const auto& a : p.feeds().shell_agents)
           out.emplace_back("list-shell-" + a.pane_id, state::saved::Space{a.space_id, a.tab_id, std::nullopt});
         return out;
       }},
  };
  for (const auto& c : cases) {
    for (auto [button, modifiers] : {std::pair{gui::MouseButton::Left, gui::Modifiers{.control = true}},
                                     std::pair{gui::MouseButton::Middle, gui::Modifiers{}}}) {
      SCOPED_TRACE(std::string(c.list) + (button == gui::MouseButton::Middle ? " middle" : " ctrl"));
      window_.reset();
      root_ = {};
      settle();
      open(session_with_page(std::string(R"({"kind": "list", "list": ")") + c.list + R"("})"));
      ASSERT_EQ(kind(), app::PageKind::Listing);
      ASSERT_TRUE(wait_shown("listing-page"));
      const auto* list = root().page.as<app::main_page::Listing>();
      ASSERT_TRUE(list);
      std::optional<std::pair<std::string, state::SavedPage>> drawn;
      for (int i = 0; i < 100 && !drawn; ++i) {
        for (auto& r : c.rows(list->view.read(t_.app())))
          if (window_->bounds_of(r.first)) {
            drawn = r;
            break;
          }
        if (!drawn) wait_shown("a row of the kind");
      }
      ASSERT_TRUE(drawn) << "no row of " << c.list << " is drawn";
      window_->simulate_click(drawn->first, button, 1, modifiers);
      settle();
      window_->draw();
      const auto& tabs = root().session.app_tabs;
      ASSERT_EQ(tabs.tabs.size(), 2u);
      EXPECT_EQ(tabs.tabs[0].location.page, state::SavedPage(state::saved::List{c.list}));
      // A space's tab records the pane the workbench shows once it opens.
      state::SavedPage shown = tabs.tabs[1].location.page;
      if (auto* space = std::get_if<state::saved::Space>(&static_cast<state::SavedPageVariant&>(shown))) space->pane.reset();
      EXPECT_EQ(shown, drawn->second);
      EXPECT_EQ(tabs.active, tabs.tabs[1].id);
    }
  }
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

// On a hub without a workspace the documents page says so, and offers no New document that
// could not make one.
TEST_F(ListingInRoot, TheDocumentsPageWithoutAWorkspaceSaysSo) {
  route(R"({"path": "/api/workspaces", "body": []})");
  open(R"({"pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Documents});
  settle();
  window_->draw();
  ASSERT_EQ(kind(), app::PageKind::Listing);
  ASSERT_TRUE(wait_shown("listing-page"));
  const std::string shown = scene_text(*window_, "listing-page");
  EXPECT_NE(shown.find("Noworkspace"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Nodocumentsyet"), std::string::npos) << shown;
  EXPECT_FALSE(window_->bounds_of("listing-new-document"));
}

// The pull requests page never says there are none when their load failed: it says so, in plain
// words rather than the JSON reader's.
TEST_F(ListingInRoot, ThePullRequestsPageSaysWhenItCouldNotLoadThem) {
  struct Case {
    const char* route;
    const char* title;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"path": "/api/pull-requests", "body": [{"spaceId": "s-web", "pullRequests": [{"number": 1, "title": "t",
          "url": "u", "status": "reopened", "branch": "b", "updatedAt": 1}]}]})",
       "Thepullrequestscouldnotbeloaded", "Theserver'sanswercouldnotberead."},
      {R"({"path": "/api/pull-requests", "status": 503, "body": {"error": "down for maintenance"}})",
       "Thepullrequestscouldnotbeloaded", "Downformaintenance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    window_.reset();
    root_ = {};
    settle();
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(c.route);
    open(session_with_page(R"({"kind": "list", "list": "pulls"})"));
    ASSERT_EQ(kind(), app::PageKind::Listing);
    ASSERT_TRUE(wait_shown("listing-page"));
    std::string shown;
    for (int i = 0; i < 10 && shown.find(c.title) == std::string::npos; ++i) {
      shown = scene_text(*window_, "listing-page");
      if (shown.find(c.title) == std::string::npos) wait_shown("the answer");
    }
    EXPECT_NE(shown.find(c.title), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Nopullrequests"), std::string::npos) << shown;
  }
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

// Typing into the agents page's search field narrows the rows the user sees to the agents that
// match, the list made off the main thread and swapped in.
TEST_F(ListingInRoot, TypingInTheAgentsSearchNarrowsTheRows) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  const auto* list = root().page.as<app::main_page::Listing>();
  ASSERT_TRUE(list);
  const listing::ListingPage& page = list->view.read(t_.app());
  std::vector<const api::ConversationSummary*> drawn;
  for (const auto& c : page.feeds().conversations)
    if (window_->bounds_of("list-conversation-" + c.id)) drawn.push_back(&c);
  ASSERT_GE(drawn.size(), 2u);
  const api::ConversationSummary* wanted = drawn.front();
  const api::ConversationSummary* other = nullptr;
  for (const auto* c : drawn)
    if (c->title.find(wanted->title) == std::string::npos) other = c;
  ASSERT_TRUE(other);
  ASSERT_TRUE(page.search);
  window_->window().focus(page.search->read(t_.app()).focus_handle());
  window_->simulate_input(wanted->title);
  settle();
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("list-conversation-" + wanted->id));
  EXPECT_FALSE(window_->bounds_of("list-conversation-" + other->id));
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

// While the hub has not listed the spaces, the agents page's canvas says nothing about agents;
// once it has, it shows the spaces' cards.
TEST_F(ListingInRoot, TheAgentsCanvasClaimsNoAgentsBeforeTheSpacesHaveLoaded) {
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "status": 500, "body": {"error": "busy"}})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Agents});
  settle();
  click("agents-view-canvas");
  ASSERT_TRUE(window_->bounds_of("agent-canvas-all"));
  ASSERT_FALSE(window_->bounds_of("canvas-card-space:s-web"));
  EXPECT_EQ(scene_text(*window_).find(no_spaces("No agents running")), std::string::npos);
  control("DELETE", "/__fixture/routes", std::nullopt);
  sidebar().request_reload();
  EXPECT_TRUE(wait_shown("canvas-card-space:s-web"));
}

}  // namespace

namespace {

// An agents list the hub answers but that cannot be read leaves the page without rows: it says
// that the agents could not be loaded, not that none runs, live and in the history alike, and
// shows them once an answer reads again.
TEST_F(ListingInRoot, AnUnreadableAgentsListIsNotShownAsNoAgents) {
  route(R"({"path": "/api/conversations", "body": [{"id": "c-x"}]})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  auto shown = [&] { return no_spaces(scene_text(*window_)); };
  EXPECT_EQ(shown().find(no_spaces("No agents running")), std::string::npos);
  EXPECT_NE(shown().find(no_spaces("The agents could not be loaded")), std::string::npos);
  // In the user's words, not the JSON reader's ("missing field `seat` at line 1 column 12").
  EXPECT_NE(shown().find(no_spaces("The server's answer could not be read.")), std::string::npos);
  EXPECT_EQ(shown().find("missingfield"), std::string::npos);
  const auto* list = root().page.as<app::main_page::Listing>();
  ASSERT_TRUE(list);
  click("agents-history");
  for (int i = 0; i < 200 && list->view.read(t_.app()).history_loads == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  window_->draw();
  EXPECT_EQ(shown().find(no_spaces("No agents yet")), std::string::npos);
  EXPECT_NE(shown().find(no_spaces("The agents could not be loaded")), std::string::npos);
  EXPECT_EQ(shown().find("missingfield"), std::string::npos);
  click("agents-history");
  control("DELETE", "/__fixture/routes", std::nullopt);
  sidebar().request_reload();
  EXPECT_TRUE(wait_shown("list-conversation-c-login"));
  EXPECT_EQ(shown().find(no_spaces("could not be loaded")), std::string::npos);
}

// The conversations and pull requests pages: a hub that fails to list them is not worded as none.
TEST_F(ListingInRoot, AFailedListIsNotShownAsAnEmptyOne) {
  struct Case {
    const char* path;
    state::SidebarSection section;
    const char* empty;
    const char* failed;
  };
  for (const Case& c : {Case{"/api/conversations", state::SidebarSection::Conversations, "No conversations yet",
                             "The conversations could not be loaded"},
                        Case{"/api/pull-requests", state::SidebarSection::Pulls, "No pull requests",
                             "The pull requests could not be loaded"}}) {
    SCOPED_TRACE(c.path);
    window_.reset();
    root_ = {};
    settle();
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(std::string(R"({"path": ")") + c.path + R"(", "status": 500, "body": {"error": "boom"}})");
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    open_item(List{c.section});
    settle();
    window_->draw();
    const std::string shown = no_spaces(scene_text(*window_));
    EXPECT_EQ(shown.find(no_spaces(c.empty)), std::string::npos) << shown;
    EXPECT_NE(shown.find(no_spaces(c.failed)), std::string::npos) << shown;
  }
}

// The "Running agents" canvas keeps its arrangement in canvas.json under the scope "all": a
// layout stored there is the one it opens on, and the one it writes back.
TEST_F(ListingInRoot, TheAgentsCanvasUsesTheLayoutStoredForAllAgents) {
  const auto file = canvas_prefs::path();
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << R"({"layouts": {"all": "columns"}})";
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(List{state::SidebarSection::Agents});
  settle();
  click("agents-view-canvas");
  EXPECT_TRUE(wait_shown("canvas-column-blocked"));
  click("canvas-layout-tree");
  t_.run_until_parked();
  const canvas_prefs::CanvasPrefs saved = canvas_prefs::load(file);
  EXPECT_EQ(saved.layouts, (std::map<std::string, std::string>{{"all", "tree"}}));
}

}  // namespace
