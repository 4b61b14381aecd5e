// Fuzzes what the relay session does with the host's tunnel messages: frames are taken out of any
// stream of bytes and each message is dispatched to the waiters of requests and sockets (bodies in
// base64), never crashing, whatever ids, kinds and bodies arrive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/relay.h"

using namespace corvex::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  PendingTable table;
  std::vector<Receiver<RelayEvent>> requests;
  std::vector<Receiver<SocketEvent>> sockets;
  for (uint64_t id = 0; id < 4; ++id) {
    auto [tx, rx] = make_channel<RelayEvent>();
    table.waiters.emplace(id, std::move(tx));
    requests.push_back(std::move(rx));
    auto [stx, srx] = make_channel<SocketEvent>();
    table.waiters.emplace(id + 4, std::move(stx));
    sockets.push_back(std::move(srx));
  }

  std::string buffer;
  for (size_t i = 0; i < input.size(); i += piece) {
    auto messages = tunnel::decode_frames(buffer, input.substr(i, piece));
    if (!messages) break;
    for (const auto& m : *messages) {
      if (auto reply = relay::dispatch(table, m)) (void)reply->write_json();
    }
  }
  relay::fail_all(table, "the relay connection closed");
  return 0;
}
