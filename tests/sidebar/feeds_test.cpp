// The fourteen feeds against the demo hub: what each stores, when it asks again (topics, periods,
// scope) on the test clock, and the answers it drops or keeps.
#include <gtest/gtest.h>

#include "state/changes.h"
#include "state/shell_prefs.h"
#include "state_support.h"
#include "views/sidebar/feeds.h"
#include "views/sidebar/queries.h"

using namespace sidebar;
using namespace sidebar_test;
using namespace std::chrono_literals;
using changes::ChangeTopic;

namespace {

class Feeds : public SidebarTest {
 protected:
  void SetUp() override {
    SidebarTest::SetUp();
    // A second workspace to switch to (a workspace the hub does not know is replaced by its first).
    route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
                                                 {"id": "w-two", "name": "Two", "spaceCount": 0}]})");
    route(R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [], "ungrouped": [], "order": []}})");
  }
  void TearDown() override {
    state::app_mode::set_current(api::AppMode::Dev);
    SidebarTest::TearDown();
  }
};

TEST_F(Feeds, EveryFeedStoresWhatTheHubHolds) {
  state::app_mode::set_current(api::AppMode::Studio);
  start();
  const Sidebar& s = read();
  EXPECT_EQ(s.preferences, "/home/demo");
  ASSERT_TRUE(s.heavy);
  EXPECT_EQ(s.heavy->commands.size(), 4u);  // tests/hub/data/api/sidebar/running.json
  ASSERT_TRUE(s.update_status);
  EXPECT_EQ(s.update_status->current, "0.1.5-beta");
  EXPECT_EQ(s.vault_tree.size(), 2u);
  ASSERT_EQ(s.documents.size(), 1u);
  EXPECT_EQ(s.documents[0].workspace_id, "w-demo");
  EXPECT_FALSE(s.documents[0].documents.empty());
  EXPECT_TRUE(s.documents_loaded);
  ASSERT_TRUE(s.studio.dashboards);
  EXPECT_EQ(s.studio.dashboards->at(0).id, "db-velocity");
  ASSERT_TRUE(s.issues);
  EXPECT_EQ(s.issues->at(0).issues.size(), 7u);
  ASSERT_TRUE(s.discovery);
  EXPECT_EQ(s.discovery->repositories.size(), 3u);
  EXPECT_TRUE(s.shell_agents_loaded);
  EXPECT_FALSE(s.terminals.empty());
  ASSERT_TRUE(s.pull_requests.loaded());
  EXPECT_FALSE(s.pull_requests.value()->empty());
  ASSERT_TRUE(s.pipeline);
  EXPECT_EQ(s.pipeline->at(0).id, "b-web-12");
  ASSERT_TRUE(s.running.loaded());
  EXPECT_EQ(s.running.value()->spaces.size(), 3u);
  EXPECT_TRUE(s.agent_index.initialised);

  // One request each, with the workspace where the endpoint takes one; discovery never fresh.
  struct Endpoint {
    const char* path;
    const char* workspace;  // nullptr: no workspace query
  };
  for (const Endpoint& e : {Endpoint{"/api/preferences", nullptr}, {"/api/heavy", nullptr}, {"/api/updates", nullptr},
                            {"/api/vault/tree", "w-demo"}, {"/api/documents", "w-demo"}, {"/api/dashboards", "w-demo"},
                            {"/api/issues", "w-demo"}, {"/api/discovery", "w-demo"}, {"/api/shell-agents", nullptr},
                            {"/api/terminals", nullptr}, {"/api/pull-requests", "w-demo"}, {"/api/pipeline", "w-demo"},
                            {"/api/running", "w-demo"}}) {
    SCOPED_TRACE(e.path);
    auto got = seen("GET", e.path);
    ASSERT_EQ(got.size(), 1u);
    const json::Value* ws = got[0].query.find("workspace");
    if (e.workspace) {
      ASSERT_TRUE(ws && ws->is_string());
      EXPECT_EQ(ws->as_string(), e.workspace);
    } else {
      EXPECT_FALSE(ws);
    }
    EXPECT_FALSE(got[0].query.find("fresh"));
  }
}

TEST_F(Feeds, PeriodsWithoutTopics) {
  start();
  clear_log();
  t.advance_clock(4750ms);
  EXPECT_EQ(count("GET", "/api/running"), 0u);
  t.advance_clock(250ms);
  EXPECT_EQ(count("GET", "/api/running"), 1u);  // every 5 s
  EXPECT_EQ(count("GET", "/api/preferences"), 0u);
  t.advance_clock(54750ms);
  EXPECT_EQ(count("GET", "/api/preferences"), 0u);
  t.advance_clock(250ms);
  EXPECT_EQ(count("GET", "/api/preferences"), 1u);  // and 60 s for the others
  EXPECT_EQ(count("GET", "/api/pull-requests"), 1u);
  EXPECT_EQ(count("GET", "/api/running"), 12u);
}

TEST_F(Feeds, TopicsWakeOnlyTheFeedsThatShowThem) {
  start();
  clear_log();
  changes::bump(ChangeTopic::Terminals);
  t.advance_clock(250ms);
  EXPECT_EQ(count("GET", "/api/terminals"), 1u);
  EXPECT_EQ(count("GET", "/api/shell-agents"), 0u);
  changes::bump(ChangeTopic::Spaces);  // discovery and the further workspaces
  t.advance_clock(250ms);
  EXPECT_EQ(count("GET", "/api/discovery"), 1u);
  EXPECT_EQ(count("GET", "/api/terminals"), 1u);
  EXPECT_EQ(count("GET", "/api/documents"), 0u);
}

TEST_F(Feeds, ChangeDuringTheRequestLoadsAgain) {
  // The hub may have built the answer before the change: the change must not be swallowed.
  route(R"({"path": "/api/terminals", "times": 1, "delayMs": 500, "body": []})");
  start(std::string("w-demo"), std::nullopt, false);
  when_requested("GET", "/api/terminals", std::nullopt, [] { changes::bump(ChangeTopic::Terminals); });
  t.run_until_parked();
  join_helpers();
  // Loaded again at once, without waiting for a tick: the first answer may predate the change.
  EXPECT_EQ(count("GET", "/api/terminals"), 2u);
  EXPECT_FALSE(read().terminals.empty());
}

TEST_F(Feeds, AnswerForALeftWorkspaceIsDroppedAndFetchedAgain) {
  route(R"({"path": "/api/documents", "query": {"workspace": "w-demo"}, "times": 1, "delayMs": 500,
            "body": [{"id": "d-old", "workspaceId": "w-demo", "parentId": null, "kind": "document", "title": "Old",
                      "links": [], "position": 1, "createdAt": 1, "updatedAt": 1}]})");
  // The new workspace's answer fails, so an old answer installed by mistake would stay in view.
  route(R"({"path": "/api/documents", "query": {"workspace": "w-two"}, "status": 500, "body": {"error": "x"}})");
  start(std::string("w-demo"), std::nullopt, false);
  on_main_when_requested("GET", "/api/documents", "w-demo", [this](gui::App&) {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  });
  t.run_until_parked();
  join_helpers();
  // Asked again at once for the new workspace, not after a tick; the old answer never landed.
  auto asked = seen("GET", "/api/documents");
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.back().query.find("workspace")->as_string(), "w-two");
  EXPECT_TRUE(read().documents.empty());
}

TEST_F(Feeds, SwitchDuringTheWaitFetchesWithinATick) {
  start();
  clear_log();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  t.advance_clock(250ms);
  auto asked = seen("GET", "/api/issues");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query.find("workspace")->as_string(), "w-two");
}

TEST_F(Feeds, SectionsKeepTheirListWhenTheHubStopsAnswering) {
  start();
  ASSERT_TRUE(read().running.loaded());
  route(R"({"path": "/api/running", "status": 500, "body": {"error": "broken"}})");
  t.advance_clock(5s);
  EXPECT_TRUE(read().running.loaded());  // the first list stays shown

  // Never loaded: the section shows the error.
  route(R"({"path": "/api/pull-requests", "status": 404, "body": {"error": "No such workspace"}})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  t.advance_clock(250ms);
  ASSERT_TRUE(read().pull_requests.failed());
  EXPECT_EQ(*read().pull_requests.error(), "No such workspace");
}

// Issues held for the workspace left say nothing about the one switched to: its failure is what
// the issues page must show, not the other workspace's list filtered down to nothing.
TEST_F(Feeds, IssuesOfTheWorkspaceLeftDoNotHideTheFailureOfTheNewOne) {
  route(R"({"path": "/api/issues", "query": {"workspace": "w-two"}, "status": 500, "body": {"error": "Issues are offline"}})");
  start();
  ASSERT_TRUE(read().issues);
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  t.advance_clock(250ms);
  EXPECT_FALSE(read().issues);
  EXPECT_EQ(read().issues_error, "Issues are offline");

  // A later failure for the same workspace keeps what was read for it.
  route(R"({"path": "/api/issues", "query": {"workspace": "w-two"}, "body": []})");
  t.advance_clock(60s);
  ASSERT_TRUE(read().issues);
  route(R"({"path": "/api/issues", "query": {"workspace": "w-two"}, "status": 500, "body": {"error": "Issues are offline"}})");
  t.advance_clock(60s);
  EXPECT_TRUE(read().issues);
}

// Lists the hub sent but that cannot be read are said so, not by the JSON reader's message.
TEST_F(Feeds, UnreadableSectionsSaySoInPlainWords) {
  route(R"({"path": "/api/pull-requests", "body": [1]})");
  route(R"({"path": "/api/running", "body": [1]})");
  start();
  ASSERT_TRUE(read().pull_requests.failed());
  ASSERT_TRUE(read().running.failed());
  EXPECT_EQ(*read().pull_requests.error(), "the server's answer could not be read.");
  EXPECT_EQ(*read().running.error(), "the server's answer could not be read.");
}

TEST_F(Feeds, GeneralViewJoinsWorkspacesAndNamesAllFailing) {
  route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
                                               {"id": "w-two", "name": "Two", "spaceCount": 0},
                                               {"id": "w-three", "name": "Three", "spaceCount": 0}]})");
  route(R"({"path": "/api/pull-requests", "query": {"workspace": "w-two"}, "status": 500, "body": {"error": "x"}})");
  route(R"({"path": "/api/vault/tree", "query": {"workspace": "w-three"}, "status": 500, "body": {"error": "x"}})");
  start(std::string("general"));
  t.advance_clock(250ms);  // the workspace list arrived: the feeds' scope moved to every workspace
  const Sidebar& s = read();
  ASSERT_TRUE(s.pull_requests.loaded());
  EXPECT_FALSE(s.pull_requests.value()->empty());  // w-demo's groups; w-two's failure is not shown
  ASSERT_EQ(s.vault_tree.size(), 2u);  // one folder per workspace that answered
  EXPECT_EQ(s.vault_tree[0].path(), "@w-demo");
  EXPECT_EQ(s.vault_tree[0].name(), "Demo workspace");
  EXPECT_FALSE(s.discovery);  // not asked in the General view

  route(R"({"path": "/api/pull-requests", "status": 500, "body": {"error": "x"}})");
  route(R"({"path": "/api/running", "status": 500, "body": {"error": "x"}})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.show_all_workspaces(cx); });  // resets both
  t.advance_clock(60s);
  // The first failure says why; the sections put what could not be loaded in front of it once.
  EXPECT_EQ(*read().pull_requests.error(), "x");
  EXPECT_EQ(*read().running.error(), "x");
}

TEST_F(Feeds, NoWorkspaceAsksOnlyWhatNeedsNone) {
  route(R"({"path": "/api/workspaces", "body": []})");
  start(std::nullopt);
  const Sidebar& s = read();
  EXPECT_EQ(count("GET", "/api/documents"), 0u);
  EXPECT_EQ(count("GET", "/api/issues"), 0u);
  EXPECT_EQ(count("GET", "/api/pipeline"), 0u);
  EXPECT_EQ(count("GET", "/api/discovery"), 0u);
  EXPECT_TRUE(s.documents.empty());
  ASSERT_TRUE(s.issues);
  EXPECT_TRUE(s.issues->empty());
  ASSERT_TRUE(s.pipeline);
  auto running = seen("GET", "/api/running");
  ASSERT_EQ(running.size(), 1u);
  EXPECT_FALSE(running[0].query.find("workspace"));
}

TEST_F(Feeds, LocalChangesWinOverAnswersBegunBeforeThem) {
  start();
  // A document rename in flight: the documents feed stores nothing until it is answered.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    s.document_changes_pending = 1;
    s.documents.clear();
  });
  changes::bump(ChangeTopic::Documents);
  t.advance_clock(250ms);
  EXPECT_TRUE(read().documents.empty());

  // An issue changed here after the issues request began: that answer is dropped, the next stored.
  route(R"({"path": "/api/issues", "times": 1, "delayMs": 500, "body": []})");
  changes::bump(ChangeTopic::Issues);
  on_main_when_requested("GET", "/api/issues", "w-demo", [this](gui::App&) {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      api::IssueEntry changed = s.issues->at(0).issues.at(0);
      changed.title = "Renamed here";
      apply_issue_change(s, changed, cx);
    });
  });
  t.advance_clock(250ms);
  join_helpers();
  EXPECT_EQ(read().issues->at(0).issues.size(), 7u);
  EXPECT_EQ(read().issues->at(0).issues.at(0).title, "Renamed here");
  t.advance_clock(1ms);  // the clock moves on past the change
  changes::bump(ChangeTopic::Issues);
  t.advance_clock(250ms);
  EXPECT_NE(read().issues->at(0).issues.at(0).title, "Renamed here");
}

TEST_F(Feeds, HeavyAndUpdatesFollowTheLastAnswer) {
  start();
  ASSERT_TRUE(read().heavy);
  route(R"({"path": "/api/heavy", "status": 500, "body": {"error": "x"}})");
  route(R"({"path": "/api/updates", "status": 500, "body": {"error": "x"}})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.update_restarting = true; });
  changes::bump(ChangeTopic::Heavy);
  t.advance_clock(60s);
  EXPECT_FALSE(read().heavy);          // a failed heavy request clears the queue
  EXPECT_TRUE(read().update_status);   // the update card's restart keeps its status
}

TEST_F(Feeds, ReleasedSidebarEndsItsFeedsQuietly) {
  route(R"({"path": "/api/terminals", "times": 1, "delayMs": 500, "body": []})");
  start(std::string("w-demo"), std::nullopt, false);
  on_main_when_requested("GET", "/api/terminals", std::nullopt, [this](gui::App&) { sidebar.reset(); });
  t.run_until_parked();
  join_helpers();
  EXPECT_FALSE(sidebar);
  clear_log();
  t.advance_clock(120s);
  EXPECT_EQ(hub().requests().as_array().size(), 0u);
}

}  // namespace
