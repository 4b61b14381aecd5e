/*
 * Drives a hub process from the outside and speaks its protocols over loopback: plain HTTP, raw
 * TCP, WebSocket, and an encrypted relay channel on top of WebSocket. The network calls with a
 * deadline run one asynchronous operation on a private `io_context`, or poll a socket, so the
 * caller sees a blocking call that gives up in time. Relay messages go from JSON to a
 * length-prefixed frame, are cut into pieces, sealed with ChaCha20-Poly1305 and sent as binary
 * WebSocket messages; reading reverses these steps. The keys come from a Noise NK handshake built
 * here on OpenSSL primitives, so `RelayClient::handshake` must succeed before `send` or `read` is
 * used. Both directions count messages for their nonces, so sealed pieces must be opened in the
 * order they were made.
 */
#include "client.h"

#include "launch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hubtest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Takes two digits at a time, so an odd last digit is dropped: "0aff1" gives the bytes 10 and 255.
// `std::stoi` throws when a pair does not start with a number.
Bytes hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hex(const Bytes& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(d[b >> 4]);
    out.push_back(d[b & 15]);
  }
  return out;
}

// Needs at least 64 hex digits, since 32 bytes are copied whatever the text's length; further
// bytes are ignored.
Key key(const std::string& hex_text) {
  Bytes b = hex(hex_text);
  Key k{};
  std::copy(b.begin(), b.begin() + 32, k.begin());
  return k;
}

// ---------------------------------------------------------------------------------------------

HubProcess::HubProcess(std::vector<std::string> args) : HubProcess(CORVEX_FIXTURE_HUB, std::move(args)) {}

HubProcess::HubProcess(const std::string& program, std::vector<std::string> args) {
  // Put in front, so the caller's own arguments come later on the command line.
  args.insert(args.begin(), {"--max-seconds", "120"});
  hub_ = std::make_unique<fixture_hub_launch::Hub>(program, std::move(args));
  // With exceptions turned off, a parse failure yields a discarded value, which is not an object;
  // the next line turns that into an empty object, so `info_` is an object in every case.
  info_ = hub_->ok() ? json::parse(hub_->info_json(), nullptr, false) : json::object();
  if (!info_.is_object()) info_ = json::object();
}

HubProcess::~HubProcess() = default;

bool HubProcess::running() const { return hub_->running(); }

void HubProcess::close_stdin() { hub_->close_stdin(); }

// Polls every 20 ms, with a check at both ends: 100 ms gives six checks, at 0, 20, 40, 60, 80 and
// 100. Even `ms` = 0 checks once. The time counted is the sum of the sleeps, not the clock.
bool HubProcess::wait_exit(int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    if (!running()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

std::string HttpResponse::header(const std::string& name) const {
  // The comparison is exact and `http` stores names in lower case, so ask for "content-type", not
  // "Content-Type". The first of several equal names wins.
  for (auto& [k, v] : headers)
    if (k == name) return v;
  return {};
}

// One request on its own connection. Any failure to connect, write or read in time returns the
// response as default-constructed, without a partial status or body.
HttpResponse http(std::uint16_t port, const std::string& method, const std::string& target,
                  const std::string& body, std::vector<std::pair<std::string, std::string>> headers) {
  HttpResponse out;
  asio::io_context ioc;
  beast::tcp_stream s(ioc);
  beast::error_code ec;
  s.socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return out;
  bhttp::request<bhttp::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(bhttp::field::connection, "close");
  // `set` replaces, so a caller may override the host or connection header, and the last of two
  // equal names is the one sent. With a body, the content type set below overrides the caller's.
  for (auto& [k, v] : headers) req.set(k, v);
  if (!body.empty()) {
    req.set(bhttp::field::content_type, "application/json");
    req.body() = body;
    // Sets Content-Length from the body; without it the server could not tell where the body ends.
    req.prepare_payload();
  }
  bhttp::write(s, req, ec);
  if (ec) return out;
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  bool done = false;
  // Beast's stream timeout acts only on asynchronous operations, which is why the read is
  // asynchronous although the caller waits for it. `run` returns once the handler has run, with a
  // timeout arriving as an error in `ec`.
  s.expires_after(std::chrono::seconds(15));
  bhttp::async_read(s, buffer, parser, [&](beast::error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  ioc.run();
  if (!done || ec) return out;
  auto res = parser.release();
  out.status = res.result_int();
  for (auto& f : res) {
    std::string name(f.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers.emplace_back(name, std::string(f.value()));
  }
  out.body = res.body();
  return out;
}

HttpResponse api(std::uint16_t port, const std::string& method, const std::string& target, const std::string& body) {
  return http(port, method, target, body, {{"authorization", "Bearer fixture-token"}});
}

RawStream::RawStream(std::uint16_t port, const std::string& request) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
  ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
}

// MSG_NOSIGNAL makes a write to a closed connection return an error; otherwise SIGPIPE could end
// the whole test process.
void RawStream::send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

RawStream::~RawStream() {
  if (fd_ >= 0) ::close(fd_);
}

// Searches everything received so far, not just the newest bytes, so a needle split over two
// `recv` calls is found and one that came earlier returns at once. Nothing is consumed: the same
// needle matches again on the next call. `ms` bounds the whole wait, as each poll gets only the
// time left.
bool RawStream::read_until(const std::string& needle, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (data_.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return data_.find(needle) != std::string::npos;
    data_.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer ends the connection; a `recv` error such as a reset counts as closed too.
// Bytes that arrive meanwhile do not count as closing, and are kept in `data_` for a later
// `read_until`.
bool RawStream::closed_within(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
    data_.append(buf, static_cast<std::size_t>(n));
  }
}

// ---------------------------------------------------------------------------------------------

namespace ossl {

Key x25519(const Key& secret, const Key& public_key) {
  Key out{};
  EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), 32);
  EVP_PKEY* p = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, public_key.data(), 32);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k, nullptr);
  std::size_t len = 32;
  if (!ctx || EVP_PKEY_derive_init(ctx) <= 0 || EVP_PKEY_derive_set_peer(ctx, p) <= 0 ||
      EVP_PKEY_derive(ctx, out.data(), &len) <= 0) {
    out.fill(0);
  }
  // Reached on success and failure alike; the OpenSSL free functions accept null, so a step that
  // failed early needs no separate cleanup.
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(p);
  EVP_PKEY_free(k);
  return out;
}

Key x25519_base(const Key& secret) {
  Key out{};
  EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), 32);
  std::size_t len = 32;
  EVP_PKEY_get_raw_public_key(k, out.data(), &len);
  EVP_PKEY_free(k);
  return out;
}

Key sha256(const Bytes& data) {
  Key out{};
  unsigned int len = 32;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

Key hmac(const Bytes& key, const Bytes& data) {
  Key out{};
  unsigned int len = 32;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len);
  return out;
}

// Noise's nonce layout for ChaCha20-Poly1305: four zero bytes, then the counter in little-endian
// order. For `n` = 258, `iv[4]` is 2, `iv[5]` is 1 and the rest are 0.
static void nonce(std::uint64_t n, unsigned char iv[12]) {
  std::memset(iv, 0, 12);
  for (int i = 0; i < 8; ++i) iv[4 + i] = static_cast<unsigned char>(n >> (8 * i));
}

// Returns the ciphertext with its 16-byte tag appended, so the result is 16 bytes longer than the
// plaintext, and an empty plaintext gives just the tag. A key and `n` must not be used together
// for two different messages.
Bytes seal(const Key& key, std::uint64_t n, const Bytes& ad, const Bytes& plaintext) {
  unsigned char iv[12];
  nonce(n, iv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), iv);
  int len = 0;
  // A null output pointer tells OpenSSL that these bytes are associated data: authenticated, but
  // not part of the output.
  if (!ad.empty()) EVP_EncryptUpdate(ctx, nullptr, &len, ad.data(), static_cast<int>(ad.size()));
  Bytes out(plaintext.size() + 16);
  int total = 0;
  if (!plaintext.empty()) {
    EVP_EncryptUpdate(ctx, out.data(), &len, plaintext.data(), static_cast<int>(plaintext.size()));
    total = len;
  }
  EVP_EncryptFinal_ex(ctx, out.data() + total, &len);
  total += len;
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + total);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(total) + 16);
  return out;
}

// Reverses `seal` and gives nothing unless key, counter, associated data and ciphertext all match.
// An empty result with a value means an authentic empty message, which differs from no value.
std::optional<Bytes> open(const Key& key, std::uint64_t n, const Bytes& ad, const Bytes& ct) {
  if (ct.size() < 16) return std::nullopt;
  unsigned char iv[12];
  nonce(n, iv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), iv);
  int len = 0;
  if (!ad.empty()) EVP_DecryptUpdate(ctx, nullptr, &len, ad.data(), static_cast<int>(ad.size()));
  // The extra byte keeps the buffer non-empty when the input is only a tag, so `out.data()` is a
  // usable pointer; the resize at the end removes it.
  Bytes out(ct.size() - 16 + 1);
  int total = 0;
  if (ct.size() > 16) {
    EVP_DecryptUpdate(ctx, out.data(), &len, ct.data(), static_cast<int>(ct.size() - 16));
    total = len;
  }
  Bytes tag(ct.end() - 16, ct.end());
  // The tag has to be set before the final call, which does the comparison. Until that succeeds,
  // the bytes in `out` are unauthenticated and must not be returned.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag.data());
  const bool ok = EVP_DecryptFinal_ex(ctx, out.data() + total, &len) > 0;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(total));
  return out;
}

}  // namespace ossl

namespace {
// HKDF with two outputs, as Noise defines it: the chaining key is the HMAC key for the extract
// step, then the first output is made from the byte 1 and the second from the first output
// followed by the byte 2.
std::pair<Key, Key> hkdf(const Key& ck, const Bytes& ikm) {
  Key temp = ossl::hmac(Bytes(ck.begin(), ck.end()), ikm);
  Key a = ossl::hmac(Bytes(temp.begin(), temp.end()), Bytes{1});
  Bytes second(a.begin(), a.end());
  second.push_back(2);
  Key b = ossl::hmac(Bytes(temp.begin(), temp.end()), second);
  return {a, b};
}
}  // namespace

Initiator::Initiator(const Key& rs, const Bytes& prologue, const Key& e) : e_(e), rs_(rs) {
  const std::string name = "Noise_NK_25519_ChaChaPoly_SHA256";
  // The protocol name is exactly 32 bytes long, so Noise uses it directly as the first hash; a
  // longer name would have to be hashed and a shorter one padded with zeros.
  std::memcpy(h_.data(), name.data(), 32);
  ck_ = h_;
  mix_hash(prologue);
  // In the NK pattern the initiator knows the responder's static key beforehand, so it enters the
  // hash before any message. The peer must mix the same prologue and key in this order, or the
  // first payload fails to open.
  mix_hash(Bytes(rs.begin(), rs.end()));
}

void Initiator::mix_hash(const Bytes& data) {
  Bytes buf(h_.begin(), h_.end());
  buf.insert(buf.end(), data.begin(), data.end());
  h_ = ossl::sha256(buf);
}

// A new key starts its nonce counter at 0 again, which is sound because the key itself has
// changed.
void Initiator::mix_key(const Bytes& ikm) {
  auto [a, b] = hkdf(ck_, ikm);
  ck_ = a;
  k_ = b;
  has_k_ = true;
  n_ = 0;
}

// The message is the 32-byte ephemeral public key followed by the sealed payload, 48 bytes for an
// empty payload. Each part is mixed into `h_` as it is made, and the payload is sealed with the
// hash as it stood before its own ciphertext was mixed in.
Bytes Initiator::first_message(const Bytes& payload) {
  epub_ = ossl::x25519_base(e_);
  Bytes msg(epub_.begin(), epub_.end());
  mix_hash(msg);
  Key es = ossl::x25519(e_, rs_);
  mix_key(Bytes(es.begin(), es.end()));
  Bytes ct = ossl::seal(k_, n_++, Bytes(h_.begin(), h_.end()), payload);
  mix_hash(ct);
  msg.insert(msg.end(), ct.begin(), ct.end());
  return msg;
}

// Call once, after `first_message`. The hash and chaining key change before the payload is
// checked, so a failed answer cannot be followed by another try on the same object.
std::optional<Bytes> Initiator::read_answer(const Bytes& message) {
  // The shortest answer is a 32-byte ephemeral key plus the 16-byte tag of an empty payload.
  if (message.size() < 48) return std::nullopt;
  Key re{};
  std::copy(message.begin(), message.begin() + 32, re.begin());
  mix_hash(Bytes(re.begin(), re.end()));
  Key ee = ossl::x25519(e_, re);
  mix_key(Bytes(ee.begin(), ee.end()));
  Bytes ct(message.begin() + 32, message.end());
  auto payload = ossl::open(k_, n_, Bytes(h_.begin(), h_.end()), ct);
  if (!payload) return std::nullopt;
  mix_hash(ct);
  // The split that ends the handshake: with no new key material, the chaining key yields one key
  // per direction. The first is for initiator to responder, so the responder must assign them the
  // other way round.
  auto [a, b] = hkdf(ck_, {});
  send_k_ = a;
  recv_k_ = b;
  return payload;
}

Bytes Initiator::encrypt(const Bytes& plaintext) { return ossl::seal(send_k_, send_n_++, {}, plaintext); }

std::optional<Bytes> Initiator::decrypt(const Bytes& ciphertext) {
  auto out = ossl::open(recv_k_, recv_n_, {}, ciphertext);
  // The counter moves on only after a message opens, so a rejected one does not put later messages
  // out of step.
  if (out) ++recv_n_;
  return out;
}

// ---------------------------------------------------------------------------------------------

struct WsClient::Impl {
  // Declared before `ws`, which refers to it: members are destroyed in reverse order, so the
  // stream goes first.
  asio::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  bool open = false;
};

// Check `open()` afterwards, as failures do not throw. `status` stays 0 when the connection fails
// or the upgrade succeeds; when the server refuses the upgrade it receives the HTTP status, such
// as 401.
WsClient::WsClient(std::uint16_t port, const std::string& target,
                   std::vector<std::pair<std::string, std::string>> headers, int* status)
    : impl_(std::make_unique<Impl>()) {
  if (status) *status = 0;
  beast::error_code ec;
  beast::get_lowest_layer(impl_->ws).socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return;
  impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
    for (auto& [k, v] : headers) req.set(k, v);
  }));
  websocket::response_type res;
  bool done = false;
  beast::get_lowest_layer(impl_->ws).expires_after(std::chrono::seconds(5));
  impl_->ws.async_handshake(res, "127.0.0.1:" + std::to_string(port), target, [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  impl_->ioc.run();
  // Clears the handshake's deadline, which would otherwise still apply to later operations on the
  // stream.
  beast::get_lowest_layer(impl_->ws).expires_never();
  if (!done || ec) {
    if (status) *status = res.result_int();
    return;
  }
  impl_->open = true;
}

// Shuts down the TCP connection without a WebSocket close frame, so the server sees the client
// vanish rather than say goodbye.
WsClient::~WsClient() {
  beast::error_code ec;
  beast::get_lowest_layer(impl_->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
}

bool WsClient::open() const { return impl_->open; }

void WsClient::send(const std::string& data, bool binary) {
  if (!impl_->open) return;
  impl_->ws.binary(binary);
  beast::error_code ec;
  impl_->ws.write(asio::buffer(data), ec);
}

// Returns one whole message. A timeout is final, not a poll: Beast closes the connection when the
// deadline passes, so `open` becomes false and later reads return nothing at once. `close_code_`
// is set only when the peer's close ended the read, and `binary` only when a message came.
std::optional<std::string> WsClient::read(int ms, bool* binary) {
  if (!impl_->open) return std::nullopt;
  beast::flat_buffer buffer;
  beast::error_code ec;
  bool done = false;
  beast::get_lowest_layer(impl_->ws).expires_after(std::chrono::milliseconds(ms));
  impl_->ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  // An `io_context` that ran out of work stays stopped; without the restart, `run` would return at
  // once and the read would never finish.
  impl_->ioc.restart();
  impl_->ioc.run();
  beast::get_lowest_layer(impl_->ws).expires_never();
  if (!done || ec) {
    if (ec == websocket::error::closed) close_code_ = impl_->ws.reason().code;
    impl_->open = false;
    return std::nullopt;
  }
  if (binary) *binary = impl_->ws.got_binary();
  return beast::buffers_to_string(buffer.data());
}

// ---------------------------------------------------------------------------------------------

RelayClient::RelayClient(std::uint16_t port, const std::string& host_id, const Key& host_public)
    : ws_(port, "/v1/client/" + host_id, {}), host_(host_public) {}

// `close_code` is written only when the socket ends or times out before a binary message comes,
// not when an answer arrives that fails to authenticate.
bool RelayClient::handshake(int* close_code) {
  Key e{};
  for (auto& b : e) b = static_cast<std::uint8_t>(std::rand());
  const std::string prologue = "corvex-relay-v1";
  noise_ = std::make_unique<Initiator>(host_, Bytes(prologue.begin(), prologue.end()), e);
  Bytes first = noise_->first_message({});
  ws_.send(std::string(first.begin(), first.end()), true);
  for (;;) {
    bool binary = false;
    auto m = ws_.read(5000, &binary);
    if (!m) {
      if (close_code) *close_code = ws_.close_code();
      return false;
    }
    // Text messages are not part of the handshake and are skipped; each further wait gets a fresh
    // 5 seconds.
    if (!binary) continue;
    return noise_->read_answer(Bytes(m->begin(), m->end())).has_value();
  }
}

void RelayClient::send(const json& message) {
  std::string text = message.dump();
  std::string frame(4, '\0');
  const auto n = static_cast<std::uint32_t>(text.size());
  // Length in big-endian order: a text of 300 bytes starts with 0, 0, 1, 44.
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(n >> (24 - 8 * i));
  frame += text;
  // A Noise message may hold at most 65535 bytes, and 16 of them are the tag, leaving 65519 for
  // plaintext. A text of 70000 bytes makes a frame of 70004, sent as pieces of 65519 and 4485,
  // which become 65535 and 4501 once sealed.
  for (std::size_t i = 0; i < frame.size(); i += 65519) {
    std::string piece = frame.substr(i, 65519);
    Bytes ct = noise_->encrypt(Bytes(piece.begin(), piece.end()));
    ws_.send(std::string(ct.begin(), ct.end()), true);
  }
}

// Returns messages in the order they came. `ms` applies to each WebSocket message waited for, so a
// reply in several pieces may take longer in total. Nothing is returned on a timeout, a closed
// socket or a piece that fails to open.
std::optional<json> RelayClient::read(int ms) {
  while (ready_.empty()) {
    bool binary = false;
    auto m = ws_.read(ms, &binary);
    if (!m) return std::nullopt;
    if (!binary) continue;
    auto plain = noise_->decrypt(Bytes(m->begin(), m->end()));
    if (!plain) return std::nullopt;
    buffer_.append(plain->begin(), plain->end());
    // Pieces and JSON messages need not line up: one piece may complete several messages, and one
    // message may span several pieces. Whatever is incomplete stays in `buffer_` for the next
    // piece.
    while (buffer_.size() >= 4) {
      // The cast through `unsigned char` prevents sign extension, which would turn a length byte
      // of 0x80 or more into a value with all its high bits set.
      const std::uint32_t n = (static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[0])) << 24) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[1])) << 16) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[2])) << 8) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[3]));
      if (buffer_.size() < 4 + n) break;
      ready_.push_back(json::parse(buffer_.substr(4, n)));
      buffer_.erase(0, 4 + n);
    }
  }
  json out = ready_.front();
  ready_.erase(ready_.begin());
  return out;
}

std::string attach_header_json(const std::string& message) {
  const std::string open = "\x1b_corvex-attach;";
  // `rfind` with position 0 tests only the start of the message, so a header further inside the
  // output is not taken.
  if (message.rfind(open, 0) != 0) return {};
  // The header ends at ESC and a backslash; the terminal output after it is left out. A missing
  // end gives an empty string, just like a missing header.
  auto end = message.find("\x1b\\", open.size());
  if (end == std::string::npos) return {};
  return message.substr(open.size(), end - open.size());
}

}  // namespace hubtest
