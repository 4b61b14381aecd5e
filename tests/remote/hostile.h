#pragma once
// Hostile peers for the readers that face a hub: an HTTP answer that never ends, and a WebSocket
// peer written on raw sockets so that it can break the protocol on purpose. Also the process's
// peak resident memory, which the tests bound through each hostile case.

#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "loopback.h"
#include "remote/base64.h"

namespace corvex::test {

// Starts a fresh peak: the kernel then measures from the present resident size.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory since the last reset, in MiB.
inline size_t peak_memory_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) / 1024;
  }
  return 0;
}

// Sends `start`, then `unit` again and again until the client goes (or `limit` bytes, so that a
// client that never stops cannot hold the test forever). Counts what it sent.
struct Flood {
  std::string start;
  std::string unit;
  size_t limit = size_t{2} << 30;
  std::atomic<size_t>* sent = nullptr;

  void operator()(int fd) const {
    LoopbackServer::read_request(fd);
    LoopbackServer::send_all(fd, start);
    std::string block;
    while (block.size() < 65536) block += unit;
    for (size_t total = 0; total < limit;) {
      ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      total += static_cast<size_t>(n);
      if (sent) *sent += static_cast<size_t>(n);
    }
  }
};

namespace ws_peer {

// The upgrade's answer key: base64 of the SHA-1 of the client's key and the protocol's GUID.
inline std::string accept_key(std::string_view key) {
  std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha1(), nullptr);
  return remote::base64::encode(std::string_view(reinterpret_cast<const char*>(digest), len));
}

// Reads the client's upgrade request and accepts it.
inline bool upgrade(int fd) {
  std::string request = LoopbackServer::read_request(fd);
  std::string_view name = "Sec-WebSocket-Key: ";
  size_t at = request.find(name);
  if (at == std::string::npos) return false;
  size_t end = request.find("\r\n", at);
  std::string key = request.substr(at + name.size(), end - at - name.size());
  LoopbackServer::send_all(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Accept: " + accept_key(key) + "\r\n\r\n");
  return true;
}

// One unmasked frame, as a server sends it: `first` holds FIN, the reserved bits and the opcode.
inline std::string frame(uint8_t first, std::string_view payload) {
  std::string out(1, static_cast<char>(first));
  size_t n = payload.size();
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n < 65536) {
    out += '\x7e';
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
  } else {
    out += '\x7f';
    for (int i = 7; i >= 0; --i) out += static_cast<char>(static_cast<uint64_t>(n) >> (8 * i));
  }
  return out + std::string(payload);
}

struct ClientFrame {
  uint8_t opcode = 0;
  std::string payload;  // unmasked
};

// The client's next frame, from what `buf` holds and the socket brings; none when the connection
// ended or `wait` passed in silence.
inline std::optional<ClientFrame> read_frame(int fd, std::string& buf, std::chrono::milliseconds wait) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (;;) {
    if (buf.size() >= 2) {
      auto b = [&](size_t i) { return static_cast<uint8_t>(buf[i]); };
      size_t len = b(1) & 0x7f, at = 2;
      if (len == 126 && buf.size() >= 4) len = (size_t{b(2)} << 8) | b(3), at = 4;
      else if (len == 127 && buf.size() >= 10) {
        len = 0;
        for (size_t i = 2; i < 10; ++i) len = (len << 8) | b(i);
        at = 10;
      }
      bool sized = (b(1) & 0x7f) < 126 || at > 2;
      bool masked = b(1) & 0x80;
      if (sized && buf.size() >= at + (masked ? 4 : 0) + len) {
        ClientFrame f;
        f.opcode = b(0) & 0x0f;
        f.payload = buf.substr(at + (masked ? 4 : 0), len);
        if (masked) {
          for (size_t i = 0; i < len; ++i) f.payload[i] = static_cast<char>(f.payload[i] ^ buf[at + i % 4]);
        }
        buf.erase(0, at + (masked ? 4 : 0) + len);
        return f;
      }
    }
    char chunk[4096];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    buf.append(chunk, static_cast<size_t>(n));
  }
}

// The code of a close frame's payload; 1005 when it carries none.
inline uint16_t close_code(const ClientFrame& f) {
  if (f.payload.size() < 2) return 1005;
  return static_cast<uint16_t>((static_cast<uint8_t>(f.payload[0]) << 8) | static_cast<uint8_t>(f.payload[1]));
}

}  // namespace ws_peer
}  // namespace corvex::test
