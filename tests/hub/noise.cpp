/*
 * Wraps libsodium's hash, key agreement and cipher calls into the responder half of a Noise
 * handshake, and converts bytes to and from hex and base64. Responder feeds both handshake
 * messages through SymmetricState, which keeps a running hash of the transcript and a chaining
 * key, and which passes payloads to CipherState with that hash as associated data. The order is
 * fixed: construct, read_first, write_answer, split. Both peers must mix the same bytes in the
 * same order, because one difference changes the hash and the next tag check fails. Errors come
 * back as texts or empty optionals.
 */
#include "noise.h"

#include <sodium.h>

#include <cstring>

namespace fixture_hub::noise {

namespace {

struct SodiumInit {
  SodiumInit() {
    if (sodium_init() < 0) std::abort();
  }
};
// Its constructor runs during this file's static initialisation, so static initialisers in other
// files cannot count on libsodium being ready yet.
const SodiumInit kInit;

// Four zero bytes, then the counter in little-endian order: n = 258 (0x0102) gives out[4] = 2 and
// out[5] = 1, and the rest are zero.
void nonce_bytes(std::uint64_t n, std::uint8_t out[12]) {
  std::memset(out, 0, 12);
  for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

}  // namespace

Key sha256(std::span<const std::uint8_t> data) {
  Key out;
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

Key hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, key.data(), key.size());
  crypto_auth_hmacsha256_update(&st, data.data(), data.size());
  Key out;
  crypto_auth_hmacsha256_final(&st, out.data());
  return out;
}

// Extracts a temporary key from the input, then expands it twice: the first output is the HMAC of
// the byte 1, the second the HMAC of the first output followed by the byte 2. mix_key and split
// both depend on which half comes first.
std::pair<Key, Key> hkdf2(const Key& chaining_key, std::span<const std::uint8_t> ikm) {
  Key temp = hmac_sha256(chaining_key, ikm);
  const std::uint8_t one = 1;
  Key out1 = hmac_sha256(temp, {&one, 1});
  std::uint8_t second[33];
  std::memcpy(second, out1.data(), 32);
  second[32] = 2;
  Key out2 = hmac_sha256(temp, second);
  sodium_memzero(temp.data(), temp.size());
  return {out1, out2};
}

std::optional<Key> x25519(const Key& secret, const Key& public_key) {
  Key out;
  // libsodium reports failure when the shared secret comes out all zero, as it does for a
  // low-order public key. Such a result must not be mixed in as a key.
  if (crypto_scalarmult_curve25519(out.data(), secret.data(), public_key.data()) != 0) {
    return std::nullopt;
  }
  return out;
}

Key x25519_base(const Key& secret) {
  Key out;
  crypto_scalarmult_curve25519_base(out.data(), secret.data());
  return out;
}

bool aead_seal_raw(const Key& key, std::span<const std::uint8_t, 12> nonce,
                   std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext,
                   Bytes& out) {
  // The resize may move the buffer, so plaintext and ad must not point into out.
  out.resize(plaintext.size() + kTagLen);
  unsigned long long len = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &len, plaintext.data(),
                                                plaintext.size(), ad.data(), ad.size(), nullptr,
                                                nonce.data(), key.data()) != 0) {
    return false;
  }
  out.resize(len);
  return true;
}

bool aead_seal(const Key& key, std::uint64_t n, std::span<const std::uint8_t> ad,
               std::span<const std::uint8_t> plaintext, Bytes& out) {
  std::uint8_t nonce[12];
  nonce_bytes(n, nonce);
  return aead_seal_raw(key, std::span<const std::uint8_t, 12>(nonce, 12), ad, plaintext, out);
}

bool aead_open(const Key& key, std::uint64_t n, std::span<const std::uint8_t> ad,
               std::span<const std::uint8_t> ciphertext, Bytes& out) {
  // Without this check the subtraction below would wrap around to a huge size. Exactly kTagLen
  // bytes is valid and opens to an empty plaintext.
  if (ciphertext.size() < kTagLen) return false;
  std::uint8_t nonce[12];
  nonce_bytes(n, nonce);
  // Sized before the tag is checked, so on false the size of out means nothing; callers must go by
  // the result.
  out.resize(ciphertext.size() - kTagLen);
  unsigned long long len = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &len, nullptr, ciphertext.data(),
                                                ciphertext.size(), ad.data(), ad.size(),
                                                nonce, key.data()) != 0) {
    return false;
  }
  out.resize(len);
  return true;
}

std::optional<std::string> CipherState::encrypt(std::span<const std::uint8_t> ad,
                                                std::span<const std::uint8_t> plaintext,
                                                Bytes& out) {
  // Before the first mix_key there is no key, and the bytes pass through unchanged.
  if (!has_key) {
    out.assign(plaintext.begin(), plaintext.end());
    return std::nullopt;
  }
  // The largest counter value is never used, so ++n cannot wrap to 0 and repeat a nonce under the
  // same key.
  if (n == UINT64_MAX) return "Noise nonce exhausted";
  if (!aead_seal(k, n, ad, plaintext, out)) return "encryption failed";
  ++n;
  return std::nullopt;
}

std::optional<std::string> CipherState::decrypt(std::span<const std::uint8_t> ad,
                                                std::span<const std::uint8_t> ciphertext,
                                                Bytes& out) {
  if (!has_key) {
    out.assign(ciphertext.begin(), ciphertext.end());
    return std::nullopt;
  }
  if (n == UINT64_MAX) return "Noise nonce exhausted";
  if (!aead_open(k, n, ad, ciphertext, out)) return "a message failed to authenticate";
  // Moves on only after success: a message that fails leaves n where it was, and the next one is
  // tried with the same nonce.
  ++n;
  return std::nullopt;
}

void SymmetricState::init(std::string_view protocol_name) {
  h.fill(0);
  // A name that fits is copied and padded with the zeros from the fill above; a longer one is
  // hashed. kProtocolName is exactly 32 bytes, so it is copied whole.
  if (protocol_name.size() <= h.size()) {
    std::memcpy(h.data(), protocol_name.data(), protocol_name.size());
  } else {
    h = sha256({reinterpret_cast<const std::uint8_t*>(protocol_name.data()), protocol_name.size()});
  }
  ck = h;
  cipher = CipherState{};
}

// Replaces h with SHA-256(h || data), which makes h depend on everything mixed so far and on its
// order.
void SymmetricState::mix_hash(std::span<const std::uint8_t> data) {
  Bytes buf(h.begin(), h.end());
  buf.insert(buf.end(), data.begin(), data.end());
  h = sha256(buf);
}

void SymmetricState::mix_key(std::span<const std::uint8_t> ikm) {
  auto [a, b] = hkdf2(ck, ikm);
  ck = a;
  cipher.k = b;
  cipher.has_key = true;
  // The count restarts because the key is new; the pair of key and nonce still does not repeat.
  cipher.n = 0;
}

std::optional<std::string> SymmetricState::encrypt_and_hash(std::span<const std::uint8_t> plaintext,
                                                            Bytes& out) {
  // The associated data is h as it stands before this ciphertext. The ciphertext is mixed in
  // afterwards, and decrypt_and_hash keeps the same order.
  if (auto err = cipher.encrypt(h, plaintext, out)) return err;
  mix_hash(out);
  return std::nullopt;
}

std::optional<std::string> SymmetricState::decrypt_and_hash(std::span<const std::uint8_t> ciphertext,
                                                            Bytes& out) {
  Key before = h;
  // On failure h is left as it was, without the ciphertext; read_first relies on this when it goes
  // on unverified.
  if (auto err = cipher.decrypt(before, ciphertext, out)) return err;
  mix_hash(ciphertext);
  return std::nullopt;
}

std::pair<CipherState, CipherState> SymmetricState::split() const {
  // With empty input the two keys depend on the chaining key alone. Both states start at n = 0,
  // the first for initiator to responder and the second for the way back.
  auto [a, b] = hkdf2(ck, {});
  CipherState c1, c2;
  c1.k = a;
  c1.has_key = true;
  c2.k = b;
  c2.has_key = true;
  return {c1, c2};
}

KeyPair KeyPair::from_secret(const Key& secret) {
  KeyPair kp;
  kp.secret = secret;
  kp.public_key = x25519_base(secret);
  return kp;
}

KeyPair KeyPair::generate() {
  Key secret;
  randombytes_buf(secret.data(), secret.size());
  return from_secret(secret);
}

Responder::Responder(const KeyPair& static_key, std::span<const std::uint8_t> prologue)
    : s_(static_key) {
  state_.init(kProtocolName);
  // The prologue and the responder's public key are never sent here, only hashed. An initiator
  // that assumes another value for either gets a different h, and its first tag does not verify.
  state_.mix_hash(prologue);
  state_.mix_hash(s_.public_key);
}

std::optional<std::string> Responder::read_first(std::span<const std::uint8_t> message,
                                                 Bytes& payload, bool verify) {
  if (read_) return "the first message was already read";
  // 32 bytes of ephemeral key plus a 16-byte tag, so the shortest message is 48 bytes and carries
  // an empty payload.
  if (message.size() < 32 + kTagLen) return "the first handshake message is too short";
  std::memcpy(re_.data(), message.data(), 32);
  state_.mix_hash(re_);
  auto es = x25519(s_.secret, re_);
  if (!es) return "the initiator's ephemeral key is degenerate";
  state_.mix_key(*es);
  if (auto err = state_.decrypt_and_hash(message.subspan(32), payload)) {
    if (verify) return "the initiator's first message failed to authenticate";
    // The failed decrypt did not mix the ciphertext in, so it is done here to keep the transcript
    // complete. The counter needs no repair, as mix_key in write_answer sets it to 0.
    state_.mix_hash(message.subspan(32));
    payload.clear();
  }
  read_ = true;
  return std::nullopt;
}

std::optional<std::string> Responder::write_answer(std::span<const std::uint8_t> payload,
                                                   Bytes& message,
                                                   const std::optional<Key>& ephemeral) {
  if (!read_) return "the first message has not been read";
  KeyPair e = ephemeral ? KeyPair::from_secret(*ephemeral) : KeyPair::generate();
  message.assign(e.public_key.begin(), e.public_key.end());
  // Hashed before the ee secret is mixed in, in step with read_first, so the payload's tag also
  // covers this key.
  state_.mix_hash(e.public_key);
  auto ee = x25519(e.secret, re_);
  // The ephemeral secret has no use after this one agreement, and wiping it before the check
  // covers the failure path too.
  sodium_memzero(e.secret.data(), e.secret.size());
  if (!ee) return "the initiator's ephemeral key is degenerate";
  state_.mix_key(*ee);
  Bytes ct;
  if (auto err = state_.encrypt_and_hash(payload, ct)) return err;
  message.insert(message.end(), ct.begin(), ct.end());
  return std::nullopt;
}

// The first state becomes receive because the responder reads what the initiator sends; swapping
// them would leave both ends using the same key to send.
Transport Responder::split() const {
  auto [c1, c2] = state_.split();
  return Transport{c1, c2, state_.h};
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::optional<Bytes> from_hex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  Bytes out(text.size() / 2);
  size_t len = 0;
  // With no end pointer given, libsodium fails on the first character that is not a hex digit. The
  // length check makes sure the whole text was used.
  if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr) != 0 ||
      len != out.size()) {
    return std::nullopt;
  }
  return out;
}

static std::string b64(std::span<const std::uint8_t> bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  // The encoded length counts a terminating zero, which must not stay in the string.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string base64url_nopad(std::span<const std::uint8_t> bytes) {
  return b64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string base64(std::span<const std::uint8_t> bytes) {
  // By table: libsodium's constant-time encoder costs tens of instructions a byte, and what goes
  // through here is answers, not secrets.
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t n = bytes.size();
  // Rounds up to whole groups and fills them with '=', so the tail only overwrites the places it
  // needs. One byte 0x41 gives four characters, "QQ==".
  std::string out((n + 2) / 3 * 4, '=');
  std::size_t i = 0, o = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out[o] = kDigits[v >> 18];
    out[o + 1] = kDigits[(v >> 12) & 63];
    out[o + 2] = kDigits[(v >> 6) & 63];
    out[o + 3] = kDigits[v & 63];
  }
  if (i < n) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (i + 1 < n ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    out[o] = kDigits[v >> 18];
    out[o + 1] = kDigits[(v >> 12) & 63];
    if (i + 1 < n) out[o + 2] = kDigits[(v >> 6) & 63];
  }
  return out;
}

std::optional<Bytes> from_base64(std::string_view text) {
  // By table, as strict as libsodium's decoder: exactly the padding the length needs, no bits set
  // past the last byte. Uploads arrive this way, and libsodium's constant-time one is slow.
  static const auto kValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(digits[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  std::size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  const std::string_view digits = text.substr(0, text.size() - pad);
  const std::size_t rest = digits.size() % 4;
  // A single leftover digit holds 6 bits, less than a byte, so it is refused. Two leftover digits
  // need two '=' and three need one.
  if (rest == 1 || pad != (rest == 0 ? 0 : 4 - rest)) return std::nullopt;
  const auto* s = reinterpret_cast<const unsigned char*>(digits.data());
  Bytes out(digits.size() / 4 * 3 + (rest ? rest - 1 : 0));
  std::size_t i = 0, o = 0;
  for (; i + 4 <= digits.size(); i += 4, o += 3) {
    const std::int32_t a = kValues[s[i]], b = kValues[s[i + 1]], c = kValues[s[i + 2]], d = kValues[s[i + 3]];
    // Invalid characters, a stray '=' included, map to -1, and its sign bit survives the OR, so
    // one test covers all four.
    if ((a | b | c | d) < 0) return std::nullopt;
    const std::uint32_t v = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | std::uint32_t(d);
    out[o] = static_cast<std::uint8_t>(v >> 16);
    out[o + 1] = static_cast<std::uint8_t>(v >> 8);
    out[o + 2] = static_cast<std::uint8_t>(v);
  }
  if (rest == 0) return out;
  std::uint32_t v = 0;
  for (; i < digits.size(); ++i) {
    if (kValues[s[i]] < 0) return std::nullopt;
    v = v << 6 | std::uint32_t(kValues[s[i]]);
  }
  // Two digits hold 12 bits for one byte, three hold 18 for two, which leaves 4 or 2 spare bits.
  // "QQ==" gives 1040, whose low four bits are zero, and 1040 >> 4 is 65; "QR==" gives 1041 and is
  // refused.
  const int spare = rest == 2 ? 4 : 2;
  if ((v & ((1u << spare) - 1)) != 0) return std::nullopt;
  v >>= spare;
  if (rest == 2) {
    out[o] = static_cast<std::uint8_t>(v);
  } else {
    out[o] = static_cast<std::uint8_t>(v >> 8);
    out[o + 1] = static_cast<std::uint8_t>(v);
  }
  return out;
}

}  // namespace fixture_hub::noise
