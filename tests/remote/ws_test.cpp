#include "remote/ws.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <future>

#include "hostile.h"
#include "loopback.h"

using namespace corvex::remote;
using namespace std::chrono_literals;
using corvex::test::LoopbackServer;
namespace peer = corvex::test::ws_peer;

namespace {
ws::ConnectResult connect(std::string url, ws::ExtraHeaders headers = {},
                          std::chrono::milliseconds limit = ws::kConnectLimit) {
  boost::asio::io_context ctx;
  std::promise<ws::ConnectResult> p;
  boost::asio::co_spawn(ctx, ws::connect(std::move(url), std::move(headers), limit),
                        [&](std::exception_ptr, ws::ConnectResult r) { p.set_value(std::move(r)); });
  ctx.run();
  return p.get_future().get();
}
// Connects with `limits` and reads one message; gives the read's outcome and how long it waited.
struct ReadOnce {
  corvex::Result<ws::Message> message = corvex::fail("not connected");
  std::chrono::steady_clock::duration took{};
};
ReadOnce read_once(int port, ws::Limits limits) {
  ReadOnce out;
  boost::asio::io_context ctx;
  auto body = [&]() -> boost::asio::awaitable<void> {
    auto c = co_await ws::connect("ws://127.0.0.1:" + std::to_string(port) + "/", {}, ws::kConnectLimit,
                                  limits);
    if (!c.socket) {
      out.message = corvex::fail(c.error);
      co_return;
    }
    auto start = std::chrono::steady_clock::now();
    out.message = co_await c.socket->read();
    out.took = std::chrono::steady_clock::now() - start;
  };
  boost::asio::co_spawn(ctx, body(), boost::asio::detached);
  ctx.run();
  return out;
}
}  // namespace

TEST(WsConnect, Failures) {
  EXPECT_EQ(connect("ws:///path").error, "ws:///path names no host");
  EXPECT_EQ(connect("ws://[::1]:1/", {{"bad name", "x"}}).error, "invalid HTTP header name");
  EXPECT_EQ(connect("ws://127.0.0.1:1/", {{"authorization", "a\nb"}}).error, "invalid HTTP header value");
  EXPECT_EQ(connect("ws://no-such-host.invalid/").error, "could not resolve to any addresses");
  int port;
  {
    LoopbackServer dead([](int) {});
    port = dead.port();
  }
  EXPECT_EQ(connect("ws://127.0.0.1:" + std::to_string(port) + "/").error, "Connection refused");
}

TEST(WsConnect, RequestAndRefusal) {
  std::string seen;
  LoopbackServer server([&](int fd) {
    seen = LoopbackServer::read_request(fd);
    LoopbackServer::send_all(fd, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
  });
  auto r = connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/api/panes/p/shell?cols=80&rows=24",
                   {{"authorization", "Bearer t"}});
  EXPECT_FALSE(r.socket);
  EXPECT_EQ(r.http_status, 401);
  EXPECT_EQ(r.error, "HTTP error: 401 Unauthorized");
  EXPECT_EQ(seen.rfind("GET /api/panes/p/shell?cols=80&rows=24 HTTP/1.1\r\n", 0), 0u) << seen;
  size_t first = seen.find("authorization: Bearer t\r\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(seen.find("authorization:", first + 1), std::string::npos);  // exactly one

  // An IPv6 literal is connected to without its brackets, and named with them in the Host line.
  std::string seen6;
  LoopbackServer v6(
      [&](int fd) {
        seen6 = LoopbackServer::read_request(fd);
        LoopbackServer::send_all(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
      },
      true);
  const std::string authority = "[::1]:" + std::to_string(v6.port());
  auto r6 = connect("ws://" + authority + "/api/panes/p/shell");
  EXPECT_EQ(r6.http_status, 403) << r6.error;
  EXPECT_NE(seen6.find("\r\nHost: " + authority + "\r\n"), std::string::npos) << seen6;

  // TLS to a server that speaks no TLS fails in the handshake with the library's text.
  LoopbackServer plain([](int fd) { LoopbackServer::send_all(fd, "HTTP/1.1 400 Bad\r\n\r\n"); });
  auto t = connect("wss://127.0.0.1:" + std::to_string(plain.port()) + "/");
  EXPECT_FALSE(t.socket);
  EXPECT_FALSE(t.error.empty());
}

TEST(WsConnect, SilentServerRunsOutOfTime) {
  // Accepts the connection and reads the upgrade, then says nothing until the client gives up.
  LoopbackServer silent([](int fd) {
    LoopbackServer::read_request(fd);
    char c;
    (void)::recv(fd, &c, 1, 0);  // returns when the client closes its end
  });
  std::string url = "ws://127.0.0.1:" + std::to_string(silent.port()) + "/v1/client/h";
  auto start = std::chrono::steady_clock::now();
  auto r = connect(url, {}, std::chrono::milliseconds(300));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.socket);
  EXPECT_EQ(r.error, url + " did not answer");
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(3));
}

// A hub that breaks the protocol gets the close code the protocol names for it, and the read
// fails with the fault's text; also when the hub never answers the close but holds the connection.
TEST(WsLimits, ProtocolErrorsCloseWithTheirCode) {
  const char* unfinished = "the host broke the WebSocket protocol and did not close the connection";
  const char* too_big = "The WebSocket message exceeded the locally configured limit";
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t code;
    const char* text;  // when the hub closes after the close
    const char* held;  // when it holds the connection
    size_t max_message = ws::kMaxMessage;
  } cases[] = {
      {"reserved bits set", peer::frame(0xC1, ""), 1002, "The WebSocket frame contained illegal reserved bits",
       unfinished},
      {"a masked frame", std::string("\x81\x81" "abcd" "\x19", 7), 1002, "The WebSocket frame was masked", unfinished},
      {"an unknown opcode", peer::frame(0x83, ""), 1002, "The WebSocket frame contained an illegal opcode", unfinished},
      {"a control frame in pieces", peer::frame(0x09, ""), 1002, "The WebSocket control frame was fragmented",
       unfinished},
      {"text that is not UTF-8", peer::frame(0x81, "ok \xC3\x28"), 1007,
       "The WebSocket frame payload was not valid utf8", unfinished},
      {"a message over the limit", peer::frame(0x82, std::string(2048, 'x')), 1009, too_big, too_big, 1024},
  };
  for (const auto& c : cases) {
    for (bool holds : {false, true}) {
      std::atomic<int> code{0};
      auto server = std::make_unique<LoopbackServer>([&](int fd) {
        if (!peer::upgrade(fd)) return;
        LoopbackServer::send_all(fd, c.bytes);
        std::string buf;
        while (auto f = peer::read_frame(fd, buf, 5s)) {
          if (f->opcode != 8) continue;
          code = peer::close_code(*f);
          if (!holds) return;  // else reads on until the client drops the connection
        }
      });
      auto r = read_once(server->port(), {c.max_message, 400ms});
      server.reset();  // joins the peer
      ASSERT_FALSE(r.message.ok()) << c.name;
      EXPECT_EQ(r.message.error().message, holds ? c.held : c.text) << c.name << (holds ? ", held" : "");
      EXPECT_LT(r.took, 3s) << c.name;
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

// A connection that brings nothing gets a ping at half the idle limit; a hub that answers it keeps
// a quiet terminal open, one that does not is given up at the limit.
TEST(WsLimits, SilenceIsPingedThenGivenUp) {
  for (bool answers : {true, false}) {
    std::atomic<int> pings{0};
    auto server = std::make_unique<LoopbackServer>([&](int fd) {
      if (!peer::upgrade(fd)) return;
      std::string buf;
      auto start = std::chrono::steady_clock::now();
      while (auto f = peer::read_frame(fd, buf, 2s)) {
        if (f->opcode == 9) {
          ++pings;
          if (answers) LoopbackServer::send_all(fd, peer::frame(0x8A, f->payload));
        }
        if (answers && std::chrono::steady_clock::now() - start > 1200ms) {
          LoopbackServer::send_all(fd, peer::frame(0x81, "still here"));
          return;
        }
      }
    });
    auto r = read_once(server->port(), {ws::kMaxMessage, 400ms});
    server.reset();
    if (answers) {
      ASSERT_TRUE(r.message.ok()) << r.message.error().message;
      EXPECT_EQ(r.message->data, "still here");
      EXPECT_GE(r.took, 1200ms);
      EXPECT_GE(pings, 3);
    } else {
      ASSERT_FALSE(r.message.ok());
      EXPECT_EQ(r.message.error().message, "The socket was closed due to a timeout");
      EXPECT_GE(r.took, 400ms);
      EXPECT_LT(r.took, 2s);
      EXPECT_EQ(pings, 1);
    }
  }
}
