#pragma once
// WebSocket client connect over TCP or TLS (Boost.Beast with OpenSSL), inside one 10-second limit.
// Only the transport's own files include this header: it pulls in Asio.

#include "remote/asio.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace corvex::remote::ws {

struct Message {
  enum class Kind { Text, Binary, Close, End };
  Kind kind = Kind::End;
  std::string data;
  uint16_t code = 0;  // Close: 0 when the frame carried no code
  std::string reason;
};

// An open WebSocket; used from the executor it was connected on.
class WebSocket {
 public:
  virtual ~WebSocket() = default;
  // The next text, binary or close message, or End; pings and pongs are answered underneath.
  virtual boost::asio::awaitable<Result<Message>> read() = 0;
  virtual boost::asio::awaitable<Result<void>> write(bool binary, std::string data) = 0;
  // The same write begun at once, on the calling thread (which runs on the socket's executor):
  // what the socket takes goes out before this returns; `done` comes through the executor.
  virtual void write_then(bool binary, std::string data, std::function<void(Result<void>)> done) = 0;
  // Sends a close message; failures are ignored.
  virtual boost::asio::awaitable<void> close(uint16_t code) = 0;
  // Drops the connection at once (cancels every pending operation).
  virtual void abort() = 0;
};

struct ConnectResult {
  std::unique_ptr<WebSocket> socket;  // set on success
  std::string error;
  uint16_t http_status = 0;  // the status of an HTTP refusal of the upgrade
};

using ExtraHeaders = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::milliseconds kConnectLimit{10'000};
// A terminal's output arrives in messages of a few KiB; the relay's are one Noise message each.
inline constexpr size_t kMaxMessage = size_t{16} << 20;  // 16 MiB
// A connection that brought nothing for half this gets a ping; still nothing for the other half
// fails its read. The same bound holds a close handshake that the host never finishes.
inline constexpr std::chrono::milliseconds kIdleLimit{45'000};

// What an open socket accepts from its peer. A message over `max_message` fails the read (close
// code 1009), as a protocol violation does (1002) and a text message that is not UTF-8 (1007).
struct Limits {
  size_t max_message = kMaxMessage;
  std::chrono::milliseconds idle = kIdleLimit;
};

// Everything, from resolving the name to the end of the WebSocket handshake, within `limit`.
boost::asio::awaitable<ConnectResult> connect(std::string url, ExtraHeaders headers,
                                              std::chrono::milliseconds limit = kConnectLimit, Limits limits = {});

// The program's TLS client configuration: the system's trusted roots, TLS 1.2 and 1.3.
boost::asio::ssl::context& tls_config();

}  // namespace corvex::remote::ws
