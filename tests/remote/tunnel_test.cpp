#include <gtest/gtest.h>

#include "remote/relay.h"
#include "remote/tunnel.h"

using namespace corvex::remote;
using Kind = TunnelMessage::Kind;

namespace {
std::string frame(std::string_view json) {
  std::string out(4, '\0');
  uint32_t n = static_cast<uint32_t>(json.size());
  out[0] = static_cast<char>(n >> 24);
  out[1] = static_cast<char>(n >> 16);
  out[2] = static_cast<char>(n >> 8);
  out[3] = static_cast<char>(n);
  return out + std::string(json);
}
std::string json_of(const TunnelMessage& m) { return m.write_json()->substr(4); }
}  // namespace

TEST(TunnelEncode, ExactText) {
  EXPECT_EQ(json_of(TunnelMessage::req(3, "POST", "/api/x", {{"content-type", "a"}, {"accept", "b"}, {"authorization", "c"}}, {})),
            R"({"t":"req","id":3,"method":"POST","path":"/api/x","headers":{"accept":"b","authorization":"c","content-type":"a"}})");
  EXPECT_EQ(json_of(TunnelMessage::ws_close(7, 1000)), R"({"t":"ws-close","id":7,"code":1000})");
  EXPECT_EQ(json_of(TunnelMessage::ws_text(2, "a\"b")), R"({"t":"ws-msg","id":2,"data":"a\"b"})");
  auto f = *TunnelMessage::req_cancel(1).write_json();
  EXPECT_EQ(f.substr(0, 4), std::string("\0\0\0\x19", 4));

  TunnelMessage big = TunnelMessage::ws_text(1, std::string(kMaxTunnelMessage, 'x'));
  EXPECT_EQ(big.write_json().error().message, "a tunnel message is at most 16 MiB");
}

TEST(TunnelDecode, FramingAcrossPieces) {
  std::string stream = frame(R"({"t":"res","id":1,"status":200})") + frame(R"({"t":"res-end","id":1})") +
                       frame(R"({"t":"ws-opened","id":2})");
  // One byte at a time: each message comes out exactly once, when its last byte arrives.
  std::string buf;
  std::vector<TunnelMessage> got;
  for (size_t i = 0; i < stream.size(); ++i) {
    auto r = tunnel::decode_frames(buf, stream.substr(i, 1));
    ASSERT_TRUE(r.ok());
    for (auto& m : *r) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Kind::Res);
  EXPECT_EQ(got[1].kind, Kind::ResEnd);
  EXPECT_EQ(got[2].kind, Kind::WsOpened);
  EXPECT_TRUE(buf.empty());

  // All at once, with the first 2 bytes of a further prefix kept for later.
  buf.clear();
  std::string next = frame(R"({"t":"ws-opened","id":9})");
  auto r = tunnel::decode_frames(buf, stream + next.substr(0, 2));
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ(buf.size(), 2u);
  r = tunnel::decode_frames(buf, next.substr(2));
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].id, 9u);
}

TEST(TunnelDecode, Limits) {
  std::string buf;
  std::string at_limit(4, '\0');
  at_limit[0] = 1;  // 16,777,216
  EXPECT_TRUE(tunnel::decode_frames(buf, at_limit).ok());  // waits for the body
  buf.clear();
  std::string over = at_limit;
  over[3] = 1;
  EXPECT_EQ(tunnel::decode_frames(buf, over).error().message, "the host sent a tunnel message over 16 MiB");

  std::string body = R"({"t":"ws-msg","id":1,"data":")";
  body += std::string(kMaxTunnelMessage - body.size() - 2, 'a') + "\"}";
  buf.clear();
  auto r = tunnel::decode_frames(buf, frame(body));
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].data->size(), kMaxTunnelMessage - 31);

  buf.clear();
  EXPECT_FALSE(tunnel::decode_frames(buf, frame("")).ok());
  buf.clear();
  EXPECT_TRUE(tunnel::decode_frames(buf, frame("{\"t\":\"ws-opened\",\"id\":1} \n\t")).ok());
  buf.clear();
  auto bad = tunnel::decode_frames(buf, frame(R"({"t":"res-end","id":1})") + frame("{\"t\":\"ws-opened\",\"id\":1} x"));
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(buf.empty());  // nothing consumed on a failure
}

TEST(TunnelDecode, ReadingRules) {
  std::string stream = frame(R"({"t":"nope","id":1})") + frame(R"({"id":1})") + frame(R"({"t":"res-end","id":"1"})") +
                       frame(R"({"t":"res-end","id":-1})") + frame(R"({"t":"ws-open","id":1,"path":"/"})") +
                       frame(R"({"t":"ws-error","id":1,"status":70000})") +
                       frame(R"({"t":"res-end","id":5,"id":6})") +
                       frame(R"({"t":"res","id":2,"status":404,"stream":null,"extra":[1]})") +
                       frame(R"({"id":3,"t":"res","status":200,"headers":{"Content-Type":"text/x","n":1},"body":"aGk=","stream":true})") +
                       frame(R"({"t":"ws-close","id":4})") +
                       frame(R"({"t":"req","id":8,"method":"GET","path":"/","headers":{"a":1}})");
  std::string buf;
  auto r = tunnel::decode_frames(buf, stream);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0].kind, Kind::ResEnd);
  EXPECT_EQ((*r)[0].id, 6u);
  EXPECT_EQ((*r)[1].kind, Kind::Res);
  EXPECT_FALSE((*r)[1].stream.has_value());
  EXPECT_TRUE((*r)[1].answer_headers.empty());
  EXPECT_EQ((*r)[2].answer_headers.size(), 2u);
  EXPECT_EQ(*(*r)[2].body, "aGk=");
  EXPECT_EQ((*r)[2].stream, std::optional<bool>(true));
  EXPECT_EQ((*r)[3].kind, Kind::WsClose);
  EXPECT_FALSE((*r)[3].code.has_value());
  // A message survives its own encoding.
  auto again = tunnel::decode_frames(buf, *(*r)[2].write_json());
  EXPECT_EQ(json_of((*again)[0]), json_of((*r)[2]));
}

namespace {
TunnelMessage res(uint64_t id, uint16_t status, std::optional<std::string> body, bool stream) {
  TunnelMessage m;
  m.kind = Kind::Res;
  m.id = id;
  m.status = status;
  m.body = std::move(body);
  if (stream) m.stream = true;
  m.answer_headers.emplace_back("Content-Type", json::Value("text/plain"));
  return m;
}
TunnelMessage simple(Kind kind, uint64_t id) {
  TunnelMessage m;
  m.kind = kind;
  m.id = id;
  return m;
}
}  // namespace

TEST(RelayDispatch, Requests) {
  PendingTable table;
  auto [tx, rx] = make_channel<RelayEvent>();
  table.waiters.emplace(1, tx);
  tx.reset();
  EXPECT_FALSE(relay::dispatch(table, res(1, 200, "aGk=", true)).has_value());
  auto head = std::get<relay_event::Head>(*rx.try_recv());
  EXPECT_EQ(head.body, "hi");
  EXPECT_EQ(head.content_type, "text/plain");
  EXPECT_TRUE(head.streamed);
  TunnelMessage body = simple(Kind::ResBody, 1);
  body.b64 = "eA==";
  relay::dispatch(table, body);
  EXPECT_EQ(std::get<relay_event::Chunk>(*rx.try_recv()).bytes, "x");
  // Bad base64 ends the answer with an error instead of passing on empty bytes.
  body.b64 = "e!==";
  auto reply = relay::dispatch(table, body);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->kind, Kind::ReqCancel);
  EXPECT_EQ(*std::get<relay_event::End>(*rx.try_recv()).error, "the host sent an answer that is not valid base64");
  EXPECT_TRUE(table.waiters.empty());

  // A streamed head for a receiver that is gone: cancel and forget; not streamed: just forget.
  {
    auto [tx2, rx2] = make_channel<RelayEvent>();
    table.waiters.emplace(2, std::move(tx2));
    rx2.reset();
    auto r = relay::dispatch(table, res(2, 200, {}, true));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind, Kind::ReqCancel);
    EXPECT_TRUE(table.waiters.empty());
  }
  {
    auto [tx3, rx3] = make_channel<RelayEvent>();
    table.waiters.emplace(3, std::move(tx3));
    rx3.reset();
    EXPECT_FALSE(relay::dispatch(table, res(3, 200, {}, false)).has_value());
    EXPECT_TRUE(table.waiters.empty());
  }
  EXPECT_FALSE(relay::dispatch(table, simple(Kind::ResEnd, 99)).has_value());  // unknown id

  // A head whose body does not decode ends the answer too; only a streamed one is cancelled.
  for (bool streamed : {false, true}) {
    auto [tx4, rx4] = make_channel<RelayEvent>();
    table.waiters.emplace(4, std::move(tx4));
    auto r = relay::dispatch(table, res(4, 200, "not base64!", streamed));
    EXPECT_EQ(r.has_value(), streamed);
    EXPECT_EQ(*std::get<relay_event::End>(*rx4.try_recv()).error, "the host sent an answer that is not valid base64");
    EXPECT_TRUE(table.waiters.empty());
  }
}

TEST(RelayDispatch, Sockets) {
  PendingTable table;
  auto [tx, rx] = make_channel<SocketEvent>();
  table.waiters.emplace(5, std::move(tx));
  relay::dispatch(table, simple(Kind::WsOpened, 5));
  EXPECT_TRUE(std::holds_alternative<socket_event::Opened>(*rx.try_recv()));
  TunnelMessage msg = simple(Kind::WsMsg, 5);
  msg.b64 = "AAE=";
  relay::dispatch(table, msg);
  EXPECT_EQ(std::get<socket_event::Binary>(*rx.try_recv()).bytes, std::string("\0\1", 2));
  msg.data = "text wins";
  relay::dispatch(table, msg);
  EXPECT_EQ(std::get<socket_event::Text>(*rx.try_recv()).text, "text wins");
  relay::dispatch(table, simple(Kind::WsClose, 5));
  auto closed = std::get<socket_event::Closed>(*rx.try_recv());
  EXPECT_EQ(closed.code, 1005);
  EXPECT_EQ(closed.reason, "");
  EXPECT_TRUE(table.waiters.empty());

  // Binary bytes that do not decode close the socket rather than reach the terminal emptied.
  {
    auto [txb, rxb] = make_channel<SocketEvent>();
    table.waiters.emplace(9, std::move(txb));
    TunnelMessage bad = simple(Kind::WsMsg, 9);
    bad.b64 = "A";
    auto reply = relay::dispatch(table, bad);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(json_of(*reply), R"({"t":"ws-close","id":9,"code":1007})");
    auto c = std::get<socket_event::Closed>(*rxb.try_recv());
    EXPECT_EQ(c.code, 1007);
    EXPECT_EQ(c.reason, "the host sent a message that is not valid base64");
    EXPECT_TRUE(table.waiters.empty());
  }

  // A receiver that is gone gets ws-close 1000 once; a second message is ignored.
  auto [tx2, rx2] = make_channel<SocketEvent>();
  table.waiters.emplace(6, std::move(tx2));
  rx2.reset();
  TunnelMessage text = TunnelMessage::ws_text(6, "x");
  auto reply = relay::dispatch(table, text);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(json_of(*reply), R"({"t":"ws-close","id":6,"code":1000})");
  EXPECT_FALSE(relay::dispatch(table, text).has_value());

  // The end of the session reaches every waiter.
  auto [tx3, rx3] = make_channel<SocketEvent>();
  auto [tx4, rx4] = make_channel<RelayEvent>();
  table.waiters.emplace(7, std::move(tx3));
  table.waiters.emplace(8, std::move(tx4));
  relay::fail_all(table, "the relay connection closed");
  EXPECT_TRUE(table.closed);
  EXPECT_EQ(std::get<socket_event::Closed>(*rx3.recv()).code, 1006);
  EXPECT_EQ(*std::get<relay_event::End>(*rx4.recv()).error, "the relay connection closed");
  EXPECT_FALSE(rx4.recv().has_value());  // and the channel ends
}
