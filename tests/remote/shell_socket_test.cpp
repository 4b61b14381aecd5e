#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "api/shell_socket.h"
#include "hub_process.h"
#include "loopback.h"
#include "remote/connection.h"

using namespace corvex;
using namespace corvex::api;
using namespace std::chrono_literals;
using corvex::test::HubProcess;

namespace {
class ShellHub : public corvex::test::HubSuite {
 protected:
  static remote::Host host(bool direct) {
    remote::Host h;
    h.id = hub_->server_id();
    h.name = "Studio";
    if (direct) {
      h.urls = {hub_->url()};
    } else {
      int port;
      {
        corvex::test::LoopbackServer dead([](int) {});
        port = dead.port();
      }
      h.urls = {"http://127.0.0.1:" + std::to_string(port)};
    }
    h.token = hub_->token();
    h.public_key = hub_->public_key();
    h.relay_url = hub_->relay_url();
    return h;
  }
  // Output until `want` shows up in the data, or the socket closes.
  static std::string read_until(ShellSocket& s, const std::string& want, std::optional<shell_event::Closed>* closed = nullptr) {
    std::string got;
    for (int i = 0; i < 40; ++i) {
      auto e = s.output.recv_for(100ms);
      if (!e) continue;
      if (auto* d = std::get_if<shell_event::Data>(&*e)) {
        got += d->bytes;
        if (!want.empty() && got.find(want) != std::string::npos) return got;
      } else {
        if (closed) *closed = std::get<shell_event::Closed>(*e);
        return got;
      }
    }
    return got;
  }
  static int attached() {
    auto v = json::parse(hub_->control("GET", "/__fixture/terminals"));
    int n = 0;
    if (!v) return -1;
    std::function<void(const json::Value&)> walk = [&](const json::Value& x) {
      if (x.is_object()) {
        if (const json::Value* a = x.find("attached"); a && a->get_u64()) n += static_cast<int>(*a->get_u64());
        for (const auto& m : x.as_object()) walk(m.value);
      } else if (x.is_array()) {
        for (const auto& e : x.as_array()) walk(e);
      }
    };
    walk(*v);
    return n;
  }
};
}  // namespace

TEST(ShellTexts, RevokedText) {
  EXPECT_EQ(std::string(kRevokedText).size(), 86u);
}

TEST_F(ShellHub, DirectAndRelayedTerminals) {
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "relay");
    hub_->reset();
    auto conn = remote::Connection::create(host(direct));
    auto s = ShellSocket::open({"/api/panes/p1/shell?cols=80&rows=24", conn});
    EXPECT_NE(read_until(s, "corvex-attach").find("corvex-attach"), std::string::npos);
    s.input.send(R"({"type":"input","data":"hi\r"})");
    EXPECT_NE(read_until(s, "you typed: hi").find("you typed: hi"), std::string::npos);
    // The upgrade carried the token (the log holds the direct handshake and the relayed ws-open).
    int auths = 0;
    const json::Value log = hub_->requests();  // kept alive for the loop
    for (const auto& e : log.as_array()) {
      const json::Value* h = e.find("headers");
      const json::Value* a = h ? h->find("authorization") : nullptr;
      auths += a && a->is_string() && a->as_string() == "Bearer " + hub_->token();
    }
    EXPECT_EQ(auths, 1);
    hub_->control("POST", "/__fixture/terminals/close", direct ? R"({"code":1000})" : R"({"code":4404,"reason":"bye"})");
    std::optional<shell_event::Closed> closed;
    read_until(s, "", &closed);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->reason, direct ? "disconnected" : "bye");
    EXPECT_TRUE(closed->permanent);
    EXPECT_FALSE(s.output.recv_for(500ms).has_value());  // nothing after Closed; the queue ends
  }
}

TEST_F(ShellHub, CloseCodesSayWhetherReconnectingHelps) {
  struct Case {
    const char* close;
    const char* reason;
    bool permanent;
  } cases[] = {
      {R"({"code":1001})", "disconnected", false},
      {R"({"code":3999,"reason":"restarting"})", "restarting", false},
      {R"({"code":4000})", "disconnected", true},
  };
  auto conn = remote::Connection::create(host(false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.close);
    auto s = ShellSocket::open({"/api/panes/p5/shell?cols=80&rows=24", conn});
    ASSERT_NE(read_until(s, "corvex-attach").find("corvex-attach"), std::string::npos);
    hub_->control("POST", "/__fixture/terminals/close", c.close);
    std::optional<shell_event::Closed> closed;
    read_until(s, "", &closed);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->reason, c.reason);
    EXPECT_EQ(closed->permanent, c.permanent);
  }
}

TEST_F(ShellHub, RefusalsAndRevocation) {
  // Direct 401 from a paired host: the device is revoked.
  auto h = host(true);
  h.token = "stale";
  auto conn = remote::Connection::create(h);
  auto s = ShellSocket::open({"/api/panes/p1/shell?cols=80&rows=24", conn});
  std::optional<shell_event::Closed> closed;
  read_until(s, "", &closed);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->reason, kRevokedText);
  EXPECT_TRUE(closed->permanent);
  EXPECT_TRUE(conn->revoked());

  // The same refusal from the local host is just a failure.
  h.id = "local";
  conn = remote::Connection::create(h);
  s = ShellSocket::open({"/api/panes/p1/shell?cols=80&rows=24", conn});
  closed.reset();
  read_until(s, "", &closed);
  ASSERT_TRUE(closed.has_value());
  EXPECT_NE(closed->reason.find("401"), std::string::npos) << closed->reason;
  EXPECT_FALSE(closed->permanent);
  EXPECT_FALSE(conn->revoked());

  // Through the relay: a 403 names its status and leaves the flag; a 401 revokes.
  hub_->add_route(R"({"method":"GET","path":"/api/panes/p2/shell","status":403})");
  conn = remote::Connection::create(host(false));
  s = ShellSocket::open({"/api/panes/p2/shell?cols=80&rows=24", conn});
  closed.reset();
  read_until(s, "", &closed);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->reason, "the host refused the terminal (403)");
  EXPECT_FALSE(closed->permanent);
  h = host(false);
  h.token = "stale";
  conn = remote::Connection::create(h);
  s = ShellSocket::open({"/api/panes/p2/shell?cols=80&rows=24", conn});
  closed.reset();
  read_until(s, "", &closed);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->reason, kRevokedText);
  EXPECT_TRUE(conn->revoked());
}

// The flag an HTTP answer set decides the text of a socket's failure; only a relayed refusal with
// a success status clears it (a direct one does not).
TEST_F(ShellHub, ASocketFailureAfterARevokingAnswer) {
  struct Case {
    bool direct;
    const char* refusal;
    bool revoked_after;
    const char* reason;
  } cases[] = {
      {true, R"({"path":"/api/panes/p6/shell","status":503})", true, nullptr},
      {true, R"({"path":"/api/panes/p6/shell","status":200,"refuse":true})", true, nullptr},
      {false, R"({"path":"/api/panes/p6/shell","status":503})", true, nullptr},
      {false, R"({"path":"/api/panes/p6/shell","status":204,"refuse":true})", false, "the host refused the terminal (204)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.direct ? "direct " : "relay ") + c.refusal);
    hub_->reset();
    hub_->add_route(R"({"path":"/api/terminals","status":401})");
    hub_->add_route(c.refusal);
    auto conn = remote::Connection::create(host(c.direct));
    EXPECT_EQ(conn->send("GET", "/api/terminals", std::nullopt, std::nullopt)->status, 401);
    ASSERT_TRUE(conn->revoked());
    auto s = ShellSocket::open({"/api/panes/p6/shell?cols=80&rows=24", conn});
    std::optional<shell_event::Closed> closed;
    read_until(s, "", &closed);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(conn->revoked(), c.revoked_after);
    EXPECT_EQ(closed->reason, c.reason ? std::string(c.reason) : std::string(kRevokedText));
    EXPECT_EQ(closed->permanent, c.revoked_after);
  }
}

// A host reached over https is reached over wss: the socket opens with a TLS handshake.
TEST(ShellSocketUrl, HttpsBecomesWss) {
  for (const char* scheme : {"https", "http"}) {
    SCOPED_TRACE(scheme);
    std::mutex m;
    std::string first;
    corvex::test::LoopbackServer peer([&](int fd) {
      char buf[512];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      std::lock_guard lock(m);
      if (n > 0) first.assign(buf, static_cast<size_t>(n));
    });
    remote::Host h;
    h.id = "local";
    h.urls = {std::string(scheme) + "://127.0.0.1:" + std::to_string(peer.port())};
    auto conn = remote::Connection::create(h);
    EXPECT_FALSE(conn->websocket("/api/panes/p1/shell?cols=80&rows=24").ok());
    std::lock_guard lock(m);
    ASSERT_FALSE(first.empty());
    if (std::string(scheme) == "https") {
      EXPECT_EQ(first[0], '\x16') << "a TLS handshake record";
    } else {
      EXPECT_EQ(first.rfind("GET /api/panes/p1/shell?cols=80&rows=24 HTTP/1.1", 0), 0u) << first;
    }
  }
}

TEST_F(ShellHub, ReleasingTheHandleClosesTheRelayedSocket) {
  auto conn = remote::Connection::create(host(false));
  {
    auto s = ShellSocket::open({"/api/panes/p3/shell?cols=80&rows=24", conn});
    read_until(s, "corvex-attach");
    EXPECT_EQ(attached(), 1);
  }
  int n = -1;
  for (int i = 0; i < 100 && (n = attached()) != 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(n, 0);
}

TEST_F(ShellHub, ResumeTravelsInThePath) {
  auto conn = remote::Connection::create(host(true));
  std::string stream, offset;
  {
    auto s = ShellSocket::open({"/api/panes/p4/shell?cols=80&rows=24", conn});
    std::string first = read_until(s, "\x1b\\");
    size_t start = first.find(';'), end = first.find("\x1b\\");
    ASSERT_NE(end, std::string::npos);
    auto header = json::parse(first.substr(start + 1, end - start - 1));
    ASSERT_TRUE(header.ok());
    stream = *header->find("stream")->get_string();
    offset = std::to_string(*header->find("offset")->get_u64());
  }
  auto s = ShellSocket::open({"/api/panes/p4/shell?cols=80&rows=24&resume=" + stream + ":" + offset, conn});
  std::string again = read_until(s, "\x1b\\");
  EXPECT_NE(again.find("\"resumed\":true"), std::string::npos) << again.substr(0, 200);
}

// A direct socket's output reaches the view from the thread that read it: the socket's task does
// not wake between the host and the view. Each echo is awaited before the next key, so only the
// first could still meet the task passing on what came before it.
TEST_F(ShellHub, EchoesSkipTheSocketTask) {
  hub_->reset();
  std::thread::id task;
  auto spawn = [&task](std::function<void()> body) {
    std::thread t(std::move(body));
    task = t.get_id();
    t.detach();
  };
  auto s = ShellSocket::open({"/api/panes/p7/shell?cols=80&rows=24", remote::Connection::create(host(true))}, spawn);
  std::mutex m;
  std::condition_variable told;
  std::vector<std::thread::id> senders;  // of every event, in order
  s.output.set_notify([&] {
    std::lock_guard lock(m);
    senders.push_back(std::this_thread::get_id());
    told.notify_all();
  });
  size_t taken = 0;
  auto take_until = [&](const std::string& want) {
    std::string got;
    while (got.find(want) == std::string::npos) {
      auto e = s.output.recv_for(5s);
      if (!e) return got;
      ++taken;
      if (auto* d = std::get_if<shell_event::Data>(&*e)) got += d->bytes;
    }
    return got;
  };
  ASSERT_NE(take_until("$ ").find("$ "), std::string::npos);
  for (char key : std::string("abc")) {
    SCOPED_TRACE(key);
    s.input.send(std::string(R"({"type":"input","data":")") + key + "\"}");
    ASSERT_NE(take_until(std::string(1, key)).find(key), std::string::npos);
    std::unique_lock lock(m);
    ASSERT_TRUE(told.wait_for(lock, 5s, [&] { return senders.size() >= taken; }));
    if (key != 'a') {
      EXPECT_NE(senders[taken - 1], task);
    }
  }
  s.output.set_notify(nullptr);
}

// Output past what the view may hold untaken waits in the socket and arrives whole and in order
// once the view takes it, whichever thread passes each piece on.
TEST_F(ShellHub, AFloodWaitsForTheViewAndArrivesInOrder) {
  hub_->reset();
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "relay");
    const std::string pane = direct ? "p8" : "p9";
    auto s = ShellSocket::open({"/api/panes/" + pane + "/shell?cols=80&rows=24", remote::Connection::create(host(direct))});
    ASSERT_NE(read_until(s, "$ ").find("$ "), std::string::npos);
    // 12 MiB in 1 MiB messages, three times what the view may have untaken, sent before it reads.
    std::string want;
    for (int chunk = 0; chunk < 12; ++chunk) {
      std::string data, body;
      for (int line = 0; data.size() < (size_t{1} << 20); ++line) {
        std::string n = std::to_string(chunk * 1000000 + line);
        data += n + "\n";
        body += n + "\\n";
      }
      hub_->control("POST", "/__fixture/terminals/output", R"({"key":"panes/)" + pane + R"(","data":")" + body + "\"}");
      want += data;
    }
    std::string got;
    while (got.size() < want.size()) {
      auto e = s.output.recv_for(5s);
      ASSERT_TRUE(e.has_value()) << got.size() << " of " << want.size();
      ASSERT_TRUE(std::holds_alternative<shell_event::Data>(*e));
      got += std::get<shell_event::Data>(*e).bytes;
    }
    EXPECT_TRUE(got == want) << got.size() << " bytes";
  }
}

// Texts sent from several threads at once, each writing what it can itself, reach the host whole
// and each thread's in its order, on both routes, while the host's output comes back.
TEST_F(ShellHub, TextsFromManyThreadsKeepTheirOrder) {
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "relay");
    hub_->reset();
    auto s = ShellSocket::open({"/api/panes/p10/shell?cols=80&rows=24", remote::Connection::create(host(direct))});
    ASSERT_NE(read_until(s, "$ ").find("$ "), std::string::npos);
    constexpr int kThreads = 3, kTexts = 150;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&s, t] {
        for (int i = 0; i < kTexts; ++i)
          s.input.send(R"({"type":"input","data":")" + std::string(1, char('a' + t)) + std::to_string(i) + " \"}");
      });
    }
    for (auto& t : senders) t.join();
    std::vector<int> next(kThreads, 0);
    int seen = 0;
    for (int round = 0; round < 100 && seen < kThreads * kTexts; ++round) {
      while (s.output.recv_for(50ms)) {
      }  // the echoes, taken so that the host's output keeps flowing
      auto v = json::parse(hub_->control("GET", "/__fixture/terminals"));
      ASSERT_TRUE(v.ok());
      next.assign(kThreads, 0);
      seen = 0;
      for (const auto& session : v->as_array()) {
        if (*session.find("key")->get_string() != "panes/p10") continue;
        for (const auto& text : session.find("inputs")->as_array()) {
          auto m = json::parse(*text.get_string());
          ASSERT_TRUE(m.ok()) << *text.get_string();
          std::string data(*m->find("data")->get_string());
          int t = data[0] - 'a';
          ASSERT_TRUE(t >= 0 && t < kThreads) << data;
          EXPECT_EQ(data, std::string(1, char('a' + t)) + std::to_string(next[t]) + " ");
          ++next[t];
          ++seen;
        }
      }
    }
    EXPECT_EQ(seen, kThreads * kTexts);
  }
}
