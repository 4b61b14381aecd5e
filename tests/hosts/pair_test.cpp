/*
 * Follows a pairing from the request bodies through the host's answer to the entry kept in the
 * hosts file. The first tests call the single steps on values in memory: read_answer feeds
 * host_from_claim, and store_direct or store_via_hub puts the result into a HostFile. The
 * PairWithHub tests run pair_host against fixture hubs and then reload the file, and they are
 * built only when CORVEX_HAS_FIXTURE_HUB is defined. Several of them also ask the hub what it
 * received, because a code that was claimed by mistake would not show in the file.
 */
#include "hosts/pair.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "../hub/launch.h"
#include "json/json.h"
#include "remote/http_client.h"
#include "hosts/registry.h"
#include "support.h"

namespace {

using corvex::remote::Host;
using corvex::remote::HostFile;
using corvex::remote::HostRegistry;
using corvex::remote::PairRequest;
namespace pair = corvex::remote::pair;

using hosts_test::host;

// The host's own error sentence is passed on only when the body is JSON with a string in error.
// Plain text or a number there falls back to the status, as in "Pairing failed (500)". A 200
// answer without a token is refused as well.
TEST(PairAnswer, ReadingAndChecks) {
  EXPECT_EQ(pair::read_answer(403, R"({"error":"This pairing code is not valid"})").error().message,
            "This pairing code is not valid");
  EXPECT_EQ(pair::read_answer(500, "oops").error().message, "Pairing failed (500)");
  EXPECT_EQ(pair::read_answer(400, R"({"error":3})").error().message, "Pairing failed (400)");
  EXPECT_FALSE(pair::read_answer(200, R"({"server":{"id":"s","name":"S"}})"));

  auto claimed = pair::read_answer(200, R"({"token":"t","server":{"id":"s","name":"S","publicKey":"abc"}})");
  ASSERT_TRUE(claimed);
  PairRequest req;
  req.urls = {"http://a"};
  // The claim says abc and the link says abc==. The two count as the same key because the =
  // padding is ignored, and the link's spelling is the one stored.
  req.key = "abc==";
  req.relay = "wss://r";
  auto h = pair::host_from_claim(req, *claimed, std::string("wss://r//"), std::string("http://a"));
  ASSERT_TRUE(h) << h.error().message;
  EXPECT_EQ(h->token, "t");
  EXPECT_EQ(h->public_key, "abc==");
  EXPECT_EQ(h->relay_url, "wss://r");
  EXPECT_EQ(h->last_url, "http://a");

  req.key = "xyz";
  EXPECT_EQ(pair::host_from_claim(req, *claimed, std::nullopt, std::nullopt).error().message,
            "The host's key does not match the link");
  // With the key gone, only the server id can disagree: the link says other and the claim says s.
  req.key.reset();
  req.server = "other";
  EXPECT_EQ(pair::host_from_claim(req, *claimed, std::nullopt, std::nullopt).error().message,
            "The host that answered is not the one in the link");

  EXPECT_EQ(pair::unreachable_text({}), "The host is unreachable");
  EXPECT_EQ(pair::unreachable_text({"a: x", "b: y"}), "The host is unreachable (a: x; b: y)");
}

// hub_pair_body chooses its shape from the typed text. A link travels whole under link, trimmed
// but with its letters untouched, while an address travels as url with the code in its normal
// form.
TEST(PairBodies, Shapes) {
  PairRequest req;
  req.code = "ABCDEFGHJK";
  req.urls = {"http://a"};
  EXPECT_EQ(pair::pair_body(req, "box"), R"({"code":"ABCDEFGHJK","deviceName":"box","platform":"desktop"})");
  EXPECT_EQ(pair::hub_pair_body(" http://a abcde-fghjk ", req), R"({"url":"http://a","code":"ABCDEFGHJK"})");
  EXPECT_EQ(pair::hub_pair_body("  Corvex://pair?v=1 ", req), R"({"link":"Corvex://pair?v=1"})");
}

TEST(PairStoring, DirectRule) {
  HostFile f;
  Host old = host("s", {"http://a"});
  old.custom_name = "Mine";
  old.icon = "png:AAAA";
  old.appearance.emplace();
  old.appearance->draw = api::IconEmoji{"x"};
  Host address_only = host("", {"http://b"});
  f.hosts = {address_only, old, host("", {"http://a"})};
  // A host without an id is selected by its address. That entry is about to be merged away, so the
  // selection has to move to the new id or it would point at nothing.
  f.selected = "http://b";

  Host fresh = host("s", {"http://a", "http://b"});
  fresh.token = "t";
  pair::store_direct(f, fresh);
  ASSERT_EQ(f.hosts.size(), 1u);
  EXPECT_EQ(f.hosts[0].id, "s");
  EXPECT_EQ(f.hosts[0].custom_name, std::nullopt);  // taken from the first match, the address-only entry
  EXPECT_FALSE(f.hosts[0].appearance);
  EXPECT_EQ(f.selected, "s");

  // With old as the only match, its custom name and icon carry over to the new entry, but its
  // appearance does not.
  HostFile g;
  g.hosts = {old};
  pair::store_direct(g, fresh);
  ASSERT_EQ(g.hosts.size(), 1u);
  EXPECT_EQ(g.hosts[0].custom_name, "Mine");
  EXPECT_EQ(g.hosts[0].icon, "png:AAAA");
  EXPECT_FALSE(g.hosts[0].appearance);
}

TEST(PairStoring, HubRule) {
  HostFile f;
  Host with_token = host("k", {"http://a"});
  with_token.token = "t";
  f.hosts = {host("", {"http://a"}), with_token};
  f.selected = "http://a";
  Host listed = host("h", {"http://a"});
  listed.via = "http://l";
  // Has the same id as listed, so storing must replace it; adding would leave two entries for h.
  Host stale = host("h", {});
  f.hub = {stale};
  pair::store_via_hub(f, listed);
  ASSERT_EQ(f.hosts.size(), 1u);
  EXPECT_EQ(f.hosts[0].id, "k");
  EXPECT_EQ(f.selected, "h");
  ASSERT_EQ(f.hub.size(), 1u);
  EXPECT_EQ(f.hub[0], listed);
}

// The name counts as custom only when the hub also gives a default name that differs from it. With
// an empty default, Renamed is simply the host's name; with Own as the default, Own becomes the
// name and Renamed the custom name.
TEST(PairStoring, FromHubHost) {
  api::HubHost e;
  e.id = "h";
  e.name = "Renamed";
  e.default_name = "";
  e.urls = {"http://a"};
  Host h = Host::from_hub_host(e, "http://l");
  EXPECT_EQ(h.name, "Renamed");
  EXPECT_FALSE(h.custom_name);
  EXPECT_EQ(h.via, "http://l");
  e.default_name = "Own";
  h = Host::from_hub_host(e, "http://l");
  EXPECT_EQ(h.name, "Own");
  EXPECT_EQ(h.custom_name, "Renamed");
}

#ifdef CORVEX_HAS_FIXTURE_HUB

// Talks to the fixture hub's own control paths. It returns the body whatever the status was, and a
// request that failed outright comes back as text starting with "error: ".
std::string control(const std::string& base, const std::string& method, const std::string& path,
                    const std::string& body = "") {
  corvex::remote::HttpAgent agent(std::chrono::seconds(2), std::chrono::seconds(5));
  corvex::remote::HttpRequest req{method, base + path, {{"content-type", "application/json"}}, body, std::nullopt};
  auto r = agent.send(req);
  return r ? r->body : "error: " + r.error().message;
}

class PairWithHub : public hosts_test::StateFolder {
 protected:
  // The third argument is the address of the local hub. The tests count on nothing listening on
  // port 9 of this machine, so that pair_host goes to the host itself.
  HostRegistry no_local_hub() const { return HostRegistry("app", hosts_path(), "http://127.0.0.1:9"); }
};

TEST_F(PairWithHub, DirectWithAddressAndCode) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  // Must be set before pair_host runs, since the device name sent to the hub is looked for in its
  // pairing record below.
  setenv("HOSTNAME", "test-box", 1);
  auto key = pair::pair_host(no_local_hub(), hub.url() + " " + hub.field("pairCode"));
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_EQ(*key, "fixture-hub");
  auto file = HostFile::load(hosts_path());
  ASSERT_EQ(file.hosts.size(), 1u);
  EXPECT_EQ(file.hosts[0].token, "fixture-token");
  EXPECT_EQ(file.hosts[0].last_url, hub.url());
  EXPECT_EQ(file.hosts[0].relay_url, hub.field("relayUrl"));
  // The loaded host has its token although the file's text does not contain it: the token is kept
  // outside the file and joined to the entry on loading.
  EXPECT_EQ(read(hosts_path()).find("fixture-token"), std::string::npos);
  EXPECT_NE(control(hub.url(), "GET", "/__fixture/pairing").find("test-box"), std::string::npos);

  // The code is used up now: the host's own sentence, and the file stays as it was.
  const std::string before = read(hosts_path());
  auto again = pair::pair_host(no_local_hub(), hub.url() + " " + hub.field("pairCode"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "This pairing code is not valid");
  EXPECT_EQ(read(hosts_path()), before);
}

// The code is not claimed when its token could not be kept, so it still works once a keyring runs.
TEST_F(PairWithHub, WithoutASecretStoreTheCodeIsNotUsedUp) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  // Has to be in place before pair_host, which checks for a working store before it claims the
  // code.
  corvex::remote::set_secret_store(std::make_shared<hosts_test::NoSecretStore>());
  auto key = pair::pair_host(no_local_hub(), hub.url() + " " + hub.field("pairCode"));
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().message,
            "This computer has no secret store (keyring) to keep the host's token in, so the code was not used. "
            "Start one and pair again.");
  // No device name in the hub's record means that no claim reached it.
  EXPECT_EQ(control(hub.url(), "GET", "/__fixture/pairing").find("deviceName"), std::string::npos);
  EXPECT_TRUE(HostFile::load(hosts_path()).hosts.empty());

  // Puts the fixture's own store back. The same code must now pair, which shows that the refused
  // attempt did not spend it.
  corvex::remote::set_secret_store(store_);
  auto again = pair::pair_host(no_local_hub(), hub.url() + " " + hub.field("pairCode"));
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(HostFile::load(hosts_path()).hosts.at(0).token, "fixture-token");
}

TEST_F(PairWithHub, FirstRefusalDecides) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  // The dead address comes first and is passed over. The hub then answers with a refusal, and that
  // sentence is the result, not a list of unreachable addresses.
  const std::string link = "corvex://pair?v=1&url=http://127.0.0.1:9&url=" + hub.url() +
                           "&url=http://127.0.0.1:7&code=ZZZZZZZZZZ";
  auto r = pair::pair_host(no_local_hub(), link);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "This pairing code is not valid");
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
}

// A peer that starts a 200 answer and hangs up halfway through its body.
class BrokenAnswer {
 public:
  // Port 0 lets the system choose a free port, which getsockname reads back for url(). The socket
  // listens before the thread starts, so a client can connect even if accept has not been reached
  // yet.
  BrokenAnswer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
    listen(fd_, 1);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Serves a single connection and ends. The thread uses this, so the object must stay where it
    // is until the destructor has joined it.
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      // Reached when the destructor shuts the socket down before a client came.
      if (c < 0) return;
      // The request is read before answering, because closing a socket with unread input can reset
      // the connection and lose the part already sent.
      char buf[4096];
      (void)!read(c, buf, sizeof buf);
      // Promises 200 bytes but sends only 5, so the client sees a good status and then the end of
      // the stream inside the JSON.
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"tok";
      (void)!write(c, head.data(), head.size());
      close(c);
    });
  }
  // The order matters. The shutdown wakes a thread still waiting in accept, the join waits for it
  // to finish, and only then is the descriptor closed, so its number cannot be reused while the
  // thread still holds it.
  ~BrokenAnswer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// An address that began to answer decides, even when its answer breaks off: the next address,
// which would pair, is not asked.
TEST_F(PairWithHub, AnAnswerThatBreaksOffDecides) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  BrokenAnswer broken;
  const std::string link = "corvex://pair?v=1&url=" + broken.url() + "&url=" + hub.url() + "&code=" + hub.field("pairCode");
  auto r = pair::pair_host(no_local_hub(), link);
  ASSERT_FALSE(r);
  // Searching from position 0 only makes this a test of how the message starts. A broken answer
  // must not be reported as an unreachable host.
  EXPECT_EQ(r.error().message.rfind("The host is unreachable", 0), std::string::npos) << r.error().message;
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
  EXPECT_EQ(control(hub.url(), "GET", "/__fixture/pairing").find("deviceName"), std::string::npos);
}

TEST_F(PairWithHub, ThroughTheRelay) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  // The link has no url, so the relay together with the host's key is the only way in. The slash
  // added at the end must not reach the stored relay address.
  const std::string link = "corvex://pair?v=1&code=" + hub.field("pairCode") + "&key=" + hub.field("publicKey") +
                           "&server=fixture-hub&relay=" + hub.field("relayUrl") + "/";
  auto key = pair::pair_host(no_local_hub(), link);
  ASSERT_TRUE(key) << key.error().message;
  auto h = HostFile::load(hosts_path()).hosts.at(0);
  // Stays empty because no direct address answered.
  EXPECT_FALSE(h.last_url);
  EXPECT_EQ(h.relay_url, hub.field("relayUrl"));
  EXPECT_EQ(h.token, "fixture-token");
}

// The id is compared after the host has answered, and a mismatch must leave no hosts file behind.
TEST_F(PairWithHub, WrongServerInTheLink) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  auto r = pair::pair_host(no_local_hub(), "corvex://pair?v=1&server=someone-else&code=" + hub.field("pairCode") +
                                               "&url=" + hub.url());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The host that answered is not the one in the link");
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
}

TEST_F(PairWithHub, NobodyAnswers) {
  auto r = pair::pair_host(no_local_hub(), "corvex://pair?v=1&code=ABCDEFGHJK&url=http://127.0.0.1:9&url=http://127.0.0.1:7");
  ASSERT_FALSE(r);
  const std::string& m = r.error().message;
  // Each address is listed with its own reason, in the order of the link and parted by semicolons.
  EXPECT_EQ(m.rfind("The host is unreachable (http://127.0.0.1:9: ", 0), 0u) << m;
  EXPECT_NE(m.find("; http://127.0.0.1:7: "), std::string::npos) << m;

  // There is no direct address to list here, so the sentence comes without brackets.
  auto relay_only = pair::pair_host(no_local_hub(), "corvex://pair?v=1&code=ABCDEFGHJK&key=k&relay=ws://127.0.0.1:9");
  ASSERT_FALSE(relay_only);
  EXPECT_EQ(relay_only.error().message, "The host is unreachable");
}

// A local hub that does not offer POST /api/hosts/pair (404): the client pairs directly.
TEST_F(PairWithHub, LocalHubWithoutPairingFallsBackToDirect) {
  fixture_hub_launch::Hub local({"--no-token", "--server-id", "local-hub"});
  fixture_hub_launch::Hub other({"--server-id", "other"});
  ASSERT_TRUE(local.ok() && other.ok());
  // This registry names a running local hub, so pair_host asks it first. The returned key shows
  // that the other host was then paired.
  HostRegistry r("app", hosts_path(), local.url());
  auto key = pair::pair_host(r, other.url() + " " + other.field("pairCode"));
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_EQ(*key, "other");
}

TEST_F(PairWithHub, LocalHubRefusalIsTheAnswer) {
  fixture_hub_launch::Hub local({"--no-token", "--server-id", "local-hub"});
  ASSERT_TRUE(local.ok());
  // Makes the local hub answer the pairing request with a 400. Unlike a 404, this is final, and
  // its sentence goes to the user.
  control(local.url(), "POST", "/__fixture/routes",
          R"({"method":"POST","path":"/api/hosts/pair","status":400,"body":{"error":"That host is already paired"}})");
  HostRegistry r("app", hosts_path(), local.url());
  auto key = pair::pair_host(r, local.url() + " " + local.field("pairCode"));
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().message, "That host is already paired");
  // The address and code belong to this same hub, so a direct attempt would have left a device
  // name here.
  EXPECT_EQ(control(local.url(), "GET", "/__fixture/pairing").find("deviceName"), std::string::npos);

  // Takes the place of the refusal set above for the same method and path, so the next request
  // succeeds.
  control(local.url(), "POST", "/__fixture/routes",
          R"({"method":"POST","path":"/api/hosts/pair","body":{"id":"h","name":"H","defaultName":"Own","urls":["http://10.0.0.5:4780"]}})");
  auto via = pair::pair_host(r, "http://10.0.0.5:4780 ABCDE-FGHJK");
  ASSERT_TRUE(via) << via.error().message;
  auto file = HostFile::load(hosts_path());
  ASSERT_EQ(file.hub.size(), 1u);
  EXPECT_EQ(file.hub[0].via, local.url());
  EXPECT_EQ(file.hub[0].custom_name, "H");
  // The local hub made the pairing, so the entry is reached via that hub and has no token of its
  // own.
  EXPECT_FALSE(file.hub[0].token);
  // A link goes to the local hub whole (trimmed, letters as typed); an address with its code.
  ASSERT_TRUE(pair::pair_host(r, "  corvex://pair?v=1&code=abcde-fghjk&url=http://10.0.0.5:4780\n"));
  std::vector<std::string> sent;
  // The hub's log holds other requests too, so only the pairing posts are picked out. The refused
  // first attempt is among them, which makes three bodies in the order sent.
  auto log = json::parse(control(local.url(), "GET", "/__fixture/requests"));
  ASSERT_TRUE(log && log->is_array());
  for (const auto& e : log->as_array())
    if (e.find("method")->as_string() == "POST" && e.find("path")->as_string() == "/api/hosts/pair")
      sent.push_back(e.find("body")->as_string());
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"({"url":")" + local.url() + R"(","code":")" + local.field("pairCode") + R"("})",
                      R"({"url":"http://10.0.0.5:4780","code":"ABCDEFGHJK"})",
                      R"({"link":"corvex://pair?v=1&code=abcde-fghjk&url=http://10.0.0.5:4780"})"}));
}

#endif

}  // namespace
