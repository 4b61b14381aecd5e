// Fuzzes what the relay session does with the relay's messages once the handshake is done. The
// harness plays the host with keys of its own making, so the fuzzer's records are sealed under the
// session's real transport key and reach what lies behind the authentication check: the tunnel's
// framing across messages, the JSON, the messages' fields and their dispatch to the waiters of
// requests and sockets, with their queues' weights.
//
// The input is a list of records: one byte of kind, two of length (little-endian), the bytes.
//   kind % 4 == 0: the bytes sealed with the host's next key: opens whatever they hold;
//   kind % 4 == 1: the same with one bit flipped; kind % 4 == 2: the bytes unsealed;
//   kind % 4 == 3: sealed with a later key, as if a message were lost or replayed out of order.
//   Each but the first must end the session without reaching a waiter.
// A kind with bit 7 set then takes everything the waiters' queues hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/remote/responder.h"
#include "remote/relay.h"

using namespace corvex::remote;

namespace {
// The client's receiving state after a real handshake; the host's sending state is its twin.
const noise::CipherState& transport() {
  static const noise::CipherState state = [] {
    auto host = corvex::test::seq(40);
    auto hs = noise::start_handshake(corvex::test::public_of(host), corvex::test::seq(7));
    auto first = noise::write_first_message(hs, {});
    if (!first) __builtin_trap();
    corvex::test::Responder responder(host, corvex::test::seq(90));
    auto done = noise::read_answer(std::move(hs), responder.answer(*first));
    if (!done) __builtin_trap();
    return done->recv;
  }();
  return state;
}

struct Waiters {
  std::vector<Sender<RelayEvent>> request_senders;  // copies: their weights stay readable
  std::vector<Receiver<RelayEvent>> requests;
  std::vector<Sender<SocketEvent>> socket_senders;
  std::vector<Receiver<SocketEvent>> sockets;

  explicit Waiters(PendingTable& table) {
    for (uint64_t id = 1; id <= 3; ++id) {
      auto [tx, rx] = make_channel<RelayEvent>();
      request_senders.push_back(tx);
      table.waiters.emplace(id, std::move(tx));
      requests.push_back(std::move(rx));
      auto [stx, srx] = make_channel<SocketEvent>();
      socket_senders.push_back(stx);
      table.waiters.emplace(id + 3, std::move(stx));
      sockets.push_back(std::move(srx));
    }
  }

  // Takes everything queued: what is taken weighs what the queue said it held.
  template <typename T>
  static void drain(const Sender<T>& sender, Receiver<T>& receiver) {
    size_t queued = sender.queued_weight();
    size_t taken = 0;
    while (auto e = receiver.try_recv()) taken += event_bytes(*e);
    if (taken != queued || sender.queued_weight() != 0) __builtin_trap();
  }
  void drain_all() {
    for (size_t i = 0; i < requests.size(); ++i) drain(request_senders[i], requests[i]);
    for (size_t i = 0; i < sockets.size(); ++i) drain(socket_senders[i], sockets[i]);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  noise::CipherState client = transport();
  noise::CipherState host = transport();
  PendingTable table;
  Waiters waiters(table);
  std::string rx;

  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t kind = data[at];
    size_t len = data[at + 1] | (size_t{data[at + 2]} << 8);
    at += 3;
    len = std::min(len, size - at);
    std::string_view bytes(reinterpret_cast<const char*>(data) + at, len);
    at += len;

    std::string message;
    const bool honest = kind % 4 == 0;
    if (kind % 4 == 2) {
      message = std::string(bytes);
    } else {
      noise::CipherState sealer = host;
      if (kind % 4 == 3) sealer.n += 1 + (kind >> 2 & 7);
      auto sealed = noise::encrypt(sealer, {}, bytes);
      if (!sealed) __builtin_trap();
      message = std::move(*sealed);
      if (kind % 4 == 1) message[(kind >> 2) % message.size()] ^= static_cast<char>(1 << (kind & 7));
      if (honest) host = sealer;
    }

    const uint64_t before = client.n;
    auto taken = relay::take_message(table, client, rx, message);
    if (!honest && taken) __builtin_trap();  // a message the host did not seal was believed
    if (honest && message.size() <= noise::kMaxMessage && client.n != before + 1) __builtin_trap();
    if (!taken) break;  // the session ends
    for (const auto& reply : *taken) (void)reply.write_json();

    bool woken = false;
    bool full = relay::wait_for_room(table, [&woken] { woken = true; });
    if (kind & 0x80) {
      waiters.drain_all();
      if (full && !woken) __builtin_trap();  // room was made but nobody was told
    }
  }
  relay::fail_all(table, "the relay connection closed");
  waiters.drain_all();
  return 0;
}
