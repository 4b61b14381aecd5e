/*
 * Accepts loopback connections and hands each admitted one to a spawned serve(), which reads
 * requests in turn, turns them into a Request and passes them to dispatch() with a DirectReply
 * writing straight to the socket. An upgrade request leaves that loop for upgrade(), which joins
 * the socket to a relay session or a terminal and then runs the connection's own io_context until
 * it closes. The connection table is shared by serve(), upgrade(), the reaper and stop(): the last
 * two only shut sockets down, and the serving code wakes from its read and cleans up. The request
 * log and the routes have separate mutexes. start() loads routes and binds before any thread runs,
 * and stop() ends accepting before it ends the open connections.
 */
#include "hub_impl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace fixture_hub {

// ---------------------------------------------------------------------------------------------
// Small helpers.

std::string Request::header(const std::string& name) const {
  // The comparison is exact, so `name` must be given in lower case, as serve() stores header
  // names. The first of several equal headers wins, and a missing header looks the same as an
  // empty one.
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

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F may be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string error_body(const std::string& text) { return json{{"error", text}}.dump(); }

// Codes are shown as "ABCDE-FGHJK" and typed in any case; they are kept and compared bare.
std::string bare_code(const std::string& text) {
  // "fx7h2-b9k4m" becomes "FX7H2B9K4M". Only dashes and spaces are dropped; other characters stay
  // and make the comparison fail.
  std::string code;
  for (char c : text)
    if (c != '-' && c != ' ') code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return code;
}

// Checks structure: a lead byte that announces 1 to 4 bytes, followed by that many continuation
// bytes. For E2 82 AC, E2 >> 4 is 14, so the length is 3, and 82 and AC both give 2 when shifted
// right by 6. Empty input is valid.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A length of 0 means a stray continuation byte or an impossible lead byte. The second test
    // catches a sequence cut off by the end of the text and keeps the loop below within bounds.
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
  // "raw" bypasses all formatting, so a script can send comments or malformed events; it must
  // bring its own closing blank line.
  if (e.contains("raw") && e["raw"].is_string()) return e["raw"].get<std::string>();
  std::string out;
  if (e.contains("event") && e["event"].is_string()) out += "event: " + e["event"].get<std::string>() + "\n";
  if (e.contains("id")) out += "id: " + (e["id"].is_string() ? e["id"].get<std::string>() : e["id"].dump()) + "\n";
  std::string data;
  if (e.contains("data")) data = e["data"].is_string() ? e["data"].get<std::string>() : e["data"].dump();
  std::size_t start = 0;
  // A newline would end the SSE field, so each line of the data gets its own "data: " prefix:
  // "a\nb" becomes "data: a\ndata: b\n" and the client joins them again. Empty or absent data
  // still yields one empty data line.
  for (;;) {
    auto nl = data.find('\n', start);
    out += "data: " + data.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // The blank line is what makes the client deliver the event.
  return out + "\n";
}

bool loopback(const tcp::endpoint& ep) { return ep.address().is_loopback(); }

// ---------------------------------------------------------------------------------------------
// The request log.

std::uint64_t FixtureHub::Impl::record(const Request& r, bool ws) {
  json headers = json::object();
  for (auto& [k, v] : r.headers) headers[k] = v;
  json query = json::object();
  for (auto& [k, v] : r.query) query[k] = v;
  std::lock_guard lock(log_mutex);
  json e = {{"seq", ++log_seq}, {"method", r.method}, {"path", r.path}, {"target", r.target},
            {"query", query}, {"headers", headers}, {"via", r.via}};
  // JSON strings must be UTF-8, so a binary body is logged as null with its bytes under
  // "bodyBase64".
  if (valid_utf8(r.body)) {
    e["body"] = r.body;
  } else {
    e["body"] = nullptr;
    e["bodyBase64"] = b64(r.body);
  }
  if (ws) e["websocket"] = true;
  if (!r.host.empty()) e["host"] = r.host;
  log.push_back(std::move(e));
  // Trimming in bulk keeps the cost rare: the 20001st entry drops the oldest 10000 and leaves
  // 10001. Sequence numbers go on counting, so they are not indexes into the log.
  if (log.size() > 20000) log.erase(log.begin(), log.begin() + 10000);
  // Read with the lock still held, so it is this entry's number even when other threads are
  // recording.
  return log_seq;
}

void FixtureHub::Impl::record_status(std::uint64_t seq, int status) {
  std::lock_guard lock(log_mutex);
  // Searched from the newest end, as the entry is usually recent. If it has been trimmed or the
  // log cleared meanwhile, nothing is changed.
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if ((*it)["seq"] == seq) {
      (*it)["status"] = status;
      break;
    }
  }
}

void FixtureHub::Impl::record_ws_message(const std::string& path, const std::string& via, const std::string& text) {
  std::lock_guard lock(log_mutex);
  log.push_back({{"seq", ++log_seq}, {"method", "WS"}, {"path", path}, {"target", path},
                 {"query", json::object()}, {"headers", json::object()}, {"via", via},
                 {"body", valid_utf8(text) ? json(text) : json(nullptr)}});
}

// ---------------------------------------------------------------------------------------------
// Connections.

// The scripted first output that a route file gives a terminal path ("terminal": {"output": …}).
std::optional<std::string> FixtureHub::Impl::terminal_banner(const Request& r) {
  std::lock_guard lock(mutex);
  // Points into the route lists, so it is valid only while `mutex` is held, which lasts to the end
  // of the function.
  const RouteSpec* best = nullptr;
  Params params;
  for (auto* routes : {&data_routes, &overrides}) {
    for (auto& route : *routes) {
      if (!route.spec.contains("terminal") || !route.spec["terminal"].is_object()) continue;
      auto m = route.pattern.match("GET", r.path, r.query);
      // ">=" lets a later match replace an equally specific one. As `overrides` is scanned after
      // `data_routes`, an override beats a route file with the same pattern.
      if (m && (!best || route.pattern.specificity() >= best->pattern.specificity())) {
        best = &route;
        params = *m;
      }
    }
  }
  // No matching route gives nullopt, while a match without "output" gives an empty text.
  if (!best) return std::nullopt;
  for (auto& p : builtins()) params.push_back(p);
  return substitute_text(best->spec["terminal"].value("output", ""), params);
}

// ---------------------------------------------------------------------------------------------
// Direct HTTP replies, written straight to the connection's socket.

class DirectReply : public ReplyBase {
 public:
  // Borrows the descriptor: serve() owns the socket and must keep it open for the life of the
  // reply. One reply answers one request; afterwards serve() asks finished() whether the
  // connection can be read again.
  DirectReply(FixtureHub::Impl& hub, int fd, bool keep_alive) : hub_(hub), fd_(fd), keep_alive_(keep_alive) {}

  void send(Response r) override {
    if (answered_) return;
    answered_ = true;
    // The status is set before any delay or write, with 0 standing for an answer that was dropped.
    set_status(r.drop ? 0 : r.status);
    // When the sleep reports false the answer is given up unwritten, and the broken state makes
    // serve() close the connection.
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
    // Sent even when it is 0: on a kept-alive connection the client has no other way to tell where
    // the answer ends.
    head += "Content-Length: " + std::to_string(r.empty ? 0 : r.body.size()) + "\r\n";
    head += keep_alive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // With a 10-byte body, a cut of 4 announces 10 bytes and sends 4. A cut of 10 or more has no
    // effect, and the answer goes out whole.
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

  // Opens a chunked answer, after which chunk() and end() become usable. It is refused once
  // anything has been answered. A stream takes the connection with it, hence "Connection: close"
  // whatever the client asked for.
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
    // A chunk of size zero is the end marker in chunked encoding, so writing an empty one would
    // end the stream early.
    if (bytes.empty()) return true;
    char size[32];
    // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    if (!write(size + bytes + "\r\n")) broken_ = true;
    return !broken_;
  }

  void end() override {
    // Makes repeated calls harmless, so the end marker goes out at most once.
    if (!streaming_ || broken_ || ended_) return;
    ended_ = true;
    if (!write("0\r\n\r\n")) broken_ = true;
  }

  bool cancelled() override {
    if (broken_ || hub_.stopping) return true;
    // A timeout of 0 makes this a look at the socket, not a wait. POLLRDHUP also reports a peer
    // that has closed only its sending side, which counts as cancelled here.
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

  // Blocks until all of the data is handed to the kernel, since send() may take only part of it.
  // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would end the
  // process.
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
  // Set by a failed write, a drop, a cut or an abandoned delay, and not cleared again.
  bool broken_ = false;
};

namespace {

class DirectSink : public TerminalSink {
 public:
  // Holds the connection weakly, so a terminal session that keeps its sink does not keep a closed
  // socket alive. Output sent after the connection is gone is discarded.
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

// A session's pty read on its socket's own thread: the program's output goes out on the thread
// that wrote the key that caused it, with no thread of the session's in between.
class PtyWatch : public std::enable_shared_from_this<PtyWatch> {
 public:
  explicit PtyWatch(asio::io_context& ioc) : pty_(ioc) {}
  // On the io_context's thread, or before it runs.
  void start(std::unique_ptr<Terminals::OutputReader> out) {
    // A null reader means that this socket is not the one to read the pty, and the watch stays
    // idle.
    if (!out) return;
    // The stream_descriptor closes whatever it is given, so it gets a duplicate and the reader
    // keeps its own descriptor.
    const int fd = ::dup(out->fd());
    if (fd < 0) return;
    out_ = std::move(out);
    pty_.assign(fd);
    wait();
  }
  // Closing cancels the pending wait, whose handler then sees an error and does not read. Clearing
  // the reader stops a read() that was already posted. Calling it again does no harm.
  void stop() {
    beast::error_code ec;
    pty_.close(ec);
    out_.reset();
  }

 private:
  void wait() {
    // The handler holds a shared pointer, so the watch outlives the wait; the object must
    // therefore be created through a shared_ptr. One wait covers one readiness, and read() arms
    // the next.
    pty_.async_wait(asio::posix::stream_descriptor::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
  }
  // A flood is read in bounded pieces, the socket's writes going out between them.
  void read() {
    if (!out_) return;
    switch (out_->pump()) {
      case Terminals::OutputReader::Read::Drained: wait(); break;
      case Terminals::OutputReader::Read::More: asio::post(pty_.get_executor(), [self = shared_from_this()] { self->read(); }); break;
      case Terminals::OutputReader::Read::Ended: stop(); break;
    }
  }
  asio::posix::stream_descriptor pty_;
  std::unique_ptr<Terminals::OutputReader> out_;
};

}  // namespace

// Decides whether a terminal upgrade is refused: 0 accepts it, anything else is the HTTP status to
// send. On a path match `key` names the session, so "/api/panes/p1/shell" gives "panes/p1". An
// unknown path is answered 404 before the token is looked at, and overrides count only for
// authorized requests.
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
    // A limited override uses up one of its times here even if its status lets the upgrade
    // through.
    if (o->times > 0) const_cast<RouteSpec*>(o)->times--;
    // "refuse" turns any status into a refusal, a success status too (a host that answers an
    // upgrade with a plain answer).
    if (status >= 300 || o->spec.value("refuse", false)) return status;
  }
  return 0;
}

void FixtureHub::Impl::accept_loop() {
  for (;;) {
    // A context per connection lets upgrade() run all of a socket's handlers on the thread serving
    // it. The socket depends on its context, so serve() is given shared ownership of both.
    auto ioc = std::make_shared<asio::io_context>(1);
    auto socket = std::make_shared<tcp::socket>(*ioc);
    beast::error_code ec;
    acceptor->accept(*socket, ec);
    // stop() sets the flag before it shuts the acceptor down, so the accept that this wakes ends
    // the loop here.
    if (stopping) break;
    if (ec) {
      // These two errors mean that the acceptor itself is unusable, and retrying would spin. Other
      // errors concern a single connection and are skipped.
      if (ec == asio::error::bad_descriptor || ec == asio::error::invalid_argument) break;
      continue;
    }
    tcp::endpoint peer = socket->remote_endpoint(ec);
    if (ec || !loopback(peer)) {
      socket->close(ec);
      continue;
    }
    // Without this, small writes such as a key's echo could be held back to be merged with later
    // ones.
    socket->set_option(tcp::no_delay(true), ec);
    std::uint64_t id;
    {
      std::lock_guard lock(conns_mutex);
      // WebSockets count towards the limit too, as upgrade() enters them in the same table.
      if (static_cast<int>(conns.size()) >= opt.max_connections) {
        static const std::string busy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 39\r\n"
            "Connection: close\r\n\r\n{\"error\":\"too many fixture connections\"}";
        ::send(socket->native_handle(), busy.data(), busy.size(), MSG_NOSIGNAL);
        socket->close(ec);
        continue;
      }
      // Connections are keyed by a growing number because the system reuses descriptor numbers.
      id = ++next_conn;
      // Starts as not busy, so a client that connects and sends nothing is closed by the reaper as
      // well.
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
  // Lives across requests, because a read may bring in the beginning of the next request along
  // with the current one.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // Beyond 32 MiB of body or 64 KiB of header the read fails, and the connection is closed
    // without an answer.
    parser.body_limit(32 * 1024 * 1024);
    parser.header_limit(64 * 1024);
    beast::error_code ec;
    http::read_header(*socket, buffer, parser, ec);
    if (ec || stopping) break;
    // Header and body are read separately for this: a client that sent "Expect: 100-continue" may
    // hold back its body until it gets the interim answer.
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      static const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
      ::send(socket->native_handle(), cont.data(), cont.size(), MSG_NOSIGNAL);
    }
    if (!parser.is_done()) http::read(*socket, buffer, parser, ec);
    if (ec || stopping) break;
    {
      std::lock_guard lock(conns_mutex);
      // Keeps the reaper away while the handler runs, however long a delay or a stream takes.
      conns[id].busy = true;
    }
    auto req = parser.release();
    Request r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    r.via = "direct";
    // "/a?b=1" splits into the path "/a" and the query "b=1". Without a "?" the position is npos,
    // and substr() returns the whole target.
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
    // Idle time is counted from the end of the last answer, not from the arrival of the request.
    conns[id].last = Clock::now();
  }
  // The entry goes before the socket closes: otherwise the reaper or stop() could shut down a
  // descriptor number that already belongs to another connection.
  forget();
  beast::error_code ec;
  socket->shutdown(tcp::socket::shutdown_both, ec);
  socket->close(ec);
}

void FixtureHub::Impl::upgrade(std::shared_ptr<asio::io_context> ioc, tcp::socket socket,
                               http::request<http::string_body> req, Request r) {
  // Writes a plain HTTP answer, possible only before the handshake. It uses `socket`, so it must
  // not be called once that has been moved into the WsConn.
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
  // With the relay turned off, such a path goes to terminal_refusal() and gets its 404.
  const bool is_relay = opt.relay && r.path.rfind("/v1/client/", 0) == 0;
  std::string key;
  const std::uint64_t seq = record(r, true);
  int refusal = is_relay ? 0 : terminal_refusal(r, key);
  // Recorded before the handshake is tried, so the log has the 101 by the time the client sees it.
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
    // Entered as busy for good: the reaper leaves it alone, while stop() can still find it and
    // shut it down.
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
    // The mismatch is reported after the handshake, so the client sees a WebSocket close code and
    // not an HTTP status.
    if (host != opt.server_id) {
      conn->close_now(4404, "the host is not connected to this relay");
    } else {
      start_relay_session(*this, conn, r.path);
    }
  } else {
    auto sink = std::make_shared<DirectSink>(conn);
    const std::string path = r.path;
    // The shell gets the text before it is logged: logging costs the key's echo nothing. The log
    // still comes before anything the text causes on this connection, whose thread this is.
    conn->on_message = [this, key, path](bool, std::string text) {
      terminals->message(key, text);
      record_ws_message(path, "direct", text);
    };
    auto pty = std::make_shared<PtyWatch>(*ioc);
    // The sink's address tells detach() which of the session's sockets has left. Stopping the pty
    // watch also cancels its wait, which would otherwise keep ioc->run() from returning.
    conn->on_closed = [this, key, raw = sink.get(), pty] {
      pty->stop();
      terminals->detach(key, raw);
    };
    // Both callbacks are in place before the connection starts, so no message or close can arrive
    // without a handler.
    conn->start();
    terminals->attach(key, query_dim(r, "cols"), query_dim(r, "rows"),
                      parse_resume(r.query_value("resume")), sink, terminal_banner(r));
    // The first socket of a session with a program reads its pty (later ones are sent to).
    pty->start(terminals->read_output_here(key));
  }
  // Gives up this function's own reference, so that the connection lasts only as long as its
  // pending work and other owners need it.
  conn.reset();
  // Serves the WebSocket on this thread and returns when no work is left on the context.
  ioc->run();
  std::lock_guard lock(conns_mutex);
  conns.erase(id);
}

// Looks every 250 ms, so with the default idle_ms of 30000 an idle connection goes after about 30
// to 30.25 seconds. It only shuts the socket down; the read blocked in serve() then fails, and
// serve() removes the entry.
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

// The hub's threads work on Impl by reference, so they are stopped before it is destroyed.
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
  // From here the first failing step leaves its error in `ec` and the later ones are skipped, so
  // the message names the real cause.
  d.acceptor->open(ep.protocol(), ec);
  // The shells and agents the hub starts must not hold its port open.
  if (!ec) ::fcntl(d.acceptor->native_handle(), F_SETFD, FD_CLOEXEC);
  // Allows the same port to be bound again soon after a run whose connections are still in
  // TIME_WAIT.
  if (!ec) d.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) d.acceptor->bind(ep, ec);
  if (!ec) d.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on 127.0.0.1:" + std::to_string(d.opt.port) + ": " + ec.message());
  // With port 0 the system picks the port, so the actual number is read back from the socket.
  d.port = d.acceptor->local_endpoint().port();
  if (d.opt.demo) {
    // Made once the port is known: the data's "{url}" and "{port}" are the hub's own.
    DemoHooks hooks;
    hooks.publish = [&d](const std::string& path, const json& data) { d.push_event(path, sse_event(json{{"data", data}})); };
    hooks.terminals = d.terminals.get();
    d.demo = std::make_unique<Demo>(d.data_routes, d.builtins(), d.opt.demo_scale, std::move(hooks));
  }
  // Started last, when routes, port and demo data are ready. A joinable accept_thread is also how
  // stop() knows that the start succeeded.
  d.accept_thread = std::thread([&d] { d.accept_loop(); });
  d.spawn([&d] { d.reaper(); }, false);
  return true;
}

void FixtureHub::stop() {
  auto& d = *impl_;
  // Does nothing on a hub that is not running. The exchange lets one caller through, so a second
  // one returns at once without waiting for the first to finish.
  if (!d.accept_thread.joinable() || d.stopping.exchange(true)) return;
  d.request_stop();
  {
    // Taking the mutex prevents a lost wakeup: a waiter has either not yet tested the flags or is
    // already asleep and gets the notification.
    std::lock_guard lock(d.stop_mutex);
    d.stop_cv.notify_all();
  }
  ::shutdown(d.acceptor->native_handle(), SHUT_RDWR);
  // The shutdown above wakes the blocked accept. The join comes before the close because
  // accept_loop() uses the acceptor until it returns.
  d.accept_thread.join();
  beast::error_code ec;
  d.acceptor->close(ec);
  d.close_streams("");
  // 1001 is the WebSocket code for an endpoint that is going away.
  d.terminals->close_all(1001, "the fixture hub stopped");
  {
    std::lock_guard lock(d.conns_mutex);
    // Shut down but not closed: this wakes the threads blocked on these sockets, which then close
    // their own.
    for (auto& [id, c] : d.conns) ::shutdown(c.fd, SHUT_RDWR);
  }
  std::unique_lock lock(d.threads_mutex);
  d.work_cv.notify_all();  // idle workers end
  // Gives the remaining threads at most 5 seconds to finish, so a stuck handler cannot hold up
  // stop() forever.
  d.threads_cv.wait_for(lock, std::chrono::seconds(5), [&] { return d.threads == 0; });
  lock.unlock();
  d.terminals->reset();
}

void FixtureHub::wait() {
  auto& d = *impl_;
  std::unique_lock lock(d.stop_mutex);
  // Returning does not stop the hub: after a shutdown request the caller still has to call stop()
  // or destroy it.
  d.stop_cv.wait(lock, [&] { return d.stop_requested.load() || d.stopping.load(); });
}

std::uint16_t FixtureHub::port() const { return impl_->port; }
std::string FixtureHub::url() const { return impl_->url(); }
std::string FixtureHub::public_key() const { return impl_->public_key; }
std::string FixtureHub::info_json() const { return impl_->info().dump(); }

void FixtureHub::route(const std::string& method, const std::string& pattern, Handler handler) {
  // The lock lets routes be added while requests are being served.
  std::lock_guard lock(impl_->mutex);
  impl_->code_routes.push_back({Pattern(method, pattern), std::move(handler)});
}

void FixtureHub::push_event(const std::string& data, const std::string& path) {
  // The text is passed as a JSON string, which sse_event() sends unquoted and splits at newlines.
  impl_->push_event(path, sse_event(json{{"data", data}}));
}

void FixtureHub::close_event_streams(const std::string& path) { impl_->close_streams(path); }

std::size_t FixtureHub::open_event_streams(const std::string& path) const { return impl_->open_streams(path); }

std::string FixtureHub::requests_json() const {
  // Held during the whole dump, so the result is a consistent snapshot; requests being recorded
  // wait meanwhile.
  std::lock_guard lock(impl_->log_mutex);
  return json(impl_->log).dump();
}

void FixtureHub::reset() { impl_->reset(); }

}  // namespace fixture_hub
