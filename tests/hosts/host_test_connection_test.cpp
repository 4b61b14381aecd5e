/*
 * Checks how a host's addresses are classed and what a connection test reports for each way to
 * reach it. A direct test returns one path per URL followed by one for the relay, each with a
 * status and, on failure, a summary and an action. The tests under CORVEX_HAS_FIXTURE_HUB start a
 * hub of their own and set its replies over HTTP before they ask; the others need no server.
 */
#include "hosts/host_test_connection.h"

#include <gtest/gtest.h>

#include "../hub/launch.h"
#include "api/client.h"
#include "remote/connection.h"
#include "remote/http_client.h"

namespace {

using corvex::remote::Host;
namespace host_test = corvex::remote::host_test;

TEST(AddressKind, Table) {
  struct Case {
    const char* url;
    const char* kind;
  } cases[] = {
      {"http://100.64.0.1:4780", "tailscale"}, {"http://100.127.255.255", "tailscale"},
      {"http://100.63.0.1", "public"},         {"http://100.128.0.1", "public"},
      {"http://172.16.0.1", "lan"},            {"http://172.31.9.9/x", "lan"},
      {"http://172.32.0.1", "public"},         {"http://169.254.1.1", "lan"},
      {"http://10.1.2.3", "lan"},              {"http://127.0.0.1:9", "lan"},
      {"http://192.168.0.4", "lan"},           {"http://8.8.8.8", "public"},
      {"http://256.1.1.1", "public"},          {"http://Box.LOCAL:4780", "lan"},
      {"https://nas.lan/", "lan"},             {"https://example.com", "public"},
      {"http://desk", "lan"},                  {"http://", "lan"},
      {"http://desk.tail1234.TS.NET:4780", "tailscale"}, {"localhost", "lan"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_test::address_kind(c.url), c.kind) << c.url;
}

TEST(HostTest, UnreachableAddressesAndNoRelay) {
  Host h;
  h.id = "x";
  // Two URLs and the relay make the three paths. The last URL that worked is expected first and
  // not a second time. The test relies on nothing listening on these ports.
  h.urls = {"http://127.0.0.1:9", "http://127.0.0.1:7"};
  h.last_url = "http://127.0.0.1:7";
  h.relay_url = "ws://127.0.0.1:9";
  h.public_key = "not a key";
  auto r = host_test::test_direct(h);
  ASSERT_EQ(r.paths.size(), 3u);
  EXPECT_EQ(r.paths[0].target, "http://127.0.0.1:7");
  EXPECT_EQ(r.paths[0].status, "failed");
  ASSERT_TRUE(r.paths[0].failure);
  // Only the start is compared, since the reason in the brackets depends on the system.
  EXPECT_EQ(r.paths[0].failure->summary.rfind("http://127.0.0.1:7 did not answer (", 0), 0u);
  EXPECT_EQ(r.paths[0].failure->action,
            "Check that the host is on, reachable on this network, and that corvex listens on that address.");
  // The key cannot be used, so the relay counts as not set up although it has an address. That
  // address is still reported as the target, but no time is.
  EXPECT_EQ(r.paths[2].kind, "relay");
  EXPECT_EQ(r.paths[2].status, "not-set-up");
  EXPECT_EQ(r.paths[2].target, "ws://127.0.0.1:9");
  EXPECT_FALSE(r.paths[2].ms);
  EXPECT_FALSE(r.warning);
}

#ifdef CORVEX_HAS_FIXTURE_HUB

TEST(HostTest, AgainstTheFixtureHub) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();

  // The id has to be the one the fixture hub reports, or the direct path fails as the next case
  // does.
  Host paired;
  paired.id = "fixture-hub";
  paired.urls = {hub.url()};
  paired.relay_url = hub.field("relayUrl");
  paired.public_key = hub.field("publicKey");
  auto ok = host_test::test_direct(paired);
  ASSERT_EQ(ok.paths.size(), 2u);
  EXPECT_EQ(ok.paths[0].status, "ok");
  EXPECT_EQ(ok.paths[0].kind, "lan");
  EXPECT_FALSE(ok.paths[0].failure);
  EXPECT_EQ(ok.paths[1].status, "ok") << (ok.paths[1].failure ? ok.paths[1].failure->summary : "");
  EXPECT_TRUE(ok.paths[1].ms);

  // The hub answers, but under another id than the paired one, which must count as a failure. With
  // the relay address removed, the relay path has no target either.
  Host reinstalled = paired;
  reinstalled.id = "someone-else";
  reinstalled.relay_url.reset();
  auto other = host_test::test_direct(reinstalled);
  EXPECT_EQ(other.paths[0].status, "failed");
  EXPECT_EQ(other.paths[0].failure->summary, hub.url() + " is another corvex host, not the one this was paired with.");
  EXPECT_EQ(other.paths[0].failure->action, "Pair this host again if it was reinstalled.");
  EXPECT_EQ(other.paths[1].status, "not-set-up");
  EXPECT_FALSE(other.paths[1].target);

  // The same server id with another key is another host too (the id is no secret).
  Host rekeyed = paired;
  rekeyed.relay_url.reset();
  rekeyed.public_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  auto impostor = host_test::test_direct(rekeyed);
  EXPECT_EQ(impostor.paths[0].status, "failed");
  EXPECT_EQ(impostor.paths[0].failure->summary,
            hub.url() + " is another corvex host, not the one this was paired with.");

  // With neither id nor key there is nothing to compare the answer with, so a hub that answers is
  // enough.
  Host address_only;
  address_only.urls = {hub.url()};
  EXPECT_EQ(host_test::test_direct(address_only).paths[0].status, "ok");

  // The id "local" alone rules the relay out: the address and key copied from the paired host,
  // which worked above, are still there.
  Host local = paired;
  local.id = "local";
  EXPECT_EQ(host_test::test_direct(local).paths.back().status, "not-set-up");
}

TEST(HostTest, RelayFailure) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  // Without URLs the relay is the only path, so it is found at index 0.
  Host h;
  h.id = "fixture-hub";
  h.relay_url = hub.field("relayUrl");
  h.public_key = hub.field("publicKey");
  corvex::remote::HttpAgent agent(std::chrono::seconds(2), std::chrono::seconds(5));
  // Makes the fixture's relay close connections with code 4404. This has to be sent before the
  // test is run.
  ASSERT_TRUE(agent.send({"POST", hub.url() + "/__fixture/relay", {{"content-type", "application/json"}},
                          R"({"closeCode":4404})", std::nullopt}));
  auto r = host_test::test_direct(h);
  ASSERT_EQ(r.paths.size(), 1u);
  EXPECT_EQ(r.paths[0].status, "failed");
  ASSERT_TRUE(r.paths[0].failure);
  // The wording of the summary is left open here, and only its closing full stop is checked.
  EXPECT_EQ(r.paths[0].failure->summary.back(), '.');
  EXPECT_EQ(r.paths[0].failure->action,
            "Check the relay address and that the relay is running, and that corvex runs on the host.");
}

// Here the hub runs the test and the client only reads its report. The fixture puts the id from
// the request path into the summary, so getting "a b" back shows that the blank survived encoding
// in the URL.
TEST(HostTest, AskedOfTheLocalHub) {
  fixture_hub_launch::Hub hub({"--no-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  corvex::remote::HttpAgent agent(std::chrono::seconds(2), std::chrono::seconds(5));
  ASSERT_TRUE(agent.send({"POST", hub.url() + "/__fixture/routes", {{"content-type", "application/json"}},
                          R"({"method":"POST","path":"/api/hosts/{id}/test","body":{"paths":[{"kind":"lan","status":"ok","ms":3}],"warning":{"summary":"{id}","action":"a"}}})",
                          std::nullopt}));
  auto conn = corvex::remote::Connection::create(Host::local(hub.url()), {});
  auto r = host_test::test_via_hub(api::ApiClient(conn), "a b");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->paths.at(0).ms, 3u);
  EXPECT_EQ(r->warning->summary, "a b");
}

#endif

}  // namespace
