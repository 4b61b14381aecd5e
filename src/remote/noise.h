#pragma once
// The end-to-end channel through a host's relay: Noise_NK_25519_ChaChaPoly_SHA256 with this client
// as initiator. The primitives come from libsodium; HMAC, HKDF and the handshake are ours.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "result.h"

namespace corvex::remote {

using Key32 = std::array<uint8_t, 32>;

// A host's static X25519 public key; written as URL-safe base64 without padding.
struct HostKey {
  Key32 bytes{};

  static Result<HostKey> from_base64(std::string_view text);
  std::string to_base64() const;
  bool operator==(const HostKey&) const = default;
};

// HMAC-SHA-256 of `key` over the concatenation of `parts`.
Key32 hmac_sha256(const Key32& key, std::initializer_list<std::string_view> parts);

namespace noise {

inline constexpr std::string_view kProtocolName = "Noise_NK_25519_ChaChaPoly_SHA256";
inline constexpr std::string_view kPrologue = "corvex-relay-v1";
inline constexpr size_t kTagLen = 16;
inline constexpr size_t kMaxMessage = 65535;
inline constexpr size_t kMaxPlaintext = kMaxMessage - kTagLen;  // 65519

struct CipherState {
  uint64_t n = 0;
  bool has_key = false;
  Key32 k{};

  CipherState() = default;
  CipherState(const CipherState&) = default;
  CipherState& operator=(const CipherState&) = default;
  ~CipherState();
};

struct SymmetricState {
  CipherState cs;
  Key32 ck{};
  Key32 h{};
};

struct HandshakeState {
  SymmetricState ss;
  Key32 e{};  // ephemeral private key, as drawn; X25519 clamps it at every use
  HostKey rs;

  HandshakeState() = default;
  HandshakeState(HandshakeState&&) = default;
  HandshakeState& operator=(HandshakeState&&) = default;
  HandshakeState(const HandshakeState&) = delete;
  ~HandshakeState();
};

struct HandshakeResult {
  std::string payload;
  CipherState send;
  CipherState recv;
  Key32 h{};
};

// 32 bytes from the operating system's random source.
Result<Key32> random_key();

HandshakeState start_handshake(const HostKey& rs, const Key32& ephemeral);
Result<std::string> write_first_message(HandshakeState& hs, std::string_view payload);
// Consumes the state whatever the outcome; the ephemeral key is wiped before it returns.
Result<HandshakeResult> read_answer(HandshakeState hs, std::string_view answer);

Result<std::string> encrypt(CipherState& cs, std::string_view ad, std::string_view plaintext);
Result<std::string> decrypt(CipherState& cs, std::string_view ad, std::string_view ciphertext);

void mix_hash(SymmetricState& ss, std::string_view data);
void mix_key(SymmetricState& ss, std::string_view ikm);
std::pair<CipherState, CipherState> split(const SymmetricState& ss);

}  // namespace noise
}  // namespace corvex::remote
