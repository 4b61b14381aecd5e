#pragma once
// WebSocket client connect over TCP or TLS (Boost.Beast with OpenSSL), inside one 10-second limit.
// Only the transport's own files include this header: it pulls in Asio.

#include "remote/asio.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <cstdint>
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

// Everything, from resolving the name to the end of the WebSocket handshake, within `limit`.
boost::asio::awaitable<ConnectResult> connect(std::string url, ExtraHeaders headers,
                                              std::chrono::milliseconds limit = kConnectLimit);

// The program's TLS client configuration: the system's trusted roots, TLS 1.2 and 1.3.
boost::asio::ssl::context& tls_config();

}  // namespace corvex::remote::ws
