// A hub that never ends what it sends: every reader facing it stops at its limit with an error,
// and the process stays far below 300 MB resident while the hub keeps sending.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "api/shell_socket.h"
#include "hostile.h"
#include "loopback.h"
#include "manual_clock.h"
#include "remote/connection.h"
#include "remote/events.h"
#include "remote/http_client.h"
#include "remote/http_stream.h"
#include "remote/sse.h"

using namespace corvex::remote;
using namespace std::chrono_literals;
using corvex::test::Flood;
using corvex::test::LoopbackServer;

namespace {
constexpr size_t kMemoryBound = 300;  // MiB

std::shared_ptr<Connection> local_hub(const LoopbackServer& server, std::shared_ptr<const Clock> clock = nullptr) {
  Host h;
  h.id = "local";
  h.urls = {server.url()};
  ConnectionOptions o;
  o.clock = std::move(clock);
  return Connection::create(h, o);
}

const std::string kEventHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n";
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
}  // namespace

TEST(HostileHub, EndlessStreamsFailAtTheirLimit) {
  struct Case {
    const char* name;
    Flood flood;
    std::string error;
  } cases[] = {
      {"a data line that never ends", {kEventHead + "data: ", "x"}, "the event stream sent an event over 16 MiB"},
      {"a comment line that never ends", {kEventHead + ": ", "x"}, "the event stream sent a line over 1 MiB"},
      {"data lines without a blank line", {kEventHead, "data: " + std::string(1000, 'x') + "\n"},
       "the event stream sent an event over 16 MiB"},
      {"a chunk size line that never ends", {kChunkedHead + "1", "0"}, "the host's chunk size line has no end"},
      {"a trailer that never ends", {kChunkedHead + "0\r\n", "X-More: yes\r\n"},
       "the host's answer has no end to its trailer"},
      {"a head that never ends", {"HTTP/1.1 200 OK\r\n", "X-More: yes\r\n"},
       "the host's answer has no end to its headers"},
  };
  for (const auto& c : cases) {
    LoopbackServer server(c.flood);
    auto connection = local_hub(server);
    sse::SseDecoder decoder;
    size_t events = 0;
    corvex::test::reset_peak_memory();
    auto r = connection->stream("GET", "/api/events", std::nullopt, 5s, [] { return false; },
                                [&](std::string_view piece) {
                                  return sse::feed(decoder, piece, [&](const std::string&) { ++events; });
                                });
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
    EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound) << c.name;
    EXPECT_EQ(events, 0u) << c.name;
  }
}

// A line over its limit fails the event stream like any other failure: the thread waits its
// back-off and opens the stream again.
TEST(HostileHub, TheEventStreamReconnectsAfterAnEndlessLine) {
  LoopbackServer server(Flood{kEventHead + "data: {\"type\":\"changed\"}\n\ndata: ", "x"});
  auto clock = std::make_shared<corvex::test::ManualClock>();
  std::atomic<bool> stopped{false};
  clock->on_sleep([&] { stopped = clock->sleeps().size() >= 2; });
  std::vector<std::string> events;
  corvex::test::reset_peak_memory();
  EventStreamInputs in{local_hub(server, clock), [&] { return stopped.load(); },
                       [&](const std::string& data) { events.push_back(data); }};
  in.stop_check = 1h;  // each wait in one sleep
  events::run_event_stream(in);
  EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound);
  EXPECT_GE(server.connections(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{R"({"type":"changed"})", R"({"type":"changed"})"}));
  auto sleeps = clock->sleeps();
  ASSERT_EQ(sleeps.size(), 2u);
  // Each a failure's back-off, not the pause after a clean end.
  EXPECT_GE(sleeps[0], 500ms);
  EXPECT_GE(sleeps[1], 1s);
}

// A complete exchange reads its answer whole, so the answer is bounded; one that announces more
// than the bound fails before reading any of it.
TEST(HostileHub, AnAnswerReadWholeIsBounded) {
  struct Case {
    const char* name;
    Flood flood;
    size_t sent_below;
  } cases[] = {
      {"a body that never ends", {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[", "1,"},
       size_t{256} << 20},
      {"a length over the bound", {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n", "x"}, size_t{32} << 20},
  };
  for (const auto& c : cases) {
    std::atomic<size_t> sent{0};
    Flood flood = c.flood;
    flood.sent = &sent;
    LoopbackServer server(flood);
    auto connection = local_hub(server);
    corvex::test::reset_peak_memory();
    auto r = connection->send("GET", "/api/tabs", std::nullopt, std::nullopt);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, kAnswerTooLarge) << c.name;
    EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound) << c.name;
    EXPECT_LT(sent, c.sent_below) << c.name;
  }
}

// A success answer whose start its reader refuses is read no further: the exchange ends with that
// start, announced length or not; a start that passes is read whole.
TEST(HostileHub, ASuccessAnswerRefusedAtItsStartIsReadNoFurther) {
  const AnswerCheck numbers_refused = [](std::string_view head) { return head.substr(0, 2) != "[1"; };
  struct Case {
    const char* name;
    Flood flood;
    const AnswerCheck* check;
    size_t body;  // 0: cut at the start
  } cases[] = {
      {"an announced length", {"HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n[", "1,", 50'000'000},
       &numbers_refused, 0},
      {"chunks", {kChunkedHead + "10000\r\n[", std::string(65535, '1') + "\r\n10000\r\n,", 200 << 20},
       &numbers_refused, 0},
      {"a start that passes", {"HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n[", "2,", 300'000},
       &numbers_refused, 300'000},
  };
  for (const auto& c : cases) {
    std::atomic<size_t> sent{0};
    Flood flood = c.flood;
    flood.sent = &sent;
    LoopbackServer server(flood);
    auto r = local_hub(server)->send("GET", "/api/tabs", std::nullopt, std::nullopt, c.check);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
    EXPECT_EQ(r->status, 200) << c.name;
    if (c.body) {
      EXPECT_EQ(r->body.size(), c.body) << c.name;
      continue;
    }
    EXPECT_GE(r->body.size(), kCheckAt) << c.name;
    EXPECT_LT(r->body.size(), kCheckAt + (size_t{1} << 20)) << c.name;
    EXPECT_EQ(r->body.substr(0, 2), "[1") << c.name;
    EXPECT_LT(sent, size_t{16} << 20) << c.name;
  }
}

// An error answer is read only as far as its error word needs, on every direct route: the
// exchange ends with the status and the body's first kMaxErrorBody bytes, and the host's endless
// rest is never read.
TEST(HostileHub, AnErrorAnswerIsReadOnlyToItsBound) {
  const Flood endless{"HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n\r\n[", "1,"};
  struct Case {
    const char* name;
    std::function<corvex::Result<HubAnswer>(const LoopbackServer&)> exchange;
  } cases[] = {
      {"a complete exchange",
       [](const LoopbackServer& server) { return local_hub(server)->send("GET", "/api/tabs", std::nullopt, std::nullopt); }},
      {"a stream over http://",
       [](const LoopbackServer& server) -> corvex::Result<HubAnswer> {
         auto r = local_hub(server)->stream("GET", "/api/events", std::nullopt, 5s, [] { return false; },
                                            [](std::string_view) { return corvex::ok(); });
         if (!r) return r.take_error();
         if (!std::holds_alternative<HubAnswer>(*r)) return corvex::fail("the stream finished");
         return std::get<HubAnswer>(std::move(*r));
       }},
      {"a stream through the TLS-capable client",
       [](const LoopbackServer& server) -> corvex::Result<HubAnswer> {
         HttpRequest req;
         req.method = "GET";
         req.url = server.url() + "/api/events";
         auto r = stream_answer(req, 5s, [] { return false; }, [](std::string_view) { return corvex::ok(); }, nullptr);
         if (!r) return r.take_error();
         if (!std::holds_alternative<HubAnswer>(*r)) return corvex::fail("the stream finished");
         return std::get<HubAnswer>(std::move(*r));
       }},
  };
  for (const auto& c : cases) {
    std::atomic<size_t> sent{0};
    Flood flood = endless;
    flood.sent = &sent;
    LoopbackServer server(flood);
    corvex::test::reset_peak_memory();
    auto r = c.exchange(server);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
    EXPECT_EQ(r->status, 500) << c.name;
    EXPECT_EQ(r->body.size(), kMaxErrorBody) << c.name;
    EXPECT_EQ(r->body.substr(0, 5), "[1,1,") << c.name;
    EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound) << c.name;
    EXPECT_LT(sent, size_t{16} << 20) << c.name;
  }
}

// The hub floods a terminal while its view is busy: the socket stops reading once the view's queue
// is full, so the flood waits in the network, not in memory; when the view takes its output the
// reading resumes, and nothing was lost or reordered.
TEST(HostileHub, AFloodedTerminalWaitsForItsView) {
  std::atomic<size_t> sent{0};
  std::atomic<bool> stop{false};
  LoopbackServer server([&](int fd) {
    if (!corvex::test::ws_peer::upgrade(fd)) return;
    timeval tv{0, 100'000};  // a blocked send looks at `stop` now and then
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    for (uint64_t n = 0; !stop; ++n) {
      std::string payload(65536, '.');
      std::memcpy(payload.data(), &n, sizeof n);
      std::string frame = corvex::test::ws_peer::frame(0x82, payload);
      std::string_view rest = frame;
      while (!rest.empty() && !stop) {
        ssize_t k = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (k > 0) {
          rest.remove_prefix(static_cast<size_t>(k));
          sent += static_cast<size_t>(k);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          return;
        }
      }
    }
  });
  auto socket = corvex::api::ShellSocket::open({"/api/panes/p/shell?cols=80&rows=24", local_hub(server)});
  corvex::test::reset_peak_memory();
  std::this_thread::sleep_for(1500ms);  // the view is busy
  const size_t paused = sent;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(sent, paused);
  EXPECT_LT(paused, size_t{64} << 20);
  EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound);

  uint64_t next = 0;
  size_t taken = 0;
  while (taken < 3 * paused) {
    auto event = socket.output.recv_for(5s);
    ASSERT_TRUE(event);
    auto* data = std::get_if<corvex::api::shell_event::Data>(&*event);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->bytes.size(), 65536u);
    uint64_t n;
    std::memcpy(&n, data->bytes.data(), sizeof n);
    ASSERT_EQ(n, next++);
    taken += data->bytes.size();
  }
  EXPECT_GT(sent, paused);
  EXPECT_LT(corvex::test::peak_memory_mib(), kMemoryBound);
  stop = true;
}
