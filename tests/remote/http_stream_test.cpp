/*
 * Checks the streaming HTTP/1.1 client at two levels. The reader tests push literal answers
 * through an AnswerReader without a socket, so they control where the bytes are split and when the
 * connection closes. The request tests run http_stream::request against a LoopbackServer whose
 * handler decides what arrives and when. A 200 body goes to the sink piece by piece, while a 404
 * or 500 comes back as a HubAnswer that holds its body up to a bound.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loopback.h"
#include "remote/http_stream.h"

using namespace corvex::remote;
using namespace std::chrono_literals;
using corvex::test::LoopbackServer;

namespace {
// What one reader run leaves behind: the bytes given to the sink, the statuses in the order
// reported, and the outcome. The result starts as an error, so a run that never sets it cannot
// pass for finished.
struct Fed {
  std::string body;
  std::vector<uint16_t> statuses;
  StreamResult result = corvex::fail("not finished");
};

// Feeds a whole answer to the reader in pieces of `piece` bytes, then closes.
Fed feed_answer(std::string_view answer, size_t piece, bool close = true) {
  // `piece` must be above zero, or the loop below never advances. Feeding stops at the first error
  // or as soon as the reader is done, so later pieces are not offered.
  Fed f;
  http_stream::AnswerReader reader([&](uint16_t s) { f.statuses.push_back(s); },
                                   [&](std::string_view p) {
                                     f.body.append(p);
                                     return corvex::ok();
                                   });
  for (size_t i = 0; i < answer.size(); i += piece) {
    auto r = reader.feed(answer.substr(i, piece));
    if (!r) {
      f.result = r.take_error();
      return f;
    }
    if (reader.done()) {
      // The answer ended by its own framing, so finish is told that the connection did not close.
      f.result = reader.finish(false);
      return f;
    }
  }
  // A close completes a body without a usable length but cuts short one that has a length or
  // chunks; finish(true) tells these apart. With `close` false, reaching this point gives "still
  // open", which cannot be mistaken for an error of the reader.
  f.result = close ? reader.finish(true) : corvex::fail("still open");
  return f;
}
}  // namespace

// The authority keeps the port and the IPv6 brackets, while host drops the brackets. A missing
// port becomes 80, and trailing slashes are removed from the base path, so "/x//" gives "/x" and a
// bare "/" gives an empty base.
TEST(HttpStreamAddress, Parsing) {
  struct Case {
    const char* url;
    const char* authority;
    const char* base;
    const char* host;
    const char* port;
  } cases[] = {
      {"http://h", "h", "", "h", "80"},
      {"http://h/", "h", "", "h", "80"},
      {"http://h:81/hub/", "h:81", "/hub", "h", "81"},
      {"http://[::1]", "[::1]", "", "::1", "80"},
      {"http://[::1]:4780/x//", "[::1]:4780", "/x", "::1", "4780"},
  };
  for (const auto& c : cases) {
    auto a = http_stream::parse_address(c.url);
    ASSERT_TRUE(a.ok()) << c.url;
    EXPECT_EQ(a->authority, c.authority);
    EXPECT_EQ(a->base_path, c.base);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
  }
  EXPECT_EQ(http_stream::parse_address("https://h").error().message, "not an http:// address: https://h");
}

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Chunked coding wins over Content-Length, and a length that is not a number lets the body run to
// the close. The limits include line ends: "5;" plus kMaxChunkLine - 3 letters plus the newline is
// exactly kMaxChunkLine and passes, while one more letter fails. The trailer adds up alike, with
// its closing blank line: 3 + (kMaxTrailer - 6) + 3 = kMaxTrailer.
TEST(HttpStreamReader, Bodies) {
  struct Case {
    std::string answer;
    std::string body;
    bool finished;  // else a HubAnswer or an error
    std::string error;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "hello", true, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", true, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: nope\r\n\r\nall of it", "all of it", true, ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 3\r\n\r\n"
       "5;ext=1\r\nhello\r\n0\r\nTrailer: x\r\n\r\nignored",
       "hello", true, ""},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz\r\n", "", false, "a bad chunk size: \"zz\""},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n+A\r\n0123456789\r\n0\r\n\r\n", "0123456789", true, ""},
      // Cut short: a download must not pass for complete.
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", "half", false,
       "the host closed the connection before the end of its answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "hello", false,
       "the host closed the connection before the end of its answer"},
      {"HTTP/1.1 200 OK\r\nContent", "", false, "the host closed the connection before answering"},
      {"garbage\r\n\r\n", "", false, "not an HTTP answer: garbage"},
      {"HTTP/1.1 70000 Big\r\n\r\n", "", false, "not an HTTP answer: HTTP/1.1 70000 Big"},
      // A chunk size line and a trailer have their limits.
      {kChunked + "5;" + std::string(http_stream::kMaxChunkLine - 3, 'e') + "\n" + "hello\r\n0\r\n\r\n", "hello", true, ""},
      {kChunked + "5;" + std::string(http_stream::kMaxChunkLine - 2, 'e') + "\n", "", false,
       "the host's chunk size line has no end"},
      {kChunked + "0\r\nX: " + std::string(http_stream::kMaxTrailer - 6, 't') + "\r\n\n", "", true, ""},
      {kChunked + "0\r\nX: " + std::string(http_stream::kMaxTrailer - 5, 't') + "\r\n\n", "", false,
       "the host's answer has no end to its trailer"},
  };
  for (const auto& c : cases) {
    // Pieces of one and three bytes cut headers, size lines and CRLF pairs across calls, so the
    // reader has to carry its state between feeds and reach the same outcome as from a single
    // piece.
    for (size_t piece : {c.answer.size(), size_t{1}, size_t{3}}) {
      auto f = feed_answer(c.answer, piece);
      if (c.error.empty()) {
        EXPECT_TRUE(is_finished(f.result)) << c.answer.substr(0, 80) << (f.result ? "" : f.result.error().message);
        EXPECT_EQ(f.body, c.body) << c.answer.substr(0, 80);
      } else {
        ASSERT_FALSE(f.result.ok()) << c.answer.substr(0, 80);
        EXPECT_EQ(f.result.error().message, c.error);
      }
    }
  }
}

// The status callback fires for a 404 too, but the body goes into the HubAnswer and the sink sees
// none of it.
TEST(HttpStreamReader, NonSuccessIsCollected) {
  auto f = feed_answer("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n\r\nnot found", 2);
  ASSERT_TRUE(f.result.ok());
  auto& answer = std::get<HubAnswer>(*f.result);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body, "not found");
  EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
  EXPECT_TRUE(f.body.empty());
  EXPECT_EQ(f.statuses, std::vector<uint16_t>{404});
}

// A non-success body is kept as far as its bound and the reader is then done, however much the
// host announced; a sink's error ends the reading.
TEST(HttpStreamReader, ErrorBodyBoundAndSinkErrors) {
  // The first length ends the body by Content-Length just under the bound, the second meets both
  // at once, and the third can only end through the bound.
  for (size_t length : {kMaxErrorBody - 1, kMaxErrorBody, kMaxAnswerBody * 2}) {
    std::string head = "HTTP/1.1 500 Oops\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    // Neither callback is needed here: a null status callback is accepted, and a non-success body
    // never reaches the sink.
    http_stream::AnswerReader reader(nullptr, nullptr);
    corvex::Result<void> r = reader.feed(head);
    const std::string block(4096, 'b');
    size_t fed = 0;
    // `fed` grows by whole blocks even when the last piece is shorter, so it can end above
    // `length`; the check on `fed` below leaves a block of room for that.
    for (; r.ok() && !reader.done() && fed < length; fed += block.size())
      r = reader.feed(std::string_view(block).substr(0, std::min(block.size(), length - fed)));
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_TRUE(reader.done()) << length;
    EXPECT_LE(fed, std::max(length, kMaxErrorBody + block.size())) << length;
    auto done = reader.finish(false);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(std::get<HubAnswer>(*done).body.size(), std::min(length, kMaxErrorBody)) << length;
  }

  int pieces = 0;
  http_stream::AnswerReader reader(nullptr, [&](std::string_view) -> corvex::Result<void> {
    // The error on the second chunk must come out of feed unchanged, and the third chunk, already
    // in the same piece, must not reach the sink.
    if (++pieces == 2) return corvex::fail("the sink is full");
    return corvex::ok();
  });
  auto r = reader.feed(kChunked + "1\r\na\r\n1\r\nb\r\n1\r\nc\r\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "the sink is full");
  EXPECT_EQ(pieces, 2);
}

TEST(HttpStreamReader, HeadWithoutEnd) {
  std::string head = "HTTP/1.1 200 OK\r\n" + std::string(70'000, 'x');
  // The connection stays open, so the error has to come from the reader's own limit on the head
  // and not from a close.
  auto f = feed_answer(head, 4096, false);
  EXPECT_EQ(f.result.error().message, "the host's answer has no end to its headers");
}

TEST(HttpStreamRequest, OverLoopback) {
  std::string seen;
  LoopbackServer server([&](int fd) {
    seen = LoopbackServer::read_request(fd);
    // The pause after the first chunk makes the client deliver "abc" while the answer is still
    // incomplete.
    LoopbackServer::send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    std::this_thread::sleep_for(30ms);
    LoopbackServer::send_all(fd, "2\r\nde\r\n0\r\n\r\n");
  });
  std::string body;
  std::vector<std::string> pieces;
  http_stream::Request req;
  // The trailing slash is dropped before the path is appended, which gives /hub/api/events in the
  // request line.
  req.base_url = server.url() + "/hub/";
  req.method = "POST";
  req.path = "/api/events";
  req.headers = {{"accept", "text/event-stream"}, {"content-type", "application/json"}};
  req.body = "{}";
  req.sink = [&](std::string_view p) {
    pieces.emplace_back(p);
    return corvex::ok();
  };
  auto r = http_stream::request(req);
  ASSERT_TRUE(is_finished(r)) << (r ? "" : r.error().message);
  EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "de"}));
  EXPECT_EQ(seen, "POST /hub/api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nConnection: close\r\naccept: text/event-stream\r\ncontent-type: application/json\r\n"
                      "Content-Length: 2\r\n\r\n{}");
}

TEST(HttpStreamRequest, IdleLimitAndStop) {
  // Keeps the handler from returning, since the server closing the connection would end this
  // length-less answer as complete instead of leaving it silent.
  std::atomic<bool> release{false};
  LoopbackServer server([&](int fd) {
    LoopbackServer::read_request(fd);
    LoopbackServer::send_all(fd, "HTTP/1.1 200 OK\r\n\r\n");
    // One byte after a while restarts the idle count; then silence.
    std::this_thread::sleep_for(60ms);
    LoopbackServer::send_all(fd, "x");
    while (!release) std::this_thread::sleep_for(5ms);
  });
  http_stream::Request req;
  req.base_url = server.url();
  req.method = "GET";
  req.path = "/api/events";
  req.poll = 10ms;
  req.idle_limit = 100ms;
  std::string body;
  req.sink = [&](std::string_view p) {
    body.append(p);
    return corvex::ok();
  };
  auto start = std::chrono::steady_clock::now();
  auto r = http_stream::request(req);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "the host stopped answering");
  EXPECT_EQ(body, "x");
  // A limit counted from the start would fire at about 100 ms; restarted by the byte it fires at
  // about 160 ms, and 150 ms leaves some slack.
  EXPECT_GE(took, 150ms);  // 60 ms then a fresh 100 ms of silence

  std::atomic<int> polls{0};
  req.idle_limit = 10s;
  // The sixth call asks to stop. The idle limit is now 10 s, so ending within a second shows that
  // stop did it, and a requested stop counts as finished, not as an error.
  req.stop = [&] { return ++polls > 5; };
  start = std::chrono::steady_clock::now();
  r = http_stream::request(req);
  EXPECT_TRUE(is_finished(r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  release = true;
}

TEST(HttpStreamRequest, ConnectFailures) {
  http_stream::Request req;
  req.method = "GET";
  req.path = "/";
  int port;
  {
    // The server lives only long enough to obtain a port number; once it is gone nothing listens
    // there and the connection is refused.
    LoopbackServer s([](int) {});
    port = s.port();
  }
  req.base_url = "http://127.0.0.1:" + std::to_string(port);
  auto r = http_stream::request(req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Connection refused");
  // The .invalid domain is reserved and never resolves, so this reaches the lookup failure, whose
  // message names the host.
  req.base_url = "http://no-such-host.invalid";
  r = http_stream::request(req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "no-such-host.invalid has no address");
}
