// The fixture hub: a small hub on loopback for tests and the demo.
//
// It speaks the hub's HTTP interface from route files and from routes registered in code, the
// event streams, the terminal WebSockets and the relay with its Noise NK responder. It is built
// apart from the client and shares none of its code. See tests/hub/README.md.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture_hub {

struct Options {
  std::uint16_t port = 0;                 // 0: a free port chosen at start
  std::string data_dir;                   // route files; empty: none
  std::string token = "fixture-token";    // bearer token; empty: no check
  std::string server_id = "fixture-hub";
  std::string name = "Fixture hub";
  bool relay = true;                      // serve the relay endpoint "/v1/client/{id}"
  std::optional<std::array<std::uint8_t, 32>> static_secret;  // relay key; random when absent
  std::string pair_code = "FX7H2B9K4M";   // accepted by POST /api/pair; empty: none
  std::string pair_token;                 // token that pairing gives out; empty: `token`
  bool shell = false;                     // terminals run a real shell in a pty
  std::string shell_command;              // default: $SHELL, else /bin/sh
  int max_connections = 64;               // open connections at once
  int max_terminals = 32;                 // terminal sessions at once
  int max_workers = 128;                  // relayed requests handled at once
  int idle_ms = 30000;                    // an idle keep-alive connection is closed after this
  int keepalive_ms = 15000;               // comment lines on open event streams
  std::int64_t time_shift_ms = 0;         // added to the data's times ("…At" keys): the demo's "now"
  bool demo = false;                      // the data held in memory, writes answered and published
  int demo_scale = 1;                     // the demo's spaces, agents, issues, … times this
};

struct Request {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // without the query, still percent-encoded
  std::vector<std::pair<std::string, std::string>> query;  // decoded
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  std::string via;  // "direct" or "relay"
  std::string host;  // the {id} of a request sent to "/h/{id}/…", else empty
  std::vector<std::pair<std::string, std::string>> params;  // path parameters, decoded
  std::string header(const std::string& name) const;
  std::string query_value(const std::string& name) const;
  std::string param(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int delay_ms = 0;
  bool drop = false;   // close the connection instead of answering
  bool empty = false;  // no body and no content type
  std::optional<std::size_t> cut_after;  // direct answers: end the connection after this many body bytes
  static Response json(int status, const std::string& body);
};

// How a handler answers: one whole response, or a stream of chunks.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void send(Response response) = 0;
  virtual bool begin(int status, const std::string& content_type) = 0;
  virtual bool chunk(const std::string& bytes) = 0;  // false once the peer is gone
  virtual void end() = 0;
  virtual bool cancelled() = 0;  // the peer went away or cancelled the request
  virtual bool answered() const = 0;
};

using Handler = std::function<void(const Request&, Reply&)>;

class FixtureHub {
 public:
  explicit FixtureHub(Options options);
  ~FixtureHub();
  FixtureHub(const FixtureHub&) = delete;
  FixtureHub& operator=(const FixtureHub&) = delete;

  // Binds 127.0.0.1 and starts serving; false with `error` filled when it cannot.
  bool start(std::string* error = nullptr);
  void stop();
  // Blocks until stop() or POST /__fixture/shutdown.
  void wait();

  std::uint16_t port() const;
  std::string url() const;         // "http://127.0.0.1:{port}"
  std::string public_key() const;  // relay static key, base64url without padding
  std::string info_json() const;   // what GET /__fixture/info answers

  // A route answered before the route files; `pattern` takes "{name}" segments.
  void route(const std::string& method, const std::string& pattern, Handler handler);
  // Control operations, the same as the HTTP control endpoints.
  void push_event(const std::string& data, const std::string& path = "/api/events");
  void close_event_streams(const std::string& path = "");
  std::size_t open_event_streams(const std::string& path = "/api/events") const;
  std::string requests_json() const;
  void reset();

  struct Impl;  // internal

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fixture_hub
