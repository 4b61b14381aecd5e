// The fixture hub seen from outside: its process, HTTP routes, control endpoints, event streams,
// terminal sockets, relay and pairing, through clients written apart from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client.h"
#include "fixture_hub.h"
#include "launch.h"
#include "noise.h"
#include "routes.h"
#include "terminal.h"

namespace {

using namespace hubtest;
using namespace std::chrono_literals;

// Raw request bytes for RawStream, for tests that check framing an ordinary client hides: chunk
// sizes, interim answers, the final empty chunk. The blank line ends the request, so it carries no
// body. The target goes out exactly as given; callers percent-encode it themselves. Another auth
// value replaces the whole header value, scheme included.
std::string chunk_of(const std::string& request_target, const std::string& auth = "Bearer fixture-token") {
  return "GET " + request_target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + auth + "\r\n\r\n";
}

// Speaks to the hub's control endpoints; path is given without a leading slash. A null body goes
// out as no body at all, so JSON null itself cannot be sent. A status other than 200 marks the
// test failed but does not stop it, and the answer is still parsed and returned. Calls made here
// do not show up in the hub's own request log, which lets tests index that log from 0.
json control(std::uint16_t port, const std::string& method, const std::string& path, const json& body = nullptr) {
  auto r = http(port, method, "/__fixture/" + path, body.is_null() ? "" : body.dump());
  EXPECT_EQ(r.status, 200) << method << " " << path << ": " << r.body;
  return r.json_body();
}

// Undecodable text comes back as an empty string, the same as an encoding of nothing, so callers
// compare the result with content they expect instead of testing for failure.
std::string unbase64(const std::string& text) {
  auto b = fixture_hub::noise::from_base64(text);
  return b ? std::string(b->begin(), b->end()) : std::string();
}

// One hub process serves every test of this fixture, so routes, logs, terminals and relay knobs
// would leak from one test into the next without the reset in SetUp. Tests that need other
// command-line options, or that may bring the process down, start a HubProcess of their own.
class Hub : public ::testing::Test {
 protected:
  // The fixed key lets tests work out the hub's public key for themselves. The keep-alive of 200
  // ms puts several within the 3000 ms a stream test waits for one.
  static void SetUpTestSuite() {
    hub_ = new HubProcess({"--data", "demo", "--static-key", kSecret, "--keepalive-ms", "200"});
  }
  static void TearDownTestSuite() {
    delete hub_;
    hub_ = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, so a dead hub shows as one clear failure
  // per test. The reset comes last because it needs a live port.
  void SetUp() override {
    ASSERT_TRUE(hub_->running());
    ASSERT_NE(port(), 0);
    control(port(), "POST", "reset");
  }
  static std::uint16_t port() { return hub_->port(); }
  // Given to the hub as --static-key and to x25519_base in the tests, so both sides derive the
  // public key from the same text.
  static constexpr const char* kSecret = "1111111111111111111111111111111111111111111111111111111111111111";
  static HubProcess* hub_;
};
HubProcess* Hub::hub_ = nullptr;

TEST_F(Hub, DescribesItselfInThePortFileAndServerAnswer) {
  const json& info = hub_->info();
  // The expected key is computed here from the secret and not read back from the hub, so a wrong
  // derivation or encoding in the hub cannot agree with itself.
  const Key pub = ossl::x25519_base(key(kSecret));
  const std::string pub_text = fixture_hub::noise::base64url_nopad(pub);
  EXPECT_EQ(info["serverId"], "fixture-hub");
  EXPECT_EQ(info["token"], "fixture-token");
  EXPECT_EQ(info["publicKey"], pub_text);
  EXPECT_EQ(info["url"], "http://127.0.0.1:" + std::to_string(port()));
  // The probe carries no token.
  auto r = http(port(), "GET", "/api/server");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "application/json");
  json s = r.json_body();
  EXPECT_EQ(s["id"], "fixture-hub");
  EXPECT_EQ(s["name"], "Fixture hub");
  EXPECT_EQ(s["publicKey"], pub_text);
  // The relay is announced on the hub's own port with the ws scheme: one listener serves both
  // plain HTTP and relay sockets.
  EXPECT_EQ(s["relay"]["url"], "ws://127.0.0.1:" + std::to_string(port()));
}

// Unlike api(), which supplies the fixture token itself, http() sends just the headers it is
// handed, so each row controls the whole authorization. The third row has the right token without
// the "Bearer" scheme and must still be refused.
TEST_F(Hub, ChecksTheBearerToken) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  } cases[] = {
      {{}, 401},
      {{{"authorization", "Bearer wrong"}}, 401},
      {{{"authorization", "fixture-token"}}, 401},
      {{{"authorization", "Bearer fixture-token"}}, 200},
  };
  for (auto& c : cases) {
    auto r = http(port(), "GET", "/api/workspaces", "", c.headers);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 401) {
      EXPECT_EQ(r.json_body()["error"], "unauthorized");
    }
  }
  // Only the probe and the pair claim go without a token, not other methods on their paths.
  EXPECT_EQ(http(port(), "DELETE", "/api/server").status, 401);
  // The exemption is tied to method and path together: GET /api/server and POST /api/pair pass
  // without a token, while DELETE and GET on those same two paths answer 401.
  EXPECT_EQ(http(port(), "GET", "/api/pair").status, 401);
}

// Matching is checked from the demo files first, then from an override added at run time, since
// both kinds of route go through the same path, query and parameter rules.
TEST_F(Hub, AnswersFromRouteFilesWithPathAndQueryMatching) {
  auto ws = api(port(), "GET", "/api/workspaces").json_body();
  ASSERT_TRUE(ws.is_array());
  EXPECT_EQ(ws[0]["id"], "w-demo");
  // A query constraint picks the listing; another workspace gets the empty one.
  auto listing = api(port(), "GET", "/api/spaces?workspace=w-demo").json_body();
  EXPECT_EQ(listing["groups"][0]["spaces"][0]["id"], "s-web");
  auto other = api(port(), "GET", "/api/spaces?workspace=elsewhere").json_body();
  EXPECT_TRUE(other["groups"].empty());
  // Without the workspace parameter no constrained listing matches and nothing unconstrained
  // stands behind them, so the answer is 404 and not an arbitrary listing.
  EXPECT_EQ(api(port(), "GET", "/api/spaces").status, 404);
  // A literal segment beats a parameter; a parameter takes any one segment, decoded.
  EXPECT_EQ(api(port(), "GET", "/api/issues/search?workspace=w-demo&q=login").json_body()[0]["id"], "i-1");
  // "search" would also fit the {id} parameter; the array in the search answer and the single
  // object here show that two different routes replied.
  EXPECT_EQ(api(port(), "GET", "/api/issues/i-3").json_body()["identifier"], "DEMO-3");
  // Placeholders in a body are filled when the answer is made: {id} from the matched path segment,
  // {serverId} from the hub itself.
  control(port(), "POST", "routes", {{"path", "/api/items/{id}"}, {"body", {{"id", "{id}"}, {"on", "{serverId}"}}}});
  // The path is split into segments before decoding. "a%20b%2Fc" is therefore one segment that
  // decodes to "a b/c", whereas the literal "a/b" below makes two segments and finds no route.
  auto item = api(port(), "GET", "/api/items/a%20b%2Fc").json_body();
  EXPECT_EQ(item["id"], "a b/c");
  EXPECT_EQ(item["on"], "fixture-hub");
  EXPECT_EQ(api(port(), "GET", "/api/items/a/b").status, 404);
  // The override named no method and so answers GET; a DELETE on the same path is not covered by
  // it.
  EXPECT_EQ(api(port(), "DELETE", "/api/items/x").status, 404);
}

TEST_F(Hub, OverridesSetStatusDelayEmptyBodiesAndDrops) {
  // An array registers several overrides in one call. An entry with "times" 1 answers a single
  // request and then steps aside, so the demo file's route for /api/workspaces shows through
  // again.
  control(port(), "POST", "routes",
          json::array({{{"path", "/api/workspaces"}, {"status", 503}, {"body", {{"error", "busy"}}}, {"times", 1}},
                       {{"path", "/api/slow"}, {"delayMs", 300}, {"body", json::array()}},
                       {{"method", "POST"}, {"path", "/api/empty"}, {"status", 204}},
                       {{"method", "POST"}, {"path", "/api/blank"}, {"empty", true}},
                       {{"path", "/api/gone"}, {"drop", true}},
                       {{"path", "/api/page"}, {"text", "<p>hi</p>"}, {"contentType", "text/html"}}}));
  auto first = api(port(), "GET", "/api/workspaces");
  EXPECT_EQ(first.status, 503);
  EXPECT_EQ(first.json_body()["error"], "busy");
  EXPECT_EQ(api(port(), "GET", "/api/workspaces").status, 200);  // used up

  // Just the lower bound is checked, on a clock that cannot jump back; a busy machine may make the
  // answer later but must not make it earlier than delayMs.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(api(port(), "GET", "/api/slow").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);

  auto empty = api(port(), "POST", "/api/empty", "{}");
  EXPECT_EQ(empty.status, 204);
  EXPECT_TRUE(empty.body.empty());
  // "empty" gives status 200 with no body at all, a case apart from 204, so clients can be tried
  // against a success that has nothing to parse.
  auto blank = api(port(), "POST", "/api/blank", "{}");
  EXPECT_EQ(blank.status, 200);
  EXPECT_TRUE(blank.body.empty());
  // A dropped request closes the connection without an answer; the client reports that as status
  // 0, which no HTTP answer can have.
  EXPECT_EQ(api(port(), "GET", "/api/gone").status, 0);
  auto page = api(port(), "GET", "/api/page");
  EXPECT_EQ(page.header("content-type"), "text/html");
  EXPECT_EQ(page.body, "<p>hi</p>");

  // Clearing removes the overrides and leaves the route files: /api/slow existed just as an
  // override, so it is now unknown.
  control(port(), "DELETE", "routes");
  EXPECT_EQ(api(port(), "GET", "/api/slow").status, 404);
}

TEST_F(Hub, LogsEveryRequestForAssertions) {
  // No route answers this path. The request must be logged all the same, with the 404 it received,
  // so that tests can assert on calls the hub does not know.
  api(port(), "POST", "/api/spaces/s%201/tabs?x=1", R"({"kind":"shell"})");
  http(port(), "GET", "/api/server");
  auto log = control(port(), "GET", "requests");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["method"], "POST");
  // Three views of one request: path keeps its percent-encoding and loses the query, target is
  // exactly what was sent, and query holds the parsed values.
  EXPECT_EQ(log[0]["path"], "/api/spaces/s%201/tabs");
  EXPECT_EQ(log[0]["target"], "/api/spaces/s%201/tabs?x=1");
  EXPECT_EQ(log[0]["query"]["x"], "1");
  EXPECT_EQ(log[0]["headers"]["authorization"], "Bearer fixture-token");
  EXPECT_EQ(log[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(log[0]["body"], R"({"kind":"shell"})");
  EXPECT_EQ(log[0]["via"], "direct");
  EXPECT_EQ(log[0]["status"], 404);
  EXPECT_EQ(log[1]["status"], 200);
  // "since" is exclusive: passing the first entry's seq leaves the second alone, which lets a test
  // poll for entries newer than the last it saw.
  auto later = http(port(), "GET", "/__fixture/requests?since=" + log[0]["seq"].dump()).json_body();
  EXPECT_EQ(later.size(), 1u);
  control(port(), "DELETE", "requests");
  EXPECT_TRUE(control(port(), "GET", "requests").empty());
}

TEST_F(Hub, EventStreamCarriesInjectedEventsKeepAlivesAndEndsCleanly) {
  RawStream s(port(), chunk_of("/api/events"));
  // The opening comment line shows that the hub has accepted the stream; events are injected after
  // it, when there is a reader to count.
  ASSERT_TRUE(s.read_until(": connected", 3000));
  EXPECT_NE(s.received().find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(s.received().find("Transfer-Encoding: chunked"), std::string::npos);
  // Open streams are counted by path, so a test can wait for a given stream or see that it went
  // away.
  EXPECT_EQ(control(port(), "GET", "events")["open"]["/api/events"], 1);
  // No path is named, and the event still lands on /api/events, with "delivered" counting the
  // streams reached. Object keys are stored sorted, so "topic" comes before "type" on the wire
  // although it was written after it.
  auto sent = control(port(), "POST", "events", {{"data", {{"type", "changed"}, {"topic", "tabs"}}}});
  EXPECT_EQ(sent["delivered"], 1);
  ASSERT_TRUE(s.read_until("data: {\"topic\":\"tabs\",\"type\":\"changed\"}\n\n", 3000));
  // An event-stream field ends at a line break, so "two\nlines" has to be split over two data
  // lines; a client joins them again with a newline.
  control(port(), "POST", "events", {{"event", "note"}, {"data", "two\nlines"}});
  ASSERT_TRUE(s.read_until("event: note\ndata: two\ndata: lines\n\n", 3000));
  ASSERT_TRUE(s.read_until(": keep-alive", 3000));
  control(port(), "POST", "events/close");
  // The zero-size chunk is what tells an orderly end from a lost connection in chunked encoding,
  // so closing events must send it before the socket goes.
  ASSERT_TRUE(s.read_until("0\r\n\r\n", 3000));
  EXPECT_TRUE(s.closed_within(3000));
  // Without a token the stream is refused.
  RawStream refused(port(), chunk_of("/api/events", "Bearer nope"));
  EXPECT_TRUE(refused.read_until("401", 3000));
}

TEST_F(Hub, StreamsAnswersInChunks) {
  control(port(), "POST", "routes",
          {{"path", "/api/download/{name}"}, {"text", "abcdefghij"}, {"stream", {{"chunkSize", 4}, {"intervalMs", 20}}}});
  RawStream s(port(), chunk_of("/api/download/f.txt"));
  ASSERT_TRUE(s.read_until("0\r\n\r\n", 3000));
  // Ten bytes in pieces of 4 give chunks of 4, 4 and 2, each preceded by its length. Matching them
  // as one string also proves that nothing comes between them and that the terminator follows
  // directly.
  EXPECT_NE(s.received().find("4\r\nabcd\r\n4\r\nefgh\r\n2\r\nij\r\n0\r\n\r\n"), std::string::npos);
  // A whole-answer client reads the same body.
  EXPECT_EQ(api(port(), "GET", "/api/download/f.txt").body, "abcdefghij");
}

TEST_F(Hub, AnswersContinueToLargeUploads) {
  control(port(), "POST", "routes", {{"method", "POST"}, {"path", "/api/upload"}, {"status", 201}});
  const std::string body(5000, 'x');
  // Headers alone are sent, promising 5000 bytes. A hub that waited for the body before speaking
  // would stall here until the 2000 ms run out, because the body goes out after the interim answer
  // has been seen.
  RawStream s(port(), "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer fixture-token\r\n"
                      "Content-Length: 5000\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(s.read_until("HTTP/1.1 100 Continue\r\n\r\n", 2000));
  // The body after the interim answer reaches the route.
  s.send(body);
  ASSERT_TRUE(s.read_until("HTTP/1.1 201", 2000));
  // The upload is the first log entry since the reset. All 5000 bytes must be in it: a body cut or
  // lost around the interim answer would show as a shorter one.
  EXPECT_EQ(control(port(), "GET", "requests")[0]["body"].get<std::string>().size(), 5000u);
}

// Parses without exceptions: a message with no valid header yields a discarded value, which
// is_object() reports as false, so a test can print the raw message instead of dying on a throw.
json header_of(const std::string& message) { return json::parse(attach_header_json(message), nullptr, false); }

// One terminal is followed over three sockets in turn. The stream id and offset taken from the
// first are the resume position for the second, and the third gives a position the hub does not
// know. The blocks depend on each other's order, and each closes its socket before the next
// attaches.
TEST_F(Hub, TerminalSocketSendsTheAttachHeaderEchoesInputAndResumes) {
  const std::vector<std::pair<std::string, std::string>> auth = {{"authorization", "Bearer fixture-token"}};
  std::string stream;
  std::uint64_t offset = 0;
  {
    WsClient ws(port(), "/api/panes/p1/shell?cols=100&rows=30", auth);
    ASSERT_TRUE(ws.open());
    auto first = ws.read();
    ASSERT_TRUE(first);
    json h = header_of(*first);
    ASSERT_TRUE(h.is_object()) << *first;
    EXPECT_EQ(h["resumed"], false);
    EXPECT_EQ(h["size"], json({{"cols", 100}, {"rows", 30}}));
    EXPECT_NE(first->find("fixture terminal panes/p1"), std::string::npos);
    stream = h["stream"];
    // The header's offset already covers the output carried in the same message, so just the
    // messages read afterwards are added to it below.
    offset = h["offset"];
    ws.send(R"({"type":"input","data":"ls\r"})", false);
    ws.send(R"({"type":"resize","cols":120,"rows":40})", false);
    std::string seen;
    // Output may be split over any number of messages, so text is gathered until the phrase is
    // whole; looking at single messages could miss one cut in the middle.
    while (seen.find("you typed: ls") == std::string::npos) {
      auto m = ws.read();
      ASSERT_TRUE(m) << seen;
      seen += *m;
      offset += m->size();  // ASCII: one UTF-16 unit a byte
    }
  }
  auto terms = control(port(), "GET", "terminals");
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(terms[0]["key"], "panes/p1");
  EXPECT_EQ(terms[0]["cols"], 120);
  auto log = control(port(), "GET", "requests");
  // The upgrade is logged first with status 101, and then each text message from the client
  // becomes an entry of its own under the method "WS", its body kept exactly as sent.
  EXPECT_EQ(log[0]["websocket"], true);
  EXPECT_EQ(log[0]["status"], 101);
  EXPECT_EQ(log[1]["method"], "WS");
  EXPECT_EQ(log[1]["body"], R"({"type":"input","data":"ls\r"})");
  {
    // Resuming where the client stopped sends nothing more than the header.
    WsClient ws(port(), "/api/panes/p1/shell?cols=120&rows=40&resume=" + stream + ":" + std::to_string(offset), auth);
    auto first = ws.read();
    ASSERT_TRUE(first);
    json h = header_of(*first);
    EXPECT_EQ(h["resumed"], true);
    EXPECT_EQ(h["offset"], offset);
    // A message is the header's JSON plus 18 bytes around it when no output follows. Any replayed
    // output would make it longer, so equality proves that the resume repeated nothing.
    EXPECT_EQ(attach_header_json(*first).size() + 18, first->size());
    control(port(), "POST", "terminals/output", {{"key", "panes/p1"}, {"data", "injected"}});
    EXPECT_EQ(ws.read(), "injected");
    // The hub passes on the code and reason it is given. The socket then ends for the client, so
    // read() returns nothing and the code can be checked.
    control(port(), "POST", "terminals/close", {{"code", 4404}, {"reason", "gone"}});
    EXPECT_FALSE(ws.read());
    EXPECT_EQ(ws.close_code(), 4404);
  }
  {
    // An unknown position starts over with the whole output.
    WsClient ws(port(), "/api/panes/p1/shell?cols=120&rows=40&resume=other:3", auth);
    auto first = ws.read();
    ASSERT_TRUE(first);
    EXPECT_EQ(header_of(*first)["resumed"], false);
    // The earlier output is still there although its sockets are gone and the terminal's last one
    // was closed by command: the history belongs to the terminal, not to a connection.
    EXPECT_NE(first->find("you typed: ls"), std::string::npos);
  }
  // When the upgrade is refused, the client stores the HTTP status here. The missing token gives
  // 401, and a path that is no terminal gives 404 even with the right token.
  int status = 0;
  WsClient refused(port(), "/api/conversations/c1/terminal?cols=80&rows=24", {}, &status);
  EXPECT_FALSE(refused.open());
  EXPECT_EQ(status, 401);
  WsClient unknown(port(), "/api/panes/p1/other", auth, &status);
  EXPECT_EQ(status, 404);
  // An override refuses with any status it is told, a success too.
  control(port(), "POST", "routes", {{"path", "/api/panes/p2/shell"}, {"status", 200}, {"refuse", true}});
  // An upgrade succeeds with 101 and nothing else, so a plain 200 must leave the client closed,
  // with the status still reported.
  WsClient plain(port(), "/api/panes/p2/shell?cols=80&rows=24", auth, &status);
  EXPECT_FALSE(plain.open());
  EXPECT_EQ(status, 200);
}

TEST_F(Hub, EverySocketOfATerminalSeesItsOutputInOneOrder) {
  // Each socket's own echo goes out on its own thread, the other's echo reaches it from another
  // thread: both still get the terminal's output in the order it was made.
  const std::vector<std::pair<std::string, std::string>> auth = {{"authorization", "Bearer fixture-token"}};
  WsClient a(port(), "/api/panes/p-order/shell?cols=80&rows=24", auth);
  ASSERT_TRUE(a.open());
  // The header and any first output are read off before typing starts, so what read_all gathers
  // later is nothing but echoed keys.
  ASSERT_TRUE(a.read());
  WsClient b(port(), "/api/panes/p-order/shell?cols=80&rows=24", auth);
  ASSERT_TRUE(b.open());
  ASSERT_TRUE(b.read());  // the header and what came before
  constexpr int kKeys = 300;
  // Each key is a message of its own and no return is sent, so the terminal echoes single
  // characters: 300 from each side, 600 in all.
  auto type = [](WsClient& ws, char c) {
    for (int i = 0; i < kKeys; ++i) ws.send(R"({"type":"input","data":")" + std::string(1, c) + R"("})", false);
  };
  // Each client is used by one thread while typing, and reading starts after both have joined, so
  // no client object is shared between threads.
  std::thread ta([&] { type(a, 'a'); }), tb([&] { type(b, 'b'); });
  ta.join();
  tb.join();
  // Stops at 600 characters, or earlier if the socket ends. A short result then fails the size
  // check below, where an endless loop would hide the cause.
  auto read_all = [](WsClient& ws) {
    std::string seen;
    while (seen.size() < 2 * kKeys) {
      auto m = ws.read();
      if (!m) break;
      seen += *m;
    }
    return seen;
  };
  const std::string seen_a = read_all(a), seen_b = read_all(b);
  EXPECT_EQ(seen_a.size(), 2u * kKeys);
  // How the two letters interleave is left to chance and may differ from run to run; what must
  // hold is that both sockets received the same sequence.
  EXPECT_EQ(seen_a, seen_b);
}

TEST_F(Hub, TerminalFirstOutputComesFromRouteFilesAndForwardedPathsWork) {
  const std::vector<std::pair<std::string, std::string>> auth = {{"authorization", "Bearer fixture-token"}};
  WsClient agent(port(), "/api/panes/p-web-agent/shell?cols=80&rows=24", auth);
  auto first = agent.read();
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("Fix the login redirect"), std::string::npos);
  // A path forwarded for another host ("/h/{id}/…") is answered as the hub's own, the host logged.
  WsClient conv(port(), "/h/other%20host/api/conversations/c-9/terminal?cols=80&rows=24", auth);
  auto second = conv.read();
  ASSERT_TRUE(second);
  EXPECT_NE(second->find("conversation c-9"), std::string::npos);
  auto r = api(port(), "GET", "/h/other%20host/api/spaces?workspace=w-demo");
  EXPECT_EQ(r.status, 200);
  auto log = control(port(), "GET", "requests");
  // The "/h/other%20host" prefix is gone from both path and target, as if the request had been
  // made to the hub directly; the decoded name survives in "host" alone.
  EXPECT_EQ(log.back()["path"], "/api/spaces");
  EXPECT_EQ(log.back()["target"], "/api/spaces?workspace=w-demo");
  EXPECT_EQ(log.back()["host"], "other host");
}

TEST_F(Hub, RelayRunsTheNoiseResponderAndTheTunnel) {
  const Key pub = ossl::x25519_base(key(kSecret));
  RelayClient relay(port(), "fixture-hub", pub);
  ASSERT_TRUE(relay.ws().open());
  // Nothing may be sent through the tunnel before the handshake has succeeded, since it sets up
  // the keys for every later message. It was built with the public key the client expects of the
  // host.
  ASSERT_TRUE(relay.handshake());

  // The client picks the id and the hub repeats it in the answer, which is how answers are told
  // apart on a single connection.
  relay.send({{"t", "req"}, {"id", 1}, {"method", "GET"}, {"path", "/api/server"}, {"headers", json::object()}});
  auto res = relay.read();
  ASSERT_TRUE(res);
  EXPECT_EQ((*res)["t"], "res");
  EXPECT_EQ((*res)["id"], 1);
  EXPECT_EQ((*res)["status"], 200);
  EXPECT_EQ((*res)["headers"]["content-type"], "application/json");
  EXPECT_EQ(json::parse(unbase64((*res)["body"]))["id"], "fixture-hub");

  relay.send({{"t", "req"}, {"id", 2}, {"method", "GET"}, {"path", "/api/workspaces"}, {"headers", json::object()}});
  // The encrypted session does not stand in for the token: a tunnelled request passes the same
  // bearer check as a direct one.
  EXPECT_EQ((*relay.read())["status"], 401);

  // A body travels in base64 and reaches the log.
  relay.send({{"t", "req"}, {"id", 3}, {"method", "POST"}, {"path", "/api/pair"},
              {"headers", {{"content-type", "application/json"}}},
              {"body", fixture_hub::noise::base64(fixture_hub::noise::Bytes{'{', '}'})}});
  // 400 and not 401: the pair claim needs no token in the tunnel either, so the request got as far
  // as its body, which holds no code.
  EXPECT_EQ((*relay.read())["status"], 400);

  // A streamed answer: res with "stream", res-body pieces, res-end.
  relay.send({{"t", "req"}, {"id", 4}, {"method", "GET"}, {"path", "/api/events"},
              {"headers", {{"authorization", "Bearer fixture-token"}}}});
  auto head = relay.read();
  ASSERT_TRUE(head);
  EXPECT_EQ((*head)["stream"], true);
  EXPECT_EQ((*head)["headers"]["content-type"], "text/event-stream");
  EXPECT_EQ(unbase64((*relay.read())["b64"]), ": connected\n\n");
  control(port(), "POST", "events", {{"data", "hello"}});
  std::string body;
  // Keep-alives every 200 ms may arrive between the pieces and an event need not come in one
  // piece, so decoded pieces are joined until the event shows.
  while (body.find("data: hello") == std::string::npos) {
    auto piece = relay.read();
    ASSERT_TRUE(piece);
    ASSERT_EQ((*piece)["t"], "res-body");
    body += unbase64((*piece)["b64"]);
  }
  control(port(), "POST", "events/close");
  // Keep-alive pieces already on their way may come before the end, so messages are skipped until
  // res-end. Leaving them unread would upset the reads of the terminal part.
  for (;;) {
    auto m = relay.read();
    ASSERT_TRUE(m);
    if ((*m)["t"] == "res-end") break;
  }

  // A relayed terminal socket.
  relay.send({{"t", "ws-open"}, {"id", 5}, {"path", "/api/conversations/c1/terminal?cols=80&rows=24"},
              {"headers", {{"authorization", "Bearer fixture-token"}}}});
  // The opening is confirmed before any terminal data, so the attach header has to be the second
  // message.
  EXPECT_EQ((*relay.read())["t"], "ws-opened");
  auto first = relay.read();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["t"], "ws-msg");
  EXPECT_EQ(header_of(unbase64((*first)["b64"]))["size"], json({{"cols", 80}, {"rows", 24}}));
  // The directions differ: the client may send plain text under "data", while the hub's terminal
  // output arrives in base64 under "b64".
  relay.send({{"t", "ws-msg"}, {"id", 5}, {"data", R"({"type":"input","data":"x"})"}});
  EXPECT_EQ(unbase64((*relay.read())["b64"]), "x");
  relay.send({{"t", "ws-close"}, {"id", 5}, {"code", 1000}});
  relay.send({{"t", "ws-open"}, {"id", 6}, {"path", "/api/panes/p9/shell?cols=80&rows=24"}, {"headers", json::object()}});
  // The first message read after closing id 5 must already belong to the next opening. A refusal
  // comes as ws-error with the HTTP status, so the client learns why no socket opened.
  auto refused = relay.read();
  EXPECT_EQ((*refused)["t"], "ws-error");
  EXPECT_EQ((*refused)["status"], 401);

  auto log = control(port(), "GET", "requests");
  // The client's own relay connection is logged as the first request, an upgrade naming the server
  // id in its path. Requests inside the tunnel follow it with "via" set to "relay".
  EXPECT_EQ(log[0]["path"], "/v1/client/fixture-hub");
  EXPECT_EQ(log[0]["websocket"], true);
  EXPECT_EQ(log[1]["via"], "relay");
  EXPECT_EQ(log[1]["path"], "/api/server");
}

TEST_F(Hub, RelayCancelsHeldAnswersAndKeepsServing) {
  // "hold" keeps the answer open after its one chunk, so no end arrives by itself and the cancel
  // is what is being tested.
  control(port(), "POST", "routes", {{"path", "/api/hold"}, {"stream", {{"chunks", {"a"}}, {"hold", true}}}});
  RelayClient relay(port(), "fixture-hub", ossl::x25519_base(key(kSecret)));
  ASSERT_TRUE(relay.handshake());
  const json auth = {{"authorization", "Bearer fixture-token"}};
  relay.send({{"t", "req"}, {"id", 1}, {"method", "GET"}, {"path", "/api/hold"}, {"headers", auth}});
  EXPECT_EQ((*relay.read())["stream"], true);
  EXPECT_EQ(unbase64((*relay.read())["b64"]), "a");
  relay.send({{"t", "req-cancel"}, {"id", 1}});
  // A dropped answer never comes; the session goes on answering others.
  control(port(), "POST", "routes", {{"path", "/api/gone"}, {"drop", true}});
  relay.send({{"t", "req"}, {"id", 2}, {"method", "GET"}, {"path", "/api/gone"}, {"headers", auth}});
  relay.send({{"t", "req"}, {"id", 3}, {"method", "GET"}, {"path", "/api/workspaces"}, {"headers", auth}});
  auto next = relay.read();
  ASSERT_TRUE(next);
  // Ids 1 and 2 must both stay silent: a late end for the cancelled answer, or any reply for the
  // dropped one, would be read here in place of id 3.
  EXPECT_EQ((*next)["id"], 3);
  EXPECT_EQ((*next)["status"], 200);
  // A further 300 ms of silence catches messages for the earlier ids that arrive late.
  EXPECT_FALSE(relay.read(300));
  for (auto& e : control(port(), "GET", "requests")) {
    if (e["path"] == "/api/gone") {
      EXPECT_EQ(e["status"], 0);  // nothing was answered
    }
  }
}

// A client that cancels a streamed answer and goes while the hub is still writing it: the hub
// ends that connection with a write in flight. The sanitized build aborts on any misuse of the
// write queue's memory; either build must stay up and answer.
TEST(HubRelayDrop, ClientGoneDuringAStreamedAnswerLeavesTheHubServing) {
  ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  const std::string secret(64, '2');
  // A process of its own, from the sanitized binary, since a crash would take the shared fixture
  // hub with it. It inherits ASAN_OPTIONS from this process, so the variable has to be set before
  // this line.
  HubProcess hub(CORVEX_FIXTURE_HUB_ASAN, {"--data", "demo", "--static-key", secret});
  ASSERT_TRUE(hub.running());
  const json auth = {{"authorization", "Bearer fixture-token"}};
  control(hub.port(), "POST", "routes",
          {{"path", "/api/long"}, {"text", std::string(8'000'000, 'q')}, {"stream", {{"chunkSize", 32768}}}});
  // Whether a write is in flight when the client goes is a matter of timing, so the round is
  // repeated to raise the odds of hitting it.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    RelayClient relay(hub.port(), "fixture-hub", ossl::x25519_base(key(secret)));
    ASSERT_TRUE(relay.handshake());
    relay.send({{"t", "req"}, {"id", 1}, {"method", "GET"}, {"path", "/api/long"}, {"headers", auth}});
    auto head = relay.read();
    ASSERT_TRUE(head);
    EXPECT_EQ((*head)["stream"], true);
    // The answer is 8,000,000 bytes in pieces of 32768, about 245 of them. Reading just one leaves
    // the hub with far more to write than it can hand over.
    ASSERT_TRUE(relay.read());  // the first piece; the rest fills the socket unread
    std::this_thread::sleep_for(50ms);
    relay.send({{"t", "req-cancel"}, {"id", 1}});
  }  // each client closes its connection here
  // An abort may come a moment after the last client has gone; without this pause running() could
  // be asked too early and still say yes.
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(hub.running());
  RelayClient relay(hub.port(), "fixture-hub", ossl::x25519_base(key(secret)));
  ASSERT_TRUE(relay.handshake());
  relay.send({{"t", "req"}, {"id", 1}, {"method", "GET"}, {"path", "/api/workspaces"}, {"headers", auth}});
  auto answer = relay.read();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["status"], 200);
  EXPECT_EQ(api(hub.port(), "GET", "/api/workspaces").status, 200);
  // Asked again at the end, since the hub could answer both requests and still go down afterwards.
  EXPECT_TRUE(hub.running());
}

TEST_F(Hub, RelayStreamsAnswersTooLargeForOneTunnelFrame) {
  // 13 MB is over 16 MiB in base64: one res could not carry it.
  control(port(), "POST", "routes", {{"path", "/api/big"}, {"text", std::string(13'000'000, 'z')}});
  RelayClient relay(port(), "fixture-hub", ossl::x25519_base(key(kSecret)));
  ASSERT_TRUE(relay.handshake());
  relay.send({{"t", "req"}, {"id", 1}, {"method", "GET"}, {"path", "/api/big"},
              {"headers", {{"authorization", "Bearer fixture-token"}}}});
  // The route asks for no streaming, so "stream" in the head shows that the hub split the answer
  // because of its size: 13,000,000 bytes become 17,333,336 in base64, against 16,777,216 in 16
  // MiB.
  auto head = relay.read();
  ASSERT_TRUE(head);
  EXPECT_EQ((*head)["status"], 200);
  EXPECT_EQ((*head)["stream"], true);
  std::size_t size = 0;
  for (;;) {
    auto m = relay.read();
    ASSERT_TRUE(m);
    if ((*m)["t"] == "res-end") break;
    ASSERT_EQ((*m)["t"], "res-body");
    // Each piece is decoded by itself and its size added, so every piece must be complete base64
    // of its own and not a slice of one long encoding.
    size += unbase64((*m)["b64"]).size();
  }
  EXPECT_EQ(size, 13'000'000u);
}

TEST_F(Hub, RelayScriptAnswersTheNextRequestRaw) {
  // A misbehaving host: a body piece before the head, then the head.
  control(port(), "POST", "relay",
          {{"script", json::array({{{"t", "res-body"}, {"id", "{id}"}, {"b64", "YQ=="}},
                                   {{"t", "res"}, {"status", 200}, {"headers", json::object()}}})}});
  RelayClient relay(port(), "fixture-hub", ossl::x25519_base(key(kSecret)));
  ASSERT_TRUE(relay.handshake());
  relay.send({{"t", "req"}, {"id", 9}, {"method", "GET"}, {"path", "/api/server"}, {"headers", json::object()}});
  auto a = relay.read();
  auto b = relay.read();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, json({{"t", "res-body"}, {"id", 9}, {"b64", "YQ=="}}));
  EXPECT_EQ((*b)["t"], "res");
  EXPECT_EQ((*b)["id"], 9);
  // Used once: the next request is answered from the routes.
  relay.send({{"t", "req"}, {"id", 10}, {"method", "GET"}, {"path", "/api/server"}, {"headers", json::object()}});
  // Id 10 is a fresh request: had the script remained in force, a res-body without a status would
  // have been read here.
  EXPECT_EQ((*relay.read())["status"], 200);
}

// Each block makes a new client, as a refused handshake ends its connection. The knobs stay set
// between control calls, so every step switches off the one before it; otherwise a later case
// could fail for an earlier reason.
TEST_F(Hub, RelayRefusesWrongHostsAndFollowsItsKnobs) {
  const Key pub = ossl::x25519_base(key(kSecret));
  {
    RelayClient relay(port(), "someone-else", pub);
    int code = 0;
    // The server id is part of the address the client connects to. With nobody there under that
    // name, the connection is closed with 4404, which handshake() hands back through its argument.
    EXPECT_FALSE(relay.handshake(&code));
    EXPECT_EQ(code, 4404);
  }
  {
    // The client expects another key: the host cannot read the first message.
    RelayClient relay(port(), "fixture-hub", ossl::x25519_base(key(std::string(64, '2'))));
    int code = 0;
    EXPECT_FALSE(relay.handshake(&code));
    EXPECT_EQ(code, 4400);
  }
  control(port(), "POST", "relay", {{"closeCode", 4504}});
  {
    RelayClient relay(port(), "fixture-hub", pub);
    int code = 0;
    EXPECT_FALSE(relay.handshake(&code));
    EXPECT_EQ(code, 4504);
  }
  // Null takes the forced close code away; zero or leaving the key out would not say so as
  // plainly. From here the refusal has to come from the handshake itself.
  control(port(), "POST", "relay", {{"closeCode", nullptr}, {"wrongKey", true}});
  {
    // A host with another key cannot read the first message and refuses it.
    RelayClient relay(port(), "fixture-hub", pub);
    int code = 0;
    EXPECT_FALSE(relay.handshake(&code));
    EXPECT_EQ(code, 4400);
  }
  control(port(), "POST", "relay", {{"wrongKey", false}, {"forgedAnswer", true}});
  {
    // One that answers anyway sends an answer that does not prove the paired key.
    RelayClient relay(port(), "fixture-hub", pub);
    // Starts at -1, which no close code can be. If it is unchanged after the failure, the
    // connection was not closed on the client: an answer did arrive and was rejected on its
    // contents.
    int code = -1;
    EXPECT_FALSE(relay.handshake(&code));
    EXPECT_EQ(code, -1);  // an answer came; it did not authenticate
  }
  control(port(), "POST", "relay", {{"forgedAnswer", false}, {"preamble", true}, {"answerDelayMs", 100}});
  {
    RelayClient relay(port(), "fixture-hub", pub);
    EXPECT_TRUE(relay.handshake());  // a text message before the answer is skipped
  }
}

// Every row has a value of the wrong type or form. Route errors must name the field at fault,
// nested ones with their path, such as "stream.chunkSize"; the other endpoints give a general
// message.
TEST_F(Hub, BadInputGetsAClearErrorAndTheHubGoesOn) {
  struct Case {
    const char* path;
    json body;
    const char* names;  // what the error must mention
  } cases[] = {
      {"routes", {{"path", "/api/x"}, {"status", "teapot"}}, "status"},
      {"routes", {{"path", "/api/x"}, {"method", 5}}, "method"},
      {"routes", {{"path", "/api/x"}, {"stream", {{"chunkSize", "big"}}}}, "stream.chunkSize"},
      {"routes", {{"path", "/api/x"}, {"headers", {{"x-n", 1}}}}, "headers"},
      {"routes", {{"path", "/api/x"}, {"base64", "not base64!"}}, "base64"},
      {"events", {{"path", 3}, {"data", "x"}}, "bad control request"},
      {"pairing", {{"code", 12345}}, "bad control request"},
      {"terminals/close", {{"code", "now"}}, "bad control request"},
  };
  for (auto& c : cases) {
    auto r = http(port(), "POST", std::string("/__fixture/") + c.path, c.body.dump());
    EXPECT_EQ(r.status, 400) << c.path << " " << c.body;
    EXPECT_NE(r.body.find(c.names), std::string::npos) << r.body;
  }
  // Terminal control messages and tunnel messages of the wrong shape are dropped.
  const std::vector<std::pair<std::string, std::string>> auth = {{"authorization", "Bearer fixture-token"}};
  WsClient ws(port(), "/api/panes/p-bad/shell?cols=80&rows=24", auth);
  ASSERT_TRUE(ws.read());
  // A type that is no string, a size given as a word with 70000 rows (more than 16 bits hold), and
  // input without data: none may end the socket or reach the terminal.
  for (const char* m : {R"({"type":5})", R"({"type":"resize","cols":"wide","rows":70000})", R"({"type":"input"})"})
    ws.send(m, false);
  // The proof that the bad messages were dropped: a valid line sent after them on the same socket
  // is still answered.
  ws.send(R"({"type":"input","data":"ok\r"})", false);
  std::string seen;
  while (seen.find("you typed: ok") == std::string::npos) {
    auto m = ws.read();
    ASSERT_TRUE(m) << seen;
    seen += *m;
  }
  RelayClient relay(port(), "fixture-hub", ossl::x25519_base(key(kSecret)));
  ASSERT_TRUE(relay.handshake());
  relay.send({{"t", "req"}, {"id", 1}, {"method", 5}, {"path", "/api/server"}, {"headers", json::object()}});
  relay.send({{"t", "req"}, {"id", 2}, {"method", "GET"}, {"path", "/api/server"}, {"headers", json::object()}});
  auto answer = relay.read();
  ASSERT_TRUE(answer);
  // The request whose method is a number gets no answer, so the first message read belongs to id
  // 2.
  EXPECT_EQ((*answer)["id"], 2);
  EXPECT_EQ(http(port(), "GET", "/api/server").status, 200);
}

TEST_F(Hub, PairsWithTheCodeOnce) {
  const std::string body = R"({"code":"FX7H2-B9K4M","deviceName":"laptop","platform":"desktop"})";
  auto r = http(port(), "POST", "/api/pair", body);
  ASSERT_EQ(r.status, 200);
  json claimed = r.json_body();
  EXPECT_EQ(claimed["token"], "fixture-token");
  EXPECT_EQ(claimed["server"]["id"], "fixture-hub");
  EXPECT_EQ(claimed["server"]["publicKey"], hub_->info()["publicKey"]);
  // The same claim a second time: the code was used up by the first, so the answer is 403, the
  // same as for a code that never existed.
  auto again = http(port(), "POST", "/api/pair", body);
  EXPECT_EQ(again.status, 403);
  EXPECT_TRUE(again.json_body()["error"].is_string());
  EXPECT_EQ(http(port(), "POST", "/api/pair", R"({"code":"0000000000"})").status, 403);
  // "reusable" lifts the single use, so both turns of the loop succeed. The code is registered in
  // upper case and claimed in lower case, so letter case does not count.
  control(port(), "POST", "pairing", {{"code", "ABCDE12345"}, {"token", "phone-token"}, {"reusable", true}});
  for (int i = 0; i < 2; ++i) {
    auto p = http(port(), "POST", "/api/pair", R"({"code":"abcde12345","deviceName":"phone","platform":"desktop"})");
    EXPECT_EQ(p.json_body()["token"], "phone-token");
  }
  // A code registered as it is shown is claimed as the client sends it, bare and upper-case.
  control(port(), "POST", "pairing", {{"code", "hjkmn-pqrst"}, {"token", "shown-token"}});
  // Registered as "hjkmn-pqrst" and claimed as "HJKMNPQRST": both dash and case are ignored when
  // codes are compared.
  EXPECT_EQ(http(port(), "POST", "/api/pair", R"({"code":"HJKMNPQRST"})").json_body()["token"], "shown-token");
  auto devices = control(port(), "GET", "pairing");
  // One laptop, two phone claims and the shown code make four; the two refused claims leave no
  // device behind.
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0]["deviceName"], "laptop");
  auto offer = api(port(), "POST", "/api/pairing-offers", "{}").json_body();
  EXPECT_EQ(offer["code"], "FX7H2-B9K4M");
  // rfind with a start of 0 can match at the very beginning alone, so this tests a prefix and
  // leaves the rest of the link open.
  EXPECT_EQ(offer["link"].get<std::string>().rfind("corvex://pair?v=1&url=", 0), 0u);
}

TEST_F(Hub, DemoDataHoldsTogether) {
  auto listing = api(port(), "GET", "/api/spaces?workspace=w-demo").json_body();
  std::vector<json> spaces;
  for (auto& g : listing["groups"])
    for (auto& s : g["spaces"]) spaces.push_back(s);
  for (auto& s : listing["ungrouped"]) spaces.push_back(s);
  // Walks by index and asks for the size each turn because the loop appends to the vector it
  // reads, which would invalidate iterators. Children added here are visited in turn, so any depth
  // of nesting is flattened.
  for (std::size_t i = 0; i < spaces.size(); ++i)
    for (auto& c : spaces[i]["children"]) spaces.push_back(c);
  ASSERT_EQ(spaces.size(), 4u);
  for (auto& s : spaces) {
    for (const char* k : {"id", "kind", "name", "path", "agents", "tabCount", "customIcon", "children"})
      EXPECT_TRUE(s.contains(k)) << s["id"] << " lacks " << k;
    auto tabs = api(port(), "GET", "/api/spaces/" + s["id"].get<std::string>() + "/tabs").json_body();
    // The same tabs are written in two places, inside the listing and in the answer for each
    // space. Edit one without the other and this fails, as does a tabCount that no longer agrees.
    EXPECT_EQ(tabs, s["tabs"]);
    EXPECT_EQ(s["tabCount"], tabs.size());
    for (auto& t : tabs) {
      // Every tab listed must also open by its own id and come back identical, so a client
      // following a listing does not run into a dead end.
      auto target = api(port(), "GET", "/api/tabs/" + t["id"].get<std::string>()).json_body();
      EXPECT_EQ(target["tab"], t);
    }
  }
  for (auto& c : api(port(), "GET", "/api/conversations").json_body()) {
    auto target = api(port(), "GET", "/api/tabs/" + c["tab"]["id"].get<std::string>());
    EXPECT_EQ(target.status, 200) << c["id"];
  }
  for (auto& issue : api(port(), "GET", "/api/issues?workspace=w-demo").json_body()) {
    auto detail = api(port(), "GET", "/api/issues/" + issue["id"].get<std::string>()).json_body();
    EXPECT_TRUE(detail["content"].is_string());
  }
  for (auto& d : api(port(), "GET", "/api/documents?workspace=w-demo").json_body()) {
    // Entries of other kinds are listed too but are not asked for content.
    if (d["kind"] == "document") {
      EXPECT_TRUE(api(port(), "GET", "/api/documents/" + d["id"].get<std::string>()).json_body()["content"].is_string());
    }
  }
  EXPECT_EQ(api(port(), "GET", "/api/pull-requests").json_body()[0]["pullRequests"][0]["number"], 42);
  EXPECT_EQ(api(port(), "GET", "/api/hosts").json_body()[0]["id"], "fixture-hub");
}

TEST(HubLauncher, StartsReadsTheInfoAndStops) {
  // Goes through the launch helper instead of HubProcess, so the helper's own reading of the port
  // information is under test.
  fixture_hub_launch::Hub hub({"--server-id", "launched", "--no-relay"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  EXPECT_EQ(hub.field("serverId"), "launched");
  EXPECT_EQ(hub.field("token"), "fixture-token");
  // A key of 32 bytes is 256 bits; at 6 bits a character that takes 43 characters when no padding
  // is added.
  EXPECT_EQ(hub.field("publicKey").size(), 43u);
  EXPECT_EQ(hub.field("relayUrl"), "");  // null without the relay
  EXPECT_EQ(http(hub.port(), "GET", "/api/server").json_body()["id"], "launched");
  EXPECT_EQ(hub.url(), "http://127.0.0.1:" + std::to_string(hub.port()));
  hub.stop();
  EXPECT_FALSE(hub.running());
  // Status 0 means no answer came: the port the hub had is no longer served once stop() has
  // returned.
  EXPECT_EQ(http(hub.port(), "GET", "/api/server").status, 0);
  // The hub does not start with an option it does not know. The helper must report that as a
  // failure with a text, not wait for information that will not come.
  fixture_hub_launch::Hub broken({"--no-such-option"});
  EXPECT_FALSE(broken.ok());
  EXPECT_FALSE(broken.error().empty());
}

TEST(HubShell, TerminalRunsARealShellInAPty) {
  HubProcess hub({"--shell", "/bin/sh", "--data", "demo"});
  ASSERT_NE(hub.port(), 0);
  {
    // A pane whose route file scripts an agent's screen keeps it beside the real shells.
    WsClient agent(hub.port(), "/api/panes/p-web-agent/shell?cols=90&rows=20", {{"authorization", "Bearer fixture-token"}});
    auto first = agent.read();
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("Fix the login redirect"), std::string::npos);
  }
  WsClient ws(hub.port(), "/api/panes/p1/shell?cols=90&rows=20", {{"authorization", "Bearer fixture-token"}});
  ASSERT_TRUE(ws.open());
  auto first = ws.read();
  ASSERT_TRUE(first);
  EXPECT_EQ(header_of(*first)["size"], json({{"cols", 90}, {"rows", 20}}));
  // The terminal echoes the typed line, so a plain word would be found even if no shell ran it.
  // "fixture-42" exists only after the shell has done the sum, and "20 90" is stty's answer, rows
  // before columns, which shows that the size from the query reached the pty.
  ws.send(R"({"type":"input","data":"echo fixture-$((40+2)); stty size\r"})", false);
  std::string seen = *first;
  while (seen.find("20 90") == std::string::npos) {
    auto m = ws.read();
    ASSERT_TRUE(m) << seen;
    seen += *m;
  }
  EXPECT_NE(seen.find("fixture-42"), std::string::npos);
  ws.send(R"({"type":"input","data":"exit\r"})", false);
  // Reads off the shell's last output until the socket ends; the close code is known after that. A
  // shell that exits by itself closes the socket normally, with 1000.
  while (ws.read()) {
  }
  EXPECT_EQ(ws.close_code(), 1000);
}

TEST(HubShell, OutputReachesEverySocketOfAShellAndOutlivesTheFirst) {
  HubProcess hub({"--shell", "/bin/sh", "--data", "demo"});
  ASSERT_NE(hub.port(), 0);
  const std::vector<std::pair<std::string, std::string>> auth{{"authorization", "Bearer fixture-token"}};
  // Returns what was gathered even when the socket ends early, so callers look for the wanted text
  // again in the result; returning does not by itself mean it was found.
  auto read_until = [](WsClient& ws, const std::string& want) {
    std::string seen;
    while (seen.find(want) == std::string::npos) {
      auto m = ws.read();
      if (!m) return seen;
      seen += *m;
    }
    return seen;
  };
  // Attached before the inner block and held outside it, so it is present for everything the other
  // socket does and remains once that one is gone.
  auto second = std::make_unique<WsClient>(hub.port(), "/api/panes/p1/shell?cols=90&rows=20", auth);
  {
    WsClient first(hub.port(), "/api/panes/p1/shell?cols=90&rows=20", auth);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.read());
    // Input larger than the pty holds reaches the program whole; its answer reaches both sockets.
    first.send(R"({"type":"input","data":"stty -echo -icanon; echo ready-$((1+1)); head -c 200000 | wc -c\r"})", false);
    // Waiting for "ready-2" makes sure the stty settings are in force before the bulk input
    // starts. With line mode still on, a long run without a line break would be cut by the
    // terminal's line limit.
    ASSERT_NE(read_until(first, "ready-2").find("ready-2"), std::string::npos);
    const std::string chunk(4000, 'x');
    // Fifty chunks of 4000 are exactly the 200000 bytes head waits for. A single lost byte would
    // leave it waiting, and wc would print no count.
    for (int i = 0; i < 50; ++i) first.send(R"({"type":"input","data":")" + chunk + R"("})", false);
    EXPECT_NE(read_until(first, "200000").find("200000"), std::string::npos);
    EXPECT_NE(read_until(*second, "200000").find("200000"), std::string::npos);
    // A flood of output arrives whole, and what follows it too.
    first.send(R"({"type":"input","data":"head -c 300000 /dev/zero | tr '\\0' =; echo; echo done-$((1+1))\r"})", false);
    const std::string flood = read_until(first, "done-2");
    // Echo is still off from the stty above, which matters here: the typed command holds one '='
    // itself and would make the count 300001.
    EXPECT_EQ(std::count(flood.begin(), flood.end(), '='), 300000);
    EXPECT_NE(flood.find("done-2"), std::string::npos);
  }
  // The first socket gone, the shell's output still reaches the other.
  second->send(R"({"type":"input","data":"stty sane; echo after-$((40+2))\r"})", false);
  // Everything this socket has not read yet, the flood included, comes before the new line and is
  // passed over until the shell's sum appears.
  EXPECT_NE(read_until(*second, "after-42").find("after-42"), std::string::npos);
}

TEST(HubProcessLife, StopsWhenStandardInputClosesAndBoundsConnections) {
  HubProcess hub({"--max-connections", "2", "--idle-ms", "300"});
  ASSERT_NE(hub.port(), 0);
  {
    // Two connections that send nothing take up both places, so the limit counts open connections
    // and not requests. The pause gives the hub time to accept them.
    RawStream a(hub.port(), ""), b(hub.port(), "");
    std::this_thread::sleep_for(100ms);
    // One too many is told so with 503, not left hanging or cut off without a word.
    EXPECT_EQ(http(hub.port(), "GET", "/api/server").status, 503);
    // Idle connections are closed after the idle limit, which frees their places.
    EXPECT_TRUE(a.closed_within(3000));
    EXPECT_TRUE(b.closed_within(3000));
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(http(hub.port(), "GET", "/api/server").status, 200);
  // Standard input is the hub's tie to the process that started it: when that end closes, even
  // because the parent died, the hub exits and is not left running.
  hub.close_stdin();
  EXPECT_TRUE(hub.wait_exit(3000));
}

TEST(HubTerminal, CountsOffsetsInUtf16UnitsLikeALossyDecoder) {
  struct Case {
    std::string bytes;
    std::uint64_t units;
  } cases[] = {{"", 0}, {"abc", 3}, {"\xc3\xa9", 1}, {"\xf0\x9f\x98\x80", 2},
               {"\xe2\x82", 1}, {"\xe2\x82x", 2}, {"\xff", 1}, {"a\x80" "b", 3}};
  // A whole sequence counts as UTF-16 does: two bytes give 1 unit, four bytes give 2, a surrogate
  // pair. Broken bytes count as the one replacement character a lossy decoder puts there, so a cut
  // three-byte sequence is 1, and 2 with an "x" after it. Offsets must agree with what a client
  // counts in its decoded string, or resuming would repeat or skip text.
  for (auto& c : cases) EXPECT_EQ(fixture_hub::utf16_length(c.bytes), c.units) << c.bytes;
}

TEST(HubLibrary, RunsInProcessWithCodeRoutes) {
  fixture_hub::Options opt;
  // With the token cleared the hub asks for none, so the requests below pass with no authorization
  // or a made-up one.
  opt.token.clear();
  fixture_hub::FixtureHub hub(opt);
  std::string error;
  ASSERT_TRUE(hub.start(&error)) << error;
  // A route answered by code sees the path parameter and query value already decoded: "hi%21"
  // arrives as "hi!" and "a%20b" as "a b".
  hub.route("GET", "/api/echo/{word}", [](const fixture_hub::Request& r, fixture_hub::Reply& reply) {
    reply.send(fixture_hub::Response::json(200, json{{"word", r.param("word")}, {"q", r.query_value("q")}}.dump()));
  });
  auto r = http(hub.port(), "GET", "/api/echo/hi%21?q=a%20b");
  EXPECT_EQ(r.json_body(), json({{"word", "hi!"}, {"q", "a b"}}));
  RawStream s(hub.port(), chunk_of("/api/events", "none"));
  ASSERT_TRUE(s.read_until(": connected", 3000));
  // The stream may be counted slightly after its first bytes arrive, so this waits up to 50 times
  // 10 ms before pushing; an event pushed with no stream open would have no reader.
  for (int i = 0; i < 50 && hub.open_event_streams() == 0; ++i) std::this_thread::sleep_for(10ms);
  hub.push_event(R"({"type":"changed","topic":"issues"})");
  EXPECT_TRUE(s.read_until("\"topic\":\"issues\"", 3000));
  // Stopping ends open streams and sockets at once.
  WsClient ws(hub.port(), "/api/panes/p/shell?cols=80&rows=24", {});
  // Reading the first message makes sure the terminal socket is fully attached, so stop() has both
  // a live stream and a live socket to end.
  ASSERT_TRUE(ws.read());
  const auto t0 = std::chrono::steady_clock::now();
  hub.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_TRUE(s.closed_within(3000));
  EXPECT_FALSE(ws.read(3000));
}

}  // namespace

// The demo serves its times moved to the present: milliseconds and seconds under "…At" keys move,
// at any depth; other numbers (sizes, counts, ids) and strings stay as written.
TEST(HubDemoTimes, ShiftTimesMovesOnlyTimesUnderAtKeys) {
  auto value = nlohmann::json::parse(R"({
    "createdAt": 1766120000000, "items": [{"startedAt": 1766100000000, "pid": 1766100000000}],
    "limits": {"weekly": {"resetsAt": 1766534400}}, "memoryBytes": 1766534400,
    "note": "createdAt 1766120000000", "updatedAt": null, "seenAt": 42, "last": {"at": 1765800000000}})");
  // The shift is one day in milliseconds. A value in seconds has to move by 86400 instead, as
  // resetsAt does from 1766534400 to 1766620800; adding the milliseconds there would throw it
  // years ahead.
  fixture_hub::shift_times(value, 86'400'000);
  EXPECT_EQ(value["createdAt"], 1766206400000);
  EXPECT_EQ(value["items"][0]["startedAt"], 1766186400000);
  // The same number as startedAt beside it, yet unchanged: the key decides, not the size of the
  // value. memoryBytes is the same check against resetsAt.
  EXPECT_EQ(value["items"][0]["pid"], 1766100000000);
  EXPECT_EQ(value["limits"]["weekly"]["resetsAt"], 1766620800);
  EXPECT_EQ(value["memoryBytes"], 1766534400);
  EXPECT_EQ(value["note"], "createdAt 1766120000000");
  EXPECT_TRUE(value["updatedAt"].is_null());
  // The key fits but 42 is far too small to be a present-day time in seconds or milliseconds, so
  // it stays as it is.
  EXPECT_EQ(value["seenAt"], 42);
  // A key that is just "at" counts as well, in lower case and with nothing before it.
  EXPECT_EQ(value["last"]["at"], 1765886400000);
}
