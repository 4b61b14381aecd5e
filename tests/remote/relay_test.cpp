/*
 * Tests requests, sockets and streams carried through a relay, first with an in-process session
 * that has no network, then with the fixture hub as a child process. In the first group a caller
 * queues messages on a channel, and the test feeds answers to the pending table with dispatch(),
 * which hands each to the caller waiting on its id. The later tests make real handshakes and shape
 * the hub's replies through its routes and relay settings. Most of those share one hub that is
 * reset before each test; two start a hub of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hub_process.h"
#include "loopback.h"
#include "remote/base64.h"
#include "remote/connection.h"

using namespace corvex::remote;
using namespace std::chrono_literals;
using corvex::test::HubProcess;
using Kind = TunnelMessage::Kind;

namespace {
// A session without a network: the test reads what callers queue and plays the host's part.
struct FakeSession {
  // The session sends into one end of the channel and shares the table with the test: queued
  // messages come out of `out`, and answers dispatched to the table reach the session's callers.
  FakeSession() {
    auto [tx, rx] = make_channel<TunnelMessage>();
    out = std::move(rx);
    session.emplace(std::move(tx), table);
  }
  std::shared_ptr<PendingTable> table = std::make_shared<PendingTable>();
  Receiver<TunnelMessage> out;
  // Optional because the session needs the channel's sending end, which exists only once the
  // constructor body runs.
  std::optional<RelaySession> session;

  // Answers the next req with `answer` (its ids filled in), from another thread.
  std::thread host(std::vector<TunnelMessage> answer) {
    // The thread uses this object through `this`, so it has to be joined before the FakeSession
    // goes away.
    return std::thread([this, answer = std::move(answer)]() mutable {
      // If no request comes in two seconds the thread just ends, so join() cannot hang and the
      // test fails on its own checks.
      auto req = out.recv_for(2s);
      if (!req) return;
      for (auto& m : answer) {
        // Answers are written before the request exists, so they get its id here; the table finds
        // the waiting caller by that id.
        m.id = req->id;
        relay::dispatch(*table, m);
      }
    });
  }
};

// The body travels as base64. `stream` is set only when pieces and an end are to follow; otherwise
// the head is the whole answer.
TunnelMessage res(uint16_t status, std::string body, bool stream) {
  TunnelMessage m;
  m.kind = Kind::Res;
  m.status = status;
  m.body = base64::encode(body);
  if (stream) m.stream = true;
  m.answer_headers.emplace_back("content-type", json::Value("text/plain"));
  return m;
}
TunnelMessage piece(std::string bytes) {
  TunnelMessage m;
  m.kind = Kind::ResBody;
  m.b64 = base64::encode(bytes);
  return m;
}
// With a text the answer ends as a failure carrying it; without one it ends normally.
TunnelMessage end(std::optional<std::string> error = {}) {
  TunnelMessage m;
  m.kind = Kind::ResEnd;
  m.error = std::move(error);
  return m;
}
}  // namespace

TEST(RelayRequests, QueueingRules) {
  FakeSession f;
  auto r1 = relay::request(*f.session, "POST", "/api/a", {}, std::string());
  ASSERT_TRUE(r1.ok());
  EXPECT_EQ(r1->id(), 1u);
  auto sent = f.out.try_recv();
  EXPECT_FALSE(sent->body.has_value());  // an empty body is left out
  // Requests and sockets draw from one series of ids, so the socket gets 2 after the request's 1.
  auto s2 = relay::open_socket(*f.session, "/api/panes/p/shell", {});
  EXPECT_EQ(s2->id(), 2u);
  // Takes the message off the queue, so that later checks see only what comes after it.
  f.out.try_recv();

  auto at_limit = relay::request(*f.session, "PUT", "/u", {}, std::string(relay::kMaxRequestBody, 'x'));
  EXPECT_TRUE(at_limit.ok());
  f.out.try_recv();
  // One byte over the limit is refused before anything is queued, which the empty queue below
  // confirms.
  auto big = relay::request(*f.session, "PUT", "/u", {}, std::string(relay::kMaxRequestBody + 1, 'x'));
  EXPECT_EQ(big.error().message,
            "the upload is over 11 MiB, more than the relay carries from here; reach this host by LAN or Tailscale");
  EXPECT_FALSE(f.out.try_recv().has_value());

  // Releasing handles: an open request is cancelled, an open socket closed with 1000.
  r1 = corvex::fail("released");
  EXPECT_EQ(f.out.try_recv()->kind, Kind::ReqCancel);
  // Assigning an error over the result destroys the handle it held, and that is what queues the
  // closing message.
  s2 = corvex::fail("released");
  auto close = f.out.try_recv();
  EXPECT_EQ(close->kind, Kind::WsClose);
  EXPECT_EQ(*close->code, 1000);
  // A socket the host has closed already is released without a word.
  auto s3 = relay::open_socket(*f.session, "/api/panes/p/shell", {});
  f.out.try_recv();
  relay::dispatch(*f.table, TunnelMessage::ws_close(s3->id(), 1000));
  s3 = corvex::fail("released");
  EXPECT_FALSE(f.out.try_recv().has_value());

  relay::fail_all(*f.table, "the relay connection closed");
  // The body is over the limit too, yet the error is the closed connection: that check comes
  // before the size check.
  EXPECT_EQ(relay::request(*f.session, "PUT", "/u", {}, std::string(relay::kMaxRequestBody + 1, 'x')).error().message,
            "the relay connection closed");
  EXPECT_EQ(relay::open_socket(*f.session, "/x", {}).error().message, "the relay connection closed");
}

TEST(RelayRequests, CollectingAnswers) {
  FakeSession f;
  {
    // The head brings "ab" and the pieces follow in order, which gives "abcdef".
    auto host = f.host({res(201, "ab", true), piece("cd"), piece("ef"), end()});
    auto a = relay::collect_response(*f.session, "GET", "/x", {}, std::nullopt, 2s);
    host.join();
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_EQ(a->body, "abcdef");
    EXPECT_EQ(a->status, 201);
    EXPECT_EQ(a->content_type, "text/plain");
  }
  {
    // An error answer ends once its kept body is full; the rest is cancelled.
    auto host = f.host({res(503, std::string(kMaxErrorBody / 2, 'a'), true), piece(std::string(kMaxErrorBody, 'b')),
                        piece("never read")});
    auto a = relay::collect_response(*f.session, "GET", "/x", {}, std::nullopt, 5s);
    host.join();
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_EQ(a->status, 503);
    // The head fills half of the limit and the first half of the piece fills the rest. The
    // remainder of that piece is cut off, and the call returns without an end message.
    EXPECT_EQ(a->body, std::string(kMaxErrorBody / 2, 'a') + std::string(kMaxErrorBody / 2, 'b'));
    EXPECT_EQ(f.out.try_recv()->kind, Kind::ReqCancel);
  }
  {
    // The two halves fill the limit exactly, which is still allowed; the single "z" goes over it.
    // Unlike an error answer, a successful one is not cut short but fails, so the caller never
    // takes part of a body for the whole.
    auto host = f.host({res(200, "", true), piece(std::string(kMaxAnswerBody / 2, 'x')),
                        piece(std::string(kMaxAnswerBody / 2, 'y')), piece("z")});
    auto a = relay::collect_response(*f.session, "GET", "/x", {}, std::nullopt, 5s);
    host.join();
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, kAnswerTooLarge);
    EXPECT_EQ(f.out.try_recv()->kind, Kind::ReqCancel);
  }
  // Each case pairs what the host sends with the error the caller gets. An end without a head
  // counts as a closed connection, while a stream without an end and no answer at all both run
  // into the time limit.
  struct Case {
    std::vector<TunnelMessage> answer;
    std::string error;
  } cases[] = {
      {{piece("x")}, "the host answered out of order"},
      {{res(200, "", true), res(200, "", false)}, "the host answered twice"},
      {{res(200, "", true), end("disk full")}, "disk full"},
      {{end()}, "the relay connection closed"},
      {{res(200, "", true)}, "GET /x timed out through the relay"},
      {{}, "GET /x timed out through the relay"},
  };
  for (auto& c : cases) {
    auto host = f.host(c.answer);
    // Two of the cases wait out the whole limit, so it is kept short.
    auto a = relay::collect_response(*f.session, "GET", "/x", {}, std::nullopt, 100ms);
    host.join();
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, c.error);
    // Emptying the queue matters for the next round as well: its host thread takes the first
    // message it finds as the request.
    while (auto m = f.out.try_recv()) {  // a streamed answer cut short is cancelled
      EXPECT_EQ(m->kind, Kind::ReqCancel);
    }
  }
}

TEST(RelayRequests, InterleavedAnswersReachTheirWaiters) {
  FakeSession f;
  std::optional<corvex::Result<HubAnswer>> a, b;
  std::thread ta([&] { a = relay::collect_response(*f.session, "GET", "/a", {}, std::nullopt, 2s); });
  std::thread tb([&] { b = relay::collect_response(*f.session, "GET", "/b", {}, std::nullopt, 2s); });
  // Either thread may queue its request first, so the ids are looked up by path and not assumed to
  // be 1 and 2.
  std::map<std::string, uint64_t> ids;
  for (int i = 0; i < 2; ++i) {
    if (auto req = f.out.recv_for(2s)) ids[req->path] = req->id;
  }
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_NE(ids["/a"], ids["/b"]);
  auto with_id = [](TunnelMessage m, uint64_t id) {
    m.id = id;
    return m;
  };
  // Pieces for the two requests alternate, and "/a" ends while "/b" is still open. Sorted by id
  // they give "A" and "2" for one caller, "B", "1" and "3" for the other.
  for (const auto& m : {with_id(res(200, "A", true), ids["/a"]), with_id(res(200, "B", true), ids["/b"]),
                        with_id(piece("1"), ids["/b"]), with_id(piece("2"), ids["/a"]),
                        with_id(piece("3"), ids["/b"]), with_id(end(), ids["/a"]), with_id(end(), ids["/b"])}) {
    relay::dispatch(*f.table, m);
  }
  // Both threads are joined before the first fatal check: an ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the program.
  ta.join();
  tb.join();
  ASSERT_TRUE(a && a->ok());
  ASSERT_TRUE(b && b->ok());
  EXPECT_EQ((*a)->body, "A2");
  EXPECT_EQ((*b)->body, "B13");
}

class RelayHub : public corvex::test::HubSuite {
 protected:
  // Dereferences the decoded key, so the hub has to be up; SetUp has checked that before a test
  // body runs.
  static HostKey key() { return *HostKey::from_base64(hub_->public_key()); }

  // A paired host whose only address no longer answers, so its requests go through the relay.
  static Host host_behind_relay() {
    int port;
    {
      // The server lives just long enough to be given a port. Once the block ends nothing listens
      // there, so the direct address fails and the relay is left.
      corvex::test::LoopbackServer dead([](int) {});
      port = dead.port();
    }
    Host h;
    h.id = hub_->server_id();
    h.name = "Studio";
    h.urls = {"http://127.0.0.1:" + std::to_string(port)};
    h.token = hub_->token();
    h.public_key = hub_->public_key();
    h.relay_url = hub_->relay_url();
    return h;
  }
};

TEST_F(RelayHub, HandshakeOutcomes) {
  auto s = relay::connect(hub_->relay_url(), hub_->server_id(), key());
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_FALSE(s->is_closed());

  struct Case {
    const char* knobs;
    const char* error;
  } cases[] = {
      {R"({"closeCode":4404})", "the host is offline (not connected to its relay)"},
      {R"({"closeCode":4400})", "the host refused the handshake: this is not the paired host (or its key changed)"},
      {R"({"closeCode":4999})", "the relay closed the connection (4999)"},
      {R"({"closeCode":0})", "the relay closed the connection (1006)"},  // a close without a code
      // A host with another key cannot read the first message and refuses it.
      {R"({"closeCode":null,"wrongKey":true})", "the host refused the handshake: this is not the paired host (or its key changed)"},
  };
  for (const auto& c : cases) {
    // The first cases differ only in the close code. The last one sets it to null, so that the
    // wrong key and not a forced close decides the outcome.
    hub_->control("POST", "/__fixture/relay", c.knobs);
    // The extra slash checks that a relay address ending in one still gives a usable URL.
    auto r = relay::connect(hub_->relay_url() + "/", hub_->server_id(), key());
    ASSERT_FALSE(r.ok()) << c.knobs;
    EXPECT_EQ(r.error().message, c.error);
  }
  // A host slower than the wait: the caller gives up, and the late session serves nothing.
  hub_->control("POST", "/__fixture/relay", R"({"closeCode":null,"wrongKey":false,"answerDelayMs":800})");
  // The host answers after 800 ms and the caller waits 200 ms. Returning before 700 ms shows that
  // the caller's own limit ended the wait.
  auto start = std::chrono::steady_clock::now();
  auto late = relay::connect(hub_->relay_url(), hub_->server_id(), key(), 200ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().message, "the relay did not answer");

  hub_->reset();
  hub_->control("POST", "/__fixture/relay", R"({"preamble":true})");
  EXPECT_TRUE(relay::connect(hub_->relay_url(), hub_->server_id(), key()).ok());

  int port;
  {
    corvex::test::LoopbackServer dead([](int) {});
    port = dead.port();
  }
  auto r = relay::connect("ws://127.0.0.1:" + std::to_string(port), "x", key());
  // rfind with position 0 tests for a prefix. The rest of the message gives the cause of the
  // failure, so it is not compared.
  EXPECT_EQ(r.error().message.rfind("the relay is unreachable: ", 0), 0u) << r.error().message;
  // The id is percent-encoded: the space becomes %20 and the slash %2F, so an id with a slash
  // stays one path segment. The slash that ends the relay address is not doubled.
  EXPECT_EQ(relay::client_url("wss://r/", "a b/c"), "wss://r/v1/client/a%20b%2Fc");
}

TEST_F(RelayHub, RelayIsTheRouteWhenNoAddressAnswers) {
  auto c = Connection::create(host_behind_relay());
  hub_->add_route(R"({"method":"POST","path":"/api/echo","text":"{body}"})");
  auto a = c->send("POST", "/api/echo", "application/json", R"({"n":1})");
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->content_type, "text/plain; charset=utf-8");
  // The answer alone does not tell which way it came, so both the chosen route and the hub's own
  // log are checked.
  EXPECT_TRUE(std::holds_alternative<RelaySession>(*c->resolve_route()));
  bool via_relay = false;
  const json::Value log = hub_->requests();  // kept alive for the loop
  for (const auto& e : log.as_array()) {
    const json::Value* path = e.find("path");
    const json::Value* via = e.find("via");
    // Other requests in the log are passed over; if the path occurs more than once, the last entry
    // decides.
    if (path && path->is_string() && path->as_string() == "/api/echo") via_relay = via && via->is_string() && via->as_string() == "relay";
  }
  EXPECT_TRUE(via_relay);

  // A streamed answer through the relay, chunk by chunk.
  hub_->add_route(R"({"method":"GET","path":"/api/chunks","text":"","stream":{"chunks":["one","two","three"]}})");
  std::vector<std::string> pieces;
  auto r = c->stream("GET", "/api/chunks", std::nullopt, 5s, [] { return false; },
                     [&](std::string_view p) {
                       pieces.emplace_back(p);
                       return corvex::ok();
                     });
  ASSERT_TRUE(is_finished(r)) << (r ? "" : r.error().message);
  // The pieces are joined before comparing, so the check holds however the bytes were split on the
  // way.
  std::string joined;
  for (auto& p : pieces) joined += p;
  EXPECT_EQ(joined, "onetwothree");

  // An error answer is kept only as far as its error word needs, whole or streamed.
  const std::string refusal(3 * kMaxErrorBody, 'e');
  hub_->add_route(R"({"method":"GET","path":"/api/refused","status":500,"text":")" + refusal + R"("})");
  auto refused = c->send("GET", "/api/refused", std::nullopt, std::nullopt);
  ASSERT_TRUE(refused.ok()) << refused.error().message;
  EXPECT_EQ(refused->status, 500);
  EXPECT_EQ(refused->body.size(), kMaxErrorBody);
  // Each chunk alone fills the part of an error body that is kept, and the stream is held open
  // after the third. The call has to return once it has enough, without waiting for an end.
  const std::string third(kMaxErrorBody, 'e');
  hub_->add_route(R"({"method":"GET","path":"/api/refused-stream","status":500,"text":"","stream":{"chunks":[")" +
                  third + R"(",")" + third + R"(",")" + third + R"("],"hold":true}})");
  r = c->stream("GET", "/api/refused-stream", std::nullopt, 5s, [] { return false; },
                [](std::string_view) { return corvex::ok(); });
  ASSERT_TRUE(r.ok()) << r.error().message;
  // An error status comes back as an answer in the variant, not as a finished stream, so the
  // caller can read the status and body.
  ASSERT_TRUE(std::holds_alternative<HubAnswer>(*r));
  EXPECT_EQ(std::get<HubAnswer>(*r).status, 500);
  EXPECT_EQ(std::get<HubAnswer>(*r).body.size(), kMaxErrorBody);

  hub_->add_route(R"({"method":"GET","path":"/api/missing","status":404,"text":"no"})");
  EXPECT_EQ(http_stream::get(*c, "/api/missing", [] { return false; }, [](std::string_view) {}).error().message,
            "/api/missing answered 404");

  // A stop during a silent relayed stream ends it within a poll.
  hub_->add_route(R"({"method":"GET","path":"/api/silent","text":"","stream":{"chunks":[],"hold":true}})");
  auto start = std::chrono::steady_clock::now();
  // The stop function turns true after 300 ms while the silence limit is 45 s, so ending within a
  // second can only be due to the stop. A stopped stream counts as finished, not as failed.
  r = c->stream("GET", "/api/silent", std::nullopt, 45s,
                [&] { return std::chrono::steady_clock::now() - start > 300ms; },
                [](std::string_view) { return corvex::ok(); });
  EXPECT_TRUE(is_finished(r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The same silent stream, now never stopped: the 500 ms limit ends it, and this time as an
  // error.
  r = c->stream("GET", "/api/silent", std::nullopt, 500ms, [] { return false; },
                [](std::string_view) { return corvex::ok(); });
  EXPECT_EQ(r.error().message, "the host stopped answering");
}

TEST_F(RelayHub, LargeBodiesCrossInPieces) {
  auto s = relay::connect(hub_->relay_url(), hub_->server_id(), key());
  ASSERT_TRUE(s.ok()) << s.error().message;
  // A Noise message holds at most 65535 bytes, so this body needs at least four of them. The one
  // odd byte shows up pieces that were joined in the wrong order or shifted.
  std::string big(200'000, 'q');
  big[12345] = 'Z';
  hub_->add_route(R"({"method":"GET","path":"/api/big","text":")" + big + R"("})");
  // These calls go straight to the session and not through a Connection, so the token is given by
  // hand.
  std::map<std::string, std::string> auth{{"authorization", "Bearer " + hub_->token()}};
  auto a = relay::collect_response(*s, "GET", "/api/big", auth, std::nullopt, 5s);
  ASSERT_TRUE(a.ok()) << a.error().message;
  // Compared as a condition, so that a failure prints the size and not two bodies of 200,000
  // characters.
  EXPECT_TRUE(a->body == big) << a->body.size();

  std::string upload(300'000, 'u');
  auto put = relay::collect_response(*s, "PUT", "/api/attachments/x", auth, upload, 5s);
  ASSERT_TRUE(put.ok()) << put.error().message;
  // The longest body in the log is taken as the upload; the hub must have seen all 300,000 bytes
  // as one request.
  size_t seen = 0;
  const json::Value log = hub_->requests();  // kept alive for the loop
  for (const auto& e : log.as_array()) {
    const json::Value* b = e.find("body");
    if (b && b->is_string() && b->as_string().size() > seen) seen = b->as_string().size();
  }
  EXPECT_EQ(seen, upload.size());
}

TEST_F(RelayHub, AMessageTooLargeToSendFailsItsRequest) {
  auto s = relay::connect(hub_->relay_url(), hub_->server_id(), key());
  ASSERT_TRUE(s.ok()) << s.error().message;
  // Dropping it silently would leave the caller waiting for its whole time-out.
  std::map<std::string, std::string> headers{{"x-big", std::string(kMaxTunnelMessage, 'h')}};
  auto start = std::chrono::steady_clock::now();
  auto a = relay::collect_response(*s, "GET", "/api/server", headers, std::nullopt, 10s);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().message, "a tunnel message is at most 16 MiB");
  // The limit for the answer is ten seconds, so a return within five shows that the error came
  // from the refused message and not from the time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The session goes on.
  EXPECT_TRUE(relay::collect_response(*s, "GET", "/api/server", {}, std::nullopt, 5s).ok());
}

TEST(RelaySessionEnd, WaitersLearnTheRelayClosed) {
  // This test has a hub of its own because it kills it; the shared one has to last for the whole
  // suite.
  auto hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(hub->started());
  auto s = relay::connect(hub->relay_url(), hub->server_id(), *HostKey::from_base64(hub->public_key()));
  ASSERT_TRUE(s.ok());
  hub->add_route(R"({"method":"GET","path":"/api/slow","delayMs":3000,"body":{}})");
  std::thread killer([&] {
    std::this_thread::sleep_for(200ms);
    // This is the pointer's reset, not the hub's: it destroys the HubProcess, which ends the child
    // 200 ms into a request that takes three seconds to answer.
    hub.reset();
  });
  auto a = relay::collect_response(*s, "GET", "/api/slow", {{"authorization", "Bearer fixture-token"}}, std::nullopt, 10s);
  killer.join();
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().message, "the relay connection closed");
  EXPECT_TRUE(s->is_closed());
  // Once the session is closed, sending fails at once with the same text the waiting caller got.
  EXPECT_EQ(s->send(TunnelMessage::req_cancel(1)).error().message, "the relay connection closed");
}

// Callers on several threads take turns running the session's I/O, or wait while another runs it;
// a slow answer in flight meanwhile still reaches its own caller.
TEST(RelaySessionLoop, CallersOnManyThreadsEachGetTheirAnswer) {
  HubProcess hub;
  ASSERT_TRUE(hub.started());
  auto s = relay::connect(hub.relay_url(), hub.server_id(), *HostKey::from_base64(hub.public_key()));
  ASSERT_TRUE(s.ok());
  hub.add_route(R"({"method":"GET","path":"/api/slow","delayMs":300,"body":{"slow":true}})");
  const std::map<std::string, std::string> auth{{"authorization", "Bearer fixture-token"}};
  // A first answer, fetched with no other call running, is what the threads' answers are compared
  // with.
  auto expected = relay::collect_response(*s, "GET", "/api/server", auth, std::nullopt, 5s);
  ASSERT_TRUE(expected.ok()) << expected.error().message;
  // Written by the slow caller's thread and read only after its join, so it needs no lock.
  std::optional<corvex::Result<HubAnswer>> slow;
  std::thread slow_caller([&] { slow = relay::collect_response(*s, "GET", "/api/slow", auth, std::nullopt, 5s); });
  std::atomic<int> good{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        auto a = relay::collect_response(*s, "GET", "/api/server", auth, std::nullopt, 5s);
        // A failed, wrong or mixed-up answer just goes uncounted, so four threads with 40 calls
        // each must reach exactly 160.
        if (a.ok() && a->status == 200 && a->body == expected->body) ++good;
      }
    });
  }
  for (auto& c : callers) c.join();
  slow_caller.join();
  EXPECT_EQ(good.load(), 160);
  ASSERT_TRUE(slow && slow->ok());
  EXPECT_NE((*slow)->body.find("slow"), std::string::npos);
  // The session must still work after the threads that took turns running its I/O are gone.
  EXPECT_TRUE(relay::collect_response(*s, "GET", "/api/server", auth, std::nullopt, 5s).ok());
}

TEST_F(RelayHub, RelayedStreamsJudgeTheirHead) {
  auto c = Connection::create(host_behind_relay());
  // Sets the messages the hub's relay sends back and then streams a request, so each call below
  // tests one exact answer. What reaches the stream's sink is added to `sunk`.
  auto run = [&](const char* script, std::string* sunk) {
    hub_->control("POST", "/__fixture/relay", std::string(R"({"script":)") + script + "}");
    return c->stream("GET", "/api/x", std::nullopt, 5s, [] { return false; },
                     [&](std::string_view p) {
                       sunk->append(p);
                       return corvex::ok();
                     });
  };

  // A streamed failure is collected whole: the head's body, then every piece.
  std::string sunk;
  // The base64 texts are "a", "b" and "c": one in the head and two in pieces, so the collected
  // body is "abc".
  auto r = run(R"([{"t":"res","status":500,"headers":{"content-type":"text/plain"},"body":"YQ==","stream":true},
                  {"t":"res-body","b64":"Yg=="},{"t":"res-body","b64":"Yw=="},{"t":"res-end"}])",
               &sunk);
  ASSERT_TRUE(r.ok()) << r.error().message;
  auto* answer = std::get_if<HubAnswer>(&*r);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "abc");
  EXPECT_EQ(answer->content_type, "text/plain");
  // An error body must not reach the sink, where it would pass for stream data.
  EXPECT_TRUE(sunk.empty());

  // A 401 head revokes the device, a success clears it again.
  r = run(R"([{"t":"res","status":401,"headers":{}}])", &sunk);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(std::get<HubAnswer>(*r).status, 401);
  EXPECT_TRUE(c->revoked());
  r = run(R"([{"t":"res","status":200,"headers":{},"body":"b2s="}])", &sunk);
  EXPECT_TRUE(is_finished(r));
  // A head without `stream` is the whole answer, and its body, "ok" in base64, goes to the sink.
  // `sunk` is not cleared between calls, so this also shows that the 401 answer added nothing.
  EXPECT_EQ(sunk, "ok");
  EXPECT_FALSE(c->revoked());

  // The host's own failure text ends a streamed answer.
  r = run(R"([{"t":"res","status":200,"headers":{},"stream":true},{"t":"res-end","error":"disk full"}])", &sunk);
  // The head said 200, but the error in the end message still makes the whole call fail.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "disk full");
}
