/*
 * Covers the registry rules that need no answering hub: how a configured address becomes the hub
 * address or a saved host, which entries the host list shows, and how selecting, forgetting and
 * restyling change the file. Most tests save a `HostFile`, act through a `HostRegistry` on the
 * same path and load the file again, since the file is the state they share. Tokens go to the
 * in-memory store that the fixture sets up.
 */
#include "hosts/registry.h"
#include "support.h"

namespace {

using corvex::remote::FieldChange;
using corvex::remote::Host;
using corvex::remote::HostFile;
using corvex::remote::HostRegistry;
namespace registry = corvex::remote::registry;

using hosts_test::host;

class Registry : public hosts_test::StateFolder {};

TEST_F(Registry, HubUrlRule) {
  // `adds` tells whether the value ends up as a saved host. Loopback addresses become the hub
  // address, without a trailing slash. Blanks and slashes alone count as unset. `localhost:4780`
  // has no scheme, so it is not taken as loopback: like a remote address, it is added as a host
  // and the default hub address is used.
  struct Case {
    std::optional<std::string> value;
    const char* hub_url;
    bool adds;
  } cases[] = {
      {std::nullopt, "http://127.0.0.1:4780", false},
      {"http://localhost:5000/", "http://localhost:5000", false},
      {"http://[::1]:9/", "http://[::1]:9", false},
      {"https://127.9.9.9", "https://127.9.9.9", false},
      {" //  ", "http://127.0.0.1:4780", false},
      {"localhost:4780", "http://127.0.0.1:4780", true},
      {"http://192.168.1.7:4780", "http://127.0.0.1:4780", true},
  };
  for (const auto& c : cases) {
    // A new file for each case, because `hub_url` records what it has migrated in the file and
    // skips that value afterwards.
    HostFile f;
    EXPECT_EQ(registry::hub_url(c.value, f), c.hub_url) << c.value.value_or("(unset)");
    EXPECT_EQ(f.hosts.size(), c.adds ? 1u : 0u) << c.value.value_or("(unset)");
  }

  HostFile f;
  registry::hub_url(std::string("http://192.168.1.7:4780"), f);
  ASSERT_EQ(f.hosts.size(), 1u);
  EXPECT_EQ(f.hosts[0].name, "192.168.1.7:4780");
  EXPECT_EQ(f.hosts[0].id, "");
  EXPECT_EQ(f.selected, "http://192.168.1.7:4780");
  EXPECT_EQ(f.migrated_url, "http://192.168.1.7:4780");
  f.hosts.clear();  // forgotten: the same value adds nothing again
  registry::hub_url(std::string("http://192.168.1.7:4780"), f);
  EXPECT_TRUE(f.hosts.empty());

  HostFile known;
  // A host with this address is already saved, so it is neither added twice nor selected. The
  // address is still recorded as migrated.
  known.hosts.push_back(host("x", {"http://10.0.0.2:4780"}));
  registry::hub_url(std::string("http://10.0.0.2:4780"), known);
  EXPECT_EQ(known.hosts.size(), 1u);
  EXPECT_FALSE(known.selected);
  EXPECT_EQ(known.migrated_url, "http://10.0.0.2:4780");
}

TEST_F(Registry, StartWritesOnlyWhenTheFileChanged) {
  auto r = HostRegistry::start("app", std::nullopt);
  EXPECT_EQ(r.hub_url(), "http://127.0.0.1:4780");
  // Nothing was configured and nothing changed, so no file may appear. The list below still holds
  // this computer, which needs no saved entry.
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
  auto hosts = r.load_hosts();
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].name, "This computer");
  EXPECT_EQ(hosts[0].id, "local");

  auto remote = HostRegistry::start("app", std::string("http://192.168.1.7:4780"));
  EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), 1u);
  // The host made from the configured address is also selected, so it is used at once.
  EXPECT_EQ(remote.selected_host().urls, std::vector<std::string>{"http://192.168.1.7:4780"});
}

// Two different rules hide an entry: `a` was handed to the hub named in `hub_server`, while `b`
// has no `in_hub` but shares its key with a host the hub lists.
TEST_F(Registry, HostListHidesTakenOverEntries) {
  HostFile f;
  Host handed = host("a", {"http://a"});
  handed.in_hub = "srv";
  Host twin = host("b", {"http://b"});
  Host plain = host("c", {"http://c"});
  Host listed = host("b", {"http://b"});
  listed.via = "http://127.0.0.1:4780";
  f.hosts = {handed, twin, plain};
  f.hub = {listed};
  f.hub_server = "srv";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:4780");
  std::vector<std::string> keys;
  for (const auto& h : r.load_hosts()) keys.push_back(h.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"local", "b", "c"}));

  f.hub_server = "other";  // another local hub: the handed-over entry shows again
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  // This computer, the listed `b`, `a` and `c`. The twin of `b` stays hidden because the hub list
  // still has that key. The same registry object sees the change, so it reads the file on each
  // call.
  EXPECT_EQ(r.load_hosts().size(), 4u);
}

TEST_F(Registry, SelectAndForget) {
  HostFile f;
  f.hosts = {host("a", {"http://a"}), host("b", {"http://b"})};
  f.hosts[0].token = "ta";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:4780");

  ASSERT_TRUE(r.select_host(std::string("a")));
  EXPECT_EQ(r.selected_host().id, "a");
  ASSERT_TRUE(r.remove_host("a"));
  // With the selected host gone, the selection falls back to this computer.
  EXPECT_EQ(r.selected_host().id, "local");
  // Tokens are stored by app and host key, and forgetting the host removes its token too.
  EXPECT_EQ(store_->items().count({"app", "a"}), 0u);

  // This computer is saved as no selection, not under its "local" key.
  ASSERT_TRUE(r.select_host(std::string("local")));
  EXPECT_NE(read(hosts_path()).find("\"selected\": null"), std::string::npos);
}

// Forgetting a host that the local hub lists while that hub does not answer changes nothing.
TEST_F(Registry, ForgettingAHubHostNeedsTheHub) {
  HostFile f;
  Host listed = host("h", {"http://h"});
  listed.via = "http://127.0.0.1:9";
  f.hub = {listed};
  f.selected = "h";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  // The whole text is compared, so even a rewrite that altered the formatting would fail the test.
  const std::string before = read(hosts_path());
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:9");
  EXPECT_FALSE(r.remove_host("h"));
  EXPECT_EQ(read(hosts_path()), before);
}

TEST_F(Registry, SetHostLook) {
  HostFile f;
  f.hosts = {host("a", {"http://a"})};
  f.hosts[0].icon = "png:AAAA";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:4780");
  ASSERT_TRUE(r.set_host_look("a", FieldChange::set("Mine"), FieldChange::clear()));
  auto back = HostFile::load(hosts_path()).hosts.at(0);
  EXPECT_EQ(back.custom_name, "Mine");
  EXPECT_FALSE(back.icon);
  // An unknown key is not an error; the call still succeeds.
  ASSERT_TRUE(r.set_host_look("nobody", FieldChange::keep(), FieldChange::set("x")));
}

TEST_F(Registry, SessionFilesAndViaUrls) {
  HostRegistry r("app", hosts_path(), "http://127.0.0.1:4780");
  // This computer uses the plain app file, while other hosts get one named after their key.
  EXPECT_EQ(r.host_state_path(Host::local("http://x")), path("app.json"));
  EXPECT_EQ(r.host_state_path(host("", {"http://a:1"})), path("app-host-http___a_1.json"));
  // The accented letter takes two bytes but gives one underscore, so replacement goes by
  // character, not by byte.
  EXPECT_EQ(r.host_state_path(host("h\xc3\xa9-1", {})), path("app-host-h_-1.json"));

  Host listed = host("a b", {});
  listed.via = "http://127.0.0.1:4780/";
  // The slash at the end of `via` is not doubled, and the space in the id is percent-encoded.
  EXPECT_EQ(listed.via_url(), "http://127.0.0.1:4780/h/a%20b");
}

TEST_F(Registry, DeviceName) {
  const char* saved = std::getenv("HOSTNAME");
  // Copied, because the pointer from `getenv` may no longer be valid once `setenv` changes the
  // variable.
  std::string keep = saved ? saved : "";
  // An empty HOSTNAME counts as unset, so the name comes from COMPUTERNAME.
  setenv("HOSTNAME", "", 1);
  setenv("COMPUTERNAME", "from-computername", 1);
  EXPECT_EQ(registry::device_name(), "from-computername");
  // HOSTNAME wins when it has a value, and its spaces are kept.
  setenv("HOSTNAME", " spaced ", 1);
  EXPECT_EQ(registry::device_name(), " spaced ");
  unsetenv("COMPUTERNAME");
  if (saved) setenv("HOSTNAME", keep.c_str(), 1); else unsetenv("HOSTNAME");
}

TEST_F(Registry, MergeHubHosts) {
  HostFile f;
  f.hosts = {host("a", {"http://a"}), host("b", {"http://b"})};
  Host listed = host("a", {"http://a"});
  listed.via = "http://l";
  // The last argument lists the keys that were handed over. Those entries get `in_hub` set to the
  // server id; `b` is not among them and stays unmarked.
  registry::merge_hub_hosts(f, "srv", {listed}, {"a"});
  EXPECT_EQ(f.hosts[0].in_hub, "srv");
  EXPECT_FALSE(f.hosts[1].in_hub);
  EXPECT_EQ(f.hub_server, "srv");
  ASSERT_EQ(f.hub.size(), 1u);
}

}  // namespace
