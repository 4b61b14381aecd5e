#include "fixture_hub.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <poll.h>
#include <sys/socket.h>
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

// ---------------------------------------------------------------------------------------------
// Small helpers.

std::string Request::header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (k == name) return v;
  return {};
}
std::string Request::query_value(const std::string& name) const {
  for (auto& [k, v] : query)
    if (k == name) return v;
  return {};
}
std::string Request::param(const std::string& name) const {
  for (auto& [k, v] : params)
    if (k == name) return v;
  return {};
}

Response Response::json(int status, const std::string& body) {
  Response r;
  r.status = status;
  r.body = body;
  return r;
}

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string error_body(const std::string& text) { return json{{"error", text}}.dump(); }

// Codes are shown as "ABCDE-FGHJK" and typed in any case; they are kept and compared bare.
std::string bare_code(const std::string& text) {
  std::string code;
  for (char c : text)
    if (c != '-' && c != ' ') code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return code;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += len;
  }
  return true;
}

noise::Bytes to_bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string to_string(const noise::Bytes& b) { return {b.begin(), b.end()}; }

std::string b64(std::string_view s) {
  return noise::base64({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

std::string sse_event(const json& e) {
  if (e.contains("raw") && e["raw"].is_string()) return e["raw"].get<std::string>();
  std::string out;
  if (e.contains("event") && e["event"].is_string()) out += "event: " + e["event"].get<std::string>() + "\n";
  if (e.contains("id")) out += "id: " + (e["id"].is_string() ? e["id"].get<std::string>() : e["id"].dump()) + "\n";
  std::string data;
  if (e.contains("data")) data = e["data"].is_string() ? e["data"].get<std::string>() : e["data"].dump();
  std::size_t start = 0;
  for (;;) {
    auto nl = data.find('\n', start);
    out += "data: " + data.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out + "\n";
}

bool loopback(const tcp::endpoint& ep) { return ep.address().is_loopback(); }

}  // namespace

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

  // Thread-safe.
  void send(std::string data, bool binary) {
    if (closed_) return;
    asio::post(*ioc_, [self = shared_from_this(), data = std::move(data), binary]() mutable {
      self->enqueue(std::move(data), binary);
    });
  }
  void close(std::uint16_t code, std::string reason) {
    if (closed_) return;
    asio::post(*ioc_, [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
      self->close_now(code, std::move(reason));
    });
  }
  // On the io_context's thread only.
  void enqueue(std::string data, bool binary) {
    if (closed_ || closing_) return;
    queue_.push_back({std::move(data), binary ? 1 : 0});
    if (!writing_) write_next();
  }
  void enqueue_ping() {
    if (closed_ || closing_) return;
    queue_.push_back({std::string(), 2});
    if (!writing_) write_next();
  }
  void close_now(std::uint16_t code, std::string reason) {
    if (closed_ || closing_) return;
    closing_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    if (!writing_) write_next();
  }
  bool closed() const { return closed_; }

 private:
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
      if (ec) {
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
    queue_.clear();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
    if (on_closed) on_closed();
    on_message = nullptr;
    on_closed = nullptr;
  }

  std::shared_ptr<asio::io_context> ioc_;  // outlives ws_
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  struct Out {
    std::string data;
    int kind;  // 0 text, 1 binary, 2 ping
  };
  std::deque<Out> queue_;
  bool writing_ = false;
  std::optional<websocket::close_reason> closing_;
  std::atomic<bool> closed_{false};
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

class RelaySession;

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

  // ---- request log ------------------------------------------------------------------------

  std::uint64_t record(const Request& r, bool ws) {
    json headers = json::object();
    for (auto& [k, v] : r.headers) headers[k] = v;
    json query = json::object();
    for (auto& [k, v] : r.query) query[k] = v;
    std::lock_guard lock(log_mutex);
    json e = {{"seq", ++log_seq}, {"method", r.method}, {"path", r.path}, {"target", r.target},
              {"query", query}, {"headers", headers}, {"via", r.via}};
    if (valid_utf8(r.body)) {
      e["body"] = r.body;
    } else {
      e["body"] = nullptr;
      e["bodyBase64"] = b64(r.body);
    }
    if (ws) e["websocket"] = true;
    if (!r.host.empty()) e["host"] = r.host;
    log.push_back(std::move(e));
    if (log.size() > 20000) log.erase(log.begin(), log.begin() + 10000);
    return log_seq;
  }

  void record_status(std::uint64_t seq, int status) {
    std::lock_guard lock(log_mutex);
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if ((*it)["seq"] == seq) {
        (*it)["status"] = status;
        break;
      }
    }
  }

  void record_ws_message(const std::string& path, const std::string& via, const std::string& text) {
    std::lock_guard lock(log_mutex);
    log.push_back({{"seq", ++log_seq}, {"method", "WS"}, {"path", path}, {"target", path},
                   {"query", json::object()}, {"headers", json::object()}, {"via", via},
                   {"body", valid_utf8(text) ? json(text) : json(nullptr)}});
  }

  // ---- events -------------------------------------------------------------------------------

  void push_event(const std::string& path, const std::string& text) {
    std::lock_guard lock(events_mutex);
    for (auto& s : subs) {
      if (s->path != path) continue;
      std::lock_guard l(s->mutex);
      s->queue.push_back(text);
      s->cv.notify_all();
    }
  }

  void close_streams(const std::string& path) {
    std::lock_guard lock(events_mutex);
    for (auto& s : subs) {
      if (!path.empty() && s->path != path) continue;
      std::lock_guard l(s->mutex);
      s->closed = true;
      s->cv.notify_all();
    }
  }

  std::size_t open_streams(const std::string& path) const {
    std::lock_guard lock(events_mutex);
    std::size_t n = 0;
    for (auto& s : subs) n += s->path == path ? 1 : 0;
    return n;
  }

  // Holds an event stream open: initial events, injected ones, keep-alive comments, a clean end.
  void run_events(const std::string& path, const json& initial, Reply& reply) {
    auto sub = std::make_shared<EventSub>();
    sub->path = path;
    {
      std::lock_guard lock(events_mutex);
      subs.push_back(sub);
    }
    auto leave = [&] {
      std::lock_guard lock(events_mutex);
      subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
    };
    if (!reply.begin(200, "text/event-stream") || !reply.chunk(": connected\n\n")) {
      leave();
      return;
    }
    if (initial.is_array()) {
      for (auto& e : initial) {
        if (!reply.chunk(sse_event(e))) {
          leave();
          return;
        }
      }
    }
    auto last = Clock::now();
    for (;;) {
      std::deque<std::string> batch;
      bool closed = false;
      {
        std::unique_lock lock(sub->mutex);
        sub->cv.wait_for(lock, std::chrono::milliseconds(100),
                         [&] { return !sub->queue.empty() || sub->closed; });
        batch.swap(sub->queue);
        closed = sub->closed;
      }
      bool ok = true;
      for (auto& text : batch) ok = ok && reply.chunk(text);
      if (!ok || stopping || reply.cancelled()) break;
      if (closed) {
        reply.end();
        break;
      }
      if (Clock::now() - last >= std::chrono::milliseconds(opt.keepalive_ms)) {
        if (!reply.chunk(": keep-alive\n\n")) break;
        last = Clock::now();
      }
    }
    leave();
  }

  // ---- answers ------------------------------------------------------------------------------

  void answer_spec(const RouteSpec& route, const Request& r, Reply& reply) {
    const json& s = route.spec;
    Params params = r.params;
    for (auto& p : builtins()) params.push_back(p);
    const int status = s.value("status", 200);
    const int delay = s.value("delayMs", 0);
    if (s.value("drop", false)) {
      if (delay) sleep_ms(delay);
      Response resp;
      resp.drop = true;
      reply.send(resp);
      return;
    }
    if (s.contains("events") && (s["events"].is_boolean() ? s["events"].get<bool>() : true)) {
      if (delay && !sleep_ms(delay)) return;
      run_events(r.path, s["events"].is_array() ? substitute(s["events"], params) : json(), reply);
      return;
    }
    Response resp;
    resp.status = status;
    resp.delay_ms = delay;
    if (s.value("empty", false)) {
      resp.empty = true;
    } else if (s.contains("text")) {
      resp.body = substitute_text(s["text"].get<std::string>(), params);
      resp.content_type = "text/plain; charset=utf-8";
    } else if (s.contains("base64")) {
      auto bytes = noise::from_base64(s["base64"].get<std::string>());
      resp.body = bytes ? to_string(*bytes) : std::string();
      resp.content_type = "application/octet-stream";
    } else if (s.contains("body")) {
      resp.body = substitute(s["body"], params).dump();
    } else {
      resp.body = status == 204 ? "" : "{}";
      if (status == 204) resp.empty = true;
    }
    if (s.contains("contentType") && s["contentType"].is_string()) resp.content_type = s["contentType"];
    if (s.contains("cutAfter") && s["cutAfter"].is_number_unsigned()) resp.cut_after = s["cutAfter"].get<std::size_t>();
    if (s.contains("headers") && s["headers"].is_object()) {
      for (auto& [k, v] : s["headers"].items())
        if (v.is_string()) resp.headers.emplace_back(k, v.get<std::string>());
    }
    if (s.contains("stream") && s["stream"].is_object()) {
      const json& st = s["stream"];
      if (delay && !sleep_ms(delay)) return;
      std::vector<std::string> chunks;
      if (st.contains("chunks") && st["chunks"].is_array()) {
        for (auto& c : st["chunks"]) chunks.push_back(c.is_string() ? substitute_text(c.get<std::string>(), params) : c.dump());
      } else {
        const std::size_t size = std::max<std::size_t>(1, st.value("chunkSize", 8192));
        for (std::size_t i = 0; i < resp.body.size(); i += size) chunks.push_back(resp.body.substr(i, size));
      }
      const int interval = st.value("intervalMs", 0);
      if (!reply.begin(status, resp.content_type)) return;
      for (auto& c : chunks) {
        if (interval && !sleep_ms(interval)) return;
        if (reply.cancelled() || !reply.chunk(c)) return;
      }
      if (st.value("hold", false)) {
        while (!reply.cancelled() && sleep_ms(100)) {
        }
        return;
      }
      // "cut": the connection ends after the chunks without the closing empty chunk, as when it drops.
      if (!st.value("cut", false)) reply.end();
      return;
    }
    reply.send(std::move(resp));
  }

  bool authorized(const Request& r) const {
    return opt.token.empty() || r.header("authorization") == "Bearer " + opt.token;
  }

  void dispatch(Request& r, ReplyBase& reply) {
    if (r.path.rfind("/__fixture/", 0) == 0) {
      // A control body of the wrong shape is the test's mistake: say so rather than stop the hub.
      try {
        control(r, reply);
      } catch (const std::exception& e) {
        if (!reply.answered()) reply.send(Response::json(400, error_body(std::string("bad control request: ") + e.what())));
      }
      return;
    }
    const std::uint64_t seq = record(r, false);
    reply.on_status = [this, seq](int status) { record_status(seq, status); };
    try {
      route_request(r, reply);
    } catch (const std::exception& e) {
      if (!reply.answered()) reply.send(Response::json(500, error_body(std::string("the fixture route failed: ") + e.what())));
    }
    if (!reply.answered()) reply.send(Response::json(500, error_body("the fixture route gave no answer")));
    record_status(seq, reply.status());
  }

  void route_request(Request& r, Reply& reply) {
    const bool open = (r.method == "GET" && r.path == "/api/server") || (r.method == "POST" && r.path == "/api/pair");
    if (!open && r.path.rfind("/api/", 0) == 0 && !authorized(r)) {
      reply.send(Response::json(401, error_body("unauthorized")));
      return;
    }
    {
      std::unique_lock lock(mutex);
      Params params;
      if (const RouteSpec* o = best_route(overrides, r.method, r.path, r.query, params)) {
        RouteSpec copy = *o;
        if (o->times > 0) const_cast<RouteSpec*>(o)->times--;
        lock.unlock();
        r.params = params;
        answer_spec(copy, r, reply);
        return;
      }
      const CodeRoute* best = nullptr;
      for (auto& c : code_routes) {
        auto m = c.pattern.match(r.method, r.path, r.query);
        if (m && (!best || c.pattern.specificity() >= best->pattern.specificity())) {
          best = &c;
          params = *m;
        }
      }
      if (best) {
        Handler h = best->handler;
        lock.unlock();
        r.params = params;
        h(r, reply);
        return;
      }
    }
    if (builtin(r, reply)) return;
    if (demo && demo->handle(r, reply)) return;
    Params params;
    RouteSpec found;
    bool have = false;
    {
      std::lock_guard lock(mutex);
      if (const RouteSpec* d = best_route(data_routes, r.method, r.path, r.query, params)) {
        found = *d;
        have = !d->spec.contains("terminal");
      }
    }
    if (have) {
      r.params = params;
      answer_spec(found, r, reply);
      return;
    }
    reply.send(Response::json(404, error_body("no fixture route for " + r.method + " " + r.path)));
  }

  bool builtin(const Request& r, Reply& reply) {
    if (r.method == "GET" && r.path == "/api/server") {
      json body = {{"id", opt.server_id}, {"name", opt.name}, {"publicKey", public_key},
                   {"relay", opt.relay ? json{{"url", relay_url()}} : json(nullptr)},
                   {"version", "fixture"}};
      reply.send(Response::json(200, body.dump()));
      return true;
    }
    if (r.method == "GET" && r.path == "/api/events") {
      run_events(r.path, json(), reply);
      return true;
    }
    if (r.method == "POST" && r.path == "/api/pair") {
      pair(r, reply);
      return true;
    }
    if (r.method == "POST" && r.path == "/api/pairing-offers") {
      std::string code = opt.pair_code;
      json body = {{"code", code.size() == 10 ? code.substr(0, 5) + "-" + code.substr(5) : code},
                   {"link", pairing_link()},
                   {"urls", json::array({url()})}};
      reply.send(Response::json(200, body.dump()));
      return true;
    }
    if (r.method == "DELETE" && r.path.rfind("/api/pairing-offers/", 0) == 0) {
      Response resp;
      resp.status = 204;
      resp.empty = true;
      reply.send(resp);
      return true;
    }
    return false;
  }

  void pair(const Request& r, Reply& reply) {
    json body = json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string()) {
      reply.send(Response::json(400, error_body("A pairing request needs a code")));
      return;
    }
    const std::string code = bare_code(body["code"].get<std::string>());
    std::string token;
    {
      std::lock_guard lock(mutex);
      auto it = pairings.find(code);
      if (it == pairings.end() || (it->second.used && !it->second.reusable)) {
        reply.send(Response::json(403, error_body("This pairing code is not valid")));
        return;
      }
      it->second.used = true;
      token = it->second.token;
      paired.push_back({{"code", code},
                        {"deviceName", body.value("deviceName", "")},
                        {"platform", body.value("platform", "")},
                        {"via", r.via}});
    }
    json answer = {{"token", token},
                   {"server", {{"id", opt.server_id}, {"name", opt.name}, {"publicKey", public_key}}}};
    reply.send(Response::json(200, answer.dump()));
  }

  // ---- control ------------------------------------------------------------------------------

  void control(const Request& r, Reply& reply) {
    json body = r.body.empty() ? json::object() : json::parse(r.body, nullptr, false);
    if (body.is_discarded()) {
      reply.send(Response::json(400, error_body("the body is not JSON")));
      return;
    }
    const std::string& p = r.path;
    const std::string& m = r.method;
    auto ok = [&](json j = json{{"ok", true}}) { reply.send(Response::json(200, j.dump())); };
    if (m == "GET" && p == "/__fixture/info") return ok(info());
    if (m == "GET" && p == "/__fixture/requests") {
      std::uint64_t since = 0;
      try {
        if (!r.query_value("since").empty()) since = std::stoull(r.query_value("since"));
      } catch (...) {
      }
      // "failed=1": only the requests answered with a status of 400 or more.
      const bool failed = r.query_value("failed") == "1";
      json out = json::array();
      {
        std::lock_guard lock(log_mutex);
        for (auto& e : log)
          if (e["seq"].get<std::uint64_t>() > since && (!failed || e.value("status", 0) >= 400)) out.push_back(e);
      }
      reply.send(Response::json(200, out.dump()));
      return;
    }
    if (m == "DELETE" && p == "/__fixture/requests") {
      std::lock_guard lock(log_mutex);
      log.clear();
      return ok();
    }
    if (m == "POST" && p == "/__fixture/routes") {
      std::vector<RouteSpec> added;
      if (auto err = read_routes(body, "control", added)) {
        reply.send(Response::json(400, error_body(*err)));
        return;
      }
      std::lock_guard lock(mutex);
      for (auto& a : added) overrides.push_back(std::move(a));
      return ok({{"added", added.size()}});
    }
    if (m == "DELETE" && p == "/__fixture/routes") {
      std::lock_guard lock(mutex);
      overrides.clear();
      return ok();
    }
    if (m == "POST" && p == "/__fixture/events") {
      const std::string path = body.value("path", "/api/events");
      push_event(path, sse_event(body));
      return ok({{"delivered", open_streams(path)}});
    }
    if (m == "GET" && p == "/__fixture/events") {
      json open = json::object();
      std::lock_guard lock(events_mutex);
      for (auto& s : subs) open[s->path] = open.value(s->path, 0) + 1;
      return ok({{"open", open}});
    }
    if (m == "POST" && p == "/__fixture/events/close") {
      close_streams(body.value("path", ""));
      return ok();
    }
    if (m == "GET" && p == "/__fixture/terminals") return ok(terminals->describe());
    if (m == "POST" && p == "/__fixture/terminals/output") {
      terminals->inject(body.value("key", ""), body.value("data", ""));
      return ok();
    }
    if (m == "POST" && p == "/__fixture/terminals/close") {
      terminals->close_all(static_cast<std::uint16_t>(body.value("code", 1000)), body.value("reason", ""));
      return ok();
    }
    if (m == "POST" && p == "/__fixture/pairing") {
      const std::string code = bare_code(body.value("code", ""));
      if (code.empty()) {
        reply.send(Response::json(400, error_body("a pairing code is needed")));
        return;
      }
      std::lock_guard lock(mutex);
      pairings[code] = Pairing{body.value("token", pair_token()), body.value("reusable", false), false};
      return ok();
    }
    if (m == "GET" && p == "/__fixture/pairing") {
      std::lock_guard lock(mutex);
      return ok(json(paired));
    }
    if (m == "POST" && p == "/__fixture/relay") {
      std::lock_guard lock(mutex);
      if (body.contains("closeCode"))
        relay.close_code = body["closeCode"].is_number_integer() ? std::optional<int>(body["closeCode"].get<int>()) : std::nullopt;
      relay.answer_delay_ms = body.value("answerDelayMs", relay.answer_delay_ms);
      relay.wrong_key = body.value("wrongKey", relay.wrong_key);
      relay.forged_answer = body.value("forgedAnswer", relay.forged_answer);
      relay.preamble = body.value("preamble", relay.preamble);
      if (body.contains("script") && body["script"].is_array())
        relay.script.assign(body["script"].begin(), body["script"].end());
      return ok();
    }
    if (m == "POST" && p == "/__fixture/reset") {
      reset();
      return ok();
    }
    if (m == "POST" && p == "/__fixture/shutdown") {
      ok();
      request_stop();
      return;
    }
    reply.send(Response::json(404, error_body("no control endpoint " + m + " " + p)));
  }

  void reset() {
    {
      std::lock_guard lock(mutex);
      overrides.clear();
      {
        std::lock_guard log_lock(log_mutex);
        log.clear();
      }
      paired.clear();
      pairings.clear();
      if (!opt.pair_code.empty()) pairings[bare_code(opt.pair_code)] = Pairing{pair_token(), false, false};
      relay = RelayKnobs{};
    }
    close_streams("");
    terminals->reset();
    if (demo) demo->reset();
  }

  void request_stop() {
    stop_requested = true;
    std::lock_guard lock(stop_mutex);
    stop_cv.notify_all();
  }

  // ---- connections --------------------------------------------------------------------------

  // The scripted first output that a route file gives a terminal path ("terminal": {"output": …}).
  std::optional<std::string> terminal_banner(const Request& r) {
    std::lock_guard lock(mutex);
    const RouteSpec* best = nullptr;
    Params params;
    for (auto* routes : {&data_routes, &overrides}) {
      for (auto& route : *routes) {
        if (!route.spec.contains("terminal") || !route.spec["terminal"].is_object()) continue;
        auto m = route.pattern.match("GET", r.path, r.query);
        if (m && (!best || route.pattern.specificity() >= best->pattern.specificity())) {
          best = &route;
          params = *m;
        }
      }
    }
    if (!best) return std::nullopt;
    for (auto& p : builtins()) params.push_back(p);
    return substitute_text(best->spec["terminal"].value("output", ""), params);
  }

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

// ---------------------------------------------------------------------------------------------
// Direct HTTP replies, written straight to the connection's socket.

class DirectReply : public ReplyBase {
 public:
  DirectReply(FixtureHub::Impl& hub, int fd, bool keep_alive) : hub_(hub), fd_(fd), keep_alive_(keep_alive) {}

  void send(Response r) override {
    if (answered_) return;
    answered_ = true;
    set_status(r.drop ? 0 : r.status);
    if (r.delay_ms > 0 && !hub_.sleep_ms(r.delay_ms)) {
      broken_ = true;
      return;
    }
    if (r.drop) {
      ::shutdown(fd_, SHUT_RDWR);
      broken_ = true;
      return;
    }
    std::string head = status_line(r.status);
    if (!r.empty) head += "Content-Type: " + r.content_type + "\r\n";
    for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    head += "Content-Length: " + std::to_string(r.empty ? 0 : r.body.size()) + "\r\n";
    head += keep_alive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (r.cut_after && *r.cut_after < r.body.size()) {
      // The whole length is announced, then the connection ends part way through the body.
      write(head + r.body.substr(0, *r.cut_after));
      ::shutdown(fd_, SHUT_RDWR);
      broken_ = true;
      return;
    }
    if (!r.empty) head += r.body;
    if (!write(head)) broken_ = true;
  }

  bool begin(int status, const std::string& content_type) override {
    if (answered_) return false;
    answered_ = true;
    set_status(status);
    streaming_ = true;
    std::string head = status_line(status) + "Content-Type: " + content_type +
                       "\r\nCache-Control: no-cache\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    if (!write(head)) broken_ = true;
    return !broken_;
  }

  bool chunk(const std::string& bytes) override {
    if (!streaming_ || broken_) return false;
    if (bytes.empty()) return true;
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    if (!write(size + bytes + "\r\n")) broken_ = true;
    return !broken_;
  }

  void end() override {
    if (!streaming_ || broken_ || ended_) return;
    ended_ = true;
    if (!write("0\r\n\r\n")) broken_ = true;
  }

  bool cancelled() override {
    if (broken_ || hub_.stopping) return true;
    pollfd p{fd_, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
    return false;
  }

  // The connection cannot carry another request.
  bool finished() const { return broken_ || streaming_ || !keep_alive_; }

 private:
  static std::string status_line(int status) {
    auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.empty() ? "Status" : reason) + "\r\n";
  }

  bool write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  FixtureHub::Impl& hub_;
  int fd_;
  bool keep_alive_;
  bool streaming_ = false;
  bool ended_ = false;
  bool broken_ = false;
};

// ---------------------------------------------------------------------------------------------
// The relay: the fixture plays both the relay server and the host behind it.

class RelaySession : public std::enable_shared_from_this<RelaySession> {
 public:
  RelaySession(FixtureHub::Impl& hub, std::shared_ptr<WsConn> conn, std::string path)
      : hub_(hub), conn_(std::move(conn)), path_(std::move(path)) {}

  void start() {
    auto self = shared_from_this();
    conn_->on_message = [self](bool binary, std::string data) { self->on_message(binary, std::move(data)); };
    conn_->on_closed = [self] { self->on_closed(); };
    conn_->start();
  }

  // Thread-safe: encodes, cuts and encrypts one tunnel message, in order with the others.
  void send(tunnel::Json message) {
    if (closed_ || conn_->closed()) return;
    asio::post(conn_->ioc(), [self = shared_from_this(), message = std::move(message)] {
      if (!self->ready_ || self->conn_->closed()) return;
      auto frame = tunnel::encode(message);
      if (!frame) return;
      for (std::size_t i = 0; i < frame->size(); i += noise::kMaxPlaintext) {
        auto piece = std::string_view(*frame).substr(i, noise::kMaxPlaintext);
        noise::Bytes out;
        if (self->transport_.send.encrypt({}, to_bytes(piece), out)) {
          self->conn_->close_now(1011, "encryption failed");
          return;
        }
        self->conn_->enqueue(to_string(out), true);
      }
    });
  }

  bool closed() const { return closed_; }

  struct Pending {
    std::atomic<bool> cancelled{false};
  };

 private:
  class SocketSink : public TerminalSink {
   public:
    SocketSink(std::weak_ptr<RelaySession> s, std::uint64_t id) : s_(std::move(s)), id_(id) {}
    void send(std::string bytes) override {
      if (auto s = s_.lock()) s->send(tunnel::Json{{"t", "ws-msg"}, {"id", id_}, {"b64", b64(bytes)}});
    }
    void close(std::uint16_t code, std::string reason) override {
      if (auto s = s_.lock()) {
        s->forget_socket(id_);
        s->send(tunnel::Json{{"t", "ws-close"}, {"id", id_}, {"code", code}, {"reason", reason}});
      }
    }

   private:
    std::weak_ptr<RelaySession> s_;
    std::uint64_t id_;
  };

  struct Socket {
    std::string key;
    std::string path;
    std::shared_ptr<SocketSink> sink;
  };

  void on_message(bool binary, std::string data) {
    if (!binary) return;
    if (!handshaken_) {
      handshake(std::move(data));
      return;
    }
    if (data.size() > noise::kMaxMessage) {
      conn_->close_now(1009, "message too large");
      return;
    }
    noise::Bytes plain;
    if (transport_.receive.decrypt({}, to_bytes(data), plain)) {
      conn_->close_now(1002, "a message failed to authenticate");
      return;
    }
    std::vector<tunnel::Json> messages;
    if (decoder_.feed(to_string(plain), messages)) {
      conn_->close_now(1002, "bad tunnel frame");
      return;
    }
    for (auto& m : messages) {
      // A message with a field of the wrong type is dropped, as the client drops what it cannot read.
      try {
        handle(m);
      } catch (const std::exception&) {
      }
    }
  }

  void handshake(std::string data) {
    handshaken_ = true;
    RelayKnobs knobs;
    {
      std::lock_guard lock(hub_.mutex);
      knobs = hub_.relay;
    }
    if (knobs.close_code) {
      conn_->close_now(static_cast<std::uint16_t>(*knobs.close_code), "");
      return;
    }
    noise::KeyPair key = knobs.wrong_key || knobs.forged_answer ? noise::KeyPair::generate() : hub_.key;
    noise::Responder responder(key, to_bytes(noise::kPrologue));
    noise::Bytes payload, answer;
    if (responder.read_first(to_bytes(data), payload, !knobs.forged_answer) || responder.write_answer({}, answer)) {
      conn_->close_now(4400, "handshake failed");
      return;
    }
    transport_ = responder.split();
    auto finish = [self = shared_from_this(), answer = to_string(answer), knobs] {
      if (knobs.preamble) {
        self->conn_->enqueue("relay: host connected", false);
        self->conn_->enqueue_ping();
      }
      self->conn_->enqueue(answer, true);
      self->ready_ = true;
    };
    if (knobs.answer_delay_ms > 0) {
      auto timer = std::make_shared<asio::steady_timer>(conn_->ioc(), std::chrono::milliseconds(knobs.answer_delay_ms));
      timer->async_wait([timer, finish](beast::error_code) { finish(); });
    } else {
      finish();
    }
  }

  void handle(const tunnel::Json& m) {
    const std::string t = m["t"].get<std::string>();
    if (!m.contains("id") || !m["id"].is_number_unsigned()) return;
    const std::uint64_t id = m["id"].get<std::uint64_t>();
    if (t == "req") {
      request(id, m);
    } else if (t == "req-cancel") {
      std::lock_guard lock(mutex_);
      if (auto it = pending_.find(id); it != pending_.end()) it->second->cancelled = true;
    } else if (t == "ws-open") {
      open_socket(id, m);
    } else if (t == "ws-msg") {
      Socket s;
      {
        std::lock_guard lock(mutex_);
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        s = it->second;
      }
      std::string text = m.contains("data") && m["data"].is_string() ? m["data"].get<std::string>() : "";
      if (text.empty() && m.contains("b64") && m["b64"].is_string()) {
        if (auto b = noise::from_base64(m["b64"].get<std::string>())) text = to_string(*b);
      }
      hub_.record_ws_message(s.path, "relay", text);
      hub_.terminals->message(s.key, text);
    } else if (t == "ws-close") {
      Socket s;
      {
        std::lock_guard lock(mutex_);
        auto it = sockets_.find(id);
        if (it == sockets_.end()) return;
        s = it->second;
        sockets_.erase(it);
      }
      hub_.terminals->detach(s.key, s.sink.get());
    }
  }

  class RelayReply : public ReplyBase {
   public:
    RelayReply(std::shared_ptr<RelaySession> s, std::uint64_t id, std::shared_ptr<Pending> p)
        : s_(std::move(s)), id_(id), pending_(std::move(p)) {}
    void send(Response r) override {
      if (answered_) return;
      answered_ = true;
      set_status(r.drop ? 0 : r.status);
      if (r.delay_ms > 0 && !s_->hub_.sleep_ms(r.delay_ms)) return;
      if (r.drop || cancelled()) return;  // a dropped answer never comes
      if (!r.empty && r.body.size() > kWholeBody) {
        // In base64 it would not fit one tunnel frame: the answer goes out streamed instead.
        streaming_ = true;
        s_->send(tunnel::Json{{"t", "res"}, {"id", id_}, {"status", r.status}, {"headers", headers(r)}, {"stream", true}});
        for (std::size_t i = 0; i < r.body.size() && !cancelled(); i += kWholeBody)
          chunk(r.body.substr(i, kWholeBody));
        end();
        return;
      }
      tunnel::Json m = {{"t", "res"}, {"id", id_}, {"status", r.status}, {"headers", headers(r)}};
      if (!r.empty && !r.body.empty()) m["body"] = b64(r.body);
      s_->send(std::move(m));
    }
    bool begin(int status, const std::string& content_type) override {
      if (answered_) return false;
      answered_ = true;
      set_status(status);
      streaming_ = true;
      Response r;
      r.content_type = content_type;
      s_->send(tunnel::Json{{"t", "res"}, {"id", id_}, {"status", status}, {"headers", headers(r)}, {"stream", true}});
      return !cancelled();
    }
    bool chunk(const std::string& bytes) override {
      if (!streaming_ || cancelled()) return false;
      if (!bytes.empty()) s_->send(tunnel::Json{{"t", "res-body"}, {"id", id_}, {"b64", b64(bytes)}});
      return true;
    }
    void end() override {
      if (!streaming_ || ended_) return;
      ended_ = true;
      s_->send(tunnel::Json{{"t", "res-end"}, {"id", id_}});
    }
    bool cancelled() override { return pending_->cancelled || s_->closed() || s_->hub_.stopping; }

   private:
    static constexpr std::size_t kWholeBody = 4 * 1024 * 1024;
    static tunnel::Json headers(const Response& r) {
      tunnel::Json h = tunnel::Json::object();
      if (!r.empty) h["content-type"] = r.content_type;
      for (auto& [k, v] : r.headers) h[k] = v;
      return h;
    }
    std::shared_ptr<RelaySession> s_;
    std::uint64_t id_;
    std::shared_ptr<Pending> pending_;
    bool streaming_ = false;
    bool ended_ = false;
  };

  void request(std::uint64_t id, const tunnel::Json& m) {
    std::vector<tunnel::Json> script;
    {
      std::lock_guard lock(hub_.mutex);
      script.swap(hub_.relay.script);
    }
    if (!script.empty()) {
      // A test's raw answer, any order it likes; "id" absent or "{id}" becomes the request's id.
      for (auto& s : script) {
        if (!s.contains("id") || s["id"] == "{id}") s["id"] = id;
        send(std::move(s));
      }
      return;
    }
    Request r;
    r.method = m.value("method", "GET");
    r.target = m.value("path", "/");
    r.via = "relay";
    auto qm = r.target.find('?');
    r.path = r.target.substr(0, qm);
    if (qm != std::string::npos) r.query = parse_query(r.target.substr(qm + 1));
    if (m.contains("headers") && m["headers"].is_object()) {
      for (auto& [k, v] : m["headers"].items())
        if (v.is_string()) r.headers.emplace_back(lower(k), v.get<std::string>());
    }
    if (m.contains("body") && m["body"].is_string()) {
      if (auto b = noise::from_base64(m["body"].get<std::string>())) r.body = to_string(*b);
    }
    auto pending = std::make_shared<Pending>();
    {
      std::lock_guard lock(mutex_);
      pending_[id] = pending;
    }
    auto self = shared_from_this();
    bool started = hub_.spawn([self, id, r = std::move(r), pending]() mutable {
      RelayReply reply(self, id, pending);
      self->hub_.dispatch(r, reply);
      std::lock_guard lock(self->mutex_);
      self->pending_.erase(id);
    }, true);
    if (!started) {
      send(tunnel::Json{{"t", "res"}, {"id", id}, {"status", 503}, {"headers", {{"content-type", "application/json"}}},
                        {"body", b64(error_body("the fixture hub is busy"))}});
      std::lock_guard lock(mutex_);
      pending_.erase(id);
    }
  }

  void open_socket(std::uint64_t id, const tunnel::Json& m) {
    Request r;
    r.method = "GET";
    r.target = m.value("path", "/");
    r.via = "relay";
    auto qm = r.target.find('?');
    r.path = r.target.substr(0, qm);
    if (qm != std::string::npos) r.query = parse_query(r.target.substr(qm + 1));
    if (m.contains("headers") && m["headers"].is_object()) {
      for (auto& [k, v] : m["headers"].items())
        if (v.is_string()) r.headers.emplace_back(lower(k), v.get<std::string>());
    }
    const std::uint64_t seq = hub_.record(r, true);
    std::string key;
    const int refusal = hub_.terminal_refusal(r, key);
    hub_.record_status(seq, refusal ? refusal : 101);
    if (refusal) {
      send(tunnel::Json{{"t", "ws-error"}, {"id", id}, {"status", refusal}});
      return;
    }
    auto sink = std::make_shared<SocketSink>(weak_from_this(), id);
    {
      std::lock_guard lock(mutex_);
      sockets_[id] = Socket{key, r.path, sink};
    }
    send(tunnel::Json{{"t", "ws-opened"}, {"id", id}});
    std::optional<Resume> resume = parse_resume(r.query_value("resume"));
    hub_.terminals->attach(key, dim(r, "cols"), dim(r, "rows"), resume, sink, hub_.terminal_banner(r));
  }

  void forget_socket(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    sockets_.erase(id);
  }

  void on_closed() {
    closed_ = true;
    std::map<std::uint64_t, Socket> sockets;
    {
      std::lock_guard lock(mutex_);
      sockets.swap(sockets_);
      for (auto& [id, p] : pending_) p->cancelled = true;
    }
    for (auto& [id, s] : sockets) hub_.terminals->detach(s.key, s.sink.get());
  }

 public:
  static std::uint16_t dim(const Request& r, const std::string& name) {
    try {
      const unsigned long v = std::stoul(r.query_value(name));
      return v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
    } catch (...) {
      return 0;
    }
  }
  static std::optional<Resume> parse_resume(const std::string& value) {
    auto colon = value.rfind(':');
    if (value.empty() || colon == std::string::npos) return std::nullopt;
    try {
      return Resume{value.substr(0, colon), std::stoull(value.substr(colon + 1))};
    } catch (...) {
      return std::nullopt;
    }
  }

 private:
  FixtureHub::Impl& hub_;
  std::shared_ptr<WsConn> conn_;
  std::string path_;
  bool handshaken_ = false;
  bool ready_ = false;  // on the io_context thread
  std::atomic<bool> closed_{false};
  noise::Transport transport_;
  tunnel::Decoder decoder_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
  std::map<std::uint64_t, Socket> sockets_;
};

}  // namespace fixture_hub

// The rest of FixtureHub::Impl and FixtureHub, after the classes they use.
namespace fixture_hub {

namespace {

class DirectSink : public TerminalSink {
 public:
  explicit DirectSink(std::weak_ptr<WsConn> c) : c_(std::move(c)) {}
  void send(std::string bytes) override {
    if (auto c = c_.lock()) c->send(std::move(bytes), true);
  }
  void close(std::uint16_t code, std::string reason) override {
    if (auto c = c_.lock()) c->close(code, std::move(reason));
  }

 private:
  std::weak_ptr<WsConn> c_;
};

}  // namespace

int FixtureHub::Impl::terminal_refusal(const Request& r, std::string& key) {
  static const Pattern pane("GET", "/api/panes/{id}/shell");
  static const Pattern conversation("GET", "/api/conversations/{id}/terminal");
  std::optional<Params> m;
  if ((m = pane.match("GET", r.path, {}))) {
    key = "panes/" + (*m)[0].second;
  } else if ((m = conversation.match("GET", r.path, {}))) {
    key = "conversations/" + (*m)[0].second;
  } else {
    return 404;
  }
  if (!authorized(r)) return 401;
  std::lock_guard lock(mutex);
  Params params;
  if (const RouteSpec* o = best_route(overrides, "GET", r.path, r.query, params)) {
    const int status = o->spec.value("status", 200);
    if (o->times > 0) const_cast<RouteSpec*>(o)->times--;
    if (status >= 300) return status;
  }
  return 0;
}

void FixtureHub::Impl::accept_loop() {
  for (;;) {
    auto ioc = std::make_shared<asio::io_context>(1);
    auto socket = std::make_shared<tcp::socket>(*ioc);
    beast::error_code ec;
    acceptor->accept(*socket, ec);
    if (stopping) break;
    if (ec) {
      if (ec == asio::error::bad_descriptor || ec == asio::error::invalid_argument) break;
      continue;
    }
    tcp::endpoint peer = socket->remote_endpoint(ec);
    if (ec || !loopback(peer)) {
      socket->close(ec);
      continue;
    }
    socket->set_option(tcp::no_delay(true), ec);
    std::uint64_t id;
    {
      std::lock_guard lock(conns_mutex);
      if (static_cast<int>(conns.size()) >= opt.max_connections) {
        static const std::string busy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 39\r\n"
            "Connection: close\r\n\r\n{\"error\":\"too many fixture connections\"}";
        ::send(socket->native_handle(), busy.data(), busy.size(), MSG_NOSIGNAL);
        socket->close(ec);
        continue;
      }
      id = ++next_conn;
      conns[id] = Conn{socket->native_handle(), Clock::now(), false};
    }
    spawn([this, ioc, socket, id] { serve(ioc, socket, id); }, false);
  }
}

void FixtureHub::Impl::serve(std::shared_ptr<asio::io_context> ioc, std::shared_ptr<tcp::socket> socket,
                             std::uint64_t id) {
  auto forget = [&] {
    std::lock_guard lock(conns_mutex);
    conns.erase(id);
  };
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(32 * 1024 * 1024);
    parser.header_limit(64 * 1024);
    beast::error_code ec;
    http::read_header(*socket, buffer, parser, ec);
    if (ec || stopping) break;
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      static const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
      ::send(socket->native_handle(), cont.data(), cont.size(), MSG_NOSIGNAL);
    }
    if (!parser.is_done()) http::read(*socket, buffer, parser, ec);
    if (ec || stopping) break;
    {
      std::lock_guard lock(conns_mutex);
      conns[id].busy = true;
    }
    auto req = parser.release();
    Request r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    r.via = "direct";
    auto qm = r.target.find('?');
    r.path = r.target.substr(0, qm);
    if (qm != std::string::npos) r.query = parse_query(r.target.substr(qm + 1));
    for (auto& f : req) r.headers.emplace_back(lower(std::string(f.name_string())), std::string(f.value()));
    r.body = req.body();
    strip_host_prefix(r);
    if (websocket::is_upgrade(req)) {
      // The socket now belongs to the WebSocket; it leaves the idle reaper's care.
      forget();
      upgrade(ioc, std::move(*socket), std::move(req), std::move(r));
      return;
    }
    DirectReply reply(*this, socket->native_handle(), req.keep_alive());
    dispatch(r, reply);
    if (reply.finished()) break;
    std::lock_guard lock(conns_mutex);
    conns[id].busy = false;
    conns[id].last = Clock::now();
  }
  forget();
  beast::error_code ec;
  socket->shutdown(tcp::socket::shutdown_both, ec);
  socket->close(ec);
}

void FixtureHub::Impl::upgrade(std::shared_ptr<asio::io_context> ioc, tcp::socket socket,
                               http::request<http::string_body> req, Request r) {
  auto refuse = [&](int status) {
    std::string body = error_body(status == 401 ? "unauthorized" : "refused");
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " +
                       std::string(http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)))) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
    ::send(socket.native_handle(), text.data(), text.size(), MSG_NOSIGNAL);
    beast::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
  };
  const bool is_relay = opt.relay && r.path.rfind("/v1/client/", 0) == 0;
  std::string key;
  const std::uint64_t seq = record(r, true);
  int refusal = is_relay ? 0 : terminal_refusal(r, key);
  record_status(seq, refusal ? refusal : 101);
  if (refusal) {
    refuse(refusal);
    return;
  }
  auto conn = std::make_shared<WsConn>(ioc, std::move(socket));
  const int fd = beast::get_lowest_layer(conn->ws()).native_handle();
  std::uint64_t id;
  {
    std::lock_guard lock(conns_mutex);
    id = ++next_conn;
    conns[id] = Conn{fd, Clock::now(), true};
  }
  beast::error_code ec;
  conn->ws().read_message_max(4 * 1024 * 1024);
  conn->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  conn->ws().accept(req, ec);
  if (ec) {
    std::lock_guard lock(conns_mutex);
    conns.erase(id);
    return;
  }
  if (is_relay) {
    const std::string host = percent_decode(r.path.substr(std::string("/v1/client/").size()));
    if (host != opt.server_id) {
      conn->close_now(4404, "the host is not connected to this relay");
    } else {
      std::make_shared<RelaySession>(*this, conn, r.path)->start();
    }
  } else {
    auto sink = std::make_shared<DirectSink>(conn);
    const std::string path = r.path;
    conn->on_message = [this, key, path](bool, std::string text) {
      record_ws_message(path, "direct", text);
      terminals->message(key, text);
    };
    conn->on_closed = [this, key, raw = sink.get()] { terminals->detach(key, raw); };
    conn->start();
    terminals->attach(key, RelaySession::dim(r, "cols"), RelaySession::dim(r, "rows"),
                      RelaySession::parse_resume(r.query_value("resume")), sink, terminal_banner(r));
  }
  conn.reset();
  ioc->run();
  std::lock_guard lock(conns_mutex);
  conns.erase(id);
}

void FixtureHub::Impl::reaper() {
  while (sleep_ms(250)) {
    std::lock_guard lock(conns_mutex);
    const auto now = Clock::now();
    for (auto& [id, c] : conns) {
      if (!c.busy && now - c.last > std::chrono::milliseconds(opt.idle_ms)) {
        ::shutdown(c.fd, SHUT_RDWR);
        c.busy = true;  // once
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

FixtureHub::FixtureHub(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

FixtureHub::~FixtureHub() { stop(); }

bool FixtureHub::start(std::string* error) {
  auto& d = *impl_;
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (!d.opt.data_dir.empty()) {
    if (auto err = load_route_dir(d.opt.data_dir, d.data_routes)) return fail(*err);
    if (d.opt.time_shift_ms)
      for (auto& r : d.data_routes) shift_times(r.spec, d.opt.time_shift_ms);
  }
  d.reset();
  beast::error_code ec;
  d.acceptor = std::make_unique<tcp::acceptor>(d.accept_ioc);
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), d.opt.port);
  d.acceptor->open(ep.protocol(), ec);
  if (!ec) d.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) d.acceptor->bind(ep, ec);
  if (!ec) d.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on 127.0.0.1:" + std::to_string(d.opt.port) + ": " + ec.message());
  d.port = d.acceptor->local_endpoint().port();
  if (d.opt.demo) {
    // Made once the port is known: the data's "{url}" and "{port}" are the hub's own.
    DemoHooks hooks;
    hooks.publish = [&d](const std::string& path, const json& data) { d.push_event(path, sse_event(json{{"data", data}})); };
    hooks.terminals = d.terminals.get();
    d.demo = std::make_unique<Demo>(d.data_routes, d.builtins(), d.opt.demo_scale, std::move(hooks));
  }
  d.accept_thread = std::thread([&d] { d.accept_loop(); });
  d.spawn([&d] { d.reaper(); }, false);
  return true;
}

void FixtureHub::stop() {
  auto& d = *impl_;
  if (!d.accept_thread.joinable() || d.stopping.exchange(true)) return;
  d.request_stop();
  {
    std::lock_guard lock(d.stop_mutex);
    d.stop_cv.notify_all();
  }
  ::shutdown(d.acceptor->native_handle(), SHUT_RDWR);
  d.accept_thread.join();
  beast::error_code ec;
  d.acceptor->close(ec);
  d.close_streams("");
  d.terminals->close_all(1001, "the fixture hub stopped");
  {
    std::lock_guard lock(d.conns_mutex);
    for (auto& [id, c] : d.conns) ::shutdown(c.fd, SHUT_RDWR);
  }
  std::unique_lock lock(d.threads_mutex);
  d.work_cv.notify_all();  // idle workers end
  d.threads_cv.wait_for(lock, std::chrono::seconds(5), [&] { return d.threads == 0; });
  lock.unlock();
  d.terminals->reset();
}

void FixtureHub::wait() {
  auto& d = *impl_;
  std::unique_lock lock(d.stop_mutex);
  d.stop_cv.wait(lock, [&] { return d.stop_requested.load() || d.stopping.load(); });
}

std::uint16_t FixtureHub::port() const { return impl_->port; }
std::string FixtureHub::url() const { return impl_->url(); }
std::string FixtureHub::public_key() const { return impl_->public_key; }
std::string FixtureHub::info_json() const { return impl_->info().dump(); }

void FixtureHub::route(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->code_routes.push_back({Pattern(method, pattern), std::move(handler)});
}

void FixtureHub::push_event(const std::string& data, const std::string& path) {
  impl_->push_event(path, sse_event(json{{"data", data}}));
}

void FixtureHub::close_event_streams(const std::string& path) { impl_->close_streams(path); }

std::size_t FixtureHub::open_event_streams(const std::string& path) const { return impl_->open_streams(path); }

std::string FixtureHub::requests_json() const {
  std::lock_guard lock(impl_->log_mutex);
  return json(impl_->log).dump();
}

void FixtureHub::reset() { impl_->reset(); }

}  // namespace fixture_hub
