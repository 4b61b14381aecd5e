// A window starts on its active app tab's page. The home page shown until that page is up is only
// passed through: the tab keeps its place and its history starts at its own page. Afterwards
// every change of the sidebar records the page shown, so the tab follows the sidebar's data.
#include "root_fixture.h"

namespace {

using namespace state::page;
using state::PageLocation;

// Tab "a" on `page` (active) and tab "b" on the home page; the session keeps no page for the workspace.
std::string two_tabs_on(const std::string& page) {
  return R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": )" +
         page + R"(}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "home"}}}], "active": "a"}})";
}

class StartRestore : public RootTest {
 protected:
  const state::AppTab& tab(const std::vector<state::AppTab>& tabs, const std::string& id) {
    for (const auto& t : tabs)
      if (t.id == id) return t;
    throw std::runtime_error("no tab " + id);
  }
  const state::AppTab& tab(const std::string& id) { return tab(root().session.app_tabs.tabs, id); }
  api::SpaceSummary& listed_space(const std::string& id) {
    auto& listing = *sidebar().listing;
    for (auto& s : listing.ungrouped)
      if (s.id == id) return s;
    for (auto& g : listing.groups)
      for (auto& s : g.spaces)
        if (s.id == id) return s;
    throw std::runtime_error("space not listed: " + id);
  }
};

TEST_F(StartRestore, TheActiveTabKeepsItsPlaceThroughTheStart) {
  struct Case {
    std::string name, page;
    PageLocation shown;
  };
  for (const Case& c : {Case{"graph", R"({"kind": "graph"})", Graph{}},
                        Case{"an issue found on the hub first", R"({"kind": "issue", "id": "i-1"})", Issue{"i-1"}},
                        Case{"a space the sidebar opens once listed", R"({"kind": "space", "space": "s-api", "tab": "t-api-2"})",
                             Space{"s-api"}}}) {
    SCOPED_TRACE(c.name);
    open(two_tabs_on(c.page));
    EXPECT_EQ(location(), c.shown);
    EXPECT_FALSE(root().restore_guard);
    state::SavedPage shown = *root().current_saved_page(t_.app());
    const state::AppTab& a = tab("a");
    if (const auto* space = std::get_if<state::saved::Space>(&a.location.page)) {
      EXPECT_EQ(space->space, "s-api");
      EXPECT_EQ(space->tab, std::optional<std::string>("t-api-2"));
    } else {
      EXPECT_EQ(state::SavedPage::from_page(c.shown), std::optional<state::SavedPage>(a.location.page));
    }
    EXPECT_EQ(a.location.page, shown);
    EXPECT_EQ(tab("b").location.page, state::SavedPage(state::saved::Home{}));
    // The home page never entered the tab's history.
    const state::TabHistory& history = root().histories.at("a");
    EXPECT_TRUE(history.back().empty());
    ASSERT_TRUE(history.current());
    EXPECT_EQ(history.current()->entry.page, shown);
    // The file holds the tab's page, also as the workspace's page.
    state::Session saved = state::Session::load(session_path());
    EXPECT_EQ(tab(saved.app_tabs.tabs, "a").location.page, shown);
    EXPECT_EQ(saved.pages["w-demo"], shown);
    window_.reset();
  }
}

TEST_F(StartRestore, ASpaceTheListingLacksEndsTheRestoreOnTheHomePage) {
  open(two_tabs_on(R"({"kind": "space", "space": "s-gone", "tab": null})"));
  EXPECT_EQ(kind(), app::PageKind::Home);
  EXPECT_FALSE(root().restore_guard);
  // Not three seconds later: the tab shows the page the window shows.
  EXPECT_EQ(tab("a").location.page, state::SavedPage(state::saved::Home{}));
}

TEST_F(StartRestore, ASidebarChangeGivesTheTabItsNewTitle) {
  open(two_tabs_on(R"({"kind": "overview", "space": "s-api"})"));
  ASSERT_EQ(location(), PageLocation(Overview{"s-api"}));
  EXPECT_EQ(tab("a").title, "api \u00b7 Overview");
  listed_space("s-api").name = "gateway";
  notify_sidebar();
  EXPECT_EQ(tab("a").title, "gateway \u00b7 Overview");
  EXPECT_EQ(tab(state::Session::load(session_path()).app_tabs.tabs, "a").title, "gateway \u00b7 Overview");
  // A change that leaves the page and its title as they were writes nothing.
  std::filesystem::remove(session_path());
  notify_sidebar();
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

}  // namespace

namespace {

// The change that moves the sidebar to another workspace comes before that workspace's page is
// back: the page still shown is the old workspace's and is not recorded under the new key.
TEST_F(StartRestore, AWorkspaceSwitchBringsBackThatWorkspacesPage) {
  open(R"({"workspace": "w-demo", "pages": {"w-demo": {"kind": "graph"}, "general": {"kind": "pipeline"}}, "folds": {}})");
  ASSERT_EQ(location(), PageLocation(Graph{}));
  auto switch_to = [&](std::optional<std::string> workspace) {
    root().sidebar.update(t_.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      c.notify();  // a change of the same turn, ahead of the switch
      if (workspace) s.switch_workspace(*workspace, c);
      else s.show_all_workspaces(c);
    });
    settle();
  };
  switch_to(std::nullopt);
  EXPECT_EQ(location(), PageLocation(Pipeline{}));
  EXPECT_EQ(root().session.pages.at("w-demo"), state::SavedPage(state::saved::Graph{}));
  switch_to("w-demo");
  EXPECT_EQ(location(), PageLocation(Graph{}));
  EXPECT_EQ(root().session.pages.at("general"), state::SavedPage(state::saved::Pipeline{}));
}

}  // namespace

namespace {

// The page a window starts on is checked on the hub like the page of a workspace switch: an item
// the hub no longer has gives way to the home page instead of a page that says it does not exist.
TEST_F(StartRestore, AnItemTheHubNoLongerHasStartsOnTheHomePage) {
  auto archived_i1 = [&] {
    auto answer = connection_->request("GET", "/api/issues/i-1", std::nullopt, std::nullopt);
    std::string text = answer ? answer->body : std::string();
    auto at = text.find("\"archivedAt\":null");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, 17, "\"archivedAt\":1764996400000");
    return R"({"method": "GET", "path": "/api/issues/i-1", "body": )" + text + "}";
  };
  struct Case {
    std::string name, page;
    std::vector<std::string> routes;
  };
  for (const Case& c : {Case{"a deleted issue", R"({"kind": "issue", "id": "i-9"})",
                             {R"({"method": "GET", "path": "/api/issues/i-9", "status": 404})"}},
                        Case{"an archived issue", R"({"kind": "issue", "id": "i-1"})", {archived_i1()}},
                        Case{"a deleted document", R"({"kind": "document", "id": "d-gone"})",
                             {R"({"method": "GET", "path": "/api/documents/d-gone", "status": 404})"}},
                        Case{"a pull request of a space the hub cannot place", R"({"kind": "pullrequest", "space": "s-gone", "number": 3})",
                             {R"({"method": "GET", "path": "/api/locate/space/s-gone", "status": 404})"}},
                        Case{"an overview of a space its workspace no longer lists", R"({"kind": "overview", "space": "s-gone"})", {}}}) {
    SCOPED_TRACE(c.name);
    control("DELETE", "/__fixture/routes", std::nullopt);
    for (const auto& r : c.routes) route(r);
    open(session_with_page(c.page));
    EXPECT_EQ(kind(), app::PageKind::Home);
    EXPECT_EQ(state::Session::load(session_path()).pages["w-demo"], state::SavedPage(state::saved::Home{}));
    window_.reset();
  }
}

TEST_F(StartRestore, AnIssueTheHubFilesElsewhereIsNotTakenForGone) {
  // The issue answers with another workspace while the locate call places it here: where it opens
  // is the locate call's to say, and the start's check only asks whether it still exists.
  auto answer = connection_->request("GET", "/api/issues/i-1", std::nullopt, std::nullopt);
  ASSERT_TRUE(answer);
  std::string text = answer->body;
  auto at = text.find("\"workspaceId\":\"w-demo\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 22, "\"workspaceId\":\"w-old\"");
  route(R"({"method": "GET", "path": "/api/issues/i-1", "body": )" + text + "}");
  open(session_with_page(R"({"kind": "issue", "id": "i-1"})"));
  EXPECT_TRUE(requested("GET /api/issues/i-1"));
  EXPECT_EQ(location(), PageLocation(Issue{"i-1"}));
}

}  // namespace
