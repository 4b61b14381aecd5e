#if defined(__GNUC__) && !defined(__clang__)
// Asio 1.74's coroutine frames trip a false positive of GCC 12.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include "remote/ws.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace corvex::remote::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {
inline auto token(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

struct Url {
  std::string scheme, host, port, target, authority;
};

bool parse_url(const std::string& url, Url& out) {
  size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  out.scheme = url.substr(0, sep);
  std::string rest = url.substr(sep + 3);
  size_t path = rest.find_first_of("/?");
  out.authority = rest.substr(0, path);
  out.target = path == std::string::npos ? "/" : rest.substr(path);
  if (!out.target.empty() && out.target[0] == '?') out.target = "/" + out.target;
  std::string auth = out.authority;
  if (size_t at = auth.rfind('@'); at != std::string::npos) auth = auth.substr(at + 1);
  size_t bracket = auth.rfind(']');
  size_t colon = auth.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    out.host = auth.substr(0, colon);
    out.port = auth.substr(colon + 1);
    if (out.port.empty() || out.port.find_first_not_of("0123456789") != std::string::npos) return false;
  } else {
    out.host = auth;
  }
  return true;
}

bool valid_header_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool tchar = std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!tchar) return false;
  }
  return true;
}

bool valid_header_value(const std::string& value) {
  for (unsigned char c : value) {
    if ((c < 32 && c != '\t') || c == 127) return false;
  }
  return true;
}

bool valid_dns_name(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    if (++label > 63) return false;
  }
  return true;
}

template <typename Stream>
class Socket final : public WebSocket {
 public:
  explicit Socket(std::unique_ptr<websocket::stream<Stream>> ws) : ws_(std::move(ws)) {}
  ~Socket() override {
    if (!watch_) return;
    watch_->gone = true;
    watch_->tick.cancel();
  }

  asio::awaitable<Result<Message>> read() override {
    beast::flat_buffer buffer;
    error_code ec;
    if (!watch_) watch_ = std::make_shared<CloseWatch>(co_await asio::this_coro::executor);
    watch_->reading = true;
    if (!watch_->running) {
      watch_->running = true;
      asio::co_spawn(watch_->tick.get_executor(), watch_close(watch_), asio::detached);
    }
    co_await ws_->async_read(buffer, token(ec));
    watch_->reading = false;
    Message m;
    if (ec == websocket::error::closed) {
      m.kind = Message::Kind::Close;
      m.code = static_cast<uint16_t>(ws_->reason().code);
      m.reason = std::string(ws_->reason().reason.data(), ws_->reason().reason.size());
      co_return m;
    }
    if (ec == asio::error::eof || ec == beast::http::error::end_of_stream) co_return m;  // End
    if (ec && !aborted_ && (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted)) {
      // The stream's timer cut a close handshake that the host left unfinished; the stream then
      // reports only the socket's end, not why it was closing.
      if (ws_->reason().code != websocket::close_code::none) {
        m.kind = Message::Kind::Close;
        m.code = static_cast<uint16_t>(ws_->reason().code);
        m.reason = std::string(ws_->reason().reason.data(), ws_->reason().reason.size());
        co_return m;
      }
      co_return Result<Message>(fail("the host broke the WebSocket protocol and did not close the connection"));
    }
    if (ec) co_return Result<Message>(fail(ec.message()));
    m.kind = ws_->got_text() ? Message::Kind::Text : Message::Kind::Binary;
    m.data = beast::buffers_to_string(buffer.data());
    co_return m;
  }

  asio::awaitable<Result<void>> write(bool binary, std::string data) override {
    ws_->binary(binary);
    error_code ec;
    co_await ws_->async_write(asio::buffer(data), token(ec));
    if (ec) co_return Result<void>(fail(ec.message()));
    co_return ok();
  }

  void write_then(bool binary, std::string data, std::function<void(Result<void>)> done) override {
    ws_->binary(binary);
    auto held = std::make_shared<std::string>(std::move(data));
    ws_->async_write(asio::buffer(*held), [held, done = std::move(done)](error_code ec, size_t) {
      done(ec ? Result<void>(fail(ec.message())) : Result<void>(ok()));
    });
  }

  asio::awaitable<void> close(uint16_t code) override {
    closing_ = true;
    error_code ec;
    co_await ws_->async_close(websocket::close_reason(code), token(ec));
  }

  void abort() override {
    aborted_ = true;
    error_code ec;
    beast::get_lowest_layer(*ws_).socket().close(ec);
  }

 private:
  // After a protocol fault (or the host's close) the stream sends its close and then waits for the
  // host to end the connection, which a hostile host never does: the read would end only at the
  // idle timer, up to half a minute later. A stream seen closing on two ticks in a row while a read
  // is pending is dropped, so the read reports the fault at once. One watch ticks across
  // back-to-back reads (a timer per read would cost more than the read) and ends at a tick that
  // finds no read pending. `gone` is checked before the socket is touched.
  struct CloseWatch {
    explicit CloseWatch(asio::any_io_executor ex) : tick(std::move(ex)) {}
    asio::steady_timer tick;
    bool reading = false;
    bool running = false;
    std::atomic<bool> gone{false};
  };
  asio::awaitable<void> watch_close(std::shared_ptr<CloseWatch> watch) {
    bool seen_closing = false;
    for (;;) {
      watch->tick.expires_after(kCloseTick);
      error_code ec;
      co_await watch->tick.async_wait(token(ec));
      if (watch->gone) co_return;
      if (!watch->reading || aborted_ || closing_) break;
      if (ws_->is_open()) {
        seen_closing = false;
        continue;
      }
      if (seen_closing) {
        beast::get_lowest_layer(*ws_).socket().close(ec);
        break;
      }
      seen_closing = true;
    }
    watch->running = false;
  }
  static constexpr std::chrono::milliseconds kCloseTick{200};

  std::unique_ptr<websocket::stream<Stream>> ws_;
  std::shared_ptr<CloseWatch> watch_;
  bool aborted_ = false, closing_ = false;
};

// The shared part of connecting: resolve and TCP connect within the time limit.
struct Attempt {
  explicit Attempt(asio::any_io_executor ex) : resolver(ex), timer(ex) {}
  tcp::resolver resolver;
  asio::steady_timer timer;
  bool timed_out = false;
  std::function<void()> abort_io;
};

ConnectResult failure(std::string text, uint16_t status = 0) {
  ConnectResult r;
  r.error = std::move(text);
  r.http_status = status;
  return r;
}

template <typename Stream>
asio::awaitable<ConnectResult> handshake(std::shared_ptr<Attempt> at, std::unique_ptr<websocket::stream<Stream>> ws,
                                         Url url, ExtraHeaders headers, Limits limits) {
  ws->set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
    for (const auto& [name, value] : headers) req.set(name, value);
  }));
  websocket::response_type res;
  error_code ec;
  co_await ws->async_handshake(res, url.authority, url.target, token(ec));
  if (at->timed_out) co_return failure("");
  if (ec) {
    if (ec == websocket::error::upgrade_declined || (res.result_int() != 101 && res.result_int() != 0)) {
      std::string reason(res.reason());
      if (reason.empty()) reason = std::string(beast::http::obsolete_reason(res.result()));
      co_return failure("HTTP error: " + std::to_string(res.result_int()) + " " + reason,
                        static_cast<uint16_t>(res.result_int()));
    }
    co_return failure(ec.message());
  }
  // The opening handshake ran under the connect limit; from here the stream's own timer watches.
  ws->read_message_max(limits.max_message);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = limits.idle;  // bounds the close handshake
  timeouts.idle_timeout = limits.idle;
  timeouts.keep_alive_pings = true;
  ws->set_option(timeouts);
  ConnectResult r;
  r.socket = std::make_unique<Socket<Stream>>(std::move(ws));
  co_return r;
}

asio::awaitable<ConnectResult> connect_inner(std::shared_ptr<Attempt> at, std::string url_text, ExtraHeaders headers,
                                             Limits limits) {
  Url url;
  if (!parse_url(url_text, url)) co_return failure("invalid URL: " + url_text);
  for (const auto& [name, value] : headers) {
    if (!valid_header_name(name)) co_return failure("invalid HTTP header name");
    if (!valid_header_value(value)) co_return failure("invalid HTTP header value");
  }
  std::string host = url.host;
  if (host.empty()) co_return failure(url_text + " names no host");
  while (!host.empty() && host.front() == '[') host.erase(0, 1);
  while (!host.empty() && host.back() == ']') host.pop_back();
  bool tls = url.scheme == "wss";
  std::string port = url.port.empty() ? (tls ? "443" : "80") : url.port;

  auto ex = co_await asio::this_coro::executor;
  error_code ec;
  auto endpoints = co_await at->resolver.async_resolve(host, port, token(ec));
  if (at->timed_out) co_return failure("");
  if (ec) co_return failure(ec == asio::error::host_not_found ? "could not resolve to any addresses" : ec.message());
  if (endpoints.empty()) co_return failure("could not resolve to any addresses");

  beast::tcp_stream stream(ex);
  at->abort_io = [&stream] {
    error_code ignored;
    stream.socket().close(ignored);
  };
  co_await asio::async_connect(stream.socket(), endpoints, token(ec));
  if (at->timed_out) co_return failure("");
  if (ec) co_return failure(ec.message());
  stream.socket().set_option(tcp::no_delay(true), ec);  // a failure is harmless

  if (!tls) {
    auto ws = std::make_unique<websocket::stream<beast::tcp_stream>>(std::move(stream));
    at->abort_io = [w = ws.get()] {
      error_code ignored;
      beast::get_lowest_layer(*w).socket().close(ignored);
    };
    co_return co_await handshake(at, std::move(ws), url, std::move(headers), limits);
  }

  error_code addr_ec;
  auto ip = asio::ip::make_address(host, addr_ec);
  bool is_ip = !addr_ec;
  if (!is_ip && !valid_dns_name(host)) co_return failure(host + " is not a valid TLS name");
  using TlsStream = beast::ssl_stream<beast::tcp_stream>;
  auto ws = std::make_unique<websocket::stream<TlsStream>>(std::move(stream), tls_config());
  at->abort_io = [w = ws.get()] {
    error_code ignored;
    beast::get_lowest_layer(*w).socket().close(ignored);
  };
  SSL* ssl = ws->next_layer().native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (is_ip) {
    X509_VERIFY_PARAM_set1_ip_asc(param, ip.to_string().c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  }
  co_await ws->next_layer().async_handshake(asio::ssl::stream_base::client, token(ec));
  if (at->timed_out) co_return failure("");
  if (ec) {
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) co_return failure(std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify));
    co_return failure(ec == asio::ssl::error::stream_truncated ? "tls handshake eof" : ec.message());
  }
  co_return co_await handshake(at, std::move(ws), url, std::move(headers), limits);
}
}  // namespace

asio::ssl::context& tls_config() {
  static asio::ssl::context* ctx = [] {
    auto* c = new asio::ssl::context(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(c->native_handle(), TLS1_2_VERSION);
    c->set_default_verify_paths();
    c->set_verify_mode(asio::ssl::verify_peer);
    return c;
  }();
  return *ctx;
}

asio::awaitable<ConnectResult> connect(std::string url, ExtraHeaders headers, std::chrono::milliseconds limit,
                                       Limits limits) {
  auto ex = co_await asio::this_coro::executor;
  auto at = std::make_shared<Attempt>(ex);
  at->timer.expires_after(limit);
  at->timer.async_wait([at](error_code ec) {
    if (ec) return;
    at->timed_out = true;
    at->resolver.cancel();
    if (at->abort_io) at->abort_io();
  });
  auto result = co_await connect_inner(at, url, std::move(headers), limits);
  at->abort_io = nullptr;
  at->timer.cancel();
  if (at->timed_out && !result.socket) co_return failure(url + " did not answer");
  co_return result;
}

}  // namespace corvex::remote::ws
