// The demo hub seen from outside: it starts as the demo data, answers the program's writes with
// the records written, publishes them on the event stream, runs its agents' scripts in a pty,
// grows with --demo-scale, and leaves the fixture modes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "client.h"
#include "client_reader.h"

namespace {

using namespace hubtest;
using namespace std::chrono_literals;

// A null body sends no bytes at all, while json::object() sends "{}"; the write table below relies
// on that difference. No token goes along, unlike with api(), which is why the hubs started on
// plain data get --no-token.
HttpResponse call(std::uint16_t port, const std::string& method, const std::string& target, const json& body = nullptr) {
  return http(port, method, target, body.is_null() ? "" : body.dump(), {{"content-type", "application/json"}});
}

// The checks are EXPECT because an ASSERT needs a function that returns void. A failed status is
// reported and the body is still handed back; text that is not JSON comes back as a discarded
// value instead of throwing here.
json get(std::uint16_t port, const std::string& target) {
  auto r = call(port, "GET", target);
  EXPECT_EQ(r.status, 200) << target << ": " << r.body;
  return r.json_body();
}

json write(std::uint16_t port, const std::string& method, const std::string& target, const json& body = nullptr) {
  auto r = call(port, method, target, body);
  EXPECT_TRUE(r.status >= 200 && r.status < 300) << method << " " << target << " answered " << r.status << ": " << r.body;
  // An empty answer is legal for a write and becomes null. Parsing the empty text would give a
  // discarded value instead.
  return r.body.empty() ? json() : r.json_body();
}

// The data without its times: the demo moves them to the present, the plain data does not.
json timeless(const json& v) {
  // Elements keep their order, so two lists that differ only in order still compare as different.
  if (v.is_array()) {
    json out = json::array();
    for (auto& x : v) out.push_back(timeless(x));
    return out;
  }
  if (!v.is_object()) return v;
  // Starts as an empty object, not as null, so that an object holding nothing but times becomes {}
  // on both sides.
  json out = json::object();
  // The test is by name and minds the case: "at" and "finishedAt" are dropped, while "seat" and
  // "format" stay because they do not end in a capital A and a t. A time under any other name
  // would be compared as it is and make the two hubs differ.
  for (auto& [k, x] : v.items())
    if (k != "at" && !(k.size() > 2 && k.ends_with("At"))) out[k] = timeless(x);
  return out;
}

// Looks through the plain listing, without archived=1, on each call. An id that is not listed
// gives null, not a failure, so callers have to check a member of what they get.
json conversation(std::uint16_t port, const std::string& id) {
  for (auto& c : get(port, "/api/conversations"))
    if (c["id"] == id) return c;
  return json();
}

// Polls until `ok` holds for the conversation, or gives up after `ms`.
template <class F>
json wait_for(std::uint16_t port, const std::string& id, F ok, int ms = 15000) {
  // The steady clock keeps the deadline right when the system time is set. The predicate gets
  // whatever the listing holds, also null for an unknown id, and a const lookup by name in null
  // throws; so wait only for a conversation that is already listed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  json c;
  while (std::chrono::steady_clock::now() < end) {
    c = conversation(port, id);
    if (ok(c)) return c;
    std::this_thread::sleep_for(50ms);
  }
  // Reached on a timeout, with the last record seen. Nothing fails here, so callers check the
  // awaited condition once more, and can print the state in which the conversation got stuck.
  return c;
}

// One hub process serves the whole suite, and SetUp puts its data back before each test. That lets
// tests name fixed ids, counts and positions whatever ran before them. A test that needs other
// arguments, or a second hub, starts its own HubProcess.
class DemoHub : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hub_ = new HubProcess({"--demo", "--keepalive-ms", "200"}); }
  static void TearDownTestSuite() {
    delete hub_;
    hub_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so a hub that has died gives
    // one clear failure for each test rather than a row of dropped connections.
    ASSERT_TRUE(hub_->running());
    ASSERT_EQ(http(port(), "POST", "/__fixture/reset").status, 200);
  }
  static std::uint16_t port() { return hub_->port(); }
  // An event stream on /api/events, open once the hub counts it.
  static std::unique_ptr<RawStream> events(const std::string& path = "/api/events") {
    // Waiting for the greeting before returning matters: an event published before the hub has
    // taken up the stream would be missed, so tests open the stream first and write afterwards.
    // read_until looks in what has been received, so an event from an earlier write can satisfy a
    // later wait for the same text.
    auto s = std::make_unique<RawStream>(port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(s->read_until(": connected", 3000));
    return s;
  }
  // Made in SetUpTestSuite and null again after TearDownTestSuite, so port() may be called only
  // from within the suite's tests. Deleting it stops the child process.
  static HubProcess* hub_;
};
HubProcess* DemoHub::hub_ = nullptr;

// Holds the demo hub against a second hub that serves the same data without the demo, path by
// path, first untouched and then after two writes and a reset. The ids to visit are taken from the
// plain hub, so a record the demo lost shows as a difference instead of being left out.
TEST_F(DemoHub, StartsAsTheDemoDataAndAfterAReset) {
  HubProcess plain({"--data", "demo", "--no-token"});
  ASSERT_TRUE(plain.running());
  std::vector<std::string> paths = {
      "/api/workspaces", "/api/spaces?workspace=w-demo", "/api/spaces?workspace=other", "/api/conversations",
      "/api/conversations?archived=1", "/api/terminals", "/api/issues?workspace=w-demo",
      "/api/issue-labels?workspace=w-demo", "/api/documents?workspace=w-demo", "/api/preferences", "/api/runners",
      "/api/inbox", "/api/shell-agents", "/api/dashboards?workspace=w-demo", "/api/running", "/api/heavy",
      "/api/writing", "/api/updates", "/api/discovery?workspace=w-demo", "/api/pull-requests?workspace=w-demo"};
  // Grouped and ungrouped spaces go into one list, which the loop below also extends with their
  // children.
  std::vector<json> spaces;
  json listing = get(plain.port(), "/api/spaces?workspace=w-demo");
  for (auto& g : listing["groups"])
    for (auto& s : g["spaces"]) spaces.push_back(s);
  for (auto& s : listing["ungrouped"]) spaces.push_back(s);
  // Runs by index because the body appends to the vector, which may move its elements and would
  // invalidate an iterator. The appended children are visited in turn, so worktrees at any depth
  // get their paths too. A space without "children" or "tabs" reads as null here and loops zero
  // times.
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    paths.push_back("/api/spaces/" + spaces[i]["id"].get<std::string>() + "/tabs");
    for (auto& t : spaces[i]["tabs"]) paths.push_back("/api/tabs/" + t["id"].get<std::string>());
    for (auto& c : spaces[i]["children"]) spaces.push_back(c);
  }
  for (auto& i : get(plain.port(), "/api/issues?workspace=w-demo")) paths.push_back("/api/issues/" + i["id"].get<std::string>());
  // The fixed list has 20 entries, so this asks for at least 11 found through spaces and issues.
  // Without it, empty listings would let the comparison pass on very little.
  ASSERT_GT(paths.size(), 30u);
  auto same = [&] {
    for (const auto& p : paths) {
      // Uses call() and not get(), because a path may rightly answer with an error: what counts is
      // that both hubs give the same status and the same body.
      auto a = call(port(), "GET", p), b = call(plain.port(), "GET", p);
      EXPECT_EQ(a.status, b.status) << p;
      EXPECT_EQ(timeless(a.json_body()), timeless(b.json_body())) << p;
    }
  };
  same();
  // A reset takes back what the writes changed.
  write(port(), "POST", "/api/spaces/s-web/tabs", {{"kind", "shell"}});
  // The two writes touch different stores, a space's tabs and the issues, and both are covered by
  // paths compared again below.
  write(port(), "POST", "/api/issues", {{"workspaceId", "w-demo"}, {"title", "Gone after the reset"}});
  ASSERT_EQ(http(port(), "POST", "/__fixture/reset").status, 200);
  same();
}

// One long chain in which each step works on what the last one left: the tab made first is split,
// moved, renamed, closed and reopened, then a space goes through a group. The counts build on the
// reset data, where s-web holds three tabs, so a step put in between can shift the numbers after
// it.
TEST_F(DemoHub, WorkbenchWritesAnswerTheRecordAndReachEveryView) {
  auto stream = events();
  // A new tab: the answer is the tab; the space's tabs, the listing and the tab lookup all hold it.
  json tab = write(port(), "POST", "/api/spaces/s-web/tabs", {{"kind", "shell"}});
  const std::string id = tab["id"];
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(tab["spaceId"], "s-web");
  // Numbers count from one: after three tabs the new one is number 4, and it stands at index 3 in
  // the listing below.
  EXPECT_EQ(tab["number"], 4);
  // The event is matched as text, so the order of its members and the lack of blanks are part of
  // what is expected.
  EXPECT_TRUE(stream->read_until("{\"topic\":\"tabs\",\"type\":\"changed\"}", 3000));
  json tabs = get(port(), "/api/spaces/s-web/tabs");
  ASSERT_EQ(tabs.size(), 4u);
  EXPECT_EQ(tabs[3]["id"], id);
  EXPECT_EQ(get(port(), "/api/tabs/" + id)["tab"]["id"], id);
  // Found by position: s-web is the first space of the first group in the reset data. The value is
  // copied out before the temporary listing goes.
  json web = get(port(), "/api/spaces?workspace=w-demo")["groups"][0]["spaces"][0];
  EXPECT_EQ(web["tabCount"], 4);

  // Split, then close the new pane: the layout follows, the panes are numbered in order.
  const std::string first = tab["panes"][0]["id"];
  // paneId names the pane to split. The answer is the whole tab, with the old pane as the split's
  // first side and the new one second in the list.
  json split = write(port(), "POST", "/api/tabs/" + id + "/panes", {{"kind", "shell"}, {"paneId", first}, {"direction", "down"}});
  ASSERT_EQ(split["panes"].size(), 2u);
  EXPECT_EQ(split["layout"]["kind"], "split");
  EXPECT_EQ(split["layout"]["direction"], "down");
  EXPECT_EQ(split["layout"]["first"]["paneId"], first);
  const std::string second = split["panes"][1]["id"];
  EXPECT_EQ(split["panes"][1]["number"], 2);
  // A ratio belongs to a split, not to a tab, so the request carries the split's own id from the
  // layout just answered.
  json ratio = write(port(), "PATCH", "/api/tabs/" + id + "/layout", {{"splitId", split["layout"]["id"]}, {"ratio", 0.3}});
  EXPECT_DOUBLE_EQ(ratio["layout"]["ratio"].get<double>(), 0.3);
  json closed = write(port(), "DELETE", "/api/tabs/" + id + "/panes/" + second);
  // With one pane left the split collapses to that pane. Comparing the whole object also catches a
  // ratio or split id left behind. This answer wraps the tab in "tab", which the answer to the
  // split does not.
  EXPECT_EQ(closed["tab"]["layout"], json({{"kind", "pane"}, {"paneId", first}}));
  EXPECT_EQ(get(port(), "/api/tabs/" + id)["tab"]["panes"].size(), 1u);

  // Moved first: every tab of the space takes its new number.
  json moved = write(port(), "PATCH", "/api/tabs/" + id + "/position", {{"index", 0}});
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ(moved[0]["id"], id);
  for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i]["number"], i + 1);
  EXPECT_EQ(get(port(), "/api/spaces/s-web/tabs")[0]["id"], id);

  // Renamed, then closed and reopened.
  EXPECT_EQ(write(port(), "PATCH", "/api/tabs/" + id, {{"name", "scratch"}})["label"], "scratch");
  // "closed" is the handle for undoing the close. It is posted back unread, and the tab returns
  // under its old id and with the name given before.
  json gone = write(port(), "DELETE", "/api/tabs/" + id);
  EXPECT_EQ(gone["closed"]["spaceId"], "s-web");
  EXPECT_EQ(get(port(), "/api/spaces/s-web/tabs").size(), 3u);
  // call() because get() would report the expected 404 as a failure.
  EXPECT_EQ(call(port(), "GET", "/api/tabs/" + id).status, 404);
  json back = write(port(), "POST", "/api/tabs/reopen", gone["closed"]);
  EXPECT_EQ(back["id"], id);
  EXPECT_EQ(back["label"], "scratch");

  // Spaces, groups and workspaces.
  json made = write(port(), "POST", "/api/spaces", {{"path", "/home/demo/src/shop"}, {"workspaceId", "w-demo"}, {"create", false}});
  const std::string space = made["id"];
  EXPECT_TRUE(stream->read_until("{\"topic\":\"spaces\",\"type\":\"changed\"}", 3000));
  json group = write(port(), "POST", "/api/groups", {{"name", "Shop"}, {"spaceIds", json::array({space})}, {"workspaceId", "w-demo"}});
  json l = get(port(), "/api/spaces?workspace=w-demo");
  ASSERT_EQ(l["groups"].size(), 2u);
  EXPECT_EQ(l["groups"][1]["name"], "Shop");
  EXPECT_EQ(l["groups"][1]["spaces"][0]["name"], "shop");
  // "order" holds the ids of the listing's top level, and a new group goes to its end.
  EXPECT_EQ(l["order"].back(), group["id"]);
  write(port(), "PATCH", "/api/spaces/" + space, {{"name", "storefront"}});
  // A null groupId takes the space out of its group. The group itself stays, now empty, which the
  // checks after it rely on when they read groups[1].
  write(port(), "POST", "/api/spaces/" + space + "/group", {{"groupId", nullptr}});
  l = get(port(), "/api/spaces?workspace=w-demo");
  EXPECT_EQ(l["ungrouped"].back()["name"], "storefront");
  EXPECT_TRUE(l["groups"][1]["spaces"].empty());
  EXPECT_EQ(get(port(), "/api/workspaces")[0]["spaceCount"], 5);
  json ws = write(port(), "POST", "/api/workspaces", {{"name", "Side projects"}});
  EXPECT_EQ(get(port(), "/api/workspaces").size(), 2u);
  write(port(), "DELETE", "/api/workspaces/" + ws["id"].get<std::string>());
  EXPECT_EQ(get(port(), "/api/workspaces").size(), 1u);
}

// Takes issues, labels, documents, preferences, runners and hosts through a write each, and after
// it reads the record back by another route, so that an answer that is right but not kept is
// noticed.
TEST_F(DemoHub, ItemWritesAnswerTheRecordAndReachEveryView) {
  auto stream = events();
  json issue = write(port(), "POST", "/api/issues",
                     {{"workspaceId", "w-demo"}, {"title", "Export invoices as CSV"}, {"status", "todo"}, {"priority", "high"},
                      {"content", "One row per line."}});
  const std::string id = issue["id"];
  // A fixed identifier, as with api-runner-3 further down; it holds because each test starts from
  // reset data.
  EXPECT_EQ(issue["identifier"], "DEMO-8");
  EXPECT_EQ(issue["status"], "todo");
  EXPECT_FALSE(issue.contains("content"));  // the entry, without the detail's members
  EXPECT_TRUE(stream->read_until("{\"topic\":\"issues\",\"type\":\"changed\"}", 3000));
  json list = get(port(), "/api/issues?workspace=w-demo");
  EXPECT_EQ(list.back()["id"], id);
  json label = write(port(), "POST", "/api/issue-labels", {{"workspaceId", "w-demo"}, {"name", "export"}, {"color", "#22c55e"}});
  // labelIds is the new set as a whole. The request says nothing of completedAt: the hub adds it
  // when the status becomes done.
  json patched = write(port(), "PATCH", "/api/issues/" + id, {{"status", "done"}, {"labelIds", json::array({label["id"]})}});
  EXPECT_EQ(patched["status"], "done");
  EXPECT_TRUE(patched["completedAt"].is_number());
  write(port(), "POST", "/api/issues/" + id + "/comments", {{"content", "Shipped."}});
  json detail = get(port(), "/api/issues/" + id);
  EXPECT_EQ(detail["content"], "One row per line.");
  EXPECT_EQ(detail["labelIds"], json::array({label["id"]}));
  ASSERT_EQ(detail["comments"].size(), 1u);
  EXPECT_EQ(detail["comments"][0]["content"], "Shipped.");
  EXPECT_EQ(detail["activity"][1]["type"], "status");
  EXPECT_EQ(get(port(), "/api/issue-labels?workspace=w-demo").back()["name"], "export");
  // The query is "invoices csv" with its blank encoded. The title reads "Export invoices as CSV",
  // so the words must match one by one and without regard to case; a search for the phrase as
  // typed would find nothing.
  EXPECT_EQ(get(port(), "/api/issues/search?workspace=w-demo&q=invoices%20csv")[0]["id"], id);
  // Written, then the list shows the change rather than the data's entry.
  write(port(), "PATCH", "/api/issues/i-1", {{"title", "Login loops"}});
  EXPECT_EQ(get(port(), "/api/issues?workspace=w-demo")[0]["title"], "Login loops");

  // Placed inside d-guides on purpose: deleting that folder further down has to take along a
  // document written during the test, not only those of the data.
  json doc = write(port(), "POST", "/api/documents",
                   {{"workspaceId", "w-demo"}, {"parentId", "d-guides"}, {"kind", "document"}, {"title", "Deploys"}, {"beforeId", nullptr}});
  // No content was sent, and the answer still holds the member, as an empty text.
  EXPECT_EQ(doc["content"], "");
  write(port(), "PATCH", "/api/documents/" + doc["id"].get<std::string>(), {{"content", "# Deploys\n"}});
  EXPECT_EQ(get(port(), "/api/documents/" + doc["id"].get<std::string>())["content"], "# Deploys\n");
  EXPECT_TRUE(stream->read_until("{\"topic\":\"documents\",\"type\":\"changed\"}", 3000));
  write(port(), "DELETE", "/api/documents/d-guides");  // a folder goes with what it holds
  EXPECT_EQ(get(port(), "/api/documents?workspace=w-demo").size(), 1u);

  // customAgentLimit is never sent; it follows from agentLimit. Setting 9 turns it on, and null
  // gives the limit back to the default, 6, and turns it off.
  json prefs = write(port(), "PATCH", "/api/preferences", {{"agentLimit", 9}});
  EXPECT_EQ(prefs["agentLimit"], 9);
  EXPECT_EQ(prefs["customAgentLimit"], true);
  EXPECT_EQ(get(port(), "/api/preferences")["agentLimit"], 9);
  prefs = write(port(), "PATCH", "/api/preferences", {{"agentLimit", nullptr}});
  EXPECT_EQ(prefs["agentLimit"], 6);
  EXPECT_EQ(prefs["customAgentLimit"], false);

  // The name is made from the last part of the repository, "api", and a number. The reads below
  // look for it by name, as its place in the list is not fixed here.
  json added = write(port(), "POST", "/api/runners", {{"hostId", "local"}, {"repo", "demo/api"}});
  EXPECT_EQ(added["name"], "api-runner-3");
  EXPECT_TRUE(stream->read_until("{\"topic\":\"runners\",\"type\":\"changed\"}", 3000));
  write(port(), "DELETE", "/api/runners/local/web-runner-1");
  // Kept in a variable because a range-for over a member of a temporary would read it after it is
  // gone. Looping over get() itself, as elsewhere, is fine: the loop then holds the value.
  const json runners = get(port(), "/api/runners");
  json names = json::array();
  for (auto& r : runners["hosts"][0]["runners"]) names.push_back(r["name"]);
  // Both names are counted: the deleted runner must be gone, and the one added before it must have
  // survived the delete.
  EXPECT_EQ(std::count(names.begin(), names.end(), json("web-runner-1")), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), json("api-runner-3")), 1);

  write(port(), "PATCH", "/api/hosts/fixture-hub", {{"name", "Desk"}});
  EXPECT_EQ(get(port(), "/api/hosts")[0]["name"], "Desk");
  // This event has no topic, unlike the "changed" events above, so it is matched by its type
  // alone.
  write(port(), "POST", "/api/spaces/s-web/pull-requests/refresh");
  EXPECT_TRUE(stream->read_until("{\"type\":\"pull-requests\"}", 3000));
}

// A waiting build taken out of the heavy queue leaves the running listing too, and only it.
TEST_F(DemoHub, AQueueRemovalLeavesTheRunningListing) {
  // A queued build appears in the running listing under "queue:" and its id in the heavy queue.
  // Stopping h-api-test must take out that one entry and leave the other two, in their order.
  write(port(), "POST", "/api/heavy/h-api-test/stop", nullptr);
  const json listing = get(port(), "/api/running");
  std::vector<std::string> builds;
  for (const auto& space : listing["spaces"])
    for (const auto& b : space["builds"]) builds.push_back(b["id"]);
  EXPECT_EQ(builds, (std::vector<std::string>{"queue:h-web-build", "queue:h-api-release"}));
}

// Follows one agent through a whole turn: the typed prompt becomes the title, the script stops at
// a permission request, the answer lets it finish, and the finished turn stays unseen until it is
// marked. The waits are on the conversation's activity, as the script runs at its own pace in
// another process.
TEST_F(DemoHub, ATerminalAgentRunsItsScriptAndFinishes) {
  json tab = write(port(), "POST", "/api/spaces/s-notes/tabs", {{"kind", "agent"}, {"agent", {{"seat", "codex:main"}}}});
  // The pane's conversationId is the link from the tab to the conversation; the check on
  // ["tab"]["id"] below tests the way back.
  const std::string conv = tab["panes"][0]["conversationId"];
  ASSERT_FALSE(conv.empty());
  EXPECT_EQ(tab["panes"][0]["mode"], "terminal");
  EXPECT_EQ(tab["panes"][0]["tool"], "codex");
  EXPECT_EQ(conversation(port(), conv)["tab"]["id"], tab["id"]);
  // The prompt typed through the hub reaches the program before any terminal is attached.
  write(port(), "POST", "/api/tabs/" + tab["id"].get<std::string>() + "/input", {{"text", "Tidy the notes index"}, {"submit", true}});
  json c = wait_for(port(), conv, [](const json& c) { return c["activity"] == "blocked"; });
  // Needed after the wait, which returns the last record on a timeout too. Going on without a
  // pending request would only give failures that follow from this one.
  ASSERT_EQ(c["activity"], "blocked") << c.dump();
  EXPECT_EQ(c["title"], "Tidy the notes index");
  EXPECT_EQ(c["pendingRequest"]["kind"], "permission");
  EXPECT_EQ(get(port(), "/api/tabs/" + tab["id"].get<std::string>())["tab"]["label"], "Tidy the notes index");
  // The space's summary counts agents by state, so the blocked conversation has to show there as
  // well. s-notes is the first ungrouped space.
  json space = get(port(), "/api/spaces?workspace=w-demo")["ungrouped"][0];
  EXPECT_EQ(space["agents"]["blocked"], 1);

  // The terminal shows what the program wrote; the permission is answered as the notice card does.
  WsClient ws(port(), "/api/conversations/" + conv + "/terminal?cols=100&rows=30", {});
  ASSERT_TRUE(ws.open());
  std::string screen;
  // Output arrives in pieces that may break anywhere, so it is gathered and searched as a whole.
  // The loop ends at "npm test", or after 20 reads of up to half a second each, about ten seconds.
  for (int i = 0; i < 20 && screen.find("npm test") == std::string::npos; ++i)
    if (auto m = ws.read(500)) screen += *m;
  EXPECT_NE(screen.find("Tidy the notes index"), std::string::npos);
  EXPECT_NE(screen.find("Allow the agent to run"), std::string::npos);
  // The input route is given the conversation's id in the tab's place here, and a key instead of a
  // text to submit.
  write(port(), "POST", "/api/tabs/" + conv + "/input", {{"key", "1"}});
  // Asks for finishedAt as well, so that idle alone does not pass for a finished turn.
  c = wait_for(port(), conv, [](const json& c) { return c["activity"] == "idle" && c["finishedAt"].is_number(); });
  EXPECT_EQ(c["activity"], "idle");
  // An attached terminal does not count as having looked: only the request to /seen below turns
  // this to true.
  EXPECT_EQ(c["seen"], false);
  EXPECT_TRUE(c["pendingRequest"].is_null());
  for (int i = 0; i < 20 && screen.find("Done.") == std::string::npos; ++i)
    if (auto m = ws.read(500)) screen += *m;
  EXPECT_NE(screen.find("Tests pass"), std::string::npos);
  write(port(), "POST", "/api/conversations/" + conv + "/seen");
  EXPECT_EQ(conversation(port(), conv)["seen"], true);
}

// Changes the size twice, once at the greeting and once in the middle of a turn, and expects a
// full redraw each time. Each wait after a resize collects into a fresh string, because the old
// one already holds the same words and would pass at once.
TEST_F(DemoHub, ATerminalAgentRedrawsItsScreenWhenItsSizeChanges) {
  json tab = write(port(), "POST", "/api/spaces/s-notes/tabs", {{"kind", "agent"}, {"agent", {{"seat", "codex:main"}}}});
  const std::string conv = tab["panes"][0]["conversationId"];
  WsClient ws(port(), "/api/conversations/" + conv + "/terminal?cols=90&rows=20", {});
  ASSERT_TRUE(ws.open());
  // A read that times out ends the socket: each waits long enough for the script's steps.
  auto read_until = [&](const std::string& want, std::string& screen) {
    // The else belongs to the inner if: when a read gives nothing, because of a close or eight
    // seconds of silence, the wait fails. Text read past the wanted words stays in the caller's
    // string and is found by later searches.
    while (screen.find(want) == std::string::npos)
      if (auto m = ws.read(8000)) screen += *m;
      else return false;
    return true;
  };
  std::string screen;
  ASSERT_TRUE(read_until("Type a task", screen)) << screen;
  // A client clears its pane and nudges the size: the program draws its whole screen again, the
  // greeting and the prompt, as a terminal agent does.
  ws.send(R"({"type":"resize","cols":90,"rows":19})", false);
  std::string after;
  // ESC [ 2 J is the terminal sequence that clears the whole screen, which marks the start of a
  // redraw. Looking for the prompt alone would not tell a redraw from other output.
  ASSERT_TRUE(read_until("\x1b[2J", after)) << after;
  EXPECT_TRUE(read_until("Type a task", after)) << after;
  EXPECT_NE(after.find("demo agent in"), std::string::npos);
  // What was typed is part of the screen drawn again, and the agent still takes prompts.
  write(port(), "POST", "/api/tabs/" + tab["id"].get<std::string>() + "/input", {{"text", "Tidy up"}, {"submit", true}});
  ASSERT_TRUE(read_until("Read the files", after)) << after;
  // Back to 20 rows: the size has to differ from the current 19 for the program to see a change.
  ws.send(R"({"type":"resize","cols":90,"rows":20})", false);
  std::string again;
  ASSERT_TRUE(read_until("\x1b[2J", again)) << again;
  EXPECT_TRUE(read_until("Tidy up", again)) << again;
  // The redraws must not have disturbed the script, which still gets to its permission request.
  json c = wait_for(port(), conv, [](const json& c) { return c["activity"] == "blocked"; });
  EXPECT_EQ(c["activity"], "blocked");
}

// Sends groupName in place of groupId. The cases run in order on one space and build on each
// other: the second "Research" finds the group the first one made, and the group count stays one
// higher after the space has left, since an emptied group is kept.
TEST_F(DemoHub, MovesASpaceToAGroupByItsName) {
  auto groups = [&] { return get(port(), "/api/spaces?workspace=w-demo")["groups"]; };
  // Gives the name of the group holding the space, or an empty text when no group does, which is
  // how the cases write "ungrouped".
  auto group_of = [&](const std::string& space) -> std::string {
    const json all = groups();
    for (auto& g : all)
      for (auto& s : g["spaces"])
        if (s["id"] == space) return g["name"];
    return "";
  };
  const std::size_t before = groups().size();
  struct Case {
    const char* typed;
    const char* group;  // where s-notes is then ("" ungrouped)
    std::size_t groups;
  };
  const Case cases[] = {
      {"Product", "Product", before},      // an existing group's name: moved there
      {" Product ", "Product", before},    // the same name with blanks around it
      {"Research", "Research", before + 1},  // a new name: that group, made
      {"Research", "Research", before + 1},  // and then found like any other
      {"", "", before + 1},                // an empty name: out of its group
      {"  ", "", before + 1},
  };
  for (const Case& c : cases) {
    // The quotes make the cases made of blanks, or with blanks around the name, readable in a
    // failure.
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    write(port(), "POST", "/api/spaces/s-notes/group", {{"groupName", c.typed}});
    EXPECT_EQ(group_of("s-notes"), c.group);
    EXPECT_EQ(groups().size(), c.groups);
  }
  json listing = get(port(), "/api/spaces?workspace=w-demo");
  EXPECT_EQ(listing["groups"][0]["spaces"].size(), 2u);  // web and api stay with Product
}

// Compares the whole "appearance" object, so a member too many fails as well as a wrong one. The
// value read before the first write serves as the expectation after the delete and after each
// refusal.
TEST_F(DemoHub, AnIconChoiceIsDrawnAsChosenAndDroppingItBringsBackTheOldOne) {
  auto space_appearance = [&] {
    const json listing = get(port(), "/api/spaces?workspace=w-demo");
    for (auto& g : listing["groups"])
      for (auto& s : g["spaces"])
        if (s["id"] == "s-web") return s["appearance"];
    return json();
  };
  const json before = space_appearance();
  const json choice = {{"shape", {{"type", "glyph"}, {"glyph", "rocket"}}}, {"color", "#22c55e"}, {"fill", "background"}};
  write(port(), "PATCH", "/api/spaces/s-web/icon", choice);
  // The choice is kept as sent under "custom", and its parts are also laid out for the views: the
  // shape as "draw", beside colour and fill.
  EXPECT_EQ(space_appearance(), json({{"custom", choice}, {"source", "custom"}, {"draw", choice["shape"]},
                                      {"color", "#22c55e"}, {"fill", "background"}}));
  // Another choice replaces it; one without a colour leaves the colour to the view.
  const json emoji = {{"shape", {{"type", "emoji"}, {"emoji", "🚀"}}}, {"color", nullptr}};
  write(port(), "PATCH", "/api/spaces/s-web/icon", emoji);
  // This choice names no fill, so the appearance has none; the rocket's "background" must not
  // linger. The null colour, which was sent, is kept as null.
  EXPECT_EQ(space_appearance(), json({{"custom", emoji}, {"source", "custom"}, {"draw", emoji["shape"]}, {"color", nullptr}}));
  write(port(), "DELETE", "/api/spaces/s-web/icon");
  EXPECT_EQ(space_appearance(), before);
  // A choice the views could not draw is refused and changes nothing.
  for (const json& bad : {json{{"color", "#22c55e"}}, json{{"shape", {{"type", "glyph"}}}},
                          json{{"shape", {{"type", "letter"}}}, {"fill", "both"}}}) {
    // The three are a choice without a shape, a glyph that does not say which one, and a shape
    // with the fill "both". Each must be refused whole, hence the comparison after every attempt.
    EXPECT_EQ(call(port(), "PATCH", "/api/spaces/s-web/icon", bad).status, 400) << bad.dump();
    EXPECT_EQ(space_appearance(), before);
  }
  // Groups and workspaces keep a choice the same way.
  write(port(), "PATCH", "/api/groups/g-product/icon", choice);
  EXPECT_EQ(get(port(), "/api/spaces?workspace=w-demo")["groups"][0]["appearance"]["draw"], choice["shape"]);
  write(port(), "PATCH", "/api/workspaces/w-demo/icon", choice);
  EXPECT_EQ(get(port(), "/api/workspaces")[0]["appearance"]["source"], "custom");
}

TEST_F(DemoHub, EveryDocumentItServesCanBeSaved) {
  // A document no list shows, served by id alone, is saved like those of the tree.
  json saved = write(port(), "PATCH", "/api/documents/d-blocks", {{"content", "# Blocks\n"}});
  EXPECT_EQ(saved["title"], "Block editor tour");
  EXPECT_EQ(get(port(), "/api/documents/d-blocks")["content"], "# Blocks\n");
  write(port(), "PATCH", "/api/documents/d-blocks", {{"title", "Blocks"}});
  EXPECT_EQ(get(port(), "/api/documents/d-blocks")["title"], "Blocks");
  // Saving must not make the document appear in the tree, so the list is read after the writes.
  for (auto& d : get(port(), "/api/documents?workspace=w-demo")) EXPECT_NE(d["id"], "d-blocks");
  ASSERT_EQ(http(port(), "POST", "/__fixture/reset").status, 200);
  EXPECT_EQ(get(port(), "/api/documents/d-blocks")["title"], "Block editor tour");
  // An id the hub does not serve is refused; a patch never creates a document.
  EXPECT_EQ(call(port(), "PATCH", "/api/documents/d-none", {{"content", "x"}}).status, 404);
}

// The chat counterpart of the terminal agent's turn: the message goes in over HTTP, the answer is
// followed on the chat's own event stream and in its history, and the permission is answered by
// its request id instead of a key.
TEST_F(DemoHub, AChatAgentAnswersInItsChat) {
  json tab = write(port(), "POST", "/api/spaces/s-web/tabs", {{"kind", "agent"}, {"agent", {{"mode", "chat"}}}});
  const std::string conv = tab["panes"][0]["conversationId"];
  EXPECT_EQ(tab["panes"][0]["mode"], "chat");
  // Opened before the message is posted, so that the user's own message is seen coming back on the
  // stream.
  auto chat = events("/api/conversations/" + conv + "/chat/events");
  write(port(), "POST", "/api/conversations/" + conv + "/chat/messages", {{"text", "Why is checkout slow?"}, {"attachments", json::array()}});
  EXPECT_TRUE(chat->read_until("Why is checkout slow?", 3000));
  json c = wait_for(port(), conv, [](const json& c) { return c["activity"] == "blocked"; });
  ASSERT_EQ(c["activity"], "blocked");
  json history = get(port(), "/api/conversations/" + conv + "/chat?after=0");
  // Two messages: the user's and one answer, which gathers its steps as parts. The chat still
  // counts as running while it waits for the permission.
  ASSERT_EQ(history["messages"].size(), 2u);
  EXPECT_EQ(history["messages"][0]["role"], "user");
  EXPECT_EQ(history["running"], true);
  // A reference into history, good only until history is assigned again further down. Its last use
  // is the request id in the answer below.
  const json& parts = history["messages"][1]["parts"];
  ASSERT_FALSE(parts.empty());
  // The script halts at its request, so the pending permission is the last part, and that part's
  // id is what the answer has to name.
  EXPECT_EQ(parts.back()["kind"], "permission");
  EXPECT_EQ(parts.back()["status"], "pending");
  write(port(), "POST", "/api/conversations/" + conv + "/chat/answers",
        {{"requestId", parts.back()["id"]}, {"behavior", "allow"}});
  c = wait_for(port(), conv, [](const json& c) { return c["activity"] == "idle" && c["finishedAt"].is_number(); });
  EXPECT_EQ(c["activity"], "idle");
  EXPECT_TRUE(chat->read_until("\"done\":true", 5000));
  history = get(port(), "/api/conversations/" + conv + "/chat?after=0");
  EXPECT_EQ(history["running"], false);
  // seq is the reader's cursor: after=0 gives the history from the start, and after the latest seq
  // there is nothing new.
  const std::uint64_t seq = history["seq"];
  EXPECT_TRUE(get(port(), "/api/conversations/" + conv + "/chat?after=" + std::to_string(seq))["messages"].empty());
}

// A dragged tab goes into the tab it is dropped on: the target keeps its id and takes the dragged
// tab's panes beside its own; the dragged tab is gone. A tab named after what runs in it keeps its
// label when the tabs are numbered again.
TEST_F(DemoHub, MergingMovesTheDraggedTabIntoTheTargetAndLabelsStay) {
  // The path names the dragged tab and the body the target, so t-api-files goes into t-api-1.
  // Exchanging the two would keep the other id.
  json merged = write(port(), "POST", "/api/tabs/t-api-files/merge", {{"tabId", "t-api-1"}});
  EXPECT_EQ(merged["id"], "t-api-1");
  std::vector<std::string> panes;
  for (auto& p : merged["panes"]) panes.push_back(p["id"]);
  // The order is part of the check: the target's one pane comes first, then the two of the dragged
  // tab.
  EXPECT_EQ(panes, (std::vector<std::string>{"p-api-shell", "p-api-code", "p-api-image"}));
  EXPECT_EQ(merged["layout"]["kind"], "split");
  EXPECT_EQ(merged["layout"]["first"]["paneId"], "p-api-shell");
  EXPECT_EQ(call(port(), "GET", "/api/tabs/t-api-files").status, 404);
  json tabs = get(port(), "/api/spaces/s-api/tabs");
  std::vector<std::string> ids;
  for (auto& t : tabs) ids.push_back(t["id"]);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "t-api-files"), 0);
  EXPECT_EQ(tabs[0]["id"], "t-api-1");
  EXPECT_EQ(tabs[0]["panes"].size(), 3u);

  // Archiving the agent of the second tab numbers the tabs again; the shell tab stays "shell".
  write(port(), "DELETE", "/api/conversations/c-rate");
  tabs = get(port(), "/api/spaces/s-api/tabs");
  ASSERT_GE(tabs.size(), 2u);
  EXPECT_EQ(tabs[0]["label"], "shell");
  EXPECT_EQ(tabs[0]["number"], 1);
  EXPECT_NE(tabs[1]["id"], "t-api-2");
  EXPECT_EQ(tabs[1]["number"], 2);
  // Every tab the demo serves says truly where its label comes from.
  for (const char* space : {"s-web", "s-web-fix", "s-api"}) {
    for (auto& t : get(port(), std::string("/api/spaces/") + space + "/tabs")) {
      // A label said to come from the number must be that number in digits. s-api is among the
      // spaces, so this also covers tabs that were just renumbered.
      if (t["labelSource"] == "number") {
        EXPECT_EQ(t["label"], std::to_string(t["number"].get<int>())) << t["id"];
      }
    }
  }
}

// A pull request's counts, its list of checks and its checks tab come from one source, also after
// a re-run; a worktree's request is its repository's.
TEST_F(DemoHub, APullRequestsChecksAgreeWhereverTheyShow) {
  // Recounts the checks tab the way the page's totals are made: passed and skipped stand for
  // themselves, cancelled joins failed, and any other state is pending. One job each of passed,
  // skipped, cancelled and queued gives passed 1, skipped 1, failed 1, pending 1.
  auto counted = [](const json& checks) {
    std::map<std::string, int> n;
    auto add = [&](const std::string& state) {
      if (state == "passed" || state == "skipped") ++n[state];
      else if (state == "failed" || state == "cancelled") ++n["failed"];
      else ++n["pending"];
    };
    for (auto& run : checks["runs"])
      for (auto& job : run["jobs"]) add(job["state"]);
    for (auto& other : checks["others"]) add(other["state"]);
    return n;
  };
  // Compares the request's page with its checks tab, by totals and by the number of entries, and
  // returns the page for further checks. A state that never occurred reads as 0 from the map, so
  // the page must say 0 too.
  auto agree = [&](const std::string& space, int number) {
    SCOPED_TRACE(space + " #" + std::to_string(number));
    const std::string base = "/api/spaces/" + space + "/pull-requests/" + std::to_string(number);
    json page = get(port(), base);
    json checks = get(port(), base + "/checks");
    auto n = counted(checks);
    for (const char* k : {"passed", "failed", "pending", "skipped"}) EXPECT_EQ(page["checks"][k], n[k]) << k;
    std::size_t jobs = checks["others"].size();
    for (auto& run : checks["runs"]) jobs += run["jobs"].size();
    EXPECT_EQ(page["checkList"].size(), jobs);
    return page;
  };
  json page = agree("s-web", 42);
  // These add up to 6, so agree() has also required six entries in checkList.
  EXPECT_EQ(page["checks"], json({{"passed", 3}, {"failed", 0}, {"pending", 2}, {"skipped", 1}}));
  // The list's counts are the page's.
  for (auto& g : get(port(), "/api/pull-requests?workspace=w-demo"))
    for (auto& pr : g["pullRequests"])
      if (g["spaceId"] == "s-web" && (pr["number"] == 42 || pr["number"] == 39)) {
        // The space is checked along with the number, because the same number can belong to
        // another repository's request. Only three totals are compared with the list, without
        // skipped.
        json p = get(port(), "/api/spaces/s-web/pull-requests/" + std::to_string(pr["number"].get<int>()));
        for (const char* k : {"passed", "failed", "pending"}) EXPECT_EQ(pr["checkCounts"][k], p["checks"][k]) << pr["number"] << k;
      }
  agree("s-web", 39);
  // 7101 is a run of request 39. agree() ran just before and runs again after, so a view that
  // missed the change shows up, besides the failed count that must drop to 0.
  write(port(), "POST", "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed");
  EXPECT_EQ(agree("s-web", 39)["checks"]["failed"], 0);

  // The worktree row's chip opens its branch's request, #42, under the worktree's id.
  json worktree = agree("s-web-fix", 42);
  EXPECT_EQ(worktree["number"], 42);
  EXPECT_EQ(worktree["headBranch"], "fix-login");
  EXPECT_EQ(call(port(), "GET", "/api/spaces/s-web-fix/pull-requests/42/files").status, 200);
  EXPECT_EQ(call(port(), "GET", "/api/spaces/s-api/pull-requests/42").status, 404) << "not another repository's";
}

// A shell the demo starts holds its terminal and nothing else of the hub: no socket.
TEST_F(DemoHub, AShellInheritsNoSocketOfTheHub) {
  WsClient ws(port(), "/api/panes/p-api-shell/shell?cols=100&rows=30", {});
  ASSERT_TRUE(ws.open());
  // The quotes keep the typed line's echo from reading as the answer.
  ws.send(R"({"type":"input","data":"echo FD''S=$(ls -l /proc/$$/fd | grep -c socket):\r"})", false);
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + 10s;
  std::size_t at = std::string::npos;
  while (std::chrono::steady_clock::now() < end) {
    auto m = ws.read(1000);
    if (m) seen += *m;
    at = seen.find("FDS=");
    // Waits for the colon too, since a message may end between "FDS=" and its number. The colon
    // closes the number, so "FDS=10:" is never read as "FDS=1".
    if (at != std::string::npos && seen.find(':', at) != std::string::npos) break;
  }
  ASSERT_NE(at, std::string::npos) << seen;
  EXPECT_EQ(seen.substr(at, seen.find(':', at) - at), "FDS=0") << seen;
}

TEST_F(DemoHub, AnswersEveryWriteTheProgramMakes) {
  // One of each write of the hub client, on the demo's own records, in an order that keeps each
  // record there for the next.
  struct Write {
    const char* method;
    const char* path;
    json body;
  };
  // Shared by name only to keep the row for worktrees short; its braces would otherwise nest
  // inside the table's.
  const json source = {{"kind", "new"}, {"branch", "feature-x"}, {"base", "main"}};
  // Order matters where rows share a record. The image pane leaves t-api-files before t-api-1 is
  // merged into that tab; d-arch is moved in front of d-setup before d-setup is deleted; the host
  // "desk" is added, renamed, tested and removed; g-product, used by several rows, is deleted
  // last. A body of nullptr means none is sent.
  const std::vector<Write> writes = {
      {"POST", "/api/workspaces", {{"name", "Side projects"}}},
      {"PATCH", "/api/workspaces/w-demo", {{"name", "Demo"}}},
      {"PATCH", "/api/workspaces/w-demo", {{"index", 0}}},
      {"POST", "/api/groups", {{"name", "Later"}, {"spaceIds", json::array()}, {"workspaceId", "w-demo"}}},
      {"PATCH", "/api/groups/g-product", {{"index", 0}}},
      {"PATCH", "/api/groups/g-product", {{"name", "Product"}}},
      {"POST", "/api/spaces", {{"path", "/home/demo/src/shop"}, {"workspaceId", "w-demo"}, {"create", true}}},
      {"PATCH", "/api/spaces/s-web", {{"name", "web"}}},
      {"PATCH", "/api/spaces/s-web/branch", {{"name", "main"}}},
      {"POST", "/api/spaces/s-api/group", {{"groupId", "g-product"}, {"index", 1}}},
      {"POST", "/api/spaces/s-api/group", {{"groupName", "Backend"}}},
      {"POST", "/api/spaces/s-web-fix/position", {{"index", 0}}},
      {"POST", "/api/spaces/s-web/worktrees", {{"source", source}}},
      {"POST", "/api/spaces/s-web/branch/switch", {{"source", {{"kind", "local"}, {"branch", "main"}}}}},
      {"POST", "/api/spaces/s-web/remotes/origin/fetch", nullptr},
      {"POST", "/api/draft-spaces", {{"workspaceId", "w-demo"}, {"folder", nullptr}}},
      {"POST", "/api/spaces/s-web/files", {{"path", "/home/demo/src/web/README.md"}, {"conversationId", nullptr}}},
      {"POST", "/api/spaces/s-web/tabs", {{"kind", "shell"}}},
      {"POST", "/api/spaces/s-web/tabs", {{"kind", "agent"}, {"agent", {{"mode", "chat"}}}}},
      {"PATCH", "/api/tabs/t-web-1", {{"name", "main shell"}}},
      {"POST", "/api/tabs/t-web-1/pin", nullptr},
      {"PATCH", "/api/tabs/t-web-1/position", {{"index", 1}}},
      {"PATCH", "/api/tabs/t-web-3/layout", {{"splitId", "split-web-3"}, {"ratio", 0.5}}},
      {"POST", "/api/tabs/t-web-1/input", {{"text", "ls"}, {"submit", true}}},
      {"POST", "/api/tabs/t-web-1/panes", {{"kind", "shell"}, {"paneId", "p-web-shell"}, {"direction", "right"}}},
      {"POST", "/api/tabs/t-web-1/panes", {{"kind", "agent"}, {"agent", {{"seat", "default"}}}, {"paneId", "p-web-shell"}, {"direction", "down"}}},
      {"PATCH", "/api/tabs/t-web-3/panes/p-web-tests", {{"name", "tests"}}},
      {"POST", "/api/tabs/t-web-3/panes/p-web-tests/move", {{"targetPaneId", "p-web-review"}, {"side", "left"}}},
      {"POST", "/api/tabs/t-web-3/panes/p-web-tests/detach", nullptr},
      {"POST", "/api/tabs/t-api-files/panes/p-api-image/to-tab", {{"tabId", "t-api-1"}}},
      {"POST", "/api/tabs/t-api-2/panes/p-api-agent/restart-agent", nullptr},
      {"POST", "/api/tabs/t-api-1/merge", {{"tabId", "t-api-files"}}},
      {"POST", "/api/tabs/t-bill-4/panes/p-bill-deploy/space", nullptr},
      {"DELETE", "/api/tabs/t-fix-1/panes/p-fix-shell", nullptr},
      {"POST", "/api/terminals", {{"folder", "/home/demo"}}},
      {"POST", "/api/terminals", nullptr},
      {"POST", "/api/terminals/ft-scratch/space", {{"workspaceId", "w-demo"}}},
      {"PATCH", "/api/spaces/s-web/icon", {{"shape", {{"type", "glyph"}, {"glyph", "rocket"}}}, {"color", "#22c55e"}, {"fill", "icon"}}},
      {"PUT", "/api/groups/g-product/icon", nullptr},
      {"POST", "/api/workspaces/w-demo/icon/url", {{"url", "https://example.com/icon.png"}}},
      {"DELETE", "/api/hosts/fixture-hub/icon", nullptr},
      {"POST", "/api/conversations/c-checkout/chat/messages", {{"text", "Go on"}, {"attachments", json::array()}}},
      {"POST", "/api/conversations/c-checkout/chat/answers", {{"requestId", "req-1"}, {"behavior", "allow"}}},
      {"POST", "/api/conversations/c-checkout/chat/interrupt", nullptr},
      {"POST", "/api/conversations/c-checkout/chat/agent", {{"seat", "claude:work"}, {"model", nullptr}, {"effort", nullptr}}},
      {"PATCH", "/api/conversations/c-checkout/chat", {{"permissionMode", "plan"}}},
      {"POST", "/api/conversations/c-login/mode", {{"mode", "chat"}}},
      {"POST", "/api/conversations/c-login/seen", nullptr},
      {"POST", "/api/conversations/c-rate/restart", nullptr},
      {"POST", "/api/conversations/c-rate/seat", {{"seat", "codex:personal"}, {"when", "after-turn"}}},
      {"DELETE", "/api/conversations/c-rate/seat/pending", nullptr},
      {"POST", "/api/agents/c-deploy/resume", nullptr},
      {"DELETE", "/api/conversations/c-ledger", nullptr},
      {"DELETE", "/api/inbox/inbox-invoices/messages/msg-1", nullptr},
      {"POST", "/api/inbox/inbox-invoices/deliver", nullptr},
      {"POST", "/api/running/processes/48102/stop", nullptr},
      {"POST", "/api/running/builds/h-web-build/stop", nullptr},
      {"POST", "/api/running/containers/3f9a2c1d/restart", nullptr},
      {"POST", "/api/heavy/h-api-test/stop", nullptr},
      {"POST", "/api/setup/imports", {{"paths", json::array({"/home/demo/src/billing"})}, {"workspaceId", "w-demo"},
                                      {"openSessions", true}, {"resumeAgents", false}}},
      {"PUT", "/api/discovery?workspace=w-demo", {{"depth", 3}}},
      {"POST", "/api/discovery/hide?workspace=w-demo", {{"path", "/home/demo/src/infra"}, {"hidden", true}}},
      {"POST", "/api/discovery/open?workspace=w-demo", {{"path", "/home/demo/src/infra"}}},
      {"POST", "/api/updates/check", json::object()},
      {"POST", "/api/updates/install", {{"version", "0.1.6"}}},
      {"POST", "/api/server/restart", json::object()},
      {"PATCH", "/api/writing", {{"settings", {{"monthlyCapUsd", 30}}}}},
      {"PUT", "/api/writing/key", {{"provider", "openai"}, {"key", "sk-test-1234"}}},
      {"PATCH", "/api/preferences", {{"tabNaming", "both"}}},
      {"PATCH", "/api/preferences", {{"agentRtk", {{"codex", true}}}}},
      {"POST", "/api/providers/codex/sign-in", nullptr},
      {"POST", "/api/hosts", {{"id", "desk"}, {"name", "Desk"}, {"urls", json::array({"http://10.0.0.2:4780"})}, {"token", nullptr},
                              {"publicKey", nullptr}, {"relayUrl", nullptr}}},
      {"PATCH", "/api/hosts/desk", {{"name", "Desk at home"}}},
      {"POST", "/api/hosts/desk/test", nullptr},
      {"DELETE", "/api/hosts/desk", nullptr},
      {"POST", "/api/pairing-offers", json::object()},
      {"POST", "/api/issues", {{"workspaceId", "w-demo"}, {"title", "Export invoices"}, {"status", "backlog"}, {"priority", "none"}}},
      {"PATCH", "/api/issues/i-2", {{"priority", "urgent"}}},
      {"POST", "/api/issues/i-2/move", {{"beforeId", "i-1"}, {"status", "in_progress"}}},
      {"POST", "/api/issues/i-2/start", {{"spaceId", "s-api"}, {"branch", "rate-limits"}}},
      {"POST", "/api/issues/i-2/review", nullptr},
      {"POST", "/api/issues/i-2/comments", {{"content", "On it."}}},
      {"POST", "/api/issue-labels", {{"workspaceId", "w-demo"}, {"name", "infra"}, {"color", "#64748b"}}},
      {"POST", "/api/documents", {{"workspaceId", "w-demo"}, {"parentId", nullptr}, {"kind", "folder"}, {"title", "Notes"}, {"beforeId", nullptr}}},
      {"PATCH", "/api/documents/d-arch", {{"title", "Architecture"}, {"content", "# Architecture\n"}}},
      {"POST", "/api/documents/d-arch/move", {{"parentId", "d-guides"}, {"beforeId", "d-setup"}}},
      {"POST", "/api/documents/d-arch/attachments?name=plan.pdf", nullptr},
      {"PUT", "/api/attachments/shot.png", nullptr},
      {"DELETE", "/api/documents/d-setup", nullptr},
      {"POST", "/api/dashboards", {{"conversationId", "c-rate"}, {"path", "dashboards/limits.html"}}},
      {"PATCH", "/api/dashboards/db-velocity", {{"title", "Velocity"}}},
      {"POST", "/api/dashboards/db-velocity/refresh", nullptr},
      {"DELETE", "/api/dashboards/db-velocity", nullptr},
      {"POST", "/api/highlight", {{"code", "let a = 1;"}, {"fileName", "a.ts"}, {"scheme", "dark"}}},
      {"POST", "/api/diagrams/svg", {{"source", "graph LR; a-->b"}, {"palette", json::object()}}},
      {"POST", "/api/pull-requests/refresh?workspace=w-demo", nullptr},
      {"POST", "/api/spaces/s-web/pull-requests/refresh", nullptr},
      {"PUT", "/api/spaces/s-web/pull-requests/42/viewed", {{"path", "README.md"}, {"viewed", true}}},
      {"POST", "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed", nullptr},
      {"POST", "/api/pipeline/batches", {{"workspaceId", "w-demo"}, {"issues", json::array({"i-1"})}, {"version", "1.13.0"}}},
      {"POST", "/api/runners", {{"hostId", "local"}, {"repo", "demo/web"}}},
      {"POST", "/api/runners/local/web-runner-1/restart", nullptr},
      {"DELETE", "/api/runners/local/web-runner-2", nullptr},
      {"POST", "/api/runners/hosts", {{"transport", "ssh"}, {"ssh", "ci@build-2"}, {"runAs", nullptr}}},
      {"DELETE", "/api/runners/hosts/build-box", nullptr},
      {"PUT", "/api/runners/manager", {{"manager", false}}},
      {"PUT", "/api/panes/p-api-code/file", {{"text", "x"}, {"path", "/home/demo/src/api/src/ledger.ts"}, {"baseMtimeMs", nullptr}, {"force", false}}},
      {"POST", "/api/panes/p-web-shell/paths", {{"paths", json::array({"src/app.ts"})}}},
      {"DELETE", "/api/groups/g-product", nullptr},
  };
  for (const auto& w : writes) {
    // Only the status is checked here, the records are the other tests' matter. The loop goes on
    // after a refusal, so one run lists them all, though a later row may fail just because an
    // earlier one did.
    auto r = call(port(), w.method, w.path, w.body);
    EXPECT_TRUE(r.status >= 200 && r.status < 300) << w.method << " " << w.path << " answered " << r.status << ": " << r.body;
  }
  // Not in the table, because the hub chooses the new terminal's id and the delete needs it.
  json terminal = write(port(), "POST", "/api/terminals", {{"folder", "/tmp"}});
  write(port(), "DELETE", "/api/terminals/" + terminal["id"].get<std::string>());
  // A closed tab comes back from the handle its close gave.
  json closed = write(port(), "DELETE", "/api/tabs/t-api-2");
  EXPECT_EQ(write(port(), "POST", "/api/tabs/reopen", closed["closed"])["id"], "t-api-2");
  // The request log holds no refusal: what the tour's "check" reads.
  auto failed = http(port(), "GET", "/__fixture/requests?failed=1").json_body();
  // Other tests of this suite cause 404s on purpose, so an empty list here counts on the reset
  // before the test to clear the log as well as the data.
  EXPECT_TRUE(failed.empty()) << failed.dump();
  write(port(), "DELETE", "/api/spaces/s-web-fix");
  EXPECT_EQ(call(port(), "GET", "/api/spaces/s-web-fix/tabs").status, 404);
  // Exactly one entry, the 404 provoked on the line before. It proves that the filter does report
  // refusals, and so that the empty list above meant something.
  EXPECT_EQ(http(port(), "GET", "/__fixture/requests?failed=1").json_body().size(), 1u);
}

// Compares two hubs of its own, plain demo and scale 3, by exact multiples, so neither a record
// left out nor one made twice goes unnoticed.
TEST(DemoScale, MultipliesTheDemoWithNamedRecords) {
  HubProcess one({"--demo"}), three({"--demo-scale", "3"});
  ASSERT_TRUE(one.running() && three.running());
  auto count_spaces = [](const json& listing) {
    std::size_t n = 0;
    std::vector<json> all;
    for (auto& g : listing["groups"])
      for (auto& s : g["spaces"]) all.push_back(s);
    for (auto& s : listing["ungrouped"]) all.push_back(s);
    // Appends children while walking, as in the comparison with the plain data, and therefore uses
    // an index. n rises with i and ends as the number of spaces, nested ones included.
    for (std::size_t i = 0; i < all.size(); ++i, ++n)
      for (auto& c : all[i]["children"]) all.push_back(c);
    return n;
  };
  auto pulls = [](const json& groups) {
    std::size_t n = 0;
    for (auto& g : groups) n += g["pullRequests"].size();
    return n;
  };
  const std::string q = "?workspace=w-demo";
  EXPECT_EQ(count_spaces(get(three.port(), "/api/spaces" + q)), 3 * count_spaces(get(one.port(), "/api/spaces" + q)));
  EXPECT_EQ(get(three.port(), "/api/conversations").size(), 3 * get(one.port(), "/api/conversations").size());
  EXPECT_EQ(get(three.port(), "/api/issues" + q).size(), 3 * get(one.port(), "/api/issues" + q).size());
  EXPECT_EQ(get(three.port(), "/api/documents" + q).size(), 3 * get(one.port(), "/api/documents" + q).size());
  EXPECT_EQ(pulls(get(three.port(), "/api/pull-requests" + q)), 3 * pulls(get(one.port(), "/api/pull-requests" + q)));
  // Every generated conversation is reachable from its tab, and its chat holds messages.
  std::set<std::string> ids;
  for (auto& c : get(three.port(), "/api/conversations")) {
    // insert() reports false for an id already there, so this finds duplicates. It stands before
    // the skip below, so that generated ids are also compared with the demo's own.
    EXPECT_TRUE(ids.insert(c["id"].get<std::string>()).second) << c["id"];
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The demo's own conversations are left out from here on.
    if (c["id"].get<std::string>().rfind("c-scale-", 0) != 0) continue;
    ASSERT_TRUE(c["tab"].is_object()) << c["id"];
    json target = get(three.port(), "/api/tabs/" + c["tab"]["id"].get<std::string>());
    // Closes the circle: the conversation names a tab, and that tab's first pane has to name the
    // conversation again.
    EXPECT_EQ(target["tab"]["panes"][0]["conversationId"], c["id"]);
    if (c["mode"] == "chat") {
      EXPECT_FALSE(get(three.port(), "/api/conversations/" + c["id"].get<std::string>() + "/chat")["messages"].empty());
    }
  }
}

// Checks each hub's graph against the documents that same hub serves, then the scaled graph
// against the small one, and last that a write shows in the graph. The third hub, on plain data,
// only gives the expected answer for workspaces that do not exist.
TEST(DemoScale, TheDocumentsGraphIsTheDemosDocuments) {
  HubProcess one({"--demo"}), ten({"--demo-scale", "10"}), plain({"--data", "demo", "--no-token"});
  ASSERT_TRUE(one.running() && ten.running() && plain.running());
  const std::string q = "?workspace=w-demo";
  // Nodes by kind, once each hub's graph is checked against its own documents.
  auto check = [&](HubProcess& hub) {
    SCOPED_TRACE(hub.port());
    // The raw text is kept, because it is read twice: here with nlohmann's parser and at the end
    // with the program's own reader.
    const auto body = call(hub.port(), "GET", "/api/graph" + q).body;
    const json graph = json::parse(body);
    std::map<std::string, std::size_t> kinds;
    std::map<std::string, std::size_t> degree;
    std::set<std::pair<std::string, std::string>> documents, listed;
    for (auto& n : graph["nodes"]) {
      const std::string kind = n["kind"];
      ++kinds[kind];
      const std::string id = n["id"];
      // Enters each node with 0 edges. A second entry under the same id is refused, which reveals
      // a node listed twice, and the zero lets nodes without edges take part in the comparison of
      // degrees.
      EXPECT_TRUE(degree.emplace(id, 0).second) << "twice: " << id;
      if (kind == "document" || kind == "folder") documents.emplace(id, n["label"]);
    }
    const json entries = get(hub.port(), "/api/documents" + q);
    std::map<std::string, json> entry;
    for (auto& d : entries) {
      listed.emplace(d["id"], d["title"]);
      entry[d["id"].get<std::string>()] = d;
    }
    // As sets of id and title, so a document missing from the graph, one too many, or an outdated
    // label all show.
    EXPECT_EQ(documents, listed);
    std::map<std::string, std::size_t> edge_kinds;
    for (auto& e : graph["edges"]) {
      ++edge_kinds[e["kind"].get<std::string>()];
      // A wiki link names its target by title, and a title held in its own folder means that one.
      if (e["kind"] == "wiki") {
        // Both references stay good, as a std::map does not move its entries when another lookup
        // adds one.
        const json& from = entry[e["source"].get<std::string>()];
        const json& to = entry[e["target"].get<std::string>()];
        const std::string text = get(hub.port(), "/api/documents/" + from["id"].get<std::string>())["content"];
        EXPECT_NE(text.find("[[" + to["title"].get<std::string>() + "]]"), std::string::npos) << e;
        // Titles repeat in a scaled demo. If the source's own folder holds a document of that
        // title, the edge must lead there: with "Notes" in folders A and B, a link from A to B's
        // fails. Without such a neighbour the target may be in any folder.
        bool in_folder = false;
        for (auto& d : entries) in_folder = in_folder || (d["parentId"] == from["parentId"] && d["title"] == to["title"]);
        if (in_folder) {
          EXPECT_EQ(to["parentId"], from["parentId"]) << e;
        }
      }
      for (const char* end : {"source", "target"}) {
        // find() and not [], which would quietly add the missing node. Each edge counts once at
        // both of its ends.
        auto at = degree.find(e[end].get<std::string>());
        if (at == degree.end()) ADD_FAILURE() << "an edge ends off the graph: " << e;
        else ++at->second;
      }
    }
    for (auto& n : graph["nodes"]) {
      // Only now have all edges been counted, so the hub's own degree can be compared. Documents
      // must have at least one edge; folders, issues and the rest may stand alone.
      const std::size_t counted = degree[n["id"].get<std::string>()];
      EXPECT_EQ(n["degree"].get<std::size_t>(), counted) << n["id"];
      if (n["kind"] == "document") {
        EXPECT_GT(counted, 0u) << "a document on its own: " << n["id"];
      }
    }
    // Also guards the loop above: with no wiki edge in the graph its link checks would never have
    // run.
    EXPECT_GT(edge_kinds["wiki"], 0u);
    EXPECT_GT(edge_kinds["link"], 0u);
    EXPECT_GT(edge_kinds["contains"], 0u);
    const ReadGraph read = read_graph_as_the_program(body);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.nodes, graph["nodes"].size());
    EXPECT_EQ(read.edges, graph["edges"].size());
    // A kind that nlohmann reads as just another text counts as unknown in the program, so a new
    // kind in the hub's graph has to be taught to the program too.
    EXPECT_EQ(read.unknown_kinds, 0u);
    return kinds;
  };
  auto small = check(one), large = check(ten);
  for (const char* kind : {"group", "space"}) EXPECT_EQ(large[kind], 10 * small[kind]) << kind;
  // Only the sum must grow tenfold; how the generated records divide into folders and documents is
  // left open.
  EXPECT_EQ(large["folder"] + large["document"], 10 * (small["folder"] + small["document"]));
  EXPECT_GT(large["issue"], 0u);  // the generated notes mention their issues

  // A workspace the hub does not hold answers as the route files do.
  for (const std::string w : {"w-none", ""}) {
    // The status is compared, not prescribed, so call() is used: get() would insist on 200.
    auto a = call(one.port(), "GET", "/api/graph?workspace=" + w), b = call(plain.port(), "GET", "/api/graph?workspace=" + w);
    EXPECT_EQ(a.status, b.status) << w;
    EXPECT_EQ(a.json_body(), b.json_body()) << w;
  }

  // The graph follows the documents as they are written.
  json d = write(one.port(), "POST", "/api/documents", {{"workspaceId", "w-demo"}, {"title", "Runbook"}});
  const std::string id = d["id"];
  // Three ways to refer to something, one each: a title in brackets gives a "wiki" edge, an issue
  // mention in the text and an entry in "links" each give a "link" edge. The extra braces make
  // "links" an array holding one object.
  write(one.port(), "PATCH", "/api/documents/" + id,
        {{"content", "Start from [[Architecture]], then @[DEMO-2](issue:i-2)."}, {"links", {{{"kind", "space"}, {"id", "s-api"}}}}});
  std::set<std::pair<std::string, std::string>> edges;
  const json after = get(one.port(), "/api/graph" + q);
  for (auto& e : after["edges"])
    if (e["source"] == id) edges.emplace(e["target"], e["kind"]);
  // Collected by source, so these are the document's outgoing edges only, and the set has to match
  // exactly: an edge too many fails as well.
  EXPECT_EQ(edges, (std::set<std::pair<std::string, std::string>>{{"d-arch", "wiki"}, {"i-2", "link"}, {"s-api", "link"}}));
}

TEST(FixtureModes, AnswerOnlyWhatTheirRoutesHold) {
  // Without --demo a write nobody set up is still refused, and nothing keeps it.
  HubProcess plain({"--data", "demo", "--no-token"});
  ASSERT_TRUE(plain.running());
  EXPECT_EQ(call(plain.port(), "POST", "/api/spaces/s-web/tabs", {{"kind", "shell"}}).status, 404);
  EXPECT_EQ(call(plain.port(), "POST", "/api/issues", {{"workspaceId", "w-demo"}, {"title", "x"}}).status, 404);
  // Still the three tabs of the data, so the refused write left no trace.
  EXPECT_EQ(get(plain.port(), "/api/spaces/s-web/tabs").size(), 3u);
}

}  // namespace
