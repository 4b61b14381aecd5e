// The relay session against a relay written here with Beast's synchronous server and the test's
// own Noise responder: message sizes on the wire and the session's end on a bad message.
#include "remote/asio.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "hostile.h"
#include "remote/base64.h"
#include "remote/relay.h"
#include "responder.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using namespace corvex::remote;
using namespace std::chrono_literals;

namespace {
class FakeRelay {
 public:
  using Script = std::function<void(websocket::stream<tcp::socket>&, corvex::test::Responder&)>;

  // The acceptor already listens when the thread starts, so a client may connect before accept
  // runs. The thread uses the other members, so it is started in the body, once they are all
  // built. What the script writes for the test must be atomic or be read after the join.
  explicit FakeRelay(Script script)
      : acceptor_(ctx_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), script_(std::move(script)) {
    thread_ = std::thread([this] {
      tcp::socket socket(ctx_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec) return;
      websocket::stream<tcp::socket> ws(std::move(socket));
      ws.accept(ec);
      if (ec) return;
      beast::flat_buffer buf;
      ws.read(buf, ec);
      if (ec) return;
      std::string m1 = beast::buffers_to_string(buf.data());
      // The relay may say things before the host's answer; the client skips them.
      ws.text(true);
      ws.write(boost::asio::buffer(std::string("relay: host connected")), ec);
      ws.ping({}, ec);
      ws.binary(true);
      std::string answer = responder_.answer(m1);
      ws.write(boost::asio::buffer(answer), ec);
      if (ec) return;
      script_(ws, responder_);
    });
  }
  // Joining waits for the script to return, so a script that waits for the client needs the
  // session released first. A relay declared before its session gets that order, since locals are
  // destroyed in reverse.
  ~FakeRelay() {
    beast::error_code ec;
    acceptor_.close(ec);
    thread_.join();
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  HostKey key() const { return corvex::test::public_of(responder_.s); }

 private:
  boost::asio::io_context ctx_;
  tcp::acceptor acceptor_;
  corvex::test::Responder responder_{corvex::test::seq(40), corvex::test::seq(90)};
  Script script_;
  std::thread thread_;
};

// Reads one binary message; empty when the connection ended.
std::string read_binary(websocket::stream<tcp::socket>& ws) {
  beast::flat_buffer buf;
  beast::error_code ec;
  ws.read(buf, ec);
  // Empty cannot be mistaken for a sealed message, which has at least its 16-byte tag.
  if (ec) return {};
  return beast::buffers_to_string(buf.data());
}
}  // namespace

TEST(RelayWire, FramesAreCutAtTheLargestPlaintext) {
  std::vector<size_t> sizes;
  std::string plain_joined;
  std::atomic<int> seen{0};
  auto relay = std::make_unique<FakeRelay>([&](websocket::stream<tcp::socket>& ws, corvex::test::Responder& r) {
    for (int i = 0; i < 3; ++i) {
      std::string m = read_binary(ws);
      if (m.empty()) return;
      sizes.push_back(m.size());
      std::string plain;
      if (!r.open_next(m, plain)) return;
      plain_joined += plain;
      // Raised last, after both results of this message are stored.
      ++seen;
    }
  });
  auto s = relay::connect(relay->url(), "h", relay->key(), 5s);
  ASSERT_TRUE(s.ok()) << s.error().message;
  // A ws-msg frame is 4 + 31 bytes of JSON around its text.
  ASSERT_TRUE(s->send(TunnelMessage::ws_text(1, std::string(65519 - 35, 'a'))).ok());
  ASSERT_TRUE(s->send(TunnelMessage::ws_text(2, std::string(65520 - 35, 'b'))).ok());
  for (int i = 0; i < 200 && seen < 3; ++i) std::this_thread::sleep_for(10ms);
  relay.reset();  // joins the relay's thread before its results are read
  // Sealing adds a 16-byte tag. The first frame is 65519 bytes and fills one message, 65519 + 16 =
  // 65535. The second is 65520, so its last byte travels alone, 1 + 16 = 17.
  EXPECT_EQ(sizes, (std::vector<size_t>{65535, 65535, 17}));
  std::string buf;
  // The second frame is spread over two messages, so it decodes only from the joined plaintext.
  auto messages = tunnel::decode_frames(buf, plain_joined);
  ASSERT_TRUE(messages.ok());
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ((*messages)[1].data->size(), 65520u - 35);
}

TEST(RelayWire, AnOversizedMessageEndsTheSession) {
  FakeRelay relay([&](websocket::stream<tcp::socket>& ws, corvex::test::Responder&) {
    read_binary(ws);  // the request
    beast::error_code ec;
    // One byte above the 65535 that a message may have. The request was read first, so a call is
    // pending when the session ends.
    ws.write(boost::asio::buffer(std::string(65536, 'x')), ec);
    read_binary(ws);  // until the client goes
  });
  auto s = relay::connect(relay.url(), "h", relay.key(), 5s);
  ASSERT_TRUE(s.ok()) << s.error().message;
  auto a = relay::collect_response(*s, "GET", "/api/x", {}, std::nullopt, 5s);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().message, "the relay connection closed");
  EXPECT_TRUE(s->is_closed());
}

TEST(RelayWire, ReleasingTheLastHandleClosesTheSession) {
  std::atomic<bool> closed{false};
  FakeRelay relay([&](websocket::stream<tcp::socket>& ws, corvex::test::Responder&) {
    beast::flat_buffer buf;
    beast::error_code ec;
    ws.read(buf, ec);
    // True only when a close frame arrived; a connection that was merely dropped gives another
    // error.
    closed = ec == websocket::error::closed;
  });
  {
    auto s = relay::connect(relay.url(), "h", relay.key(), 5s);
    ASSERT_TRUE(s.ok()) << s.error().message;
  }
  for (int i = 0; i < 200 && !closed; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(closed);
}

// A host message the session cannot trust ends the session, even when it is sealed with the right
// keys: the well-formed answer beside each shows that only the fault decides.
TEST(RelayWire, AnUntrustworthyHostMessageEndsTheSession) {
  // The answer to the client's first request: a frame of `total` plaintext bytes.
  auto answer_frame = [](std::uint64_t id, std::size_t total) {
    TunnelMessage res;
    res.kind = TunnelMessage::Kind::Res;
    res.id = id;
    res.status = 200;
    res.body = "";
    // The size with an empty body, length prefix included, is the fixed cost; the body fills the
    // rest.
    const std::size_t empty = res.write_json()->size();
    res.body = std::string(total - empty, 'A');  // base64 of zero bytes, padded out
    // Base64 comes in groups of four, so the body is cut to a multiple of four and up to 3 spaces
    // make good the loss.
    res.body->resize(res.body->size() / 4 * 4);
    std::string frame = *res.write_json();
    frame.insert(frame.size() - 1, std::string(total - frame.size(), ' '));  // white space before '}'
    // The prefix is big-endian and does not count itself. It is rewritten because the spaces
    // lengthened the JSON: a total of 65519 gives 65515, the bytes 0, 0, 255, 235.
    const std::uint32_t n = static_cast<std::uint32_t>(frame.size() - 4);
    frame[0] = char(n >> 24), frame[1] = char(n >> 16), frame[2] = char(n >> 8), frame[3] = char(n);
    return frame;
  };
  struct Case {
    const char* name;
    std::function<std::string(corvex::test::Responder&, std::uint64_t)> message;
    bool session_survives;
  };
  // The sizes at the limit differ by one byte: 65519 + 16 is 65535 and survives, 65520 + 16 is
  // 65536 and does not. The last case gives its length, 9, because the text starts with zero
  // bytes; its prefix of 5 matches the five letters, which are not JSON.
  const Case cases[] = {
      {"well-formed", [&](auto& r, auto id) { return r.seal_next(answer_frame(id, 1000)); }, true},
      {"largest well-formed", [&](auto& r, auto id) { return r.seal_next(answer_frame(id, 65519)); }, true},
      {"over 65,535 bytes though well sealed and framed",
       [&](auto& r, auto id) { return r.seal_next(answer_frame(id, 65520)); }, false},
      {"does not decrypt",
       [&](auto& r, auto id) {
         std::string m = r.seal_next(answer_frame(id, 1000));
         m[10] ^= 1;
         return m;
       },
       false},
      {"decrypts but does not frame",
       [&](auto& r, auto) { return r.seal_next(std::string("\0\0\0\5hello", 9)); }, false},
  };
  for (const Case& c : cases) {
    // Each case has its own relay, since a bad message ends the session and the counters on both
    // sides must start afresh.
    FakeRelay relay([&](websocket::stream<tcp::socket>& ws, corvex::test::Responder& r) {
      std::string request = read_binary(ws);
      std::string plain, buffer;
      if (request.empty() || !r.open_next(request, plain)) return;
      auto messages = tunnel::decode_frames(buffer, plain);
      if (!messages.ok() || messages->empty()) return;
      std::string m = c.message(r, messages->front().id);
      beast::error_code ec;
      ws.binary(true);
      ws.write(boost::asio::buffer(m), ec);
      // The relay does not hang up first, so a closed session is the client's own doing, and a
      // surviving one is not cut off by the script returning.
      read_binary(ws);  // until the client goes
    });
    auto s = relay::connect(relay.url(), "h", relay.key(), 5s);
    ASSERT_TRUE(s.ok()) << s.error().message;
    auto a = relay::collect_response(*s, "GET", "/api/x", {}, std::nullopt, 5s);
    if (c.session_survives) {
      ASSERT_TRUE(a.ok()) << c.name << ": " << a.error().message;
      EXPECT_EQ(a->status, 200) << c.name;
      EXPECT_FALSE(s->is_closed()) << c.name;
    } else {
      ASSERT_FALSE(a.ok()) << c.name;
      EXPECT_EQ(a.error().message, "the relay connection closed") << c.name;
      EXPECT_TRUE(s->is_closed()) << c.name;
    }
  }
}

// The host floods a relayed terminal that its reader does not take: the session stops reading
// from the relay while the terminal's queue is full, and reads on, in order, once it is taken.
TEST(RelayWire, AFloodedSocketPausesTheSession) {
  // Counts sealed bytes whose write has returned, so it stands still while a write is blocked.
  std::atomic<size_t> sent{0};
  auto relay = std::make_unique<FakeRelay>([&](websocket::stream<tcp::socket>& ws, corvex::test::Responder& r) {
    std::string plain, buffer;
    std::string open = read_binary(ws);
    if (open.empty() || !r.open_next(open, plain)) return;
    auto messages = tunnel::decode_frames(buffer, plain);
    if (!messages.ok() || messages->empty()) return;
    const uint64_t id = messages->front().id;
    TunnelMessage opened;
    opened.kind = TunnelMessage::Kind::WsOpened;
    opened.id = id;
    ws.binary(true);
    beast::error_code ec;
    ws.write(boost::asio::buffer(r.seal_next(*opened.write_json())), ec);
    // Ends only when a write fails. While the client does not read, the socket buffers fill and
    // the blocking write holds the loop.
    for (uint64_t n = 0; !ec; ++n) {
      // The running number in the first 8 bytes lets the reader check the order. 32768 bytes
      // become 43692 in base64, so each frame still fits one message.
      std::string payload(32768, '.');
      std::memcpy(payload.data(), &n, sizeof n);
      TunnelMessage m;
      m.kind = TunnelMessage::Kind::WsMsg;
      m.id = id;
      m.b64 = base64::encode(payload);
      std::string sealed = r.seal_next(*m.write_json());
      ws.write(boost::asio::buffer(sealed), ec);
      sent += sealed.size();
    }
  });
  auto s = relay::connect(relay->url(), "h", relay->key(), 5s);
  ASSERT_TRUE(s.ok()) << s.error().message;
  auto socket = relay::open_socket(*s, "/api/panes/p/shell", {});
  ASSERT_TRUE(socket.ok());
  auto first = socket->events().recv_for(5s);
  ASSERT_TRUE(first && std::holds_alternative<socket_event::Opened>(*first));

  corvex::test::reset_peak_memory();
  std::this_thread::sleep_for(1500ms);  // the terminal's reader is busy
  const size_t paused = sent;
  std::this_thread::sleep_for(500ms);
  // An unchanged count after another half second shows the relay's write is held up, not just
  // slow.
  EXPECT_EQ(sent, paused);
  EXPECT_LT(paused, size_t{64} << 20);
  EXPECT_LT(corvex::test::peak_memory_mib(), 300u);

  uint64_t next = 0;
  size_t taken = 0;
  // `taken` counts decoded bytes and `paused` the larger sealed ones, so three times `paused` is
  // more than had been sent at the pause: the rest must come from reading that resumed.
  while (taken < 3 * paused) {
    auto event = socket->events().recv_for(5s);
    ASSERT_TRUE(event);
    auto* bytes = std::get_if<socket_event::Binary>(&*event);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->bytes.size(), 32768u);
    uint64_t n;
    std::memcpy(&n, bytes->bytes.data(), sizeof n);
    // The numbers rise by one from 0, so a lost, repeated or reordered message fails here.
    ASSERT_EQ(n, next++);
    taken += bytes->bytes.size();
  }
  EXPECT_GT(sent, paused);
  // Both handles go before the relay does: its loop ends only on a failed write, and joining its
  // thread earlier would wait on a blocked one.
  socket = corvex::fail("released");
  s = corvex::fail("released");  // the session closes, and the relay's writes fail
  relay.reset();
}
