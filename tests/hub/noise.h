// The responder side of Noise_NK_25519_ChaChaPoly_SHA256, on libsodium's primitives.
// The fixture hub plays the host behind its relay with it; nothing here is shared with the client.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fixture_hub::noise {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kMaxMessage = 65535;
inline constexpr std::size_t kTagLen = 16;
inline constexpr std::size_t kMaxPlaintext = kMaxMessage - kTagLen;

// Primitives, exposed so the tests can hold them against their published vectors.
Key sha256(std::span<const std::uint8_t> data);
Key hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// The framework's HKDF with two outputs.
std::pair<Key, Key> hkdf2(const Key& chaining_key, std::span<const std::uint8_t> ikm);
std::optional<Key> x25519(const Key& secret, const Key& public_key);
Key x25519_base(const Key& secret);
bool aead_seal(const Key& key, std::uint64_t nonce, std::span<const std::uint8_t> ad,
               std::span<const std::uint8_t> plaintext, Bytes& out);
bool aead_open(const Key& key, std::uint64_t nonce, std::span<const std::uint8_t> ad,
               std::span<const std::uint8_t> ciphertext, Bytes& out);

// 12-byte ChaCha20-Poly1305 nonce with an explicit 96-bit value, for the RFC 8439 check.
bool aead_seal_raw(const Key& key, std::span<const std::uint8_t, 12> nonce,
                   std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext,
                   Bytes& out);

struct CipherState {
  Key k{};
  bool has_key = false;
  std::uint64_t n = 0;
  // Errors are texts; an empty optional means success.
  std::optional<std::string> encrypt(std::span<const std::uint8_t> ad,
                                     std::span<const std::uint8_t> plaintext, Bytes& out);
  std::optional<std::string> decrypt(std::span<const std::uint8_t> ad,
                                     std::span<const std::uint8_t> ciphertext, Bytes& out);
};

struct SymmetricState {
  CipherState cipher;
  Key ck{};
  Key h{};
  void init(std::string_view protocol_name);
  void mix_hash(std::span<const std::uint8_t> data);
  void mix_key(std::span<const std::uint8_t> ikm);
  std::optional<std::string> encrypt_and_hash(std::span<const std::uint8_t> plaintext, Bytes& out);
  std::optional<std::string> decrypt_and_hash(std::span<const std::uint8_t> ciphertext, Bytes& out);
  std::pair<CipherState, CipherState> split() const;
};

struct KeyPair {
  Key secret{};
  Key public_key{};
  static KeyPair from_secret(const Key& secret);
  static KeyPair generate();
};

// The result of a completed handshake, seen from the responder.
struct Transport {
  CipherState receive;  // initiator to responder
  CipherState send;     // responder to initiator
  Key handshake_hash{};
};

// NK responder: reads "-> e, es" and writes "<- e, ee".
class Responder {
 public:
  Responder(const KeyPair& static_key, std::span<const std::uint8_t> prologue);
  // Reads the initiator's first message; gives its payload, or an error text. With `verify` false
  // it goes on past a message that does not authenticate, as a host that holds another key and
  // skips the check would: its answer then cannot prove the key the initiator expects.
  std::optional<std::string> read_first(std::span<const std::uint8_t> message, Bytes& payload,
                                        bool verify = true);
  // Writes the answer with `payload`, using `ephemeral` (or a fresh key when absent).
  std::optional<std::string> write_answer(std::span<const std::uint8_t> payload, Bytes& message,
                                          const std::optional<Key>& ephemeral = std::nullopt);
  // After write_answer: the two transport cipher states.
  Transport split() const;

 private:
  SymmetricState state_;
  KeyPair s_;
  Key re_{};
  bool read_ = false;
};

inline constexpr std::string_view kProtocolName = "Noise_NK_25519_ChaChaPoly_SHA256";
inline constexpr std::string_view kPrologue = "corvex-relay-v1";

// Key text forms.
std::string to_hex(std::span<const std::uint8_t> bytes);
std::optional<Bytes> from_hex(std::string_view text);
std::string base64url_nopad(std::span<const std::uint8_t> bytes);
std::string base64(std::span<const std::uint8_t> bytes);
std::optional<Bytes> from_base64(std::string_view text);

}  // namespace fixture_hub::noise
