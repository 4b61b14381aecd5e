#pragma once
// The relay session: a WebSocket to the host's relay, the Noise channel inside it and the tunnel
// inside that, on a thread of its own. Callers share a RelaySession handle and register waiters for
// their requests and sockets in its PendingTable.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "remote/channel.h"
#include "remote/hub_answer.h"
#include "remote/noise.h"
#include "remote/tunnel.h"

namespace corvex::remote {

namespace relay_event {
struct Head {
  std::string content_type;
  std::string body;
  uint16_t status = 0;
  bool streamed = false;
};
struct Chunk {
  std::string bytes;
};
struct End {
  std::optional<std::string> error;
};
}  // namespace relay_event
using RelayEvent = std::variant<relay_event::Head, relay_event::Chunk, relay_event::End>;

namespace socket_event {
struct Opened {};
struct Error {
  uint16_t status = 0;
};
struct Text {
  std::string text;
};
struct Binary {
  std::string bytes;
};
struct Closed {
  uint16_t code = 1005;
  std::string reason;
};
}  // namespace socket_event
using SocketEvent = std::variant<socket_event::Opened, socket_event::Error, socket_event::Text, socket_event::Binary,
                                 socket_event::Closed>;

using Waiter = std::variant<Sender<RelayEvent>, Sender<SocketEvent>>;

// A reader of a host (a terminal's WebSocket, the relay session) stops taking more from it while
// its consumer's queue holds more than this, and reads on once half of it is taken.
inline constexpr size_t kMaxQueuedBytes = size_t{4} << 20;  // 4 MiB

// The bytes an event holds, its weight in a channel.
size_t event_bytes(const RelayEvent& event);
size_t event_bytes(const SocketEvent& event);

struct PendingTable {
  std::mutex mutex;
  std::map<uint64_t, Waiter> waiters;
  std::atomic<bool> closed{false};
};

class SessionLoop;

// The shared handle of a running session. Copies share one session; the session lives while any
// copy (or any request or socket made through it) keeps its outgoing queue open.
class RelaySession {
 public:
  RelaySession(Sender<TunnelMessage> outgoing, std::shared_ptr<PendingTable> table,
               std::shared_ptr<SessionLoop> loop = nullptr);

  // Queues a message without waiting; fails with "the relay connection closed" once the session ended.
  Result<void> send(TunnelMessage msg) const;
  bool is_closed() const { return table_->closed.load(); }
  uint64_t next_id() const { return ids_->fetch_add(1); }
  const std::shared_ptr<PendingTable>& table() const { return table_; }
  // Who runs the session's I/O; null for a session without a loop of its own.
  const std::shared_ptr<SessionLoop>& loop() const { return loop_; }

 private:
  Sender<TunnelMessage> outgoing_;
  std::shared_ptr<PendingTable> table_;
  std::shared_ptr<SessionLoop> loop_;
  std::shared_ptr<std::atomic<uint64_t>> ids_;
};

// One relayed request; releasing it before its answer ended cancels it towards the host.
class RelayRequest {
 public:
  RelayRequest(RelaySession session, Receiver<RelayEvent> events, uint64_t id);
  RelayRequest(RelayRequest&&) = default;
  RelayRequest& operator=(RelayRequest&&) = default;
  ~RelayRequest();

  Receiver<RelayEvent>& events() { return events_; }
  uint64_t id() const { return id_; }
  const RelaySession& session() const { return *session_; }

 private:
  std::unique_ptr<RelaySession> session_;  // null once moved from
  Receiver<RelayEvent> events_;
  uint64_t id_;
};

// One relayed WebSocket; releasing it while open closes it towards the host with code 1000.
class RelaySocket {
 public:
  RelaySocket(RelaySession session, Receiver<SocketEvent> events, uint64_t id);
  RelaySocket(RelaySocket&&) = default;
  RelaySocket& operator=(RelaySocket&&) = default;
  ~RelaySocket();

  Receiver<SocketEvent>& events() { return events_; }
  uint64_t id() const { return id_; }
  const RelaySession& session() const { return *session_; }

 private:
  std::unique_ptr<RelaySession> session_;  // null once moved from
  Receiver<SocketEvent> events_;
  uint64_t id_;
};

namespace relay {

inline constexpr size_t kMaxRequestBody = 12'533'760;

// Dispatches one message from the host to its waiter; gives the reply to send back, if any.
std::optional<TunnelMessage> dispatch(PendingTable& table, const TunnelMessage& msg);
// What the session does with one binary message from the relay: opens it with `recv`, takes the
// complete tunnel frames out of `rx` and dispatches each. Gives the replies to send back, or an
// error (too large, not sealed with the host's next key, not framed) that ends the session.
Result<std::vector<TunnelMessage>> take_message(PendingTable& table, noise::CipherState& recv, std::string& rx,
                                                std::string_view message);
// Ends every waiter with `text` and marks the table closed.
void fail_all(PendingTable& table, const std::string& text);
// Tells the waiter of an outgoing message that the message could not be encoded.
void fail_unsent(PendingTable& table, const TunnelMessage& msg, const std::string& text);
// When a waiter's queue holds more than kMaxQueuedBytes, gives `wake` to it to be called once
// there is room again (or its receiver is gone) and returns true; false when every queue has room.
bool wait_for_room(PendingTable& table, std::function<void()> wake);

// Starts a session on a thread of its own and waits up to `wait` for its handshake; a relay that has
// not answered by then is left.
Result<RelaySession> connect(std::string relay_url, std::string_view host_id, const HostKey& key,
                             std::chrono::milliseconds wait = std::chrono::seconds(20));
// The WebSocket URL of a host on its relay.
std::string client_url(std::string_view relay_url, std::string_view host_id);

Result<RelayRequest> request(const RelaySession& session, const std::string& method, const std::string& path,
                             const std::map<std::string, std::string>& headers, std::optional<std::string> body);
Result<HubAnswer> collect_response(const RelaySession& session, const std::string& method, const std::string& path,
                                   const std::map<std::string, std::string>& headers, std::optional<std::string> body,
                                   std::chrono::nanoseconds per_event_wait, const AnswerCheck* check = nullptr);
Result<RelaySocket> open_socket(const RelaySession& session, const std::string& path,
                                const std::map<std::string, std::string>& headers);

}  // namespace relay
}  // namespace corvex::remote
