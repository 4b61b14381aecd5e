#if defined(__GNUC__) && !defined(__clang__)
// Asio 1.74's coroutine frames trip a false positive of GCC 12.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include "remote/asio.h"
#include "remote/relay.h"

#include <pthread.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <condition_variable>
#include <deque>
#include <thread>

#include "remote/base64.h"
#include "remote/text.h"
#include "remote/ws.h"

namespace corvex::remote {

namespace asio = boost::asio;
using boost::system::error_code;
using namespace std::chrono_literals;

namespace {
const std::string kClosed = "the relay connection closed";
const std::string kNoAnswer = "the relay did not answer";
}

// Who runs the session's I/O: its own thread, or a caller waiting for an answer. A caller that runs
// it writes its request and reads its answer on its own thread, so that neither side waits for the
// other thread to wake. One thread runs it at a time, which keeps the session's coroutines, the
// WebSocket and its TLS as single-threaded as before. The session's thread steps aside for a moment
// after a caller had its answer, as the caller's next request usually follows at once: half a
// millisecond while a request or socket may be sent something unasked, longer when nothing is
// open, as then only the relay's own messages (a ping, a close) and the socket's timers are left
// for it, and they can wait.
class SessionLoop {
 public:
  using Clock = std::chrono::steady_clock;
  SessionLoop(std::shared_ptr<asio::io_context> ctx, std::shared_ptr<PendingTable> table)
      : ctx_(std::move(ctx)), table_(std::move(table)) {}

  // On the session's thread, until the session's work is done.
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (busy_ || (!kicked_ && waiting_ == 0)) {
        // Read with this lock released: the table's holders may take it.
        const uint64_t led = busy_ ? led_ : 0;
        lock.unlock();
        const auto aside = quiet(led) ? kQuietStepAside : kStepAside;
        lock.lock();
        if (!busy_ && (kicked_ || waiting_ > 0 || Clock::now() >= stepped_aside_ + aside)) break;
        // Checked every little while rather than signalled: a caller leaving would otherwise wake
        // this thread after every answer.
        ready_.wait_until(lock, busy_ ? Clock::now() + aside : stepped_aside_ + aside);
      }
      if (ctx_->stopped()) break;
      kicked_ = false;
      busy_ = true;
      leader_ = std::this_thread::get_id();
      lock.unlock();
      ctx_->run_one();
      lock.lock();
      busy_ = false;
      if (ctx_->stopped()) break;
    }
    finished_ = true;
  }

  // A caller's turn: true when it now runs the loop, until end_lead().
  bool try_lead() {
    std::lock_guard lock(mutex_);
    if (busy_ || finished_ || ctx_->stopped()) return false;
    busy_ = true;
    kicked_ = false;  // the caller runs what was posted
    leader_ = std::this_thread::get_id();
    return true;
  }
  // The request whose answer the caller that runs the loop reads.
  void leads(uint64_t id) {
    std::lock_guard lock(mutex_);
    led_ = id;
  }
  void end_lead() {
    if (posted_) ctx_->poll();  // what the caller's own last steps posted (a cancel, say) goes out now
    posted_ = false;
    std::lock_guard lock(mutex_);
    busy_ = false;
    led_ = 0;
    stepped_aside_ = Clock::now();
    if (kicked_ || waiting_ > 0) ready_.notify_one();
  }
  // A caller that waits for an event of its answer without running the loop: the session's
  // thread runs it meanwhile, until the event arrives.
  struct Wait {
    bool waiting = false;
  };
  void wait_begin(Wait& w) {
    std::lock_guard lock(mutex_);
    w.waiting = true;
    if (waiting_++ == 0 && !busy_) ready_.notify_one();
  }
  void wait_end(Wait& w) {
    std::lock_guard lock(mutex_);
    if (w.waiting) w.waiting = false, --waiting_;
  }
  // The event came (on the thread that runs the loop): the caller no longer needs the loop, and
  // its next request, which usually follows at once, may run it. Counting the caller until it
  // woke kept the session's thread in the loop, and every later caller then found it busy.
  void answered(Wait& w) {
    std::lock_guard lock(mutex_);
    if (!w.waiting) return;
    w.waiting = false;
    --waiting_;
    stepped_aside_ = Clock::now();
  }
  // The caller that runs the loop runs its handlers for up to `d`, as io_context::run_one_for.
  std::size_t run_for(std::chrono::nanoseconds d) {
    posted_ = false;
    return ctx_->run_one_for(d);
  }
  // True on the thread that runs the loop as a caller; it then may touch the session at once, as
  // a handler does, and says so when that queued work for the loop.
  bool leads_here() {
    std::lock_guard lock(mutex_);
    return busy_ && leader_ == std::this_thread::get_id();
  }
  void posted_here() { posted_ = true; }
  // Work was posted from outside the loop's thread: the session's thread runs it now unless a
  // caller runs the loop.
  void kick() {
    std::lock_guard lock(mutex_);
    if (busy_ && leader_ == std::this_thread::get_id()) {
      posted_ = true;
      return;
    }
    kicked_ = true;
    if (!busy_) ready_.notify_one();
  }
  asio::io_context& context() { return *ctx_; }

 private:
  static constexpr std::chrono::microseconds kStepAside{500};
  static constexpr std::chrono::milliseconds kQuietStepAside{20};
  // No request or socket is open but the one whose caller runs the loop (`led`): nothing is owed
  // an answer that nobody reads.
  bool quiet(uint64_t led) {
    std::lock_guard lock(table_->mutex);
    const auto& w = table_->waiters;
    return w.empty() || (led != 0 && w.size() == 1 && w.begin()->first == led);
  }
  std::shared_ptr<asio::io_context> ctx_;
  std::shared_ptr<PendingTable> table_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool busy_ = false;      // a thread runs the loop
  bool kicked_ = false;    // work was posted from another thread
  bool finished_ = false;  // the session's work is done
  int waiting_ = 0;        // callers waiting for answers that the session's thread reads
  std::thread::id leader_;
  uint64_t led_ = 0;  // ids start at 1
  // The leading caller queued work since it last ran the loop; touched by that caller only.
  bool posted_ = false;
  Clock::time_point stepped_aside_{};  // when a caller last let go of the loop
};

RelaySession::RelaySession(Sender<TunnelMessage> outgoing, std::shared_ptr<PendingTable> table,
                           std::shared_ptr<SessionLoop> loop)
    : outgoing_(std::move(outgoing)),
      table_(std::move(table)),
      loop_(std::move(loop)),
      ids_(std::make_shared<std::atomic<uint64_t>>(1)) {}

Result<void> RelaySession::send(TunnelMessage msg) const {
  if (!outgoing_.send(std::move(msg))) return fail(kClosed);
  return ok();
}

RelayRequest::RelayRequest(RelaySession session, Receiver<RelayEvent> events, uint64_t id)
    : session_(std::make_unique<RelaySession>(std::move(session))), events_(std::move(events)), id_(id) {}

RelayRequest::~RelayRequest() {
  if (!session_) return;  // moved from
  bool pending;
  {
    std::lock_guard lock(session_->table()->mutex);
    pending = session_->table()->waiters.erase(id_) > 0;
  }
  if (pending) (void)session_->send(TunnelMessage::req_cancel(id_));
}

RelaySocket::RelaySocket(RelaySession session, Receiver<SocketEvent> events, uint64_t id)
    : session_(std::make_unique<RelaySession>(std::move(session))), events_(std::move(events)), id_(id) {}

RelaySocket::~RelaySocket() {
  if (!session_) return;
  bool pending;
  {
    std::lock_guard lock(session_->table()->mutex);
    pending = session_->table()->waiters.erase(id_) > 0;
  }
  if (pending) (void)session_->send(TunnelMessage::ws_close(id_, 1000));
}

namespace relay {

namespace {
using Kind = TunnelMessage::Kind;

std::string close_text(uint16_t code) {
  switch (code) {
    case 1009: return "the relay refused a message as too large";
    case 1013: return "too many clients are waiting for this host on the relay";
    case 4400: return "the host refused the handshake: this is not the paired host (or its key changed)";
    case 4404: return "the host is offline (not connected to its relay)";
    case 4504: return "the host did not answer through the relay";
    default: return "the relay closed the connection (" + std::to_string(code == 0 ? 1006 : code) + ")";
  }
}

inline auto token(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

struct Session : std::enable_shared_from_this<Session> {
  Session(std::shared_ptr<asio::io_context> context, std::string url, HostKey key, Receiver<TunnelMessage> outgoing,
          std::shared_ptr<PendingTable> table, Sender<Result<void>> result, std::chrono::milliseconds wait,
          std::shared_ptr<SessionLoop> loop)
      : context(std::move(context)),
        ctx(*this->context),
        url(std::move(url)),
        key(key),
        outgoing(std::move(outgoing)),
        table(std::move(table)),
        result(std::move(result)),
        wait(wait),
        loop(std::move(loop)),
        wake(ctx),
        reader_done_timer(ctx),
        room(ctx) {}

  // Shared so that a sender waking the session after its thread ended still finds it.
  std::shared_ptr<asio::io_context> context;
  asio::io_context& ctx;
  std::string url;
  HostKey key;
  Receiver<TunnelMessage> outgoing;
  std::shared_ptr<PendingTable> table;
  Sender<Result<void>> result;
  std::chrono::milliseconds wait;  // for the handshake, after which the caller has given up
  std::shared_ptr<SessionLoop> loop;
  std::unique_ptr<ws::WebSocket> socket;
  noise::CipherState send_cs, recv_cs;
  std::string rx;  // the tunnel decoder's receive buffer
  std::deque<TunnelMessage> replies;
  asio::steady_timer wake;
  bool signaled = false;
  bool ending = false;
  bool reader_done = false;
  asio::steady_timer reader_done_timer;
  // The reader's pause while a waiter's queue is full.
  asio::steady_timer room;

  void signal() {
    signaled = true;
    wake.cancel();
  }

  // Encodes, cuts into Noise messages of at most 65519 bytes of plaintext, and sends each.
  asio::awaitable<Result<void>> send_message(TunnelMessage msg) {
    auto frame = msg.write_json();
    if (!frame) {
      // Dropping it silently would leave its caller waiting for an answer that never comes.
      fail_unsent(*table, msg, frame.error().message);
      if (msg.kind == Kind::WsOpen || msg.kind == Kind::WsMsg) replies.push_back(TunnelMessage::ws_close(msg.id, 1009));
      co_return ok();
    }
    std::string_view rest = *frame;
    while (!rest.empty()) {
      auto piece = rest.substr(0, noise::kMaxPlaintext);
      rest.remove_prefix(piece.size());
      auto sealed = noise::encrypt(send_cs, {}, piece);
      if (!sealed) co_return Result<void>(sealed.take_error());
      auto w = co_await socket->write(true, std::move(*sealed));
      if (!w) co_return Result<void>(fail(kClosed));
    }
    co_return ok();
  }

  asio::awaitable<Result<void>> handshake() {
    // Every message through the relay is one Noise message.
    auto conn = co_await ws::connect(url, {}, ws::kConnectLimit, ws::Limits{noise::kMaxMessage, ws::kIdleLimit});
    if (!conn.socket) co_return Result<void>(fail("the relay is unreachable: " + conn.error));
    socket = std::move(conn.socket);
    // A relay that keeps talking but never answers the handshake is left when the caller stops waiting.
    auto self = shared_from_this();
    asio::steady_timer deadline(ctx);
    auto answered = std::make_shared<bool>(false), expired = std::make_shared<bool>(false);
    deadline.expires_after(wait);
    deadline.async_wait([self, answered, expired](error_code ec) {
      if (!ec && !*answered && self->socket) *expired = true, self->socket->abort();
    });
    auto done = co_await answer_handshake();
    *answered = true;
    deadline.cancel();
    // The read the abort cut short says so in its own words; the caller, who may hear this
    // before its own wait ends, is told what happened.
    if (!done && *expired) co_return Result<void>(fail(kNoAnswer));
    co_return done;
  }

  asio::awaitable<Result<void>> answer_handshake() {
    auto e = noise::random_key();
    if (!e) co_return Result<void>(e.take_error());
    auto hs = noise::start_handshake(key, *e);
    auto first = noise::write_first_message(hs, {});
    if (!first) co_return Result<void>(first.take_error());
    auto w = co_await socket->write(true, std::move(*first));
    if (!w) co_return w;
    for (;;) {
      auto m = co_await socket->read();
      if (!m) co_return Result<void>(fail("the relay connection failed: " + m.error().message));
      switch (m->kind) {
        case ws::Message::Kind::Text: continue;
        case ws::Message::Kind::End: co_return Result<void>(fail("the relay closed the connection"));
        case ws::Message::Kind::Close: co_return Result<void>(fail(close_text(m->code)));
        case ws::Message::Kind::Binary: {
          auto done = noise::read_answer(std::move(hs), m->data);
          if (!done) co_return Result<void>(done.take_error());
          send_cs = done->send;
          recv_cs = done->recv;
          co_return ok();
        }
      }
    }
  }

  asio::awaitable<void> reader() {
    auto self = shared_from_this();
    while (!ending) {
      auto m = co_await socket->read();
      if (!m || m->kind == ws::Message::Kind::End || m->kind == ws::Message::Kind::Close) break;
      if (m->kind != ws::Message::Kind::Binary) continue;
      auto taken = take_message(*table, recv_cs, rx, m->data);
      if (!taken) break;
      for (auto& reply : *taken) replies.push_back(std::move(reply));
      if (!taken->empty()) signal();
      co_await wait_for_room();
    }
    ending = true;
    reader_done = true;
    reader_done_timer.cancel();
    signal();
  }

  // Reads nothing more from the relay while a request's or socket's queue is full: the host's
  // sending then waits in the network, not in memory.
  asio::awaitable<void> wait_for_room() {
    auto self = shared_from_this();
    // The wake is posted, so it cannot come before the wait below has begun.
    auto wake = [self] {
      asio::post(self->ctx, [self] { self->room.cancel(); });
      self->loop->kick();
    };
    while (!ending && relay::wait_for_room(*table, wake)) {
      room.expires_at(asio::steady_timer::time_point::max());
      error_code ec;
      co_await room.async_wait(token(ec));
    }
  }

  asio::awaitable<void> run() {
    auto self = shared_from_this();
    auto started = co_await handshake();
    if (!started) {
      result.send(started);
      result.reset();
      if (socket) socket->abort();
      end();
      co_return;
    }
    result.send(ok());
    result.reset();
    outgoing.set_notify([self] {
      // The caller that runs the loop wakes the writer itself: posting it would cost a turn of
      // the loop (and a poll of the socket) before the message goes out.
      if (self->loop->leads_here()) {
        self->signal();
        self->loop->posted_here();
        return;
      }
      asio::post(self->ctx, [self] { self->signal(); });
      self->loop->kick();
    });

    asio::co_spawn(ctx, reader(), asio::detached);
    // The writer: replies first, then the callers' messages, one whole message at a time.
    while (!ending) {
      while (!replies.empty()) {
        auto reply = std::move(replies.front());
        replies.pop_front();
        (void)co_await send_message(std::move(reply));  // a reply that fails is dropped
      }
      RecvStatus status;
      auto msg = outgoing.try_recv(&status);
      if (msg) {
        if (!(co_await send_message(std::move(*msg)))) break;
        continue;
      }
      if (status == RecvStatus::Closed) break;
      if (!signaled) {
        wake.expires_at(asio::steady_timer::time_point::max());
        error_code ec;
        co_await wake.async_wait(token(ec));
      }
      signaled = false;
    }
    ending = true;
    room.cancel();
    // Close politely, but never wait long for a relay that does not answer the close.
    asio::steady_timer guard(ctx);
    guard.expires_after(2s);
    guard.async_wait([self](error_code ec) {
      if (!ec && self->socket) self->socket->abort();
    });
    co_await socket->close(1000);
    socket->abort();
    if (!reader_done) {
      reader_done_timer.expires_at(asio::steady_timer::time_point::max());
      error_code ec;
      co_await reader_done_timer.async_wait(token(ec));
    }
    guard.cancel();
    end();
  }

  void end() {
    outgoing.reset();  // later RelaySession::send calls fail
    replies.clear();
    fail_all(*table, kClosed);
  }
};
}  // namespace

std::string client_url(std::string_view relay_url, std::string_view host_id) {
  while (!relay_url.empty() && relay_url.back() == '/') relay_url.remove_suffix(1);
  return std::string(relay_url) + "/v1/client/" + percent_encode(host_id);
}

Result<RelaySession> connect(std::string relay_url, std::string_view host_id, const HostKey& key,
                             std::chrono::milliseconds wait) {
  std::string url = client_url(relay_url, host_id);
  auto [out_tx, out_rx] = make_channel<TunnelMessage>();
  auto table = std::make_shared<PendingTable>();
  auto [res_tx, res_rx] = make_channel<Result<void>>();
  auto ctx = std::make_shared<asio::io_context>(1);
  auto loop = std::make_shared<SessionLoop>(ctx, table);
  try {
    std::thread([url, key, rx = std::move(out_rx), table, tx = std::move(res_tx), wait, ctx, loop]() mutable {
      pthread_setname_np(pthread_self(), "relay");
      auto session = std::make_shared<Session>(ctx, url, key, std::move(rx), table, std::move(tx), wait, loop);
      asio::co_spawn(*ctx, session->run(), asio::detached);
      loop->run();  // the session is held until its coroutines are done
    }).detach();
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
  auto reported = res_rx.recv_for(wait);
  if (!reported) return fail(kNoAnswer);
  if (!*reported) return reported->take_error();
  return RelaySession(std::move(out_tx), table, loop);
}

Result<RelayRequest> request(const RelaySession& session, const std::string& method, const std::string& path,
                             const std::map<std::string, std::string>& headers, std::optional<std::string> body) {
  if (session.is_closed()) return fail(kClosed);
  if (body && body->size() > kMaxRequestBody) {
    return fail("the upload is over 11 MiB, more than the relay carries from here; reach this host by LAN or Tailscale");
  }
  uint64_t id = session.next_id();
  auto [tx, rx] = make_channel<RelayEvent>();
  {
    std::lock_guard lock(session.table()->mutex);
    session.table()->waiters.emplace(id, std::move(tx));
  }
  std::optional<std::string> encoded;
  if (body && !body->empty()) encoded = base64::encode(*body);
  if (!session.send(TunnelMessage::req(id, method, path, headers, std::move(encoded)))) {
    std::lock_guard lock(session.table()->mutex);
    session.table()->waiters.erase(id);
    return fail(kClosed);
  }
  return RelayRequest(session, std::move(rx), id);
}

Result<HubAnswer> collect_response(const RelaySession& session, const std::string& method, const std::string& path,
                                   const std::map<std::string, std::string>& headers, std::optional<std::string> body,
                                   std::chrono::nanoseconds per_event_wait, const AnswerCheck* check) {
  // Runs the session's loop while waiting, when no other thread runs it; taken before the request
  // goes out so that the request is written from here.
  struct Lead {
    SessionLoop* loop;
    ~Lead() {
      if (loop) loop->end_lead();
    }
  };
  const std::shared_ptr<SessionLoop>& loop = session.loop();
  Lead lead{loop && loop->try_lead() ? loop.get() : nullptr};
  auto req = request(session, method, path, headers, std::move(body));
  if (!req) return req.take_error();
  if (lead.loop) lead.loop->leads(req->id());
  std::shared_ptr<SessionLoop::Wait> wait;
  if (loop && !lead.loop) {
    // Told from the thread that delivers each event; shared, as that thread may still hold the
    // notice after this call returned.
    wait = std::make_shared<SessionLoop::Wait>();
    req->events().set_notify([loop, wait] { loop->answered(*wait); });
  }
  auto timed_out = [&] { return fail(method + " " + path + " timed out through the relay"); };
  auto wait_event = [&]() -> std::optional<RelayEvent> {
    if (!lead.loop) {
      if (!loop) return req->events().recv_for(per_event_wait);
      RecvStatus status;
      if (auto item = req->events().try_recv(&status)) return item;
      if (status == RecvStatus::Closed) return std::nullopt;
      // A loop left free (by the session's thread stepping aside) is run from here for the rest.
      if (loop->try_lead()) {
        lead.loop = loop.get();
        lead.loop->leads(req->id());
      } else {
        loop->wait_begin(*wait);
        auto item = req->events().recv_for(per_event_wait);
        loop->wait_end(*wait);
        return item;
      }
    }
    auto& ctx = lead.loop->context();
    const auto deadline = SessionLoop::Clock::now() + per_event_wait;
    for (;;) {
      RecvStatus status;
      if (auto item = req->events().try_recv(&status)) return item;
      if (status == RecvStatus::Closed) return std::nullopt;
      const auto now = SessionLoop::Clock::now();
      if (now >= deadline) return std::nullopt;
      // A loop that has stopped has ended every waiter.
      if (lead.loop->run_for(deadline - now) == 0 && ctx.stopped()) return req->events().recv_for(deadline - now);
    }
  };
  auto first = wait_event();
  if (!first) return timed_out();
  HubAnswer answer;
  if (std::holds_alternative<relay_event::Chunk>(*first)) return fail("the host answered out of order");
  if (auto* end = std::get_if<relay_event::End>(&*first)) return fail(end->error.value_or(kClosed));
  auto& head = std::get<relay_event::Head>(*first);
  answer.status = head.status;
  answer.content_type = std::move(head.content_type);
  const bool refused = head.status < 200 || head.status > 299;
  if (refused) {
    // Dropping the request cancels what the host would still send.
    if (keep_error_body(answer.body, head.body) || !head.streamed) return answer;
  } else {
    answer.body = std::move(head.body);
    // A start that fails its check ends the exchange; dropping the request cancels the rest.
    if (!head.streamed || (reaches_check(check, 0, answer.body.size()) && !(*check)(answer.body))) {
      return answer;
    }
  }
  for (;;) {
    auto next = wait_event();
    if (!next) return timed_out();
    if (auto* chunk = std::get_if<relay_event::Chunk>(&*next)) {
      if (refused) {
        if (keep_error_body(answer.body, chunk->bytes)) return answer;
        continue;
      }
      if (answer.body.size() + chunk->bytes.size() > kMaxAnswerBody) return fail(kAnswerTooLarge);
      const size_t before = answer.body.size();
      answer.body += chunk->bytes;
      if (reaches_check(check, before, answer.body.size()) && !(*check)(answer.body)) return answer;
    } else if (auto* end = std::get_if<relay_event::End>(&*next)) {
      if (end->error) return fail(*end->error);
      return answer;
    } else {
      return fail("the host answered twice");
    }
  }
}

Result<RelaySocket> open_socket(const RelaySession& session, const std::string& path,
                                const std::map<std::string, std::string>& headers) {
  if (session.is_closed()) return fail(kClosed);
  uint64_t id = session.next_id();
  auto [tx, rx] = make_channel<SocketEvent>();
  {
    std::lock_guard lock(session.table()->mutex);
    session.table()->waiters.emplace(id, std::move(tx));
  }
  if (!session.send(TunnelMessage::ws_open(id, path, headers))) {
    std::lock_guard lock(session.table()->mutex);
    session.table()->waiters.erase(id);
    return fail(kClosed);
  }
  return RelaySocket(session, std::move(rx), id);
}

}  // namespace relay
}  // namespace corvex::remote
