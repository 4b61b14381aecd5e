// The page factory and the page switch: every location's page, what it reports and saves, the
// pages reused in place, the settings return page and the pending pull request request.
#include "root_fixture.h"
#include "views/checks/checks_pane.h"
#include "views/pull_request/page.h"
#include "views/app/assembly.h"
#include "views/settings/app_settings_page.h"
#include "state/changes.h"

namespace {

using namespace state::page;
using state::PageLocation;
using state::SavedPage;
namespace saved = state::saved;

class Factory : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  }
  void open_page(PageLocation location) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.open_page(location, w, c); });
    settle();
  }
  gui::EntityId page_id() { return root().page.view_id(); }
};

TEST_F(Factory, EveryLocationBuildsItsPage) {
  struct Row {
    PageLocation location;
    app::PageKind kind;
    PageLocation shown;
    std::optional<SavedPage> saved;
  };
  using K = app::PageKind;
  const std::vector<Row> rows = {
      {Home{}, K::Home, Home{}, saved::Home{}},
      {Graph{}, K::Graph, Graph{}, saved::Graph{}},
      {Doc{"notes/a.md"}, K::Document, Doc{"notes/a.md"}, saved::Doc{"notes/a.md"}},
      // The workbench settles on the space's first tab and its pane.
      {Space{"s-api"}, K::Workbench, Space{"s-api"}, saved::Space{"s-api", "t-api-1", "p-api-shell"}},
      {Settings{"w-demo"}, K::Settings, Settings{"w-demo"}, saved::Settings{"w-demo"}},
      {AppSettings{state::AppSettingsSection::Themes}, K::AppSettings, AppSettings{state::AppSettingsSection::Themes},
       saved::AppSettings{"appearance/themes"}},
      {Document{"d-setup"}, K::Editor, Document{"d-setup"}, saved::Document{"d-setup"}},
      {Canvas{}, K::Listing, List{state::SidebarSection::Agents}, saved::List{"agents"}},
      {List{state::SidebarSection::Pulls}, K::Listing, List{state::SidebarSection::Pulls}, saved::List{"pulls"}},
      {Folder{"d-guides"}, K::Listing, Folder{"d-guides"}, saved::Folder{"d-guides"}},
      {Issues{"backlog"}, K::Issues, Issues{"backlog"}, saved::Issues{"backlog"}},
      {Issue{"i-3"}, K::Issue, Issue{"i-3"}, saved::Issue{"i-3"}},
      {Pipeline{}, K::Pipeline, Pipeline{}, saved::Pipeline{}},
      {PullRequest{"s-web", 42}, K::PullRequest, PullRequest{"s-web", 42}, saved::PullRequest{"s-web", 42}},
      {Overview{"s-api"}, K::SpaceOverview, Overview{"s-api"}, saved::Overview{"s-api"}},
      {FreeTerminal{"ft-scratch"}, K::FreeTerminal, FreeTerminal{"ft-scratch"}, saved::FreeTerminal{"ft-scratch"}},
      {Conversation{""}, K::StudioConversation, Conversation{""}, std::nullopt},
      {Dashboard{"db-1"}, K::Dashboard, Dashboard{"db-1"}, std::nullopt},
  };
  ASSERT_EQ(rows.size(), std::variant_size_v<PageLocation>);
  for (const Row& row : rows) {
    SCOPED_TRACE(app::location_kind_name(row.location));
    open_page(Home{});
    open_page(row.location);
    EXPECT_EQ(kind(), row.kind);
    EXPECT_EQ(location(), row.shown);
    EXPECT_EQ(sidebar().open_target, row.shown);
    EXPECT_EQ(root().current_saved_page(t_.app()), row.saved);
    EXPECT_TRUE(window_->bounds_of("page." + std::string(app::page_kind_name(row.kind))));
  }
}

TEST_F(Factory, AnIssueOpenedByItsIdentifierReportsAndSavesItsId) {
  open_page(Issue{"DEMO-3"});
  ASSERT_TRUE(wait_shown("issue-timeline"));
  EXPECT_EQ(location(), PageLocation(Issue{"i-3"}));
  EXPECT_EQ(root().current_saved_page(t_.app()), SavedPage(saved::Issue{"i-3"}));
}

TEST_F(Factory, ChangingTheInterfaceModeReloadsWhatTheModeShowsAtOnce) {
  open_page(AppSettings{state::AppSettingsSection::General});
  const auto* page = root().page.as<app::main_page::AppSettings>();
  ASSERT_TRUE(page);
  auto set_mode = [&](api::AppMode mode) {
    page->view.update(t_.app(), [&](app_settings::AppSettingsPage& p, gui::Context<app_settings::AppSettingsPage>& c) {
      p.set_interface_mode(mode, c);
    });
  };
  auto dashboards_asked = [&] {
    for (const std::string& line : requests())
      if (line.rfind("GET /api/dashboards", 0) == 0) return true;
    return false;
  };
  settle();
  clear_log();
  const std::uint64_t before = changes::counter(changes::ChangeTopic::Dashboards);
  set_mode(api::AppMode::Studio);
  // The studio's dashboards come without waiting for the sidebar's next periodic reload: a
  // moment later, not a minute.
  t_.advance_clock(std::chrono::milliseconds(300));
  bool asked = false;
  for (int i = 0; i < 200 && !asked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    asked = dashboards_asked();
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Dashboards), before + 1);
  set_mode(api::AppMode::Studio);  // the same mode again: nothing to reload
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Dashboards), before + 1);
  set_mode(api::AppMode::Dev);
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Dashboards), before + 2);
}

TEST_F(Factory, ASpaceTheSidebarDoesNotListOpensNothing) {
  gui::EntityId before = page_id();
  open_page(Space{"s-unknown"});
  EXPECT_EQ(page_id(), before);
  EXPECT_EQ(kind(), app::PageKind::Home);
}

TEST_F(Factory, AppSettingsAndIssuesSwitchInPlace) {
  open_page(AppSettings{state::AppSettingsSection::General});
  gui::EntityId settings = page_id();
  open_page(AppSettings{state::AppSettingsSection::Providers});
  open_page(AppSettings{state::AppSettingsSection::Providers});
  EXPECT_EQ(page_id(), settings);
  EXPECT_EQ(location(), PageLocation(AppSettings{state::AppSettingsSection::Providers}));
  EXPECT_EQ(sidebar().open_target, PageLocation(AppSettings{state::AppSettingsSection::Providers}));
  // The providers load with the page; switching sections starts no other load.
  const auto* app_settings_page = root().page.as<app::main_page::AppSettings>();
  ASSERT_TRUE(app_settings_page);
  EXPECT_EQ(app_settings_page->view.read(t_.app()).provider_loads, 1u);

  open_page(Issues{"active"});
  gui::EntityId issues = page_id();
  open_page(Issues{"all"});
  EXPECT_EQ(page_id(), issues);
  EXPECT_EQ(root().session.pages.at("w-demo"), SavedPage(saved::Issues{"all"}));
}

TEST_F(Factory, TheSettingsReturnPage) {
  open_page(Issues{"active"});
  sidebar().settings_query = "zoom";
  open_page(Settings{"w-demo"});
  EXPECT_EQ(root().settings_return_page, SavedPage(saved::Issues{"active"}));
  EXPECT_EQ(sidebar().settings_query, "");  // the settings search starts empty
  sidebar().settings_query = "zoom";
  open_page(AppSettings{state::AppSettingsSection::Hosts});
  EXPECT_EQ(root().settings_return_page, SavedPage(saved::Issues{"active"}));
  // The hosts section is its own view, gone with another section.
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("hosts-settings"));
  EXPECT_TRUE(window_->bounds_of("host-card-local"));
  window_->simulate_click("add-host");
  settle();
  // "Add a host…" opens the add-host dialog, with no link in it.
  window_->draw();
  EXPECT_TRUE(root().pairing_links.empty());
  EXPECT_TRUE(window_->bounds_of("prompt-input"));
  window_->simulate_keystrokes("escape");
  settle();
  open_page(AppSettings{state::AppSettingsSection::General});
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("hosts-settings"));
  open_page(AppSettings{state::AppSettingsSection::Hosts});
  open_page(Home{});
  EXPECT_FALSE(root().settings_return_page);
  // A page without a saved form leaves nothing to return to.
  open_page(Dashboard{"db-1"});
  open_page(Settings{"w-demo"});
  EXPECT_FALSE(root().settings_return_page);

  // Leaving the settings goes back to the page before them, or home.
  open_page(Issues{"backlog"});
  open_page(Settings{"w-demo"});
  sidebar_event(sidebar::LeaveSettings{});
  settle();
  EXPECT_EQ(location(), PageLocation(Issues{"backlog"}));
}

TEST_F(Factory, APendingChecksRequestIsUsedOnlyByItsPullRequest) {
  struct Case {
    PageLocation location;
    bool checks;
  };
  for (const Case& c : {Case{PullRequest{"a", 7}, true}, Case{PullRequest{"a", 8}, false}, Case{Home{}, false}}) {
    root().pending_page_request = app::PendingPageRequest{"a", 7, std::nullopt};
    open_page(c.location);
    EXPECT_FALSE(root().pending_page_request);
    if (const auto* pr = root().page.as<app::main_page::PullRequest>()) {
      EXPECT_EQ(pr->view.read(t_.app()).tab == pull_request::Tab::Checks, c.checks);
      // The checks tab holds the checks pane.
      const auto& checks = pr->view.read(t_.app()).checks;
      EXPECT_EQ(checks && checks->downcast<pull_checks::ChecksPane>().has_value(), c.checks);
    }
  }
}

TEST_F(Factory, TheSwitchEndsTheOldSubscriptionsAndADeferredPage) {
  open_page(Issue{"i-1"});
  EXPECT_TRUE(root().extra_page_subscription);
  root().deferred_page = SavedPage(saved::Issue{"i-9"});
  open_page(Issue{"i-2"});
  EXPECT_TRUE(root().extra_page_subscription);
  EXPECT_FALSE(root().deferred_page);
  open_page(Issue{"i-2"});
  open_page(Graph{});
  EXPECT_FALSE(root().extra_page_subscription);
  EXPECT_TRUE(root().page_subscription);
}

}  // namespace

namespace {

TEST(Assembly, ListingPagesByLocation) {
  using S = state::SidebarSection;
  struct Row {
    PageLocation location;
    S section;
    std::optional<std::string> search;
    std::optional<int> preset;
    bool board, processes, connection;
  };
  for (const Row& r : {
           Row{Canvas{}, S::Agents, "Search name, branch, space, action…", 2, true, false, true},
           Row{List{S::Agents}, S::Agents, "Search name, branch, space, action…", std::nullopt, true, false, true},
           Row{List{S::Pulls}, S::Pulls, "Search title, number, branch…", std::nullopt, false, false, false},
           Row{List{S::Processes}, S::Processes, "Search name, command, port…", std::nullopt, false, true, true},
           Row{List{S::Conversations}, S::Conversations, std::nullopt, std::nullopt, false, false, false},
           Row{List{S::Documents}, S::Documents, std::nullopt, std::nullopt, false, false, false},
       }) {
    SCOPED_TRACE(std::string(app::location_kind_name(r.location)) + " " + app::location_detail(r.location));
    auto parts = app::listing_assembly(r.location);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->section, r.section);
    EXPECT_EQ(parts->search_placeholder, r.search);
    EXPECT_EQ(parts->board_preset, r.preset);
    EXPECT_EQ(parts->agents_board, r.board);
    EXPECT_EQ(parts->processes, r.processes);
    EXPECT_EQ(parts->connection, r.connection);
    EXPECT_FALSE(parts->folder);
  }
  auto folder = app::listing_assembly(Folder{"d-guides"});
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->section, S::Documents);
  EXPECT_EQ(folder->folder, std::optional<std::string>("d-guides"));
  EXPECT_FALSE(folder->search_placeholder);
  EXPECT_FALSE(folder->connection);
  EXPECT_FALSE(app::listing_assembly(Home{}));
}

}  // namespace
