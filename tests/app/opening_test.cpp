// Locating and opening items: which opens ask the hub, and that only the answer to the latest
// request is applied; revealing a space that the sidebar lists only later.
#include "root_fixture.h"

namespace {

using namespace state::page;
using state::PageLocation;

// The id and workspace are pasted into the JSON unescaped, so pass only plain ids without quotes
// or backslashes.
std::string document_route(const std::string& id, const std::string& workspace) {
  return R"({"method": "GET", "path": "/api/documents/)" + id + R"(", "body": {"id": ")" + id +
         R"(", "workspaceId": ")" + workspace +
         R"(", "parentId": null, "kind": "document", "title": "T", "links": [], "position": 1, "createdAt": 1, "updatedAt": 1, "content": ""}})";
}
// The answer names only the workspace. A positive delay_ms holds it back, which lets a test make
// an earlier request answer after a later one.
std::string locate_route(const std::string& kind, const std::string& id, const std::string& workspace, int delay_ms) {
  return R"({"method": "GET", "path": "/api/locate/)" + kind + "/" + id + R"(", "delayMs": )" +
         std::to_string(delay_ms) + R"(, "body": {"workspaceId": ")" + workspace + R"("}})";
}

class Opening : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    // The sidebar shows only workspaces the hub lists.
    route(R"({"method": "GET", "path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo"},
             {"id": "w-b", "name": "B"}, {"id": "w-c", "name": "C"}]})");
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    // Requests made while the root opens are dropped from the log, so each test sees only what
    // follows.
    clear_log();
  }
  int locates() {
    int n = 0;
    for (const auto& r : requests()) n += r.rfind("GET /api/locate/", 0) == 0;
    return n;
  }
};

TEST_F(Opening, ItemsTheSidebarAlreadyPlacesOpenWithoutAsking) {
  for (PageLocation location : {PageLocation(Overview{"s-api"}), PageLocation(PullRequest{"s-web", 42}),
                                PageLocation(Space{"s-web-fix"}), PageLocation(Graph{})}) {
    open_item(location);
    settle();
  }
  EXPECT_EQ(locates(), 0);
  EXPECT_EQ(location(), PageLocation(Graph{}));
}

TEST_F(Opening, AllWorkspacesOpensAtOnce) {
  sidebar().all_workspaces = true;
  open_item(Document{"d-setup"});
  EXPECT_EQ(location(), PageLocation(Document{"d-setup"}));  // before any answer
  settle();
  EXPECT_EQ(locates(), 0);
}

TEST_F(Opening, TheGraphOfAllWorkspacesJoinsEachOfThem) {
  sidebar().all_workspaces = true;
  // SetUp listed three workspaces; two remain here under fixed ids. The log is cleared after the
  // change so that earlier requests can't satisfy the check.
  sidebar().workspaces.resize(2);
  sidebar().workspaces[0].id = "w-demo";
  sidebar().workspaces[1].id = "w-other";
  clear_log();
  open_item(Graph{});
  settle();
  for (const auto& w : sidebar().workspaces) EXPECT_TRUE(requested("GET /api/graph?workspace=" + w.id)) << w.id;
}

TEST_F(Opening, DocumentsFoldersAndIssuesAreLocatedInTheirWorkspace) {
  open_item(Folder{"d-guides"});
  // This must be read before settle: the page waits here while its locate request is out, and is
  // gone once the answer is applied.
  EXPECT_TRUE(root().deferred_page);
  settle();
  EXPECT_TRUE(requested("GET /api/locate/document/d-guides"));
  // The demo locates everything in the workspace shown: the page opens there.
  EXPECT_EQ(location(), PageLocation(Folder{"d-guides"}));
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
  EXPECT_FALSE(root().deferred_page);
}

TEST_F(Opening, OnlyTheLatestOfTwoQuickOpensSwitchesTheWorkspace) {
  // The first open's answer is held back 400 ms and the second's is not, so the answers come in
  // the reverse order of the requests. Applying both would end in w-b with d-slow.
  route(locate_route("document", "d-slow", "w-b", 400));
  route(locate_route("document", "d-fast", "w-c", 0));
  route(document_route("d-fast", "w-c"));
  open_item(Document{"d-slow"});
  open_item(Document{"d-fast"});
  settle();
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-c"));
  EXPECT_EQ(location(), PageLocation(Document{"d-fast"}));
  EXPECT_EQ(root().session.workspace, std::optional<std::string>("w-c"));
  // The final workspace alone would not reveal a short detour through w-b; a page remembered for
  // it would.
  EXPECT_EQ(root().session.pages.count("w-b"), 0u);
}

TEST_F(Opening, APageShownMeanwhileDropsTheLocateAnswer) {
  route(locate_route("issue", "i-5", "w-b", 300));
  open_item(Issue{"i-5"});
  // The graph sends no locate request, so no newer answer replaces the one for i-5. Showing the
  // page must itself make that answer stale, or the sidebar would move to w-b.
  open_item(Graph{});
  settle();
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
}

TEST_F(Opening, AFailedLocateOpensInTheWorkspaceShown) {
  route(R"({"method": "GET", "path": "/api/locate/issue/i-4", "status": 500})");
  open_item(Issue{"i-4"});
  settle();
  EXPECT_EQ(location(), PageLocation(Issue{"i-4"}));
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
}

TEST_F(Opening, ASpaceListedLaterIsRevealedAtTheNextLook) {
  std::uint32_t wakes = root().sidebar_reloads;
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.reveal_when_listed("s-new", std::string("t-1"), std::nullopt, std::nullopt, w, c);
  });
  settle();
  // Thirteen looks pass the tenth, which reloads the sidebar, but stay short of the twentieth,
  // which would reload it again.
  for (int i = 0; i < 13; ++i) {
    t_.advance_clock(app::CorvexApp::kLookInterval);
    settle();
  }
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(root().sidebar_reloads, wakes + 2);  // at the start and at the tenth look
  api::SpaceSummary fresh;
  fresh.id = "s-new";
  fresh.name = "new";
  sidebar().listing->ungrouped.push_back(fresh);
  t_.advance_clock(app::CorvexApp::kLookInterval);
  settle();
  EXPECT_EQ(location(), PageLocation(Space{"s-new"}));
  EXPECT_EQ(workbench().space().id, "s-new");
}

TEST_F(Opening, ASpaceNeverListedEndsTheWaitAfterFortyLooks) {
  std::uint32_t wakes = root().sidebar_reloads;
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.reveal_when_listed("s-never", std::nullopt, std::nullopt, std::nullopt, w, c);
  });
  // Sixty intervals run well past the limit. Reloads at the start and at looks 10, 20, 30 and 40
  // make 5; looking on to 60 would make 7.
  for (int i = 0; i < 60; ++i) {
    t_.advance_clock(app::CorvexApp::kLookInterval);
    settle();
  }
  EXPECT_EQ(root().sidebar_reloads, wakes + 5);
  EXPECT_EQ(kind(), app::PageKind::Home);
}

}  // namespace

namespace {

TEST_F(Opening, ASpaceOfAnotherWorkspaceOpensThereOnceTheSidebarListsIt) {
  auto listing = connection_->request("GET", "/api/spaces?workspace=w-demo", std::nullopt, std::nullopt);
  std::string body = listing->body;
  // The quotes in the pattern keep longer ids that begin with s-api untouched. Both strings are 7
  // characters, and as the replacement no longer matches, searching again from the same position
  // moves on.
  for (std::size_t at = body.find("\"s-api\""); at != std::string::npos; at = body.find("\"s-api\"", at))
    body.replace(at, 7, "\"s-far\"");
  // The s-far entry exists only in the listing of w-b, so the sidebar has to switch there and load
  // it before the space can be shown.
  route(R"({"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-b"}, "body": )" + body + "}");
  route(locate_route("space", "s-far", "w-b", 0));
  open_item(Space{"s-far"});
  settle();
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-b"));
  EXPECT_EQ(location(), PageLocation(Space{"s-far"}));
  EXPECT_EQ(root().session.workspace, std::optional<std::string>("w-b"));
}

TEST_F(Opening, TheSessionFileEndsWithTheNewestRecord) {
  // Nothing settles between the thirty changes, so their saves follow closely; an older record
  // written last would leave another row in the file.
  for (int i = 0; i < 30; ++i) {
    sidebar().folded = {"row-" + std::to_string(i)};
    sidebar_event(sidebar::FoldsChanged{});
  }
  settle();
  EXPECT_EQ(state::Session::load(session_path()).folds.at("w-demo").collapsed, std::vector<std::string>{"row-29"});
}

}  // namespace

namespace {

TEST_F(Opening, APanesFolderMadeASpaceOpensOnceTheSidebarListsIt) {
  route(R"({"method": "POST", "path": "/api/tabs/t-web-3/panes/p-web-tests/space", "body": {"id": "s-new"}})");
  route(locate_route("space", "s-new", "w-demo", 0));
  // The listing the sidebar loads next holds the new space.
  auto listing = connection_->request("GET", "/api/spaces?workspace=w-demo", std::nullopt, std::nullopt);
  std::string body = listing->body;
  for (std::size_t at = body.find("\"s-api\""); at != std::string::npos; at = body.find("\"s-api\"", at))
    body.replace(at, 7, "\"s-new\"");
  with([](app::CorvexApp& me, gui::Window&, gui::Context<app::CorvexApp>& c) {
    me.open_space_in_sidebar("s-web", std::string("t-web-3"), std::nullopt, std::nullopt, c);
  });
  settle();
  ASSERT_EQ(location(), PageLocation(Space{"s-web"}));
  // Installed only after s-web is shown: had the sidebar loaded this listing earlier, s-new would
  // already be listed and there would be nothing to wait for.
  route(R"({"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-demo"}, "body": )" + body + "}");

  window_->simulate_click("pane-header-p-web-tests", gui::MouseButton::Right);
  click("menu-item-split-menu-space");
  for (int i = 0; i < 40 && location() != PageLocation(Space{"s-new"}); ++i) {
    // The looks follow the test clock while the hub's answers take real time, so each round moves
    // both. The loop ends early once the space is shown.
    t_.advance_clock(app::CorvexApp::kLookInterval);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/tabs/t-web-3/panes/p-web-tests/space"));
  EXPECT_EQ(location(), PageLocation(Space{"s-new"}));
  EXPECT_EQ(sidebar().open_target, PageLocation(Space{"s-new"}));
}

}  // namespace
