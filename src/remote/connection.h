#pragma once
// The one shared handle through which the client talks to one host's hub: route choice between
// the host's own addresses, a forwarding hub and the relay; complete exchanges behind a health
// gate; streamed requests; the revoked flag. Every call blocks its (background) caller.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "remote/clock.h"
#include "remote/health.h"
#include "remote/host.h"
#include "remote/hub_answer.h"
#include "remote/relay.h"

namespace corvex::remote {

class HttpAgent;

// A connected WebSocket, whatever the route: events in, texts out. Safe to use from any thread.
class SocketStream {
 public:
  virtual ~SocketStream() = default;
  // The next event; none when `timeout` passed (`*ended` false) or the stream ended (`*ended` true).
  virtual std::optional<SocketEvent> next(std::chrono::milliseconds timeout, bool* ended) = 0;
  // Queues a text for the host and returns without waiting for the host: texts go out in the order
  // queued, and one that cannot be written ends the stream (its reader sees the end). The caller
  // may write it itself where the socket takes it at once. False once the stream has ended.
  virtual bool send_text(std::string text) = 0;
  virtual void close() = 0;
  // Has `ready` called, on the thread that queued it (the stream's own, or a sender's that ran the
  // stream's work), each time an event is queued for `next` and when the stream ends, so that a
  // reader can take it there instead of waiting in `next` on a thread of its own. False (and never called) where the stream cannot tell. None stops the
  // calls; one already under way may still finish after that.
  virtual bool set_ready(std::function<void()> ready) {
    (void)ready;
    return false;
  }
};

// A host that holds a key accepts only an address whose hub reports that same key: the server id
// alone is no secret.
bool same_key(const std::optional<std::string>& stored, const std::optional<std::string>& reported);

struct DirectRoute {
  std::string base_url;  // a request's path is appended with nothing in between
};
using Route = std::variant<DirectRoute, RelaySession>;

struct ConnectionOptions {
  std::shared_ptr<HostRecorder> recorder;  // where learned addresses are remembered; none in tests
  std::shared_ptr<const Clock> clock;      // the system clocks when none
  std::chrono::milliseconds probe_timeout{2000};
  std::chrono::milliseconds relay_wait{30'000};  // per-event wait of relayed exchanges
};

class Connection {
 public:
  static std::shared_ptr<Connection> create(Host host, ConnectionOptions options = {});
  ~Connection();

  Host host() const;
  bool is_local() const;
  std::optional<std::string> auth_header() const;

  Result<Route> resolve_route();
  void route_error();
  Result<ServerInfo> probe(const std::string& base_url);

  // One exchange with up to two attempts for GET; every HTTP status is an answer. `check`, when
  // given, looks at a success body's start (see AnswerCheck).
  Result<HubAnswer> request(const std::string& method, const std::string& path,
                            const std::optional<std::string>& content_type, const std::optional<std::string>& body,
                            const AnswerCheck* check = nullptr);
  // `request` behind the health gate: the API client's entry for every complete exchange.
  Result<HubAnswer> send(const std::string& method, const std::string& path,
                         const std::optional<std::string>& content_type, const std::optional<std::string>& body,
                         const AnswerCheck* check = nullptr);
  health::HealthSnapshot health() const;

  // A streamed request: each piece of a success body goes to `sink` as it arrives; the sink's
  // error ends the stream with it. A non-success answer's body is collected, up to kMaxAnswerBody.
  StreamResult stream(const std::string& method, const std::string& path, const std::optional<std::string>& body,
                      std::chrono::milliseconds idle_limit, const std::function<bool()>& stop,
                      const ChunkSink& sink);

  // A WebSocket on the host: directly on its address, or a relayed socket through the relay.
  Result<std::unique_ptr<SocketStream>> websocket(const std::string& path);

  bool revoked() const { return revoked_.load(); }
  // 401 sets the flag and 2xx clears it, never for the local host.
  void update_revoked(uint16_t status);
  void set_revoked(bool revoked) { revoked_.exchange(revoked); }

  const std::shared_ptr<const Clock>& clock() const { return clock_; }

 private:
  Connection(Host host, ConnectionOptions options);
  Result<Route> choose_route();
  void remember(const std::string& url, const ServerInfo& info);
  Result<HubAnswer> attempt(const Route& route, const std::string& method, const std::string& path,
                            const std::optional<std::string>& content_type, const std::optional<std::string>& body,
                            const AnswerCheck* check);

  std::unique_ptr<HttpAgent> agent_;
  std::shared_ptr<HostRecorder> recorder_;
  std::shared_ptr<const Clock> clock_;
  std::chrono::milliseconds probe_timeout_;
  std::chrono::milliseconds relay_wait_;

  std::mutex route_mutex_;  // held for a whole route choice; taken before host_mutex_
  std::optional<Route> route_;
  std::atomic<uint64_t> choices_{0};         // route choices made so far
  std::optional<Error> last_choice_error_;  // of the last choice, when it failed; under route_mutex_
  mutable std::mutex host_mutex_;
  Host host_;
  mutable std::mutex health_mutex_;
  health::Health health_;
  std::atomic<bool> revoked_{false};
};

namespace http_stream {
// A download: GET with a 45-second idle limit; a non-success answer is "{path} answered {status}".
Result<void> get(Connection& connection, const std::string& path, const std::function<bool()>& stop,
                 const std::function<void(std::string_view)>& sink);
}  // namespace http_stream

}  // namespace corvex::remote
