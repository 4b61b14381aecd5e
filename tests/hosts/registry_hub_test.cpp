/*
 * Runs the host registry against a fixture hub whose answers each test sets itself. Most hub tests
 * follow one path: post canned routes to the hub through `control`, put a hosts file in place, let
 * the registry sync, forget or connect, then load the file again and compare. Where the calls
 * themselves matter, the hub's request log is read back as well. Routes and file have to be in
 * place before the registry call that uses them. The state folder and secret store are new for
 * each `HubSync` test, while the profile held by `host_profile` outlives a test. The label test at
 * the top needs no hub.
 */
#include "hosts/registry_hub.h"

#include "../hub/launch.h"
#include "api/client.h"
#include "json/json.h"
#include "remote/connection.h"
#include "remote/http_client.h"
#include "hosts/registry.h"
#include "support.h"

namespace {

using corvex::remote::Host;
using corvex::remote::HostFile;
using corvex::remote::HostRegistry;
namespace registry = corvex::remote::registry;
namespace host_profile = corvex::remote::host_profile;

Host host(std::string id, std::string name) {
  Host h;
  h.id = std::move(id);
  h.name = std::move(name);
  h.urls = {"http://" + h.id};
  return h;
}

TEST(HostLabels, MenuEntriesAndLabels) {
  Host local = Host::local("http://127.0.0.1:4780");
  Host named = host("a", "A");
  // An empty custom name counts as none, so the label below falls back to "A".
  named.custom_name = "";
  named.token = "t";
  Host listed = host("b", "B");
  listed.custom_name = "Mine";
  // `via` is what marks an entry as listed by a hub; the remove entry for it reports this as
  // `has_via`.
  listed.via = "http://l";
  // With no id, token or `via`, this entry is the one that must be shown as not paired.
  Host unpaired = host("", "C");

  // This computer: its own name until a profile arrives (earlier tests of this program may have
  // cached one), then the hub's name for it.
  auto cached = host_profile::current();
  EXPECT_EQ(host_profile::display_label(local), cached ? cached->name : std::string("This computer"));
  EXPECT_EQ(host_profile::display_label(named), "A");
  EXPECT_EQ(host_profile::display_label(listed), "Mine");

  // The second argument is the key of the current host. Entries come back in the order given, so
  // the indexes below match the list passed in.
  auto entries = registry::host_menu_entries({local, named, listed, unpaired}, "b");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].subtitle, "this computer");
  EXPECT_FALSE(entries[1].subtitle);
  EXPECT_FALSE(entries[2].subtitle);
  EXPECT_EQ(entries[3].subtitle, "not paired");
  EXPECT_TRUE(entries[2].current);
  EXPECT_FALSE(entries[0].current);

  // This computer can't be removed: three hosts go in, two entries come out, and index 1 is
  // `listed`.
  auto removes = registry::host_remove_entries({local, named, listed});
  ASSERT_EQ(removes.size(), 2u);
  EXPECT_EQ(removes[1].key, "b");
  EXPECT_TRUE(removes[1].has_via);
  EXPECT_EQ(removes[1].icon, "trash");

  corvex::remote::HostProfile p;
  p.name = "Desk";
  // The profile is kept outside any registry object, so storing it changes the label of a `Host`
  // made earlier. It also stays for later tests in the same run, which is why the first label
  // check allows for a cached one.
  host_profile::store(p);
  EXPECT_EQ(host_profile::display_label(local), "Desk");
}

#ifdef CORVEX_HAS_FIXTURE_HUB

// Sends one request to the hub and returns the body, whatever the status. A request that could not
// be sent gives a text starting with "error: " instead, so callers that need the answer parse it
// and assert on the result.
std::string control(const std::string& base, const std::string& method, const std::string& path,
                    const std::string& body = "") {
  corvex::remote::HttpAgent agent(std::chrono::seconds(2), std::chrono::seconds(5));
  auto r = agent.send({method, base + path, {{"content-type", "application/json"}}, body, std::nullopt});
  return r ? r->body : "error: " + r.error().message;
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class HubSync : public hosts_test::StateFolder {};

// The four saved hosts cover one case each: `a` has to be handed over, `b` is already in the hub's
// list, `c` has no token to hand over, and `d` was handed to a different hub.
TEST_F(HubSync, HandsOverAndMerges) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  const std::string local = R"({"id":"fixture-hub","name":"Desk","local":true,"defaultName":""})";
  // Two routes answer `GET /api/hosts`. The one with `times` 1 serves the first request with a
  // list that lacks `a`, which makes the registry post it; later requests get the longer list that
  // includes `a`. PATCH fails on purpose, to show that a refused name does not undo the handover.
  control(hub.url(), "POST", "/__fixture/routes",
          R"([{"method":"GET","path":"/api/hosts","body":[)" + local +
              R"(,{"id":"b","name":"B"},{"id":"a","name":"Mine","defaultName":"A","icon":"/api/hosts/a/icon"}]},
               {"method":"GET","path":"/api/hosts","times":1,"body":[)" + local + R"(,{"id":"b","name":"B"}]},
               {"method":"POST","path":"/api/hosts","status":204},
               {"method":"PATCH","path":"/api/hosts/{id}","status":500,"body":{"error":"no names today"}},
               {"method":"PUT","path":"/api/hosts/{id}/icon","status":204},
               {"method":"GET","path":"/api/hosts/a/icon","base64":"iVBORw0KGgo=","contentType":"image/png"}])");

  HostFile f;
  Host a = host("a", "A");
  a.token = "ta";
  a.custom_name = "Mine";
  // Differs from the image the hub serves, so the icon check below can tell the hub's copy from
  // this one.
  a.icon = "png:iVBORw==";
  Host b = host("b", "B");
  b.token = "tb";
  Host no_token = host("c", "C");
  Host handed = host("d", "D");
  handed.token = "td";
  handed.in_hub = "old";
  f.hosts = {a, b, no_token, handed};
  ASSERT_TRUE(HostFile::save(hosts_path(), f));

  HostRegistry r("app", hosts_path(), hub.url());
  // One call does both jobs: it returns the profile and writes the merged host list to the file.
  auto profile = host_profile::fetch(r);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->name, "Desk");
  // Empty but present: the hub sent `defaultName` as an empty string, and that must not turn into
  // a missing value.
  EXPECT_EQ(profile->default_name, "");

  auto back = HostFile::load(hosts_path());
  EXPECT_EQ(back.hub_server, "fixture-hub");
  EXPECT_EQ(back.hosts[0].in_hub, "fixture-hub");  // handed over although keeping its name failed
  EXPECT_EQ(back.hosts[1].in_hub, "fixture-hub");  // already listed
  EXPECT_FALSE(back.hosts[2].in_hub);
  EXPECT_EQ(back.hosts[3].in_hub, "old");
  // The hub lists three hosts, but its own entry, marked `local`, is not kept as a host. It
  // supplies the profile and the id stored in `hub_server`.
  ASSERT_EQ(back.hub.size(), 2u);
  EXPECT_EQ(back.hub[1].id, "a");
  // The hub sends `name` "Mine" with `defaultName` "A". The default becomes the name and the
  // differing name becomes the custom one.
  EXPECT_EQ(back.hub[1].name, "A");
  EXPECT_EQ(back.hub[1].custom_name, "Mine");
  EXPECT_EQ(back.hub[1].via, hub.url());
  // The bytes downloaded from the hub, in base64 behind the `png:` prefix. `icon_url` keeps the
  // path they came from.
  EXPECT_EQ(back.hub[1].icon, "png:iVBORw0KGgo=");
  EXPECT_EQ(back.hub[1].icon_url, "/api/hosts/a/icon");
  // The hub's list carries no tokens, so an entry taken from it has none, even for a host whose
  // token was just posted.
  EXPECT_FALSE(back.hub[1].token);
  std::vector<std::string> keys;
  for (const auto& h : r.load_hosts()) keys.push_back(h.key());
  // This computer comes first, then the hub's hosts in the hub's order, then the file's own
  // entries. The own entries for `a` and `b` are hidden because their `in_hub` equals
  // `hub_server`; `d` stays visible because its `in_hub` is "old".
  EXPECT_EQ(keys, (std::vector<std::string>{"local", "b", "a", "c", "d"}));

  auto log = json::parse(control(hub.url(), "GET", "/__fixture/requests"));
  ASSERT_TRUE(log);
  std::vector<std::string> calls, posted;
  for (const auto& e : log->as_array()) {
    const std::string method = e.find("method")->as_string();
    const std::string path = e.find("path")->as_string();
    // `rfind` with position 0 matches only at the start, so it is a prefix test. It leaves out the
    // fixture's own control requests.
    if (path.rfind("/api/hosts", 0) == 0) calls.push_back(method + " " + path);
    if (method == "POST" && path == "/api/hosts") posted.push_back(e.find("body")->as_string());
  }
  // The one host with a token that the hub did not list yet, its missing keys as nulls.
  EXPECT_EQ(posted, (std::vector<std::string>{
                        R"({"id":"a","name":"A","urls":["http://a"],"token":"ta","publicKey":null,"relayUrl":null})"}));
  // The order matters: the list is read, the missing host is posted with its name and icon, and
  // the list is read again to pick up the result. The icon is uploaded even though the PATCH
  // before it failed.
  EXPECT_EQ(calls, (std::vector<std::string>{"GET /api/hosts", "POST /api/hosts", "PATCH /api/hosts/a",
                                             "PUT /api/hosts/a/icon", "GET /api/hosts", "GET /api/hosts/a/icon"}));
}

// A hosts file from before tokens moved to the secret store, on a desktop that has none: the hub's
// list and this computer's profile still arrive, and the host can be picked and renamed.
TEST_F(HubSync, AnOlderFileWithoutASecretStoreStillTakesTheHubsList) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  control(hub.url(), "POST", "/__fixture/routes",
          R"([{"method":"GET","path":"/api/hosts","body":[{"id":"fixture-hub","name":"Desk","local":true},
                                                         {"id":"a","name":"A"}]}])");
  // Written as plain text because `HostFile::save` would put the token in the secret store, and
  // this test needs one that still sits in the file.
  write(hosts_path(), R"({"hosts":[{"id":"a","name":"A","urls":["http://a"],"token":"old-token"}]})");
  // Replaces the in-memory store from `SetUp` with one whose lookups, writes and listings fail, so
  // the token has nowhere to move to.
  corvex::remote::set_secret_store(std::make_shared<hosts_test::NoSecretStore>());
  host_profile::reset_for_tests();

  HostRegistry r("app", hosts_path(), hub.url());
  auto profile = host_profile::fetch(r);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->name, "Desk");
  auto back = HostFile::load(hosts_path());
  EXPECT_EQ(back.hub_server, "fixture-hub");
  ASSERT_EQ(back.hub.size(), 1u);
  // The sync rewrote the file, and the token must survive that in the file itself, since no store
  // could take it.
  EXPECT_EQ(back.hosts.at(0).token, "old-token");

  ASSERT_TRUE(r.select_host("a"));
  // `keep` leaves the icon as it is, so this changes the name alone.
  ASSERT_TRUE(r.set_host_look("a", corvex::remote::FieldChange::set("Mine"), corvex::remote::FieldChange::keep()));
  back = HostFile::load(hosts_path());
  EXPECT_EQ(back.selected, "a");
  EXPECT_EQ(back.hosts.at(0).custom_name, "Mine");
  EXPECT_EQ(back.hosts.at(0).token, "old-token");
}

TEST_F(HubSync, AListedHostsIconFileIsKeptAsPng) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  // A 1x1 icon file, as a hub serves what a desktop uploaded.
  control(hub.url(), "POST", "/__fixture/routes",
          R"([{"method":"GET","path":"/api/hosts","body":[{"id":"fixture-hub","name":"Desk","local":true},
                 {"id":"a","name":"A","icon":"/api/hosts/a/icon"}]},
               {"method":"GET","path":"/api/hosts/a/icon","contentType":"image/x-icon",
                "base64":"AAABAAEAAQEAAAEAIAAwAAAAFgAAACgAAAABAAAAAgAAAAEAIAAAAAAACAAAAAAAAAAAAAAAAAAAAAAAAAAQIDD/AAAAAA=="}])");
  ASSERT_TRUE(HostFile::save(hosts_path(), HostFile{}));
  HostRegistry r("app", hosts_path(), hub.url());
  ASSERT_TRUE(host_profile::fetch(r));
  auto back = HostFile::load(hosts_path());
  ASSERT_EQ(back.hub.size(), 1u);
  ASSERT_TRUE(back.hub[0].icon);
  // Checks the prefix, not the image bytes. The hub served an icon file, so the prefix shows it
  // was converted before being saved.
  EXPECT_EQ(back.hub[0].icon->rfind("png:", 0), 0u) << *back.hub[0].icon;
  EXPECT_EQ(back.hub[0].icon_url, "/api/hosts/a/icon");
}

// Each kind of item names its own path word in every icon call.
TEST_F(HubSync, IconChangesNameTheItemKindsPathWord) {
  // No routes are set and the results are dropped below: what counts is which requests reach the
  // hub, not how it answers them.
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  Host h;
  h.urls = {hub.url()};
  ::api::ApiClient client(corvex::remote::Connection::create(h, {}));
  namespace change = corvex::remote::icon_change;
  using Kind = corvex::remote::IconItemKind;
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::Group, "groups"}, {Kind::Space, "spaces"}, {Kind::Workspace, "workspaces"}, {Kind::Host, "hosts"}};
  std::vector<std::string> expected;
  for (const auto& [kind, word] : kinds) {
    const std::string base = std::string("/api/") + word + "/i-1/icon";
    (void)registry::apply_icon_change(client, kind, "i-1", change::Set{*json::parse(R"({"shape":{"type":"letter"}})")});
    (void)registry::apply_icon_change(client, kind, "i-1", change::Upload{"\x89PNG\r\n\x1a\n"});
    (void)registry::apply_icon_change(client, kind, "i-1", change::FromUrl{"http://x/i.png"});
    (void)registry::apply_icon_change(client, kind, "i-1", change::Reset{});
    // Set, upload, fetch from an address and reset, in the order of the calls above. For
    // `Kind::Group` the first is `PATCH /api/groups/i-1/icon` and the third `POST
    // /api/groups/i-1/icon/url`; four kinds make sixteen entries.
    expected.insert(expected.end(), {"PATCH " + base, "PUT " + base, "POST " + base + "/url", "DELETE " + base});
  }
  auto log = json::parse(control(hub.url(), "GET", "/__fixture/requests"));
  ASSERT_TRUE(log);
  std::vector<std::string> calls;
  for (const auto& e : log->as_array()) {
    const std::string path = e.find("path")->as_string();
    // Keeps the icon calls alone, so other requests in the log don't disturb the comparison.
    if (path.find("/icon") != std::string::npos) calls.push_back(e.find("method")->as_string() + " " + path);
  }
  EXPECT_EQ(calls, expected);
}

// Forgetting a host that the hub lists also drops the paired entry it stood for, token included.
TEST_F(HubSync, ForgettingAHubHostDropsItsHiddenTwin) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  control(hub.url(), "POST", "/__fixture/routes", R"({"method":"DELETE","path":"/api/hosts/{id}","status":204})");
  HostFile f;
  // The entry this desktop paired itself. Its `in_hub` equals `hub_server`, so the host list hides
  // it behind `listed`, which has the same key.
  Host twin = host("a", "A");
  twin.token = "ta";
  twin.in_hub = "fixture-hub";
  Host listed = host("a", "A");
  listed.via = hub.url();
  f.hosts = {twin, host("b", "B")};
  f.hub = {listed};
  f.hub_server = "fixture-hub";
  f.selected = "a";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  // Saving moved the one token into the secret store. The check makes the empty store at the end
  // meaningful.
  ASSERT_EQ(store_->items().size(), 1u);

  HostRegistry r("app", hosts_path(), hub.url());
  ASSERT_TRUE(r.remove_host("a"));
  auto back = HostFile::load(hosts_path());
  EXPECT_TRUE(back.hub.empty());
  ASSERT_EQ(back.hosts.size(), 1u);
  EXPECT_EQ(back.hosts[0].id, "b");
  // The forgotten host was the selected one, so the selection has to go with it.
  EXPECT_FALSE(back.selected);
  EXPECT_TRUE(store_->items().empty());
}

// A hub that answers it does not know the host has nothing left to forget: the entry still goes.
// Any other refusal leaves the file as it was.
TEST_F(HubSync, ForgettingAHostTheHubNoLongerKnowsStillDropsIt) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  struct Case {
    int status;
    bool removed;
  };
  // `times` 1 uses up each route in its own round, so the 404 can't answer the second removal.
  // Saving the file again puts both hosts back.
  for (const Case& c : {Case{404, true}, Case{500, false}}) {
    SCOPED_TRACE(c.status);
    control(hub.url(), "POST", "/__fixture/routes",
            R"({"method":"DELETE","path":"/api/hosts/{id}","times":1,"status":)" + std::to_string(c.status) +
                R"(,"body":{"error":"no host a"}})");
    HostFile f;
    Host listed = host("a", "A");
    // This entry sits among the file's own hosts, not in `hub`. Its `via` is enough for the
    // removal to ask the hub first.
    listed.via = hub.url();
    f.hosts = {listed, host("b", "B")};
    ASSERT_TRUE(HostFile::save(hosts_path(), f));

    HostRegistry r("app", hosts_path(), hub.url());
    auto done = r.remove_host("a");
    EXPECT_EQ(static_cast<bool>(done), c.removed);
    EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), c.removed ? 1u : 2u);
  }
}

// A connection to an entry made from an address alone writes what the host says back to the file.
TEST_F(HubSync, ConnectionRecordsWhatItLearns) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  HostFile f;
  // Without an id, an entry's key is its address, which is why `selected` holds the address below.
  Host address_only;
  address_only.name = "box";
  address_only.urls = {hub.url()};
  f.hosts = {address_only};
  f.selected = hub.url();
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  // The registry's own hub address is not the fixture's, so what ends up in the file comes from
  // the connection and not from a list sync.
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:9");
  auto route = r.connection(r.selected_host())->resolve_route();
  ASSERT_TRUE(route) << route.error().message;
  auto back = HostFile::load(hosts_path());
  // The key changes from the address to the id once the id is known. The selection has to change
  // in the same step, or it would name a host that no longer exists under that key.
  EXPECT_EQ(back.selected, "fixture-hub");
  EXPECT_EQ(back.hosts.at(0).id, "fixture-hub");
  EXPECT_EQ(back.hosts.at(0).last_url, hub.url());
}

// The hub's own entry supplies the id that `hub_server` is set to. Without it the sync stops with
// an error and creates no file.
TEST_F(HubSync, HubWithoutLocalEntry) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  control(hub.url(), "POST", "/__fixture/routes", R"({"method":"GET","path":"/api/hosts","body":[{"id":"b","name":"B"}]})");
  HostRegistry r("app", hosts_path(), hub.url());
  auto synced = registry::sync_hub(r);
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().message, "the hub did not list this server");
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
}

#endif

}  // namespace
