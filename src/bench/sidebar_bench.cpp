// Main-thread CPU of one refresh of every sidebar feed and the list load, with a large workspace:
// 200 spaces, 2,000 tabs, 500 conversations (and issues, documents, shell agents, pull requests
// and running processes to match), served by the fixture hub named by CORVEX_FIXTURE_HUB. The
// hub calls and the JSON reading run on the background pool; the time reported is the main
// thread's own CPU time (manual time), which must stay well under 20 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "../../tests/hub/launch.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "json/value.h"
#include "remote/connection.h"
#include "remote/http_client.h"
#include "state/changes.h"
#include "views/sidebar/state.h"

namespace {

using namespace std::chrono_literals;

// Builds a large synthetic workspace as JSON text, loads it into a fixture hub and measures what
// refreshing the sidebar from it costs the main thread. The builders nest panes in tabs, tabs in
// spaces and spaces in a listing, and share id patterns such as s-N so that several feeds refer to
// the same spaces. BigHub posts their output as route bodies. The benchmark connects a sidebar to
// that hub, checks that the data arrived, then in each iteration advances the test clock, clears
// the request log, times the refresh and reads the log back.
double thread_cpu_seconds() {
  timespec ts{};
  // This clock counts only the calling thread's CPU time, so waiting and the work of other threads
  // are not in it; a difference means something only between two calls on the same thread.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Escapes nothing, so the text must hold no quote, backslash or control character, which is true
// of the generated ids and labels passed here.
std::string q(const std::string& s) { return "\"" + s + "\""; }

std::string pane_json(const std::string& id, int n, const char* activity, bool agent) {
  std::string out = "{\"id\": " + q(id) + ", \"number\": " + std::to_string(n) + ", \"label\": " + q("Pane " + std::to_string(n));
  if (agent) out += ", \"conversationId\": " + q("c-" + id) + ", \"activity\": " + q(activity) + ", \"tool\": \"claude\"";
  return out + "}";
}

std::string tab_json(const std::string& space, int s, int t) {
  std::string id = "t-" + std::to_string(s) + "-" + std::to_string(t);
  // Seven is tested first, so tabs 0 and 7 are blocked, 3, 6 and 9 working, and the other five
  // idle.
  const char* activity = t % 7 == 0 ? "blocked" : t % 3 == 0 ? "working" : "idle";
  std::string panes = "[" + pane_json("p-" + id + "-a", 1, activity, true);
  std::string layout = "{\"kind\": \"pane\", \"paneId\": " + q("p-" + id + "-a") + "}";
  // Tabs 0, 4 and 8 get a second pane without an agent, making 13 panes per space. The single-pane
  // layout becomes the split's first child, and the pane ids in the layout must equal those in
  // `panes`.
  if (t % 4 == 0) {
    panes += ", " + pane_json("p-" + id + "-b", 2, "idle", false);
    layout = "{\"kind\": \"split\", \"id\": " + q("split-" + id) + ", \"direction\": \"right\", \"ratio\": 0.5, \"first\": " + layout +
             ", \"second\": {\"kind\": \"pane\", \"paneId\": " + q("p-" + id + "-b") + "}}";
  }
  panes += "]";
  return "{\"id\": " + q(id) + ", \"spaceId\": " + q(space) + ", \"number\": " + std::to_string(t + 1) +
         ", \"label\": " + q(std::to_string(t + 1)) + ", \"labelSource\": \"number\", \"panes\": " + panes +
         ", \"layout\": " + layout + "}";
}

// The tab count and agent numbers are fixed text, not derived from the loop: a different number of
// tabs needs tabCount changed by hand.
std::string space_json(int s) {
  std::string id = "s-" + std::to_string(s);
  std::string tabs;
  for (int t = 0; t < 10; ++t) tabs += (t ? ", " : "") + tab_json(id, s, t);
  return "{\"id\": " + q(id) + ", \"kind\": \"folder\", \"name\": " + q("space " + std::to_string(s)) + ", \"path\": " +
         q("/home/bench/src/space-" + std::to_string(s)) +
         ", \"git\": {\"branch\": \"main\", \"repoName\": " + q("repo-" + std::to_string(s)) +
         ", \"isRoot\": true, \"linkedWorktree\": false, \"pullRequest\": null}" +
         ", \"agents\": {\"working\": 3, \"idle\": 5, \"blocked\": 1, \"done\": 1}, \"tabCount\": 10, \"customIcon\": false, "
         "\"children\": [], \"tabs\": [" + tabs + "]}";
}

// Twenty groups of eight spaces and forty ungrouped: 200 spaces, 2,000 tabs.
std::string listing_json() {
  std::string groups, ungrouped, order;
  // Runs on through both loops, so ids stay unique: the groups take s-0 to s-159 and the second
  // loop s-160 to s-199.
  int s = 0;
  for (int g = 0; g < 20; ++g) {
    std::string spaces;
    for (int i = 0; i < 8; ++i, ++s) spaces += (i ? ", " : "") + space_json(s);
    groups += (g ? ", " : "") + std::string("{\"id\": ") + q("g-" + std::to_string(g)) + ", \"name\": " +
              q("Group " + std::to_string(g)) + ", \"spaces\": [" + spaces + "]}";
    order += (g ? ", " : "") + q("g-" + std::to_string(g));
  }
  for (int i = 0; s < 200; ++i, ++s) {
    ungrouped += (i ? ", " : "") + space_json(s);
    order += ", " + q("s-" + std::to_string(s));
  }
  return "{\"groups\": [" + groups + "], \"ungrouped\": [" + ungrouped + "], \"order\": [" + order + "]}";
}

// The space id is c % 200, so the 500 conversations put three in each of s-0 to s-99 and two in
// each of s-100 to s-199.
std::string conversations_json() {
  std::string out = "[";
  for (int c = 0; c < 500; ++c) {
    // Nine is tested before four, so conversation 36, divisible by both, is blocked and not
    // working.
    const char* activity = c % 9 == 0 ? "blocked" : c % 4 == 0 ? "working" : "idle";
    out += (c ? ", " : "") + std::string("{\"id\": ") + q("c-" + std::to_string(c)) +
           ", \"seat\": \"default\", \"agentSessionId\": " + q("as-" + std::to_string(c)) + ", \"mode\": \"terminal\"" +
           ", \"spaceId\": " + q("s-" + std::to_string(c % 200)) + ", \"title\": " + q("Agent task " + std::to_string(c)) +
           ", \"summary\": \"Working through the checklist of the task\", \"activity\": " + q(activity) +
           ", \"steps\": [{\"text\": \"Read the code\", \"done\": true, \"current\": false}, {\"text\": \"Change it\", \"done\": " +
           (c % 5 == 0 ? "true" : "false") + ", \"current\": true}]" +
           ", \"terminalOpen\": true, \"lastActivityAt\": 1766120000000, \"seen\": " + (c % 2 ? "true" : "false") + "}";
  }
  return out + "]";
}

std::string issues_json() {
  std::string out = "[";
  for (int i = 0; i < 500; ++i) {
    out += (i ? ", " : "") + std::string("{\"id\": ") + q("i-" + std::to_string(i)) + ", \"identifier\": " +
           q("CX-" + std::to_string(i)) + ", \"workspaceId\": \"w-demo\", \"number\": " + std::to_string(i) +
           ", \"title\": " + q("Issue number " + std::to_string(i)) +
           ", \"status\": \"todo\", \"priority\": \"medium\", \"labelIds\": [], \"links\": [], \"position\": " + std::to_string(i) +
           ", \"createdBy\": \"owner\", \"createdAt\": 1766000000000, \"updatedAt\": 1766100000000}";
  }
  return out + "]";
}

std::string documents_json() {
  std::string out = "[";
  for (int d = 0; d < 300; ++d) {
    out += (d ? ", " : "") + std::string("{\"id\": ") + q("d-" + std::to_string(d)) +
           ", \"workspaceId\": \"w-demo\", \"parentId\": null, \"kind\": \"document\", \"title\": " +
           q("Document " + std::to_string(d)) + ", \"links\": [], \"position\": " + std::to_string(d) +
           ", \"createdAt\": 1766000000000, \"updatedAt\": 1766100000000}";
  }
  return out + "]";
}

// Agent a sits in the first tab of space a, under the id tab_json gives that tab, while its
// p-shell- pane id matches no pane in the listing.
std::string shell_agents_json() {
  std::string out = "[";
  for (int a = 0; a < 200; ++a) {
    out += (a ? ", " : "") + std::string("{\"spaceId\": ") + q("s-" + std::to_string(a)) + ", \"tabId\": " +
           q("t-" + std::to_string(a) + "-0") + ", \"paneId\": " + q("p-shell-" + std::to_string(a)) +
           ", \"location\": \"1 pane 2\", \"tool\": \"codex\", \"activity\": " + q(a % 6 == 0 ? "blocked" : "working") + "}";
  }
  return out + "]";
}

std::string running_json() {
  std::string out = "{\"spaces\": [";
  for (int s = 0; s < 200; ++s) {
    out += (s ? ", " : "") + std::string("{\"spaceId\": ") + q("s-" + std::to_string(s)) +
           ", \"processes\": [{\"pid\": " + std::to_string(1000 + s) +
           ", \"name\": \"node\", \"command\": \"npm run dev\", \"ports\": [3000], \"canStop\": true, \"children\": []}], "
           "\"containers\": [], \"builds\": []}";
  }
  return out + "]}";
}

// The body goes in unquoted as a JSON value, so it must itself be complete, valid JSON; an empty
// string would break the whole routes array.
std::string route(const std::string& path, const std::string& body) {
  return "{\"path\": " + q(path) + ", \"body\": " + body + "}";
}

// A failed send and a status other than 200 both give an empty string, so a caller cannot tell
// them from a 200 with an empty body.
std::string control(const std::string& url, const std::string& method, const std::string& path, const std::string& body = "") {
  corvex::remote::HttpAgent agent(std::chrono::seconds(5), std::chrono::seconds(30));
  corvex::remote::HttpRequest req;
  req.method = method;
  req.url = url + path;
  if (!body.empty()) {
    req.body = body;
    req.headers.emplace_back("content-type", "application/json");
  }
  auto r = agent.send(req);
  return r && r->status == 200 ? r->body : std::string();
}

// `ok` becomes true only when the hub has started and answered the routes request with a non-empty
// 200 reply. CORVEX_FIXTURE_HUB must be set before one is made, since the result of std::getenv
// goes straight to the hub's constructor.
struct BigHub {
  fixture_hub_launch::Hub hub{std::getenv("CORVEX_FIXTURE_HUB"), {"--data", "demo", "--max-seconds", "600"}};
  bool ok = false;

  BigHub() {
    if (!hub.ok()) return;
    std::string routes = "[" + route("/api/spaces", listing_json()) + ", " + route("/api/conversations", conversations_json()) +
                         ", " + route("/api/issues", issues_json()) + ", " + route("/api/documents", documents_json()) + ", " +
                         route("/api/shell-agents", shell_agents_json()) + ", " + route("/api/running", running_json()) + "]";
    ok = !control(hub.url(), "POST", "/__fixture/routes", routes).empty();
  }
};

void BM_SidebarRefreshEveryFeed(benchmark::State& state) {
  if (!std::getenv("CORVEX_FIXTURE_HUB")) {
    state.SkipWithError("set CORVEX_FIXTURE_HUB to the fixture hub's path");
    return;
  }
  // Static, so the hub is started and filled once and shared if the benchmark function runs again;
  // it is built only after the variable check above has passed.
  static BigHub big;
  if (!big.ok) {
    state.SkipWithError("the fixture hub did not start or refused the large data set");
    return;
  }
  corvex::remote::Host host;
  host.id = big.hub.field("serverId");
  host.urls = {big.hub.url()};
  host.token = big.hub.field("token");

  gui::TestApp t;
  auto sidebar = sidebar::Sidebar::make(t.app(), api::ApiClient(corvex::remote::Connection::create(host)), std::string("w-demo"),
                                        std::nullopt, {}, {});
  t.run_until_parked();
  const auto& loaded = sidebar.read(t.app());
  // Twenty groups and 500 conversations are what the builders produce; with less the loop would
  // time a smaller refresh. Changing those counts means changing this test too.
  if (!loaded.listing || loaded.listing->groups.size() != 20 || loaded.conversations.size() != 500) {
    static std::string why;
    why = "the large data set did not load: " + loaded.list_error.value_or("no listing error");
    state.SkipWithError(why.c_str());
    return;
  }
  std::size_t requests = 0;
  for (auto _ : state) {
    // Up to the moment every feed's period is due (the polling in between is not the refresh).
    t.advance_clock(60s - 250ms);
    state.PauseTiming();
    // Drops the requests logged while the clock advanced, so that the count read later holds the
    // refresh alone. It comes before `before` is taken, because the call itself costs main-thread
    // CPU.
    control(big.hub.url(), "DELETE", "/__fixture/requests");
    state.ResumeTiming();
    double before = thread_cpu_seconds();
    // Every period ends, every topic moves and the list load is asked to reload: every feed and
    // the list load fetch, store and redraw once.
    changes::bump_all();
    sidebar.read(t.app()).request_reload();
    t.advance_clock(250ms);
    // Recorded before the log is fetched, so neither that call nor the parsing is counted.
    state.SetIterationTime(thread_cpu_seconds() - before);
    state.PauseTiming();
    auto log = json::parse(control(big.hub.url(), "GET", "/__fixture/requests"));
    if (log && log->is_array()) requests += log->as_array().size();
    state.ResumeTiming();
  }
  // The list load's three requests and one per feed (the workspace list every fifth cycle).
  state.counters["requests_per_refresh"] = static_cast<double>(requests) / static_cast<double>(state.iterations());
  const auto& s = sidebar.read(t.app());
  state.counters["conversations"] = static_cast<double>(s.conversations.size());
  state.counters["issues"] = s.issues ? static_cast<double>(s.issues->at(0).issues.size()) : 0;
}
// Manual time makes the reported figure the value passed to SetIterationTime, not wall time. The
// fixed count also bounds the simulated time: 20 iterations of 60 s move the test clock 20
// minutes.
BENCHMARK(BM_SidebarRefreshEveryFeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
