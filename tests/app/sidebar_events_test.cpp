// The root's answers to the sidebar's events, and what it records after a page is shown.
#include <fstream>

#include "state/app/launch.h"
#include "state/shell_prefs.h"
#include "hosts/hosts_file.h"
#include "hosts/registry.h"
#include "base/state_files.h"
#include "root_fixture.h"

namespace {

using namespace state::page;
using state::PageLocation;
using state::SavedPage;
namespace saved = state::saved;
namespace ev = sidebar;

// Each test starts from the same root: workspace w-demo, one active app tab with id "a" on the
// home page, and the group g-product folded. The tests lean on this, for instance by reading
// histories at "a" and app_tabs.tabs.front().
class SidebarEvents : public RootTest {
 protected:
  // RootTest::SetUp must run first: it points the state folder at dir_ and creates the hub
  // connection that open() hands to the root.
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {"w-demo": {"collapsed": ["g-product"], "open_folders": []}},
             "app_tabs": {"tabs": [{"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "Home", "pinned": false}], "active": "a", "closed": []}})");
  }
  // Opens a page and records it, as the sidebar's opener does.
  void open_page(PageLocation location) {
    // Opening and recording share one update of the root, so record_history runs while the page
    // just opened is still the one shown.
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
      me.open_page(location, w, c);
      me.record_history(w, c);
    });
    settle();
  }
};

// Folds belong to a workspace. w-other has no entry in the session's folds, so it shows none;
// going back to w-demo brings g-product back from its entry.
TEST_F(SidebarEvents, AWorkspaceBringsBackItsFolds) {
  EXPECT_EQ(sidebar().folded, std::set<std::string>{"g-product"});
  sidebar_event(ev::WorkspaceChanged{"w-other"});
  EXPECT_TRUE(sidebar().folded.empty());
  sidebar_event(ev::WorkspaceChanged{"w-demo"});
  EXPECT_EQ(sidebar().folded, std::set<std::string>{"g-product"});
}

// Two identical FoldsChanged events are sent; the first must write the session file and the second
// must leave it alone.
TEST_F(SidebarEvents, FoldsAreWrittenOnlyWhenTheyChanged) {
  settle();
  // The fold set is changed by hand, without an event, so the root learns of it only from the
  // FoldsChanged sent next.
  sidebar().folded = {"s-web", "g-product"};
  sidebar_event(ev::FoldsChanged{});
  settle();
  // The folds are a std::set, so the stored list comes out sorted, g-product before s-web,
  // whatever order they were folded in.
  EXPECT_EQ(state::Session::load(session_path()).folds.at("w-demo").collapsed,
            (std::vector<std::string>{"g-product", "s-web"}));
  // With the file deleted, a needless write would show itself by creating it again.
  std::filesystem::remove(session_path());
  sidebar_event(ev::FoldsChanged{});
  settle();
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

// Entity ids tell an update from a replacement: the same id means the workbench was kept and moved
// to the tab, a different id means a new one was built.
TEST_F(SidebarEvents, OpeningTheSpaceShownUpdatesItsWorkbench) {
  sidebar_event(ev::OpenSpace{"s-web", std::nullopt, std::nullopt, std::nullopt});
  settle();
  gui::EntityId workbench_id = root().page.view_id();
  sidebar_event(ev::OpenSpace{"s-web", std::string("t-web-2"), std::nullopt, std::nullopt});
  settle();
  EXPECT_EQ(root().page.view_id(), workbench_id);
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-web-2"));
  EXPECT_EQ(sidebar().shown_tab_id, std::optional<std::string>("t-web-2"));

  // Another space cannot reuse the workbench, so the id must differ here.
  sidebar_event(ev::OpenSpace{"s-api", std::nullopt, std::nullopt, std::nullopt});
  settle();
  EXPECT_NE(root().page.view_id(), workbench_id);
  EXPECT_EQ(location(), PageLocation(Space{"s-api"}));

  // A hub write of the sidebar: the workbench lists its tabs again.
  clear_log();
  // Opening s-api may have listed its tabs already; with the log cleared just before, a match can
  // only come from requests made after that.
  sidebar_event(ev::DataChanged{});
  settle();
  EXPECT_TRUE(requested("GET /api/spaces/s-api/tabs"));
}

// A move within the space already shown must be recorded too, in three places that have to agree:
// the workspace's page in the session, the location of the active app tab, and the session file on
// disk.
TEST_F(SidebarEvents, TheWorkbenchRecordsItsTabAndPaneWhenItChanges) {
  sidebar_event(ev::OpenSpace{"s-web", std::nullopt, std::nullopt, std::nullopt});
  t_.advance_clock(std::chrono::seconds(1));
  sidebar_event(ev::OpenSpace{"s-web", std::string("t-web-1"), std::string("p-web-shell"), std::nullopt});
  settle();
  // Comparing whole SavedPage values checks the kind of page, the space, the tab and the pane at
  // once.
  SavedPage expected = saved::Space{"s-web", "t-web-1", "p-web-shell"};
  EXPECT_EQ(root().session.pages.at("w-demo"), expected);
  EXPECT_EQ(root().session.app_tabs.tabs.front().location.page, expected);
  EXPECT_EQ(state::Session::load(session_path()).pages.at("w-demo"), expected);
}

// The tree marks the workbench's tab and pane, and none while the workbench shows its canvas.
TEST_F(SidebarEvents, TheTreeFollowsTheWorkbenchsTabAndPane) {
  sidebar_event(ev::OpenSpace{"s-web", std::string("t-web-1"), std::string("p-web-shell"), std::nullopt});
  settle();
  EXPECT_EQ(sidebar().shown_tab_id, std::optional<std::string>("t-web-1"));
  EXPECT_EQ(sidebar().shown_pane_id, workbench().focused_pane());
  auto set_canvas = [&](bool open) {
    // as<> gives null when another page is shown. The ASSERT leaves only this lambda, not the test
    // around it.
    const auto* wb = root().page.as<app::main_page::Workbench>();
    ASSERT_TRUE(wb);
    // The switch goes through the workbench's own update; the settle after it lets the root pass
    // the new state on to the sidebar.
    wb->view.update(t_.app(), [open](views::workbench::Workbench& b, gui::Context<views::workbench::Workbench>& c) { b.set_canvas(open, c); });
    settle();
  };
  set_canvas(true);
  EXPECT_EQ(sidebar().shown_tab_id, std::nullopt);
  EXPECT_EQ(sidebar().shown_pane_id, std::nullopt);
  // Leaving the canvas must bring the mark back without a new OpenSpace event, so the tab is taken
  // from the workbench itself.
  set_canvas(false);
  EXPECT_EQ(sidebar().shown_tab_id, std::optional<std::string>("t-web-1"));
}

// In studio mode a space opened at a tab shows the conversation that runs there, not a workbench.
TEST_F(SidebarEvents, StudioOpensTheConversationOfTheTabAsked) {
  const api::ConversationSummary* running = nullptr;
  // The !running condition keeps the first conversation that has a tab.
  for (const auto& c : sidebar().conversations)
    if (c.tab && !running) running = &c;
  ASSERT_TRUE(running) << "the demo lists a conversation in a tab";
  // A copy is taken because the pointer leads into the sidebar's own list, which may be replaced
  // while the event settles.
  const api::ConversationSummary shown = *running;
  // The mode is set without naming a root or window, so it is not undone with this test's window.
  // The check below is an EXPECT, which does not end the test, so the line that sets Dev for the
  // tests after this one is reached even when it fails.
  state::app_mode::set_current(state::AppMode::Studio);
  sidebar_event(ev::OpenSpace{shown.space_id, shown.tab->id, std::nullopt, std::nullopt});
  settle();
  EXPECT_EQ(location(), PageLocation(Conversation{shown.id}));
  state::app_mode::set_current(state::AppMode::Dev);
}

// Three pages are opened: "active" before the guard, "all" while it holds, "review" after it ends.
// The app tab and its history must skip "all", while the session takes it.
TEST_F(SidebarEvents, HistoryAndAnAppTabsRestoreGuard) {
  open_page(Issues{"active"});
  EXPECT_EQ(root().histories.at("a").current()->entry.page, SavedPage(saved::Issues{"active"}));
  // While an app tab's restore of another page is under way, pages go to the session only.
  root().restore_guard = state::RestoreGuard{saved::Issue{"i-1"}, t_.app().now()};
  // One second into the guard's three. The page opened next also differs from the guarded issue
  // i-1, so the guard holds it back from the app tab.
  t_.advance_clock(std::chrono::seconds(1));
  open_page(Issues{"all"});
  EXPECT_EQ(root().session.pages.at("w-demo"), SavedPage(saved::Issues{"all"}));
  EXPECT_EQ(root().session.app_tabs.tabs.front().location.page, SavedPage(saved::Issues{"active"}));
  EXPECT_EQ(root().histories.at("a").current()->entry.page, SavedPage(saved::Issues{"active"}));
  // After three seconds the guard no longer holds.
  t_.advance_clock(std::chrono::milliseconds(2100));
  open_page(Issues{"review"});
  // 1000 ms and 2100 ms make 3100 ms, past the limit of 3000, and recording a page then also
  // clears the guard.
  EXPECT_FALSE(root().restore_guard);
  EXPECT_EQ(root().session.app_tabs.tabs.front().location.page, SavedPage(saved::Issues{"review"}));
  // The entry just behind "review" is "active", which shows that "all" never entered the history.
  EXPECT_EQ(root().histories.at("a").back().back().page, SavedPage(saved::Issues{"active"}));
}

// A deferred page is a saved one still waiting to be shown. Recording now would put the page shown
// meanwhile under w-demo in its place.
TEST_F(SidebarEvents, NothingIsRecordedWhileAPageIsDeferred) {
  // The sidebar's changes at the start recorded the home page already.
  root().session.pages.clear();
  root().deferred_page = SavedPage(saved::Issue{"i-1"});
  // record_history is called directly, with no page opened, so the deferred page alone decides the
  // result.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.record_history(w, c); });
  EXPECT_EQ(root().session.pages.count("w-demo"), 0u);
}

// The name is the last real component of the path: empty and "." parts are passed over, so
// "/home//demo/./idea//" gives "idea". Where no such name is left, as in "/", "/./" or
// "drafts/..", the text is returned as it came.
TEST_F(SidebarEvents, ADraftSpaceClosedNotice) {
  struct Case {
    std::string path, name;
  };
  for (const Case& c : {Case{"/home/demo/drafts/idea", "idea"}, Case{"/home/demo/drafts/idea/", "idea"},
                        Case{"/", "/"}, Case{"drafts/..", "drafts/.."}, Case{"/home/demo/drafts/idea/.", "idea"},
                        Case{"/home//demo/./idea//", "idea"}, Case{"/./", "/./"}})
    EXPECT_EQ(app::draft_space_name(c.path), c.name) << c.path;
  sidebar_event(ev::DraftSpaceClosed{"/home/demo/drafts/idea"});
  // The whole list is compared, so a second toast would fail the test as well.
  EXPECT_EQ(root().toasts, std::vector<std::string>{"Draft space closed (idea)"});
}

TEST_F(SidebarEvents, ASecondOpenGoesToANewAppTab) {
  sidebar_event(ev::OpenTargetAgain{Issue{"i-2"}});
  settle();
  // This has to be an ASSERT, since the next line reads the last tab and would otherwise take the
  // first one for the new one.
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(root().session.app_tabs.tabs.back().location.page, SavedPage(saved::Issue{"i-2"}));
  sidebar_event(ev::OpenSpaceAgain{"s-web", std::string("t-web-1"), std::nullopt});
  settle();
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 3u);
  // The pane was not given in the event, and the saved page keeps it empty instead of filling one
  // in.
  EXPECT_EQ(root().session.app_tabs.tabs.back().location.page, SavedPage(saved::Space{"s-web", "t-web-1", std::nullopt}));
  // Pages without a saved form have no app tab.
  sidebar_event(ev::OpenTargetAgain{Dashboard{"db"}});
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 3u);
}

TEST_F(SidebarEvents, ThePullRequestGroupingIsKeptInTheLayoutFile) {
  // Whatever the start wrote is removed, so that the flag read back below comes from the write
  // that follows the notify.
  std::filesystem::remove(dir_ / "layout.json");
  sidebar().pulls_by_space = true;
  notify_sidebar();
  EXPECT_TRUE(state::ClientLayout::load(dir_ / "layout.json", dir_ / "state.json").pulls_by_space);
  std::filesystem::remove(dir_ / "layout.json");
  // This notify carries no change of the grouping, so the layout file must stay absent.
  notify_sidebar();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "layout.json"));
}

// The agents tab's grouping by space is kept in the layout file and comes back at the next start.
TEST_F(SidebarEvents, TheAgentsGroupingIsKeptAcrossARestart) {
  sidebar().agents_by_space = true;
  notify_sidebar();
  EXPECT_TRUE(state::ClientLayout::load(dir_ / "layout.json", dir_ / "state.json").agents_by_space);
  // Without a session text open() leaves the session file as it is. It replaces window_ and root_,
  // so sidebar() below reads the new root's sidebar.
  open();  // the program started again on the same state folder
  EXPECT_TRUE(sidebar().agents_by_space);
}

// After a lost connection changes may have been missed on every topic, so each counter moves by
// exactly one, while the sidebar reloads once in total and not once per topic.
TEST_F(SidebarEvents, AReconnectionMovesEveryTopicOnce) {
  std::vector<std::uint64_t> before;
  // Counters are compared with their earlier values, not with fixed numbers. The list follows
  // topic_table()'s order, which the loop below uses to pair them by index.
  for (const auto& e : changes::topic_table()) before.push_back(changes::counter(e.topic));
  std::uint32_t wakes = root().sidebar_reloads;
  root_.update(t_.app(), [](app::CorvexApp& me, gui::Context<app::CorvexApp>& c) { me.on_reconnecting_event(c); });
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(changes::counter(changes::topic_table()[i].topic), before[i] + 1);
  EXPECT_EQ(root().sidebar_reloads, wakes + 1);
}

TEST_F(SidebarEvents, AHostSwitchRebuildsTheWindowUnlessTheChoiceCannotBeKept) {
  setenv("CORVEX_URL", hub_->url().c_str(), 1);
  corvex::remote::registry::init("corvex-views-app");
  const auto hosts = corvex::remote::registry::get().hosts_path();
  // += on a path appends plain text without a separator, so the lock's name is the hosts file's
  // name with ".lock" at its end.
  auto tmp = hosts;
  tmp += ".lock";
  std::filesystem::remove(tmp);              // a lock file an earlier write left behind
  std::filesystem::create_directories(tmp);  // the hosts file cannot be locked, so not replaced
  // A choice that cannot be stored must change nothing: one toast tells of it and the window keeps
  // the root it had.
  sidebar_event(ev::SwitchHost{std::string("elsewhere")});
  settle();
  ASSERT_EQ(root().toasts.size(), 1u);
  // rfind with position 0 tests for a prefix; the reason after it is left unchecked.
  EXPECT_EQ(root().toasts.front().rfind("Could not switch hosts: ", 0), 0u);
  EXPECT_EQ(app::root_view_of(t_.app(), window_->id())->id(), root_.id());

  // remove_all takes the directory away, so the lock can be taken again and the next switch can be
  // stored.
  std::filesystem::remove_all(tmp);
  sidebar_event(ev::SwitchHost{std::nullopt});
  settle();
  // The new root is looked up through the window, because root_ still holds the one from before
  // the switch.
  auto rebuilt = app::root_view_of(t_.app(), window_->id());
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt->id(), root_.id());
  EXPECT_EQ(rebuilt->read(t_.app()).page.kind(), app::PageKind::Home);
}

}  // namespace

namespace {

// RootTest is used directly, without open(), so build_root_view has to choose the file paths
// itself from empty inputs.
TEST_F(RootTest, TheWindowRootOfTheLocalHostUsesTheAppsOwnFiles) {
  setenv("CORVEX_URL", hub_->url().c_str(), 1);
  corvex::remote::registry::init("corvex-views-app");
  (void)corvex::remote::registry::select_host(std::nullopt);
  auto w = t_.open_window([](gui::Window& win, gui::App& cx) { return app::build_root_view({}, win, cx); });
  auto root = app::root_view_of(t_.app(), w.id());
  ASSERT_TRUE(root);
  const app::CorvexApp& me = root->read(t_.app());
  EXPECT_EQ(me.session_path, state::state_path("corvex-views-app"));
  // The path lies under dir_ because SetUp set XDG_STATE_HOME to it.
  EXPECT_EQ(me.layout_path, dir_ / "corvex" / "corvex-views-app.layout.json");
  EXPECT_TRUE(kit::root_of(w.window()));
}

// A window of a paired host keeps that host's session in a file of its own and shares the layout.
TEST_F(RootTest, AWindowOfAPairedHostReadsThatHostsOwnSession) {
  const auto& registry = corvex::remote::registry::get();
  corvex::remote::HostFile hosts;
  corvex::remote::Host paired;
  paired.id = "h-two";
  paired.name = "Two";
  // The paired host's address is the fixture hub's, so its window is answered with the demo data.
  paired.urls = {hub_->url()};
  hosts.hosts = {paired};
  hosts.selected = "h-two";
  // The choice is written to the hosts file before the window is built, since the selected host
  // decides which session file the root reads.
  ASSERT_TRUE(corvex::remote::HostFile::save(registry.hosts_path(), hosts));
  const auto own = dir_ / "corvex" / "corvex-views-app-host-h-two.json";
  write_text(own, R"({"workspace": "w-demo", "pages": {"w-demo": {"kind": "issues", "view": "active"}}, "folds": {}})");

  auto w = t_.open_window([](gui::Window& win, gui::App& cx) { return app::build_root_view({}, win, cx); });
  settle();
  auto root = app::root_view_of(t_.app(), w.id());
  ASSERT_TRUE(root);
  const app::CorvexApp& me = root->read(t_.app());
  EXPECT_EQ(me.session_path, own);
  EXPECT_EQ(me.layout_path, dir_ / "corvex" / "corvex-views-app.layout.json");
  // The issues page comes from the host's own session file written above, which proves the file
  // was read and not just named.
  EXPECT_EQ(me.page.kind(), app::PageKind::Issues);
  (void)corvex::remote::registry::select_host(std::nullopt);
}

}  // namespace

namespace {

// A workbench opened from the sidebar shows its details panel as the window layout keeps it: the
// stored flag, and the stored width within 264..560.
class WorkbenchDetails : public RootTest {};

TEST_F(WorkbenchDetails, ANewWorkbenchTakesTheDetailsPanelFromTheLayout) {
  struct Case {
    const char* layout;
    bool open;
    float width;
  };
  // A missing width gives 264 and a missing flag gives open. 900 is cut to 560, 320 is kept, and
  // 100 is raised to 264 even though the panel is closed.
  for (const Case& c : {Case{R"({})", true, 264.f},
                        Case{R"({"details_open": true, "details_width": 900})", true, 560.f},
                        Case{R"({"details_open": true, "details_width": 320})", true, 320.f},
                        Case{R"({"details_open": false, "details_width": 100})", false, 264.f}}) {
    SCOPED_TRACE(c.layout);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // open() builds the root that reads it.
    std::ofstream(dir_ / "layout.json") << c.layout;
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [{"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "Home", "pinned": false}], "active": "a", "closed": []}})");
    sidebar_event(sidebar::OpenSpace{"s-web", std::string("t-web-1"), std::nullopt, std::nullopt});
    settle();
    ASSERT_EQ(kind(), app::PageKind::Workbench);
    EXPECT_EQ(workbench().details_open(), c.open);
    EXPECT_EQ(workbench().details_width(), c.width);
    // The window goes before the root, as in TearDown, and the next case then builds both anew
    // from its own layout.
    window_.reset();
    root_ = {};
  }
}

}  // namespace
