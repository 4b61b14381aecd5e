// Restoring a workspace's page: shown at once, checked on the hub, replaced by the home page only
// when its item is gone and the user is still there.
#include "root_fixture.h"

namespace {

using namespace state::page;
using state::PageLocation;

// The demo's issue i-1 under another id, archived or not.
// The demo's issue i-1 as the hub answers it, under another id, archived or not.
std::string issue_route(corvex::remote::Connection& hub, const std::string& id, bool archived, int delay_ms = 0) {
  auto answer = hub.request("GET", "/api/issues/i-1", std::nullopt, std::nullopt);
  std::string text = answer ? answer->body : std::string();
  auto replace = [&](const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  replace("\"id\":\"i-1\"", "\"id\":\"" + id + "\"");
  if (archived) replace("\"archivedAt\":null", "\"archivedAt\":1764996400000");
  return R"({"method": "GET", "path": "/api/issues/)" + id + R"(", "delayMs": )" + std::to_string(delay_ms) +
         R"(, "body": )" + text + "}";
}

class Restore : public RootTest {
 protected:
  void restore(const std::string& page) {
    open(session_with_page(page));
    settle();
  }
  void switch_back() {
    sidebar_event(sidebar::WorkspaceChanged{"w-demo"});
    settle();
  }
};

TEST_F(Restore, AGoneOrArchivedIssueGivesWayToHome) {
  struct Case {
    std::string name, route;
  };
  for (const Case& c : {Case{"gone", R"({"method": "GET", "path": "/api/issues/i-9", "status": 404})"},
                        Case{"archived", issue_route(*connection_, "i-9", true)},
                        Case{"refused", R"({"method": "GET", "path": "/api/issues/i-9", "status": 400})"}}) {
    SCOPED_TRACE(c.name);
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(c.route);
    restore(R"({"kind": "issue", "id": "i-9"})");
    switch_back();
    EXPECT_TRUE(requested("GET /api/issues/i-9"));
    EXPECT_EQ(kind(), app::PageKind::Home);
    window_.reset();
  }
}

TEST_F(Restore, APresentIssueOrAnUnclearAnswerKeepsThePage) {
  for (const std::string& r : {issue_route(*connection_, "i-9", false), std::string(R"({"method": "GET", "path": "/api/issues/i-9", "status": 503})")}) {
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(r);
    restore(R"({"kind": "issue", "id": "i-9"})");
    switch_back();
    EXPECT_EQ(location(), PageLocation(Issue{"i-9"}));
    window_.reset();
  }
}

TEST_F(Restore, AVerdictAfterTheUserMovedOnIsDropped) {
  route(issue_route(*connection_, "i-7", true, 300));
  restore(R"({"kind": "issue", "id": "i-7"})");
  sidebar_event(sidebar::WorkspaceChanged{"w-demo"});
  open_item(Graph{});
  settle();
  EXPECT_EQ(location(), PageLocation(Graph{}));
}

TEST_F(Restore, ADocumentOfAnotherWorkspaceGivesWayToHome) {
  restore(R"({"kind": "document", "id": "d-setup"})");
  route(R"({"method": "GET", "path": "/api/documents/d-setup", "body": {"id": "d-setup", "workspaceId": "w-other", "parentId": null, "kind": "document", "title": "T", "links": [], "position": 1, "createdAt": 1, "updatedAt": 1, "content": ""}})");
  switch_back();
  EXPECT_EQ(kind(), app::PageKind::Home);
}

TEST_F(Restore, APullRequestOfASpaceTheListingLacks) {
  restore(R"({"kind": "pullrequest", "space": "s-gone", "number": 3})");
  switch_back();
  EXPECT_EQ(kind(), app::PageKind::Home);

  // A listing that cannot be read keeps the page, at the start as on the switch.
  route(R"({"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-demo"}, "status": 500})");
  restore(R"({"kind": "pullrequest", "space": "s-gone", "number": 3})");
  switch_back();
  EXPECT_EQ(location(), PageLocation(PullRequest{"s-gone", 3}));
}

TEST_F(Restore, APageWithoutAnItemIsNotChecked) {
  restore(R"({"kind": "pipeline"})");
  clear_log();
  switch_back();
  EXPECT_EQ(kind(), app::PageKind::Pipeline);
  // The sidebar's own load and the pipeline page's own loads; nothing that checks an item.
  for (const auto& r : requests())
    EXPECT_TRUE(r.rfind("GET /api/spaces?", 0) == 0 || r == "GET /api/updates" || r.rfind("GET /api/pipeline?", 0) == 0) << r;
}

TEST_F(Restore, ASpacePageShowsHomeFirstThenTheSpace) {
  restore(R"({"kind": "space", "space": "s-api", "tab": null})");
  open_item(Graph{});
  settle();
  // Coming back to the workspace from another one, whose page was the space.
  root().session.pages["w-demo"] = state::saved::Space{"s-api", std::nullopt, std::nullopt};
  std::vector<app::PageKind> seen;
  auto watch = t_.app().observe_entity(root_.id(), [&](gui::App&) { seen.push_back(kind()); });
  switch_back();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), app::PageKind::Home);
  EXPECT_EQ(location(), PageLocation(Space{"s-api"}));
}

}  // namespace

namespace {

// With all workspaces shown the key is "general": an item of any workspace is still there.
TEST_F(Restore, AllWorkspacesCheckOnlyThatTheItemExists) {
  open(R"({"workspace": "general", "pages": {"general": {"kind": "issue", "id": "i-1"}}, "folds": {}})");
  sidebar_event(sidebar::WorkspaceChanged{"general"});
  settle();
  EXPECT_TRUE(requested("GET /api/issues/i-1"));
  EXPECT_EQ(location(), PageLocation(Issue{"i-1"}));
}

// A saved space page waits for the space listing; a page the user opens meanwhile is theirs: the
// listing arriving later does not take them to the workbench, and the page they chose is the one
// the session keeps.
TEST_F(Restore, APageOpenedWhileTheSavedSpaceWaitsForTheListingStays) {
  route(R"({"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-demo"}, "status": 503, "times": 1})");
  restore(R"({"kind": "space", "space": "s-web", "tab": "t-web-2"})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  ASSERT_FALSE(find_space("s-web"));

  click("issues");
  ASSERT_EQ(kind(), app::PageKind::Issues);
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>& c) { me.reload_sidebar(c); });
  settle();
  ASSERT_TRUE(wait_shown("row.s-web"));
  settle();

  EXPECT_EQ(kind(), app::PageKind::Issues);
  auto saved = state::Session::load(session_path()).pages;
  ASSERT_TRUE(saved.count("w-demo"));
  EXPECT_TRUE(std::holds_alternative<state::saved::Issues>(saved.at("w-demo")));
}

}  // namespace
