/*
 * Runs the initiator's side of a Noise NK handshake and seals and opens the messages that follow
 * it. A caller goes through start_handshake, write_first_message and read_answer in that order,
 * all working on one SymmetricState: its hash h records the transcript, its chaining key ck
 * gathers the shared secrets, and its cipher holds the current key and message counter. Both ends
 * must mix the same bytes in the same order, or the next decryption fails. read_answer ends by
 * splitting ck into one cipher per direction, which encrypt and decrypt then advance message by
 * message.
 */
#include "remote/noise.h"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "remote/base64.h"

namespace corvex::remote {

namespace {
std::string_view as_view(const Key32& k) { return {reinterpret_cast<const char*>(k.data()), k.size()}; }

void ensure_sodium() {
  // A function-local static is initialised once even when several threads arrive together, so any
  // path may call this before using libsodium.
  static const int ready = sodium_init();
  (void)ready;
}

// Hashes the parts as if joined, with no mark between them: {"ab", "c"} and {"a", "bc"} give the
// same digest.
Key32 sha256(std::initializer_list<std::string_view> parts) {
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  for (auto p : parts) crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(p.data()), p.size());
  Key32 out;
  crypto_hash_sha256_final(&st, out.data());
  return out;
}

// Decodes one UTF-8 character at the front; returns its code point and length, or length 0.
std::pair<uint32_t, size_t> first_char(std::string_view s) {
  // Reads s[0] unchecked, so `s` must not be empty; both trimming loops test that first.
  auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return {c, 1};
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (len == 0 || s.size() < len) return {0, 0};
  // Keeps the lead byte's payload bits, then adds six per following byte: E3 80 80 gives 0x3,
  // 0xC0, then 0x3000, the ideographic space.
  uint32_t cp = c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return {cp, len};
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte, stopping at index 0. `s` must
// not be empty, as size() - 1 would wrap.
size_t last_char_start(std::string_view s) {
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

bool unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trim_unicode(std::string_view s) {
  while (!s.empty()) {
    auto [cp, len] = first_char(s);
    if (len == 0 || !unicode_space(cp)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    size_t start = last_char_start(s);
    auto [cp, len] = first_char(s.substr(start));
    // The character must end exactly at the end of the text. For bytes 20 80 the start is 0 and
    // the length 1, not 2, so trimming stops instead of cutting the stray 80 as if it were the
    // space.
    if (len == 0 || start + len != s.size() || !unicode_space(cp)) break;
    s.remove_suffix(len);
  }
  return s;
}

void dh(Key32& out, const Key32& priv, const Key32& pub) {
  // A low-order public key gives all zeros; the handshake then fails to authenticate instead.
  if (crypto_scalarmult(out.data(), priv.data(), pub.data()) != 0) out.fill(0);
}

// HKDF with two outputs: the first HMAC condenses `ikm` under the chaining key, and the second
// output also covers the first, so the order of these calls is fixed.
std::pair<Key32, Key32> hkdf2(const Key32& ck, std::string_view ikm) {
  Key32 temp = hmac_sha256(ck, {ikm});
  Key32 out1 = hmac_sha256(temp, {std::string_view("\x01", 1)});
  Key32 out2 = hmac_sha256(temp, {as_view(out1), std::string_view("\x02", 1)});
  sodium_memzero(temp.data(), temp.size());
  return {out1, out2};
}

void nonce_bytes(unsigned char nonce[12], uint64_t n) {
  std::memset(nonce, 0, 12);
  // Four zero bytes, then the counter in little-endian order: n = 258 puts 02 in byte 4 and 01 in
  // byte 5.
  for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<unsigned char>(n >> (8 * i));
}

// EncryptAndHash / DecryptAndHash of the handshake.
Result<std::string> encrypt_and_hash(noise::SymmetricState& ss, std::string_view plaintext) {
  auto c = noise::encrypt(ss.cs, as_view(ss.h), plaintext);
  // Mixed in only after sealing, because the associated data is the hash as it stood before this
  // ciphertext; read_answer keeps the same order.
  if (c) noise::mix_hash(ss, *c);
  return c;
}
}  // namespace

Result<HostKey> HostKey::from_base64(std::string_view text) {
  // Whitespace goes first, since a trailing newline would otherwise hide the padding from the loop
  // below.
  text = trim_unicode(text);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  auto bytes = base64::decode_url_nopad(text);
  if (!bytes) return bytes.take_error();
  // Checked before the copy, which reads exactly 32 bytes.
  if (bytes->size() != 32) return fail("a host key is 32 bytes");
  HostKey key;
  std::memcpy(key.bytes.data(), bytes->data(), 32);
  return key;
}

std::string HostKey::to_base64() const {
  std::string s = base64::encode(as_view(bytes));
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return s;
}

Key32 hmac_sha256(const Key32& key, std::initializer_list<std::string_view> parts) {
  unsigned char block[64];
  std::memset(block, 0, sizeof block);
  // A 32-byte key is shorter than SHA-256's 64-byte block, so zero padding is enough and HMAC's
  // hashing of long keys is not needed.
  std::memcpy(block, key.data(), key.size());
  unsigned char pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  crypto_hash_sha256_update(&st, pad, 64);
  for (auto p : parts) crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(p.data()), p.size());
  unsigned char inner[32];
  crypto_hash_sha256_final(&st, inner);
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5c;
  crypto_hash_sha256_init(&st);
  crypto_hash_sha256_update(&st, pad, 64);
  crypto_hash_sha256_update(&st, inner, 32);
  Key32 out;
  crypto_hash_sha256_final(&st, out.data());
  sodium_memzero(block, sizeof block);
  sodium_memzero(pad, sizeof pad);
  return out;
}

namespace noise {

// Copies are allowed, so each copy wipes its own key when it goes.
CipherState::~CipherState() { sodium_memzero(k.data(), k.size()); }
HandshakeState::~HandshakeState() { sodium_memzero(e.data(), e.size()); }

Result<Key32> random_key() {
  Key32 out;
  size_t got = 0;
  while (got < out.size()) {
    // getrandom may be interrupted or return fewer bytes than asked, hence the loop over what is
    // still to fill.
    ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("no randomness: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  return out;
}

void mix_hash(SymmetricState& ss, std::string_view data) { ss.h = sha256({as_view(ss.h), data}); }

void mix_key(SymmetricState& ss, std::string_view ikm) {
  auto [ck, k] = hkdf2(ss.ck, ikm);
  ss.ck = ck;
  ss.cs.k = k;
  ss.cs.has_key = true;
  // Restarting the counter is sound only because the key has just changed; a nonce must not repeat
  // under one key.
  ss.cs.n = 0;
  sodium_memzero(k.data(), k.size());
}

// The first cipher is for initiator to responder, the second for the way back; both counters start
// at 0.
std::pair<CipherState, CipherState> split(const SymmetricState& ss) {
  auto [k1, k2] = hkdf2(ss.ck, {});
  std::pair<CipherState, CipherState> out;
  out.first.k = k1;
  out.first.has_key = true;
  out.second.k = k2;
  out.second.has_key = true;
  sodium_memzero(k1.data(), k1.size());
  sodium_memzero(k2.data(), k2.size());
  return out;
}

Result<std::string> encrypt(CipherState& cs, std::string_view ad, std::string_view plaintext) {
  // Until mix_key has set a key, Noise passes data through unchanged.
  if (!cs.has_key) return std::string(plaintext);
  // Noise reserves the highest counter value, so it is refused rather than used.
  if (cs.n == UINT64_MAX) return fail("Noise nonce exhausted");
  ensure_sodium();
  unsigned char nonce[12];
  nonce_bytes(nonce, cs.n);
  std::string out(plaintext.size() + kTagLen, '\0');
  unsigned long long len = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(
          reinterpret_cast<unsigned char*>(out.data()), &len, reinterpret_cast<const unsigned char*>(plaintext.data()),
          plaintext.size(), reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce,
          cs.k.data()) != 0) {
    return fail("encryption failed");
  }
  out.resize(static_cast<size_t>(len));
  ++cs.n;
  return out;
}

Result<std::string> decrypt(CipherState& cs, std::string_view ad, std::string_view ciphertext) {
  if (!cs.has_key) return std::string(ciphertext);
  if (cs.n == UINT64_MAX) return fail("Noise nonce exhausted");
  // Also keeps the subtraction below from wrapping.
  if (ciphertext.size() < kTagLen) return fail("the relay channel failed to authenticate a message");
  ensure_sodium();
  unsigned char nonce[12];
  nonce_bytes(nonce, cs.n);
  std::string out(ciphertext.size() - kTagLen, '\0');
  unsigned long long len = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(out.data()), &len, nullptr,
          reinterpret_cast<const unsigned char*>(ciphertext.data()), ciphertext.size(),
          reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nonce, cs.k.data()) != 0) {
    return fail("the relay channel failed to authenticate a message");
  }
  out.resize(static_cast<size_t>(len));
  // Advanced only on success, so a rejected message leaves the counter where it was.
  ++cs.n;
  return out;
}

HandshakeState start_handshake(const HostKey& rs, const Key32& ephemeral) {
  ensure_sodium();
  HandshakeState hs;
  // The protocol name is exactly 32 bytes, the hash length, so Noise takes it as the first h
  // directly instead of hashing it.
  std::memcpy(hs.ss.h.data(), kProtocolName.data(), 32);
  hs.ss.ck = hs.ss.h;
  mix_hash(hs.ss, kPrologue);
  // In the NK pattern the initiator knows the host's static key beforehand, so it enters the
  // transcript before any message.
  mix_hash(hs.ss, as_view(rs.bytes));
  hs.e = ephemeral;
  hs.rs = rs;
  return hs;
}

// The message is the 32-byte ephemeral public key and the sealed payload: 48 bytes when the
// payload is empty. `hs` must then go on to read_answer, which needs its private key and chaining
// key.
Result<std::string> write_first_message(HandshakeState& hs, std::string_view payload) {
  Key32 e_pub;
  crypto_scalarmult_base(e_pub.data(), hs.e.data());
  std::string msg(as_view(e_pub));
  mix_hash(hs.ss, as_view(e_pub));
  Key32 shared;
  dh(shared, hs.e, hs.rs.bytes);
  mix_key(hs.ss, as_view(shared));
  sodium_memzero(shared.data(), shared.size());
  auto c = encrypt_and_hash(hs.ss, payload);
  if (!c) return c.take_error();
  msg += *c;
  return msg;
}

Result<HandshakeResult> read_answer(HandshakeState hs, std::string_view answer) {
  // hs is owned here; its destructor wipes the ephemeral key on every path.
  if (answer.size() < 48) return fail("the host's handshake answer is too short");
  Key32 re;
  std::memcpy(re.data(), answer.data(), 32);
  mix_hash(hs.ss, answer.substr(0, 32));
  Key32 shared;
  dh(shared, hs.e, re);
  // ck already holds the secret made with the host's static key, so only a host owning that key
  // can derive the key that opens the payload.
  mix_key(hs.ss, as_view(shared));
  sodium_memzero(shared.data(), shared.size());
  std::string_view rest = answer.substr(32);
  auto payload = decrypt(hs.ss.cs, as_view(hs.ss.h), rest);
  if (!payload) return fail("the host did not prove its key: this is not the paired host");
  mix_hash(hs.ss, rest);
  HandshakeResult result;
  result.payload = std::move(*payload);
  auto [send, recv] = split(hs.ss);
  result.send = send;
  result.recv = recv;
  result.h = hs.ss.h;
  return result;
}

}  // namespace noise
}  // namespace corvex::remote
