// The list load against the demo hub: choosing the workspace, failures, the stale-scope race,
// reload messages, the done-agent correction, pending opens, drafts, pictures; and the spinner.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "state/changes.h"
#include "state_support.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/load.h"

using namespace sidebar;
using namespace sidebar_test;
using namespace std::chrono_literals;
using changes::ChangeTopic;

namespace {

// The order matters: w-demo comes first, and the first workspace is the one chosen when none is
// selected or the selected one is gone.
const char* kTwoWorkspaces = R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
                                                                     {"id": "w-two", "name": "Two", "spaceCount": 1}]})";
// The query limits this answer to w-two, so requests for the spaces of w-demo are not served by
// it.
const char* kTwoSpaces = R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [],
    "ungrouped": [{"id": "s-two", "kind": "folder", "name": "two", "path": "/home/demo/two", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0}, "tabCount": 0, "customIcon": false, "children": [], "tabs": []}],
    "order": []}})";

// Each test begins with two workspaces, of which w-two has a single space. A test that needs
// another answer adds its own route, and the later route wins over these for the same request.
class ListLoad : public SidebarTest {
 protected:
  void SetUp() override {
    SidebarTest::SetUp();
    route(kTwoWorkspaces);
    route(kTwoSpaces);
  }
  // Gives the workspace of each listing request in the order asked, so back() is the latest one.
  std::vector<std::string> spaces_asked() {
    std::vector<std::string> out;
    for (const Seen& s : seen("GET", "/api/spaces")) out.push_back(s.query.find("workspace")->as_string());
    return out;
  }
};

TEST_F(ListLoad, ChoosesTheWorkspace) {
  // `error` also decides what is expected of the listing: a case with an error must end without
  // one.
  struct Case {
    const char* name;
    std::optional<std::string> start;
    const char* workspaces;  // nullptr: the two of the fixture
    std::optional<std::string> chosen;
    std::optional<std::string> error;
  };
  // A selected id is replaced only when the workspace list came and does not hold it. When that
  // list fails, w-two stays selected and its spaces are still asked for, so an outage is not taken
  // for a deletion.
  const Case cases[] = {
      {"none selected", std::nullopt, nullptr, "w-demo", std::nullopt},
      {"selected one known", "w-two", nullptr, "w-two", std::nullopt},
      {"selected one deleted", "w-gone", nullptr, "w-demo", std::nullopt},
      {"hub without workspaces", std::nullopt, R"({"path": "/api/workspaces", "body": []})", std::nullopt,
       "Server unreachable (No workspace.)."},
      {"workspace list fails", "w-two", R"({"path": "/api/workspaces", "status": 500, "body": {"error": "x"}})", "w-two",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub().reset();
    // The routes are registered again after the reset, with the case's own workspace list in place
    // of the usual one where it has one.
    route(c.workspaces ? c.workspaces : kTwoWorkspaces);
    route(kTwoSpaces);
    start(c.start);
    EXPECT_EQ(read().workspace_id, c.chosen);
    EXPECT_EQ(read().list_error, c.error);
    EXPECT_EQ(read().listing.has_value(), !c.error);
    // One request in all: for "w-gone" this shows that the stale id is replaced before any spaces
    // are asked for, and without a workspace nothing is asked.
    EXPECT_EQ(spaces_asked(), c.chosen ? std::vector<std::string>{*c.chosen} : std::vector<std::string>{});
    EXPECT_EQ(count("GET", "/api/conversations"), 1u);  // always asked
    EXPECT_FALSE(read().conversations.empty());
    // The old sidebar is destroyed and its remaining work run before the next case, so that it
    // cannot add requests to that case's counts.
    sidebar.reset();
    t.run_until_parked();
  }
}

TEST_F(ListLoad, AStaleIdOnACycleWithoutTheListKeepsTheListingAndSaysWhy) {
  start();
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-gone"}, "status": 404, "body": {"error": "No such workspace"}})");
  // Writing the id directly skips switch_workspace(), and the plain reload does not ask for the
  // workspace list. The cycle therefore cannot see that the id is stale, and the failure comes
  // from the spaces request.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    s.workspace_id = "w-gone";
    s.request_reload();
  });
  t.run_until_parked();
  // The hub's own error text is put between the parentheses unchanged.
  EXPECT_EQ(read().list_error, "Server unreachable (No such workspace).");
  EXPECT_TRUE(read().listing);
  // The one request is from start(); the reload added none.
  EXPECT_EQ(count("GET", "/api/workspaces"), 1u);
}

TEST_F(ListLoad, SwitchWhileTheListingIsInFlightLoadsTheNewWorkspace) {
  // Only the first answer for w-demo is slow and empty. The half second keeps it in flight while
  // the switch happens.
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "times": 1, "delayMs": 500,
            "body": {"groups": [], "ungrouped": [], "order": []}})");
  // Passing false lets the test place its hook before it runs the load itself with
  // run_until_parked().
  start(std::string("w-demo"), std::nullopt, false);
  // The switch changes the sidebar, so it has to run on the main thread, at the moment the hub has
  // the old workspace's request.
  on_main_when_requested("GET", "/api/spaces", "w-demo", [this](gui::App&) {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  });
  t.run_until_parked();
  join_helpers();
  // The old workspace's answer neither takes the selection back nor shows its spaces.
  EXPECT_EQ(read().workspace_id, "w-two");
  ASSERT_TRUE(read().listing);
  ASSERT_EQ(read().listing->ungrouped.size(), 1u);
  EXPECT_EQ(read().listing->ungrouped[0].id, "s-two");
  EXPECT_EQ(spaces_asked().back(), "w-two");
}

TEST_F(ListLoad, ReloadMessagesAndTheWorkspaceList) {
  start();
  clear_log();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // All ten requests are made before the loop runs again, so they fall together.
    for (int i = 0; i < 10; ++i) s.request_reload();
  });
  t.run_until_parked();
  EXPECT_EQ(count("GET", "/api/conversations"), 1u);  // a burst is one cycle
  EXPECT_EQ(count("GET", "/api/workspaces"), 0u);     // and the workspaces did not change

  changes::bump(ChangeTopic::Workspaces);
  t.advance_clock(250ms);
  EXPECT_EQ(count("GET", "/api/workspaces"), 1u);  // they did: asked again at once

  clear_log();
  // The cycle after the bump fetched the workspace list, so the count starts again there: cycles
  // one to four go without the list and the fifth, one minute later, asks for it.
  for (int i = 0; i < 4; ++i) t.advance_clock(60s);
  EXPECT_EQ(count("GET", "/api/conversations"), 4u);
  EXPECT_EQ(count("GET", "/api/workspaces"), 0u);
  t.advance_clock(60s);
  EXPECT_EQ(count("GET", "/api/workspaces"), 1u);  // every fifth cycle
}

TEST_F(ListLoad, WorkspaceChangeDuringTheRequestIsNotSwallowed) {
  // The delay holds the first cycle open after it has asked for the workspaces, which gives the
  // change a moment to arrive in between. The answer is empty so that a later one can be told from
  // it.
  route(R"({"path": "/api/conversations", "times": 1, "delayMs": 500, "body": []})");
  start(std::string("w-demo"), std::nullopt, false);
  when_requested("GET", "/api/conversations", std::nullopt, [] { changes::bump(ChangeTopic::Workspaces); });
  t.run_until_parked();
  join_helpers();
  // One request is from the first cycle and one from the cycle that the change caused. If a
  // finishing cycle cleared the mark of a change that came while it ran, the count would stay at
  // 1.
  EXPECT_EQ(count("GET", "/api/workspaces"), 2u);  // the next cycle came at once, with the list
  EXPECT_FALSE(read().conversations.empty());
}

// In the General view a hub that stops listing a workspace's spaces leaves the tree as it was,
// as one workspace's view keeps its listing.
TEST_F(ListLoad, TheGeneralViewKeepsItsTreeWhenTheSpacesCannotBeListed) {
  // The id "general" selects the General view, which keeps one listing for each workspace in
  // workspace_listings.
  start(std::string("general"));
  t.advance_clock(250ms);
  ASSERT_EQ(read().workspace_listings.size(), 2u);
  // The route has no query, so the listing fails for both workspaces, not just for one.
  route(R"({"path": "/api/spaces", "status": 500, "body": {"error": "down"}})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
  t.run_until_parked();
  join_helpers();
  t.run_until_parked();
  EXPECT_EQ(read().workspace_listings.size(), 2u);
}

// A workspace the hub cannot list is left out; the others show, from the first load on.
TEST_F(ListLoad, TheGeneralViewShowsTheWorkspacesThatAnswer) {
  // The failure is in place before the first load, so there is no earlier listing of w-two to fall
  // back on.
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "status": 500, "body": {"error": "down"}})");
  start(std::string("general"));
  t.advance_clock(250ms);
  ASSERT_EQ(read().workspace_listings.size(), 1u);
  EXPECT_EQ(read().workspace_listings[0].workspace_id, "w-demo");
  // One workspace failing is not an error of the whole list as long as another answers.
  EXPECT_FALSE(read().list_error);
}

TEST_F(ListLoad, FurtherWorkspacesAreLoadedBesideTheShownOne) {
  // The documents answer is empty, yet one entry is expected below: the list holds an entry for
  // each followed workspace, even one without documents.
  route(R"({"path": "/api/documents", "query": {"workspace": "w-two"}, "body": []})");
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.set_other_workspaces({"w-demo", "w-two"}); });
  t.advance_clock(250ms);
  ASSERT_EQ(read().other_workspace_listings.size(), 1u);  // the shown one is skipped
  EXPECT_EQ(read().other_workspace_listings[0].workspace_id, "w-two");
  EXPECT_EQ(read().other_workspace_listings[0].listing.ungrouped.at(0).id, "s-two");
  ASSERT_EQ(read().other_workspace_documents.size(), 1u);
  // An empty set must also drop what was loaded before, both listings and documents.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.set_other_workspaces({}); });
  t.advance_clock(250ms);
  EXPECT_TRUE(read().other_workspace_listings.empty());
  EXPECT_TRUE(read().other_workspace_documents.empty());
}

// A followed workspace that becomes the shown one is no longer held as a further one: its spaces
// and documents come with the shown workspace's own loads, and would otherwise be there twice.
TEST_F(ListLoad, AFollowedWorkspaceShownNowLeavesTheFurtherLists) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.set_other_workspaces({"w-two"}); });
  t.advance_clock(250ms);
  // Makes sure that w-two really was held as a further workspace, as the empty lists at the end
  // would otherwise prove nothing.
  ASSERT_EQ(read().other_workspace_listings.size(), 1u);
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.switch_workspace("w-two", cx); });
  t.advance_clock(250ms);
  t.run_until_parked();
  EXPECT_EQ(read().workspace_id, "w-two");
  EXPECT_TRUE(read().other_workspace_listings.empty());
  EXPECT_TRUE(read().other_workspace_documents.empty());
}

// The hub still counts an agent that finished its plan, unseen, as idle; the sidebar counts it
// as done, in the shown workspace's listing and in every listing of the General view.
TEST_F(ListLoad, FinishedUnseenAgentsShowAsDoneInTheLoadedListings) {
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [],
      "ungrouped": [{"id": "s-two", "kind": "folder", "name": "two", "path": "/home/demo/two", "agents": {"working": 1, "idle": 1, "blocked": 0, "done": 0},
                     "tabCount": 0, "customIcon": false, "children": [], "tabs": []}], "order": []}})");
  // This conversation meets every condition for done: idle, all steps finished, its terminal open
  // and not yet seen.
  route(R"({"path": "/api/conversations", "body": [{"id": "c-fin", "seat": "claude", "agentSessionId": "x", "spaceId": "s-two", "title": "Finished",
      "activity": "idle", "steps": [{"text": "plan", "done": true}, {"text": "do", "done": true}], "terminalOpen": true,
      "lastActivityAt": 0, "seen": false}]})");
  auto counts_of_s_two = [](const api::SpaceListing& l) { return l.ungrouped.at(0).agents; };
  // The fields are working, idle, blocked and done. The hub sent 1, 1, 0, 0 for s-two, and the
  // finished agent moves from idle to done, which gives 1, 0, 0, 1.
  const api::AgentCounts corrected{1, 0, 0, 1};
  start(std::string("w-two"));
  ASSERT_TRUE(read().listing);
  EXPECT_EQ(counts_of_s_two(*read().listing), corrected);

  sidebar.reset();
  t.run_until_parked();
  start(std::string("general"));
  t.advance_clock(250ms);
  const auto& all = read().workspace_listings;
  // Looked up by id, so that the test does not depend on the order of the listings.
  auto two = std::find_if(all.begin(), all.end(), [](const WorkspaceListing& w) { return w.workspace_id == "w-two"; });
  ASSERT_NE(two, all.end());
  EXPECT_EQ(counts_of_s_two(two->listing), corrected);
}

// Tests the two steps of the correction without a hub: counting the finished agents for each
// space, then applying those counts to a listing.
TEST(ListLoadRules, FinishedUnseenAgentsCountAsDone) {
  auto conversation = [](std::string space, bool seen) {
    api::ConversationSummary c;
    c.space_id = std::move(space);
    c.terminal_open = true;
    c.activity = api::AgentActivity::Idle;
    c.steps = {{"plan", true, false}, {"do", true, false}};
    c.seen = seen;
    return c;
  };
  api::ConversationSummary working = conversation("a", false);
  working.activity = api::AgentActivity::Working;
  // Space a has three conversations but counts 1: the seen one and the working one do not qualify,
  // although their steps are done too. The three of space b all do.
  auto finished = finished_unseen_by_space({conversation("a", false), conversation("a", true), working, conversation("b", false),
                                            conversation("b", false), conversation("b", false)});
  EXPECT_EQ(finished, (std::map<std::string, std::uint32_t>{{"a", 1}, {"b", 3}}));

  api::SpaceListing listing;
  auto space = [](std::string id, std::uint32_t idle, std::uint32_t done) {
    api::SpaceSummary s;
    s.id = std::move(id);
    s.agents = {2, idle, 1, done};
    return s;
  };
  listing.ungrouped = {space("a", 1, 0), space("b", 1, 1), space("c", 1, 1)};
  listing.ungrouped[1].children = {space("a", 0, 0)};
  // Idle and done together keep their sum, and done becomes the finished count as far as that sum
  // allows. Space b has 1 idle and 1 done with 3 finished, so done stops at 2. Space c has none
  // finished, so its 1 done goes back to idle. The child, also with id a, has neither to move and
  // stays as it was, and shows that children are visited.
  correct_done_counts(listing, finished);
  EXPECT_EQ(listing.ungrouped[0].agents, (api::AgentCounts{2, 0, 1, 1}));
  EXPECT_EQ(listing.ungrouped[1].agents, (api::AgentCounts{2, 0, 1, 2}));  // three finished, two to move
  EXPECT_EQ(listing.ungrouped[2].agents, (api::AgentCounts{2, 2, 1, 0}));  // none finished here
  EXPECT_EQ(listing.ungrouped[1].children[0].agents, (api::AgentCounts{2, 0, 1, 0}));
}

TEST_F(ListLoad, PendingOpenWaitsForAListingThatHoldsIt) {
  start(std::string("w-demo"), PendingOpen{"s-web", std::string("t-web-1"), std::nullopt});
  ASSERT_EQ(events.size(), 1u);
  const auto* open = std::get_if<OpenSpace>(&events[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->space_id, "s-web");
  EXPECT_EQ(open->tab_id, "t-web-1");
  // The request is used up once the event is sent, so a later reload does not open the space
  // again.
  EXPECT_FALSE(read().pending_open);

  sidebar.reset();
  events.clear();
  start(std::string("w-demo"), PendingOpen{"s-elsewhere", std::nullopt, std::nullopt});
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(read().pending_open);  // a listing came without it: dropped
}

TEST_F(ListLoad, DraftsThatDisappearAreReportedAndPicturesLoadOnce) {
  // This listing is served once. The reload further down gets another one without s-draft, and
  // that is how the draft disappears.
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "times": 1, "body": {"groups": [], "order": [], "ungrouped": [
      {"id": "s-draft", "kind": "folder", "name": "draft", "path": "/home/demo/drafts/one", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": [], "draft": {"followsName": true}},
      {"id": "s-pic", "kind": "folder", "name": "pic", "path": "/home/demo/pic", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": [], "icon": "/api/spaces/s-pic/icon"}]}})");
  route(R"({"path": "/api/spaces/s-pic/icon", "base64": "iVBORw0KGgo=", "contentType": "image/png"})");
  start();
  // The path is kept beside the id because the event must name it after the space has left the
  // listing.
  EXPECT_EQ(read().draft_spaces, (std::map<std::string, std::string>{{"s-draft", "/home/demo/drafts/one"}}));
  ASSERT_TRUE(read().pictures.count("s-pic"));
  EXPECT_EQ(read().pictures.at("s-pic").image->content_type, "image/png");

  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
  t.run_until_parked();
  ASSERT_EQ(events.size(), 1u);
  const auto* closed = std::get_if<DraftSpaceClosed>(&events[0]);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->path, "/home/demo/drafts/one");
  EXPECT_TRUE(read().draft_spaces.empty());
  EXPECT_EQ(count("GET", "/api/spaces/s-pic/icon"), 1u);
}

}  // namespace

namespace {

TEST_F(ListLoad, AWorkspacePictureLoadsOnceUnderItsRowKey) {
  route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4,
                                                "icon": "/api/workspaces/w-demo/icon"}]})");
  route(R"({"path": "/api/workspaces/w-demo/icon", "base64": "iVBORw0KGgo=", "contentType": "image/png"})");
  start();
  // The "workspace:" prefix keeps these pictures apart from those of spaces, which lie in the same
  // map under their plain id.
  ASSERT_TRUE(read().pictures.count("workspace:w-demo"));
  EXPECT_EQ(read().pictures.at("workspace:w-demo").image->content_type, "image/png");
  EXPECT_TRUE(workspace_entry(read(), "w-demo").row) << "the pages' tables see it";

  // The picture is already held, so neither reload may fetch it again.
  for (int i = 0; i < 2; ++i) {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
    t.run_until_parked();
  }
  EXPECT_EQ(count("GET", "/api/workspaces/w-demo/icon"), 1u);
}

}  // namespace

namespace {

// A picture the hub is slow to send must not hold back the lists: a reload asked for meanwhile
// (after a write, say) lists the spaces again at once, not once the picture has come.
TEST_F(ListLoad, ASlowPictureDoesNotHoldBackTheNextLoad) {
  route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4,
                                                "icon": "/api/workspaces/w-demo/icon"}]})");
  // The delay is twice the 1500 ms that the check below waits, so a second listing seen within
  // that time cannot have waited for the picture.
  route(R"({"path": "/api/workspaces/w-demo/icon", "delayMs": 3000, "base64": "iVBORw0KGgo=", "contentType": "image/png"})");
  start(std::string("w-demo"), std::nullopt, false);
  on_main_when_requested("GET", "/api/workspaces/w-demo/icon", std::nullopt, [this](gui::App&) {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
  });
  // Atomic because the hook writes it from a helper thread while the main thread runs the sidebar.
  std::atomic<bool> listed_again = false;
  // The hook polls off the main thread, so the reload can go on meanwhile. It stops at the second
  // listing request, the first being that of start(), or at the deadline, so a failure ends the
  // test instead of hanging it.
  when_requested("GET", "/api/workspaces/w-demo/icon", std::nullopt, [&] {
    auto deadline = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < deadline && !listed_again) {
      listed_again = count("GET", "/api/spaces") >= 2;
      std::this_thread::sleep_for(10ms);
    }
  });
  t.run_until_parked();
  // Joined before the flag is read, so that the hook has finished and its result is final.
  join_helpers();
  EXPECT_TRUE(listed_again);
  ASSERT_TRUE(read().pictures.count("workspace:w-demo"));  // and the picture still came
  // The reload came while the picture was still on its way and must not have asked for it a second
  // time.
  EXPECT_EQ(count("GET", "/api/workspaces/w-demo/icon"), 1u);
}

}  // namespace
