#include "remote/ws.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <future>

#include "loopback.h"

using namespace corvex::remote;
using corvex::test::LoopbackServer;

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
