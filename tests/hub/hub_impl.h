// The fixture hub's insides, shared by its parts: the connections and the request log
// (hub.cpp), the answers and event streams (hub_answers.cpp), the control routes
// (hub_control.cpp) and the relay (hub_relay.cpp). Only the hub's own sources include it.
#pragma once

#include "fixture_hub.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "demo.h"
#include "noise.h"
#include "routes.h"
#include "terminal.h"
#include "tunnel.h"

namespace fixture_hub {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Small helpers (hub.cpp).

std::string lower(std::string s);
std::string error_body(const std::string& text);
// Codes are shown as "ABCDE-FGHJK" and typed in any case; they are kept and compared bare.
std::string bare_code(const std::string& text);
bool valid_utf8(std::string_view s);
noise::Bytes to_bytes(std::string_view s);
std::string to_string(const noise::Bytes& b);
std::string b64(std::string_view s);
std::string sse_event(const json& e);
bool loopback(const tcp::endpoint& ep);

// ---------------------------------------------------------------------------------------------
// Internal reply base: records the status for the request log.

class ReplyBase : public Reply {
 public:
  int status() const { return status_; }
  bool answered() const override { return answered_; }

  // Called with the status before the first byte of the answer leaves, so a test that has read
  // the answer always finds its status in the request log.
  std::function<void(int)> on_status;

 protected:
  void set_status(int status) {
    status_ = status;
    if (on_status) on_status(status);
  }

  int status_ = 0;
  bool answered_ = false;
};

// ---------------------------------------------------------------------------------------------
// A WebSocket run on its connection's own io_context; sends may come from any thread.

class WsConn : public std::enable_shared_from_this<WsConn> {
 public:
  WsConn(std::shared_ptr<asio::io_context> ioc, tcp::socket socket)
      : ioc_(std::move(ioc)), ws_(std::move(socket)) {}

  websocket::stream<tcp::socket>& ws() { return ws_; }
  asio::io_context& ioc() { return *ioc_; }

  std::function<void(bool binary, std::string data)> on_message;
  std::function<void()> on_closed;

  void start() { read(); }

  // Thread-safe, and in the order of the calls: a message goes to the connection's thread through
  // `inbox_`, which that thread takes whole, so one sent from another thread never passes one sent
  // before it (asio runs what the connection's own thread posts only after its current handler,
  // what other threads post at once). On the connection's own thread the inbox is taken at once:
  // a shell's echo read there goes out without another turn of the io_context.
  void send(std::string data, bool binary) { put({std::move(data), binary ? 1 : 0, 0}); }
  void close(std::uint16_t code, std::string reason) { put({std::move(reason), 3, code}); }
  // On the io_context's thread only.
  void enqueue(std::string data, bool binary) {
    if (closed_ || closing_) return;
    queue_.push_back({std::move(data), binary ? 1 : 0, 0});
    if (!writing_) write_next();
  }
  void enqueue_ping() {
    if (closed_ || closing_) return;
    queue_.push_back({std::string(), 2, 0});
    if (!writing_) write_next();
  }
  void close_now(std::uint16_t code, std::string reason) {
    if (closed_ || closing_) return;
    closing_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    if (!writing_) write_next();
  }
  bool closed() const { return closed_; }

 private:
  struct Out {
    std::string data;  // a close's reason
    int kind;          // 0 text, 1 binary, 2 ping, 3 close
    std::uint16_t code = 0;
  };
  void put(Out out) {
    if (closed_) return;
    bool first;
    {
      std::lock_guard lock(inbox_mutex_);
      first = inbox_.empty();
      inbox_.push_back(std::move(out));
    }
    if (ioc_->get_executor().running_in_this_thread()) take_inbox();
    else if (first) asio::post(*ioc_, [self = shared_from_this()] { self->take_inbox(); });
  }
  void take_inbox() {
    std::deque<Out> taken;
    {
      std::lock_guard lock(inbox_mutex_);
      taken.swap(inbox_);
    }
    for (Out& o : taken) {
      if (o.kind == 3) close_now(o.code, std::move(o.data));
      else enqueue(std::move(o.data), o.kind == 1);
    }
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->finish();
        return;
      }
      std::string data = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      const bool binary = self->ws_.got_binary();
      if (self->on_message) self->on_message(binary, std::move(data));
      if (!self->closed_) self->read();
    });
  }

  void write_next() {
    if (queue_.empty()) {
      if (closing_ && !closed_) {
        writing_ = true;
        ws_.async_close(*closing_, [self = shared_from_this()](beast::error_code) {
          self->writing_ = false;
          self->finish();
        });
      }
      return;
    }
    writing_ = true;
    auto done = [self = shared_from_this()](beast::error_code ec) {
      self->writing_ = false;
      self->queue_.pop_front();
      if (ec || self->closed_) {
        self->finish();
        return;
      }
      self->write_next();
    };
    if (queue_.front().kind == 2) {
      ws_.async_ping({}, done);
      return;
    }
    ws_.binary(queue_.front().kind == 1);
    ws_.async_write(asio::buffer(queue_.front().data), [done](beast::error_code ec, std::size_t) { done(ec); });
  }

  void finish() {
    if (closed_) return;
    closed_ = true;
    // A write in flight still reads the front message and pops it when it completes.
    queue_.erase(writing_ ? std::next(queue_.begin(), queue_.empty() ? 0 : 1) : queue_.begin(), queue_.end());
    beast::error_code ec;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
    if (on_closed) on_closed();
    on_message = nullptr;
    on_closed = nullptr;
  }

  std::shared_ptr<asio::io_context> ioc_;  // outlives ws_
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<Out> queue_;
  bool writing_ = false;
  std::optional<websocket::close_reason> closing_;
  std::atomic<bool> closed_{false};
  std::mutex inbox_mutex_;
  std::deque<Out> inbox_;  // sent and closed from any thread, not yet taken by the connection's
};

// ---------------------------------------------------------------------------------------------

struct EventSub {
  std::string path;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> queue;
  bool closed = false;
};

struct Pairing {
  std::string token;
  bool reusable = false;
  bool used = false;
};

struct RelayKnobs {
  std::optional<int> close_code;
  int answer_delay_ms = 0;
  bool wrong_key = false;
  bool forged_answer = false;
  bool preamble = false;
  std::vector<tunnel::Json> script;  // raw answer to the next relayed request
};

// Every GET under /api/ (but /api/server) answered with `bytes` of small numbers, "[1,1,…]".
struct Flood {
  int status = 0;  // 0: off
  std::size_t bytes = 0;
  bool stream = false;  // chunked instead of one answer with its length
  std::shared_ptr<const std::string> body;  // made once per size
};

struct FixtureHub::Impl {
  Options opt;
  noise::KeyPair key;
  std::string public_key;

  asio::io_context accept_ioc;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::uint16_t port = 0;
  std::thread accept_thread;

  std::atomic<bool> stopping{false};
  std::atomic<bool> stop_requested{false};
  std::mutex stop_mutex;
  std::condition_variable stop_cv;

  // Every thread the hub starts, counted so stop() can wait for them.
  std::mutex threads_mutex;
  std::condition_variable threads_cv;
  int threads = 0;
  int workers = 0;  // busy workers
  // Work handed to idle workers.
  std::condition_variable work_cv;
  std::deque<std::function<void()>> work_queue;
  std::size_t idle_workers = 0;

  struct Conn {
    int fd = -1;
    Clock::time_point last;
    bool busy = false;
  };
  std::mutex conns_mutex;
  std::map<std::uint64_t, Conn> conns;
  std::uint64_t next_conn = 0;

  mutable std::mutex mutex;  // routes, pairing, knobs
  // The request log has its own lock: a status is recorded while a handler may hold `mutex`.
  mutable std::mutex log_mutex;
  std::vector<RouteSpec> data_routes;
  std::vector<RouteSpec> overrides;
  struct CodeRoute {
    Pattern pattern;
    Handler handler;
  };
  std::vector<CodeRoute> code_routes;
  std::vector<json> log;
  std::uint64_t log_seq = 0;
  std::map<std::string, Pairing> pairings;
  std::vector<json> paired;
  RelayKnobs relay;
  Flood flood;

  mutable std::mutex events_mutex;
  std::vector<std::shared_ptr<EventSub>> subs;

  std::unique_ptr<Terminals> terminals;
  std::unique_ptr<Demo> demo;  // after `terminals`, which its agents run in

  explicit Impl(Options o) : opt(std::move(o)) {
    key = opt.static_secret ? noise::KeyPair::from_secret(*opt.static_secret) : noise::KeyPair::generate();
    public_key = noise::base64url_nopad(key.public_key);
    terminals = std::make_unique<Terminals>(opt.shell, opt.shell_command, std::size_t(std::max(1, opt.max_terminals)));
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::string relay_url() const { return "ws://127.0.0.1:" + std::to_string(port); }
  std::string pair_token() const { return opt.pair_token.empty() ? opt.token : opt.pair_token; }

  Params builtins() const {
    return {{"serverId", opt.server_id}, {"serverName", opt.name}, {"url", url()},
            {"port", std::to_string(port)}, {"publicKey", public_key}, {"relayUrl", relay_url()}};
  }

  json info() const {
    return {{"port", port},
            {"url", url()},
            {"serverId", opt.server_id},
            {"name", opt.name},
            {"token", opt.token},
            {"publicKey", public_key},
            {"relayUrl", opt.relay ? json(relay_url()) : json(nullptr)},
            {"pairCode", opt.pair_code},
            {"pairingLink", pairing_link()},
            {"pid", static_cast<long>(::getpid())}};
  }

  std::string pairing_link() const {
    std::string link = "corvex://pair?v=1&url=" + percent_encode(url()) + "&key=" + public_key +
                       "&name=" + percent_encode(opt.name) + "&code=" + opt.pair_code +
                       "&server=" + percent_encode(opt.server_id);
    if (opt.relay) link += "&relay=" + percent_encode(relay_url());
    return link;
  }

  // Sleeps, but wakes at once when the hub stops. Gives false when stopping.
  bool sleep_ms(int ms) {
    std::unique_lock lock(stop_mutex);
    return !stop_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping.load(); });
  }

  template <class F>
  bool spawn(F&& f, bool worker) {
    {
      std::lock_guard lock(threads_mutex);
      if (worker && workers >= opt.max_workers) return false;
      if (worker) ++workers;
      // A worker that finished waits a while for the next request: starting a thread for each
      // relayed request costs more than the request itself.
      if (worker && idle_workers > work_queue.size()) {
        work_queue.emplace_back(std::forward<F>(f));
        work_cv.notify_one();
        return true;
      }
      ++threads;
    }
    if (!worker) {
      std::thread([this, f = std::forward<F>(f)]() mutable {
        f();
        std::lock_guard lock(threads_mutex);
        --threads;
        threads_cv.notify_all();
      }).detach();
      return true;
    }
    std::thread([this, task = std::function<void()>(std::forward<F>(f))]() mutable {
      for (;;) {
        task();
        std::unique_lock lock(threads_mutex);
        --workers;
        threads_cv.notify_all();
        ++idle_workers;
        bool more = work_cv.wait_for(lock, std::chrono::seconds(2), [&] { return !work_queue.empty() || stopping; });
        --idle_workers;
        if (!more || work_queue.empty()) {
          --threads;
          threads_cv.notify_all();
          return;
        }
        task = std::move(work_queue.front());
        work_queue.pop_front();
      }
    }).detach();
    return true;
  }

  // ---- request log (hub.cpp) ---------------------------------------------------------------

  std::uint64_t record(const Request& r, bool ws);
  void record_status(std::uint64_t seq, int status);
  void record_ws_message(const std::string& path, const std::string& via, const std::string& text);

  // ---- events (hub_answers.cpp) ------------------------------------------------------------

  void push_event(const std::string& path, const std::string& text);
  void close_streams(const std::string& path);
  std::size_t open_streams(const std::string& path) const;
  // Holds an event stream open: initial events, injected ones, keep-alive comments, a clean end.
  void run_events(const std::string& path, const json& initial, Reply& reply);

  // ---- answers (hub_answers.cpp) -----------------------------------------------------------

  void answer_spec(const RouteSpec& route, const Request& r, Reply& reply);
  // True when the flood is on for `r` and answered it (hub_flood.cpp).
  bool answer_flood(const Request& r, Reply& reply);
  void set_flood(const json& body);

  bool authorized(const Request& r) const {
    return opt.token.empty() || r.header("authorization") == "Bearer " + opt.token;
  }

  void dispatch(Request& r, ReplyBase& reply);
  // True when `r` goes to one of the hub's own routes that answer at once from its state (no
  // route file, code route or event stream takes it): it never waits, so any thread may answer it.
  bool answers_at_once(const Request& r);
  void route_request(Request& r, Reply& reply);
  bool builtin(const Request& r, Reply& reply);
  void pair(const Request& r, Reply& reply);

  // ---- control (hub_control.cpp) -----------------------------------------------------------

  void control(const Request& r, Reply& reply);
  void reset();
  void request_stop();

  // ---- connections (hub.cpp) ---------------------------------------------------------------

  // The scripted first output that a route file gives a terminal path ("terminal": {"output": …}).
  std::optional<std::string> terminal_banner(const Request& r);

  // 0 when a terminal socket may open on `r` (with the session key filled), else the refusal status.
  int terminal_refusal(const Request& r, std::string& key);
  // "/h/{id}/…" is this hub forwarding to host {id}: the fixture answers it as its own path.
  static void strip_host_prefix(Request& r) {
    if (r.path.rfind("/h/", 0) != 0) return;
    const auto slash = r.path.find('/', 3);
    r.host = percent_decode(r.path.substr(3, slash == std::string::npos ? std::string::npos : slash - 3));
    const std::size_t cut = slash == std::string::npos ? r.path.size() : slash;
    r.path = slash == std::string::npos ? "/" : r.path.substr(cut);
    r.target = r.path + (r.target.find('?') == std::string::npos ? "" : r.target.substr(r.target.find('?')));
  }
  void accept_loop();
  void serve(std::shared_ptr<asio::io_context> ioc, std::shared_ptr<tcp::socket> socket, std::uint64_t id);
  void upgrade(std::shared_ptr<asio::io_context> ioc, tcp::socket socket,
               http::request<http::string_body> req, Request r);
  void reaper();
};

// The relay (hub_relay.cpp): the fixture plays both the relay server and the host behind it.
void start_relay_session(FixtureHub::Impl& hub, std::shared_ptr<WsConn> conn, std::string path);
// A terminal's size from its query ("cols", "rows"): 0 when absent or out of range.
std::uint16_t query_dim(const Request& r, const std::string& name);
// "{token}:{offset}" of a terminal resumed where it left off.
std::optional<Resume> parse_resume(const std::string& value);

}  // namespace fixture_hub
