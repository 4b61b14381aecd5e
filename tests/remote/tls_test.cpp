// The https and wss routes against a TLS peer: the fixture hub behind a loopback TLS front whose
// certificate the test makes and trusts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/shell_socket.h"
#include "hub_process.h"
#include "remote/connection.h"
#include "remote/hub_answer.h"
#include "tls_front.h"

using namespace corvex;
using namespace corvex::remote;
using namespace std::chrono_literals;

namespace {
// Before any test: the WebSocket client reads its roots once, at its first TLS connection.
class TrustTheFront : public ::testing::Environment {
 public:
  void SetUp() override { trusted = corvex::test::TlsFront::trust(); }
  static inline bool trusted = false;
};
[[maybe_unused]] ::testing::Environment* const kTrust = ::testing::AddGlobalTestEnvironment(new TrustTheFront);

class TlsHub : public corvex::test::HubSuite {
 protected:
  static void SetUpTestSuite() {
    HubSuite::SetUpTestSuite();
    if (hub_->started()) front_ = new corvex::test::TlsFront(hub_->port());
  }
  static void TearDownTestSuite() {
    delete front_;
    front_ = nullptr;
    HubSuite::TearDownTestSuite();
  }
  void SetUp() override {
    HubSuite::SetUp();
    ASSERT_TRUE(TrustTheFront::trusted) << "no test certificate (is the openssl tool there?)";
    ASSERT_TRUE(front_ && front_->ok());
  }
  static Host host() {
    Host h;
    h.id = hub_->server_id();
    h.name = "Studio";
    h.urls = {front_->url()};
    h.token = hub_->token();
    h.public_key = hub_->public_key();
    return h;
  }
  static size_t count(const std::string& path) {
    size_t n = 0;
    const json::Value log = hub_->requests();
    for (const auto& e : log.as_array()) n += *e.find("path")->get_string() == path;
    return n;
  }
  static inline corvex::test::TlsFront* front_ = nullptr;
};
}  // namespace

TEST_F(TlsHub, ExchangesAndStreamsOverHttps) {
  hub_->add_route(R"({"method":"GET","path":"/api/terminals","body":[]})");
  auto c = Connection::create(host());
  auto a = c->send("GET", "/api/terminals", std::nullopt, std::nullopt);
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->body, "[]");
  EXPECT_EQ(std::get<DirectRoute>(*c->resolve_route()).base_url, front_->url());

  std::string got;
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    for (int i = 0; i < 300 && hub_->control("GET", "/__fixture/events").find("/api/events") == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    hub_->push_event(R"({"type":"changed","topic":"tabs"})");
  });
  auto r = c->stream("GET", "/api/events", std::nullopt, 45s, [&] { return stop.load(); }, [&](std::string_view p) {
    got.append(p);
    if (got.find("tabs") != std::string::npos) stop = true;
    return ok();
  });
  pusher.join();
  EXPECT_TRUE(is_finished(r)) << (r.ok() ? "an answer" : r.error().message);
  EXPECT_NE(got.find("data: {\"type\":\"changed\",\"topic\":\"tabs\"}"), std::string::npos) << got;
}

// An error answer is read as far as its cap and no further, on a complete exchange and a stream.
TEST_F(TlsHub, AnErrorAnswerIsReadOnlyAsFarAsItsCap) {
  hub_->control("POST", "/__fixture/flood", R"({"status":500,"bytes":60000000,"stream":true})");
  auto c = Connection::create(host());
  ASSERT_TRUE(c->resolve_route().ok());  // the probe is no flooded read
  auto r = c->stream("GET", "/api/anything", std::nullopt, 45s, [] { return false; },
                     [](std::string_view) { return ok(); });
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto* answer = std::get_if<HubAnswer>(&*r);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body.size(), kMaxErrorBody);
  auto whole = c->request("GET", "/api/other", std::nullopt, std::nullopt);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ(whole->status, 500);
  EXPECT_LE(whole->body.size(), kMaxErrorBody);
  EXPECT_LT(front_->bytes_to_clients(), size_t{16} << 20) << "of the 60 MB the hub would send, twice";
  hub_->control("DELETE", "/__fixture/flood");
}

TEST_F(TlsHub, TerminalSocketOverWss) {
  auto conn = Connection::create(host());
  auto s = corvex::api::ShellSocket::open({"/api/panes/p1/shell?cols=80&rows=24", conn});
  std::string got;
  bool typed = false;
  for (int i = 0; i < 100 && got.find("you typed: hi") == std::string::npos; ++i) {
    auto e = s.output.recv_for(100ms);
    if (!e) continue;
    auto* d = std::get_if<corvex::api::shell_event::Data>(&*e);
    ASSERT_NE(d, nullptr) << std::get<corvex::api::shell_event::Closed>(*e).reason;
    got += d->bytes;
    if (!typed && got.find("corvex-attach") != std::string::npos) {
      s.input.send(R"({"type":"input","data":"hi\r"})");
      typed = true;
    }
  }
  EXPECT_NE(got.find("you typed: hi"), std::string::npos) << got.substr(0, 300);
  EXPECT_EQ(count("/api/panes/p1/shell"), 2u);  // the upgrade and the typed message
}
