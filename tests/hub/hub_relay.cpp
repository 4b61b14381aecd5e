// The relay: the fixture plays both the relay server and the host behind it.
#include "hub_impl.h"

#include <algorithm>

namespace fixture_hub {

std::uint16_t query_dim(const Request& r, const std::string& name) {
  try {
    const unsigned long v = std::stoul(r.query_value(name));
    return v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
  } catch (...) {
    return 0;
  }
}

std::optional<Resume> parse_resume(const std::string& value) {
  auto colon = value.rfind(':');
  if (value.empty() || colon == std::string::npos) return std::nullopt;
  try {
    return Resume{value.substr(0, colon), std::stoull(value.substr(colon + 1))};
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// A copy in one piece (a string built from the bytes' iterators is copied byte by byte).
std::string as_text(const noise::Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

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
    asio::post(conn_->ioc(), [self = shared_from_this(), message = std::move(message)] { self->write(message); });
  }
  // The same for a message already in its JSON text.
  void send_text(std::string text) {
    if (closed_ || conn_->closed()) return;
    asio::post(conn_->ioc(), [self = shared_from_this(), text = std::move(text)] { self->write_text(text); });
  }

  // On the I/O thread only: the same at once, for an answer made there.
  void write(const tunnel::Json& message) { write_text(message.dump()); }
  void write_text(std::string_view text) {
    if (!ready_ || conn_->closed()) return;
    auto frame = tunnel::frame(text);
    if (!frame) return;
    for (std::size_t i = 0; i < frame->size(); i += noise::kMaxPlaintext) {
      auto piece = std::string_view(*frame).substr(i, noise::kMaxPlaintext);
      noise::Bytes out;
      if (transport_.send.encrypt({}, {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()}, out)) {
        conn_->close_now(1011, "encryption failed");
        return;
      }
      conn_->enqueue(as_text(out), true);
    }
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
    if (transport_.receive.decrypt({}, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, plain)) {
      conn_->close_now(1002, "a message failed to authenticate");
      return;
    }
    std::vector<tunnel::Json> messages;
    if (decoder_.feed({reinterpret_cast<const char*>(plain.data()), plain.size()}, messages)) {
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
        if (auto b = noise::from_base64(m["b64"].get<std::string>())) text = as_text(*b);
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
    // `on_io`: made on the session's I/O thread, which writes its messages at once.
    RelayReply(std::shared_ptr<RelaySession> s, std::uint64_t id, std::shared_ptr<Pending> p, bool on_io = false)
        : s_(std::move(s)), id_(id), pending_(std::move(p)), on_io_(on_io) {}
    void send(Response r) override {
      if (answered_) return;
      answered_ = true;
      set_status(r.drop ? 0 : r.status);
      if (r.delay_ms > 0 && !s_->hub_.sleep_ms(r.delay_ms)) return;
      if (r.drop || cancelled()) return;  // a dropped answer never comes
      if (!r.empty && r.body.size() > kWholeBody) {
        // In base64 it would not fit one tunnel frame: the answer goes out streamed instead.
        streaming_ = true;
        out_text(res_text(r.status, r, true, {}));
        for (std::size_t i = 0; i < r.body.size() && !cancelled(); i += kWholeBody)
          chunk(r.body.substr(i, kWholeBody));
        end();
        return;
      }
      const bool body = !r.empty && !r.body.empty();
      out_text(res_text(r.status, r, false, body ? b64(r.body) : std::string()));
    }
    bool begin(int status, const std::string& content_type) override {
      if (answered_) return false;
      answered_ = true;
      set_status(status);
      streaming_ = true;
      Response r;
      r.content_type = content_type;
      out_text(res_text(status, r, true, {}));
      return !cancelled();
    }
    bool chunk(const std::string& bytes) override {
      if (!streaming_ || cancelled()) return false;
      if (!bytes.empty()) out_text("{\"t\":\"res-body\",\"id\":" + std::to_string(id_) + ",\"b64\":\"" + b64(bytes) + "\"}");
      return true;
    }
    void end() override {
      if (!streaming_ || ended_) return;
      ended_ = true;
      out(tunnel::Json{{"t", "res-end"}, {"id", id_}});
    }
    bool cancelled() override { return pending_->cancelled || s_->closed() || s_->hub_.stopping; }

   private:
    static constexpr std::size_t kWholeBody = 4 * 1024 * 1024;
    static void json_string(std::string& out, std::string_view s) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += '"';
      for (char c : s) {
        switch (c) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\b': out += "\\b"; break;
          case '\f': out += "\\f"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            if (static_cast<unsigned char>(c) < 0x20) {
              out += "\\u00";
              out += kHex[(c >> 4) & 0xf];
              out += kHex[c & 0xf];
            } else {
              out += c;
            }
        }
      }
      out += '"';
    }
    // The headers as an object, in their order, a repeated name keeping its first place and last
    // value (as an ordered JSON object would), written without building one.
    static void headers(std::string& out, const Response& r) {
      std::vector<std::pair<std::string_view, std::string_view>> h;
      h.reserve(r.headers.size() + 1);
      if (!r.empty) h.emplace_back("content-type", r.content_type);
      for (auto& [k, v] : r.headers) {
        auto same = std::find_if(h.begin(), h.end(), [&](const auto& e) { return e.first == k; });
        if (same != h.end()) same->second = v;
        else h.emplace_back(k, v);
      }
      out += '{';
      for (std::size_t i = 0; i < h.size(); ++i) {
        if (i) out += ',';
        json_string(out, h[i].first);
        out += ':';
        json_string(out, h[i].second);
      }
      out += '}';
    }
    // The text that dumping {"t":"res","id","status","headers","body"?,"stream"?} gives, written
    // directly: base64 needs no escaping, and building a JSON tree around it costs more than the
    // rest of the answer.
    std::string res_text(int status, const Response& r, bool stream, const std::string& body) const {
      std::string text = "{\"t\":\"res\",\"id\":" + std::to_string(id_) + ",\"status\":" + std::to_string(status) +
                         ",\"headers\":";
      text.reserve(text.size() + 64 + body.size());
      headers(text, r);
      if (!body.empty()) text += ",\"body\":\"" + body + "\"";
      if (stream) text += ",\"stream\":true";
      return text + "}";
    }
    void out(tunnel::Json message) {
      if (on_io_) s_->write(message);
      else s_->send(std::move(message));
    }
    void out_text(std::string text) {
      if (on_io_) s_->write_text(text);
      else s_->send_text(std::move(text));
    }
    std::shared_ptr<RelaySession> s_;
    std::uint64_t id_;
    std::shared_ptr<Pending> pending_;
    bool on_io_;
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
      if (auto b = noise::from_base64(m["body"].get<std::string>())) r.body = as_text(*b);
    }
    auto pending = std::make_shared<Pending>();
    if (hub_.answers_at_once(r)) {
      // Handing it to a worker and its answer back would cost more than answering it here.
      RelayReply reply(shared_from_this(), id, pending, true);
      hub_.dispatch(r, reply);
      return;
    }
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
    hub_.terminals->attach(key, query_dim(r, "cols"), query_dim(r, "rows"), resume, sink, hub_.terminal_banner(r));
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

}  // namespace

void start_relay_session(FixtureHub::Impl& hub, std::shared_ptr<WsConn> conn, std::string path) {
  std::make_shared<RelaySession>(hub, std::move(conn), std::move(path))->start();
}

}  // namespace fixture_hub
