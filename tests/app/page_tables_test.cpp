// What the root copies out of the sidebar for the page it shows: the tables themselves on a
// sidebar state built by hand, and what each page receives over the demo hub.
#include "views/settings/workspace_page.h"
#include "root_fixture.h"
#include "views/checks/pipeline.h"
#include "views/home/page.h"
#include "views/issues/page.h"
#include "views/settings/rows.h"
#include "views/sidebar/app_tables.h"

namespace {

namespace tables = sidebar::app_tables;

// Checks the tables on two levels. First a sidebar is filled by hand and the table functions are
// called on it directly, so the expected pictures, outlines and names follow from the few spaces
// built here. Then pages are opened through the root, and what each view holds is compared with
// the live sidebar or the demo workspace's known values. Those tests call open() before
// open_item(), since a page takes its tables from a sidebar that must already be filled.
api::SpaceSummary space(std::string id, std::string name, std::optional<std::string> icon = std::nullopt) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.icon = std::move(icon);
  return s;
}

class TablesOfASidebar : public ::testing::Test {
 protected:
  // The listing has three top-level spaces, s-web, s-docs and s-plain, with s-api under s-web and
  // s-deep under s-api. The fields are assigned directly, so no test on this fixture waits for a
  // hub.
  TablesOfASidebar()
      : bar_(api::ApiClient(corvex::remote::Connection::create(corvex::remote::Host::local("http://127.0.0.1:9"))),
             std::string("w1"), std::nullopt) {
    api::SpaceSummary web = space("s-web", "web", "globe");
    api::SpaceSummary api_child = space("s-api", "api", "cog");
    api_child.children.push_back(space("s-deep", "deep", "leaf"));
    // push_back copies, so s-deep has to be inside api_child before this line; web in turn must be
    // complete before the listing copies it.
    web.children.push_back(api_child);
    api::SpaceListing listing;
    listing.ungrouped = {web, space("s-docs", "docs", "book"), space("s-plain", "plain")};
    bar_.listing = listing;
    bar_.workspaces = {api::WorkspaceSummary{"w1", "One", 3, std::nullopt, std::nullopt},
                       api::WorkspaceSummary{"w2", "Two", 0, std::string("star"), std::nullopt}};
    // The pictures and icon texts are set so that each top-level space differs: s-web has both,
    // s-docs only an icon text, s-plain only a picture. A handle needs both, which is why s-docs
    // and s-plain get none below.
    bar_.pictures["s-web"] = sidebar::Picture{"globe.png", api::Image{"image/png", "web-bytes"}};
    bar_.pictures["s-plain"] = sidebar::Picture{"plain.png", api::Image{"image/png", "plain-bytes"}};
  }
  sidebar::Sidebar bar_;
};

TEST_F(TablesOfASidebar, RowHandlesComeFromTheSpaceOrItsNearestAncestor) {
  std::unordered_map<std::string, sidebar::RowHandle> handles;
  const auto& top = bar_.listing->ungrouped;
  // Five spaces go in, the s-web chain spelled out level by level; three handles come out, because
  // s-docs and s-plain drop away.
  std::vector<api::SpaceSummary> spaces = {top[0], top[0].children[0], top[0].children[0].children[0], top[1], top[2]};
  tables::insert_row_handles(bar_, spaces, handles);
  // The children take their parent's picture; docs has none on its way; plain has no icon text.
  ASSERT_EQ(handles.size(), 3u);
  for (const char* id : {"s-web", "s-api", "s-deep"}) {
    ASSERT_TRUE(handles.count(id)) << id;
    EXPECT_EQ(handles.at(id)->bytes, "web-bytes") << id;
  }
  // The copy outlives the sidebar's own picture.
  bar_.pictures.clear();
  EXPECT_EQ(handles.at("s-web")->bytes, "web-bytes");
}

TEST_F(TablesOfASidebar, OutlinesWalkChildrenDepthFirstAndEntriesNameOnlyKnownWorkspaces) {
  std::vector<sidebar::SpaceOutline> outline;
  // Five spaces give three outlines: nested spaces become entries of their top-level ancestor's
  // outline, not outlines of their own.
  tables::append_space_outlines(bar_, bar_.listing->ungrouped, outline);
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].id, "s-web");
  std::vector<std::pair<std::string, unsigned>> walked;
  // Depth counts from the top-level space itself, which is the first entry at 0, so s-deep two
  // levels down has 2.
  for (const auto& e : outline[0].entries) walked.emplace_back(e.id, e.depth);
  EXPECT_EQ(walked, (std::vector<std::pair<std::string, unsigned>>{{"s-web", 0}, {"s-api", 1}, {"s-deep", 2}}));
  EXPECT_TRUE(outline[0].entries[0].row);
  EXPECT_FALSE(outline[0].entries[1].row);  // an entry draws its own picture only

  EXPECT_TRUE(sidebar::workspace_entry(bar_, "w2").known);
  EXPECT_EQ(sidebar::workspace_entry(bar_, "w2").icon, "star");
  // An id missing from the workspace list gives an entry with known false and an empty name;
  // callers must test known before showing it.
  EXPECT_FALSE(sidebar::workspace_entry(bar_, "gone").known);
  EXPECT_TRUE(sidebar::workspace_entry(bar_, "gone").name.empty());
}

using namespace state::page;

// Adds nothing to RootTest; it only gives these tests a suite name of their own.
class PageTablesOnTheRoot : public RootTest {};

TEST_F(PageTablesOnTheRoot, EachPageTakesItsTablesFromTheSidebar) {
  open();
  // Without this guard the comparisons with the sidebar further down could hold merely because
  // both sides are empty.
  ASSERT_FALSE(sidebar().workspaces.empty());

  open_item(Settings{"w-demo"});
  ASSERT_EQ(kind(), app::PageKind::Settings);
  {
    // The workspace settings page takes its workspace from the sidebar's list.
    const auto& settings = root().page.as<app::main_page::Settings>()->view.read(t_.app());
    EXPECT_TRUE(settings.workspaces_loaded);
    ASSERT_TRUE(settings.workspace);
    EXPECT_EQ(settings.workspace->id, "w-demo");
    EXPECT_EQ(settings.workspace->name, "Demo workspace");
    std::optional<std::string> other;
    // Works out the expected value as the first listed workspace that is not the one shown. With a
    // single workspace it stays nullopt, and the page must then hold nullopt too.
    for (const auto& w : sidebar().workspaces)
      if (w.id != "w-demo" && !other) other = w.id;
    EXPECT_EQ(settings.other_workspace_id, other);
  }

  open_item(Home{});
  ASSERT_EQ(kind(), app::PageKind::Home);
  std::size_t shown = 0;
  // Counts with the sidebar's own walk, so the expected number follows the demo data instead of
  // being written here.
  sidebar::for_each_space(sidebar(), [&](const api::SpaceSummary&) { ++shown; });
  const home::HomePage& home = root().page.as<app::main_page::Home>()->view.read(t_.app());
  std::size_t grouped = 0;
  for (const auto& g : home.groups) grouped += g.spaces.size();
  // Rules out a match of 0 with 0 in the next check, where the group sizes are summed.
  EXPECT_FALSE(home.groups.empty());
  EXPECT_EQ(grouped, shown);  // every shown space once, children included
  EXPECT_EQ(home.spaces.size(), shown);
  EXPECT_EQ(home.conversations.size(), sidebar().conversations.size());
  EXPECT_TRUE(home.loaded);

  open_item(Pipeline{});
  ASSERT_EQ(kind(), app::PageKind::Pipeline);
  ASSERT_FALSE(sidebar().conversations.empty());
  const auto& first = sidebar().conversations.front();
  const auto* pipeline = root().page.as<app::main_page::Pipeline>();
  // as() returns a pointer, so the test stops here instead of dereferencing null if the page is of
  // another type.
  ASSERT_TRUE(pipeline);
  const auto& titles = pipeline->view.read(t_.app()).conversations;
  // The table is keyed by conversation id; count() comes first because at() throws for a missing
  // key.
  ASSERT_TRUE(titles.count(first.id));
  EXPECT_EQ(titles.at(first.id).title, first.title);
  EXPECT_EQ(pipeline->view.read(t_.app()).workspace, std::optional<std::string>("w-demo"));

  open_item(Issues{"active"});
  ASSERT_EQ(kind(), app::PageKind::Issues);
  const auto* issues_page = root().page.as<app::main_page::Issues>();
  ASSERT_TRUE(issues_page);
  const IssuesPage& issues = issues_page->view.read(t_.app());
  // The names are tested for presence before they are dereferenced; the ids in workspace_ids are a
  // separate field, checked on its own below.
  ASSERT_TRUE(issues.workspaces && issues.workspaces->count("w-demo"));
  EXPECT_EQ(issues.workspaces->at("w-demo"), "Demo workspace");
  EXPECT_TRUE(issues.workspace_ids.count("w-demo"));
}

}  // namespace

namespace {

// The setting picked in the sidebar's settings search is the one its page reveals; opening a
// whole settings page ends the reveal.
TEST_F(PageTablesOnTheRoot, ASettingPickedInTheSearchIsRevealedOnItsPage) {
  open();
  // Sets by hand what a pick in the settings search leaves behind; opening the page has to take it
  // over.
  sidebar().settings_row_highlight = "Relay";
  open_item(AppSettings{state::AppSettingsSection::Hosts});
  // The pending pick is used up by the opening, so the next settings page opened finds none and
  // the reveal ends there.
  EXPECT_FALSE(sidebar().settings_row_highlight);
  EXPECT_TRUE(settings::row_highlight("Relay", true, t_.app().now()));
  open_item(AppSettings{state::AppSettingsSection::General});
  EXPECT_FALSE(settings::row_highlight("Relay", true, t_.app().now()));
}

}  // namespace

namespace {

// The workspace's downloaded icon shows on its settings page as in the sidebar's switcher.
TEST_F(PageTablesOnTheRoot, TheSettingsPageDrawsTheWorkspacesDownloadedIcon) {
  // Both routes are in place before open(), because the picture is expected in the sidebar
  // straight after it. The icon field of the first answer is the path that the second one serves.
  route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4,
                                                "icon": "/api/workspaces/w-demo/icon"}]})");
  route(R"({"path": "/api/workspaces/w-demo/icon", "contentType": "image/png", "base64":
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="})");
  open();
  // Workspace pictures share the map with those of spaces; the "workspace:" prefix keeps their
  // keys apart from bare space ids such as "s-web".
  ASSERT_TRUE(sidebar().pictures.count("workspace:w-demo"));
  open_item(Settings{"w-demo"});
  ASSERT_EQ(kind(), app::PageKind::Settings);
  const auto& page = root().page.as<app::main_page::Settings>()->view.read(t_.app());
  ASSERT_TRUE(page.picture);
  EXPECT_EQ(page.picture->content_type, "image/png");
}

}  // namespace
