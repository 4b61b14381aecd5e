// Connection::websocket: the terminal socket's way to the host, direct or through the relay.
#if defined(__GNUC__) && !defined(__clang__)
// Asio 1.74's coroutine frames trip a false positive of GCC 12.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include "remote/asio.h"
#include <utility>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include "remote/connection.h"
#include "remote/ws.h"

namespace corvex::remote {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {
// A direct WebSocket run by an io_context on a thread of its own; events arrive through a channel.
class DirectStream final : public SocketStream {
 public:
  DirectStream() : work_(asio::make_work_guard(ctx_)) {
    auto [tx, rx] = make_channel<SocketEvent>();
    events_tx_ = std::move(tx);
    events_ = std::move(rx);
    thread_ = std::thread([this] { ctx_.run(); });
  }
  ~DirectStream() override {
    close();
    work_.reset();
    ctx_.stop();
    thread_.join();
  }

  ws::ConnectResult connect(std::string url, ws::ExtraHeaders headers) {
    std::promise<ws::ConnectResult> done;
    auto future = done.get_future();
    asio::co_spawn(strand_, ws::connect(std::move(url), std::move(headers)),
                   [&done](std::exception_ptr e, ws::ConnectResult r) {
                     if (e) r.error = "the WebSocket client failed";
                     done.set_value(std::move(r));
                   });
    auto result = future.get();
    if (result.socket) {
      asio::post(strand_, [this, socket = std::shared_ptr<ws::WebSocket>(std::move(result.socket))]() mutable {
        socket_ = std::move(socket);
        asio::co_spawn(strand_, read_loop(), asio::detached);
      });
      result.error.clear();
      result.http_status = 0;
      connected_ = true;
    }
    return result;
  }

  bool connected() const { return connected_; }

  std::optional<SocketEvent> next(std::chrono::milliseconds timeout, bool* ended) override {
    RecvStatus status;
    auto e = timeout.count() > 0 ? events_.recv_for(timeout, &status) : events_.try_recv(&status);
    *ended = status == RecvStatus::Closed;
    return e;
  }

  // Events are queued (and the queue ended) only by threads that run the stream's handlers: its
  // own, which the destructor joins, and a sender's inside `send_text`, which the owner does not
  // call once it lets go of the stream. No call of `ready` outlives the stream.
  bool set_ready(std::function<void()> ready) override {
    events_.set_notify(std::move(ready));
    return true;
  }

  // The text's write is queued on the stream's strand, and this thread runs what is ready: when
  // the socket's thread is not busy with the stream, the caller writes the text itself (what the
  // socket takes goes out at once), so a key does not wait for that thread to wake. Whatever is
  // left (a write that would block, a completion) the socket's thread finishes. At most a few
  // handlers run here, so a flood being read cannot hold the caller.
  bool send_text(std::string text) override {
    if (ended_) return false;
    auto taken = std::make_shared<std::atomic<bool>>(false);
    asio::post(strand_, [this, taken, text = std::move(text)]() mutable {
      taken->store(true);
      if (!socket_ || closed_ || closing_) return;
      outbox_.push_back(std::move(text));
      if (!writing_) write_next();
    });
    for (int i = 0; i < 4 && !taken->load() && ctx_.poll_one(); ++i) {
    }
    return true;
  }

  void close() override {
    asio::post(strand_, [this] {
      closing_ = true;
      room_.cancel();
      if (socket_) socket_->abort();
    });
  }

 private:
  // One write at a time, in order. A failed write drops the connection: the read loop reports it.
  void write_next() {
    if (outbox_.empty() || !socket_ || closed_ || closing_) {
      writing_ = false;
      return;
    }
    writing_ = true;
    std::string text = std::move(outbox_.front());
    outbox_.pop_front();
    socket_->write_then(false, std::move(text), [this, weak = std::weak_ptr<ws::WebSocket>(socket_)](Result<void> written) {
      if (written) return write_next();
      outbox_.clear();
      writing_ = false;
      if (auto socket = weak.lock()) socket->abort();
    });
  }

  // While the reader of this stream lags, nothing more is read: the host's sending waits in the
  // network, not in memory.
  asio::awaitable<void> wait_for_room() {
    while (!closing_ && events_tx_.queued_weight() > kMaxQueuedBytes) {
      // The wake is posted, so it cannot come before the wait below has begun.
      events_tx_.when_room(kMaxQueuedBytes / 2, [this] { asio::post(strand_, [this] { room_.cancel(); }); });
      room_.expires_at(asio::steady_timer::time_point::max());
      boost::system::error_code ec;
      co_await room_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }

  asio::awaitable<void> read_loop() {
    for (;;) {
      co_await wait_for_room();
      if (closing_) break;
      auto m = co_await socket_->read();
      if (!m) {
        events_tx_.send(socket_event::Closed{1006, m.error().message});
        break;
      }
      if (m->kind == ws::Message::Kind::End) break;
      if (m->kind == ws::Message::Kind::Close) {
        events_tx_.send(socket_event::Closed{m->code ? m->code : uint16_t{1005}, m->reason});
        break;
      }
      size_t weight = m->data.size();
      if (m->kind == ws::Message::Kind::Text) events_tx_.send(socket_event::Text{std::move(m->data)}, weight);
      else events_tx_.send(socket_event::Binary{std::move(m->data)}, weight);
    }
    closed_ = true;
    ended_ = true;
    events_tx_.reset();
  }

  // Run by the stream's own thread and, for a moment in `send_text`, by a sender's: everything of
  // the stream's runs on the strand, one handler at a time.
  asio::io_context ctx_;
  asio::strand<asio::io_context::executor_type> strand_{asio::make_strand(ctx_)};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
  std::shared_ptr<ws::WebSocket> socket_;
  asio::steady_timer room_{strand_};
  bool closing_ = false;
  bool closed_ = false;
  bool writing_ = false;
  std::deque<std::string> outbox_;
  std::atomic<bool> ended_{false};  // read by senders on other threads
  bool connected_ = false;
  Sender<SocketEvent> events_tx_;
  Receiver<SocketEvent> events_;
};

// A relayed socket; the relay session's thread feeds its queue.
class RelayedStream final : public SocketStream {
 public:
  explicit RelayedStream(RelaySocket socket)
      : session_(socket.session()), id_(socket.id()), socket_(std::move(socket)) {}

  std::optional<SocketEvent> next(std::chrono::milliseconds timeout, bool* ended) override {
    std::lock_guard lock(read_mutex_);
    if (!socket_) {
      *ended = true;
      return std::nullopt;
    }
    RecvStatus status;
    auto e = socket_->events().recv_for(timeout, &status);
    *ended = status == RecvStatus::Closed;
    if (*ended) socket_.reset();  // releases it: ws-close 1000 unless the host already closed it
    return e;
  }

  bool send_text(std::string text) override { return session_.send(TunnelMessage::ws_text(id_, std::move(text))).ok(); }

  void close() override {
    std::lock_guard lock(read_mutex_);
    socket_.reset();
  }

 private:
  // Kept apart from the socket handle so that a text sent after a close fails cleanly.
  RelaySession session_;
  uint64_t id_;
  std::mutex read_mutex_;
  std::optional<RelaySocket> socket_;
};
}  // namespace

Result<std::unique_ptr<SocketStream>> Connection::websocket(const std::string& path) {
  auto route = resolve_route();
  if (!route) return route.take_error();
  auto auth = auth_header();
  auto failed = [this](Error e) -> Result<std::unique_ptr<SocketStream>> {
    route_error();
    return e;
  };
  if (auto* direct = std::get_if<DirectRoute>(&*route)) {
    std::string url = direct->base_url;
    if (size_t at = url.find("http"); at != std::string::npos) url.replace(at, 4, "ws");
    url += path;
    ws::ExtraHeaders headers;
    if (auth) headers.emplace_back("authorization", *auth);
    auto stream = std::make_unique<DirectStream>();
    auto result = stream->connect(url, headers);
    if (!stream->connected()) {
      if (result.http_status == 401 && !is_local()) set_revoked(true);
      return failed(fail(result.error));
    }
    return std::unique_ptr<SocketStream>(std::move(stream));
  }
  auto& session = std::get<RelaySession>(*route);
  std::map<std::string, std::string> headers;
  if (auth) headers["authorization"] = *auth;
  auto socket = relay::open_socket(session, path, headers);
  if (!socket) return failed(socket.take_error());
  auto first = socket->events().recv();  // no time limit of its own: the session's end ends it
  if (!first) return failed(fail("the relay connection closed"));
  if (std::holds_alternative<socket_event::Opened>(*first)) {
    return std::unique_ptr<SocketStream>(std::make_unique<RelayedStream>(std::move(*socket)));
  }
  if (auto* refused = std::get_if<socket_event::Error>(&*first)) {
    if (!is_local()) update_revoked(refused->status);
    return failed(fail("the host refused the terminal (" + std::to_string(refused->status) + ")"));
  }
  if (auto* closed = std::get_if<socket_event::Closed>(&*first)) return failed(fail(closed->reason));
  return failed(fail("the relay connection closed"));
}

}  // namespace corvex::remote
