// Test-side peers of the fixture hub, written apart from it: a process launcher, a raw HTTP
// client, WebSocket helpers and a Noise NK initiator on OpenSSL's primitives.
#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fixture_hub_launch {
class Hub;
}

namespace hubtest {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;
using nlohmann::json;

Bytes hex(const std::string& text);
std::string hex(const Bytes& bytes);
Key key(const std::string& hex_text);

// The fixture hub as a child process, through the header-only launcher that other test
// programs use (tests/hub/launch.h), stopped when this object goes.
class HubProcess {
 public:
  explicit HubProcess(std::vector<std::string> args = {});
  // Another build of the hub (the sanitized one).
  HubProcess(const std::string& program, std::vector<std::string> args);
  ~HubProcess();
  bool running() const;
  void close_stdin();
  // Waits up to `ms` for the child to exit; true when it did.
  bool wait_exit(int ms);
  const json& info() const { return info_; }
  std::uint16_t port() const { return info_.value("port", 0); }

 private:
  std::unique_ptr<fixture_hub_launch::Hub> hub_;
  json info_;
};

struct HttpResponse {
  int status = 0;  // 0: no answer (connection dropped)
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;  // de-chunked
  std::string header(const std::string& name) const;
  json json_body() const { return json::parse(body, nullptr, false); }
};

// One request on a fresh connection ("Connection: close").
HttpResponse http(std::uint16_t port, const std::string& method, const std::string& target,
                  const std::string& body = "",
                  std::vector<std::pair<std::string, std::string>> headers = {});
// With the default fixture token.
HttpResponse api(std::uint16_t port, const std::string& method, const std::string& target,
                 const std::string& body = "");

// A raw connection for streamed answers: sends one request, then reads bytes as they come.
class RawStream {
 public:
  RawStream(std::uint16_t port, const std::string& request);
  ~RawStream();
  // Reads until `needle` is in what was received, or `ms` pass; gives whether it was found.
  bool read_until(const std::string& needle, int ms);
  bool closed_within(int ms);  // the server closed the connection
  void send(const std::string& bytes);
  const std::string& received() const { return data_; }

 private:
  int fd_ = -1;
  std::string data_;
};

// X25519, SHA-256, HMAC and ChaCha20-Poly1305 from OpenSSL.
namespace ossl {
Key x25519(const Key& secret, const Key& public_key);
Key x25519_base(const Key& secret);
Key sha256(const Bytes& data);
Key hmac(const Bytes& key, const Bytes& data);
Bytes seal(const Key& key, std::uint64_t nonce, const Bytes& ad, const Bytes& plaintext);
std::optional<Bytes> open(const Key& key, std::uint64_t nonce, const Bytes& ad, const Bytes& ciphertext);
}  // namespace ossl

// The initiator of Noise_NK_25519_ChaChaPoly_SHA256, written from the framework's text.
class Initiator {
 public:
  Initiator(const Key& responder_public, const Bytes& prologue, const Key& ephemeral_secret);
  Bytes first_message(const Bytes& payload);
  // The responder's payload, or nothing when the answer does not authenticate.
  std::optional<Bytes> read_answer(const Bytes& message);
  Bytes encrypt(const Bytes& plaintext);                  // initiator to responder
  std::optional<Bytes> decrypt(const Bytes& ciphertext);  // responder to initiator
  const Key& handshake_hash() const { return h_; }

 private:
  void mix_hash(const Bytes& data);
  void mix_key(const Bytes& ikm);
  Key ck_{}, h_{}, k_{}, e_{}, rs_{}, epub_{};
  bool has_k_ = false;
  std::uint64_t n_ = 0;
  Key send_k_{}, recv_k_{};
  std::uint64_t send_n_ = 0, recv_n_ = 0;
};

// A WebSocket client on loopback; every call gives up after a few seconds instead of hanging.
class WsClient {
 public:
  // Connects and upgrades; `status` gets the HTTP status of a refused upgrade (0 when it opened).
  WsClient(std::uint16_t port, const std::string& target,
           std::vector<std::pair<std::string, std::string>> headers, int* status = nullptr);
  ~WsClient();
  bool open() const;
  void send(const std::string& data, bool binary);
  // The next message; nothing when the connection closed or timed out.
  std::optional<std::string> read(int ms = 5000, bool* binary = nullptr);
  int close_code() const { return close_code_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int close_code_ = 0;
};

// A relay client: the WebSocket to "/v1/client/{id}", the handshake and the tunnel.
class RelayClient {
 public:
  RelayClient(std::uint16_t port, const std::string& host_id, const Key& host_public);
  bool handshake(int* close_code = nullptr);
  void send(const json& message);
  std::optional<json> read(int ms = 5000);
  WsClient& ws() { return ws_; }

 private:
  WsClient ws_;
  Key host_;
  std::unique_ptr<Initiator> noise_;
  std::string buffer_;
  std::vector<json> ready_;
};

std::string attach_header_json(const std::string& message);

}  // namespace hubtest
