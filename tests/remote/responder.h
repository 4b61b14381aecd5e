/*
 * Performs the answering half of a Noise handshake, then seals and opens the messages that follow,
 * so a test can play the host. `answer` must run first: it folds each step into the running hash
 * `h` and the chaining key `ck`, then derives the two transport keys. `seal_next` and `open_next`
 * use one key each, with a counter of its own as the nonce, so messages have to be handled in the
 * order they travel.
 */
#pragma once
// A Noise NK responder written directly on libsodium, apart from the client's code, for tests.

#include <sodium.h>

#include <cstring>
#include <string>
#include <string_view>

#include "remote/noise.h"

namespace corvex::test {

using remote::HostKey;
using remote::Key32;

inline std::string view(const Key32& k) { return std::string(reinterpret_cast<const char*>(k.data()), 32); }
// seq(40) gives the bytes 40 to 71; fixed keys keep the responder the same on every run.
inline Key32 seq(int from) {
  Key32 k;
  for (int i = 0; i < 32; ++i) k[i] = static_cast<uint8_t>(from + i);
  return k;
}
inline HostKey public_of(const Key32& priv) {
  HostKey k;
  crypto_scalarmult_base(k.bytes.data(), priv.data());
  return k;
}

// A responder written directly on libsodium, apart from the client's code, for the round trips.
struct Responder {
  Responder(Key32 s_, Key32 e_) : s(s_), e(e_) {}
  Key32 s, e;
  std::string h, ck, k;
  uint64_t n = 0;
  std::string send_key, recv_key;

  static std::string sha(std::string_view a) {
    unsigned char o[32];
    crypto_hash_sha256(o, reinterpret_cast<const unsigned char*>(a.data()), a.size());
    return std::string(reinterpret_cast<char*>(o), 32);
  }
  static std::string hm(std::string_view key, std::string_view msg) {
    unsigned char o[32];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    crypto_auth_hmacsha256_final(&st, o);
    return std::string(reinterpret_cast<char*>(o), 32);
  }
  // Derives two keys from `ck` and the new secret. `ck` must be replaced before `k` is made,
  // because the second output hashes the first one followed by the byte 2.
  void mk(std::string_view ikm) {
    std::string t = hm(ck, ikm);
    ck = hm(t, "\x01");
    k = hm(t, ck + "\x02");
    n = 0;
  }
  // Four zero bytes, then the counter in little-endian: 258 puts 2 at index 4 and 1 at index 5.
  static std::string nonce(uint64_t n) {
    std::string out(12, '\0');
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<char>(n >> (8 * i));
    return out;
  }
  static std::string seal(std::string_view key, uint64_t n, std::string_view ad, std::string_view p) {
    // The tag is appended to the ciphertext, so an empty plaintext still gives 16 bytes.
    std::string out(p.size() + 16, '\0');
    unsigned long long len;
    crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data()), &len,
                                              reinterpret_cast<const unsigned char*>(p.data()), p.size(),
                                              reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
                                              reinterpret_cast<const unsigned char*>(nonce(n).data()),
                                              reinterpret_cast<const unsigned char*>(key.data()));
    return out;
  }
  static std::string dh(const Key32& priv, std::string_view pub) {
    unsigned char o[32];
    if (crypto_scalarmult(o, priv.data(), reinterpret_cast<const unsigned char*>(pub.data())) != 0) return std::string(32, '\0');
    return std::string(reinterpret_cast<char*>(o), 32);
  }

  // Reads the first message; gives the answer with `payload`, or empty when it does not verify.
  std::string answer(std::string_view m1, std::string_view payload = {}) {
    // The name is exactly 32 bytes, the length of a SHA-256 hash, so it serves as the first hash
    // without being hashed.
    h = "Noise_NK_25519_ChaChaPoly_SHA256";
    ck = h;
    HostKey spub = public_of(s);
    h = sha(h + "corvex-relay-v1");
    h = sha(h + view(spub.bytes));
    std::string re(m1.substr(0, 32));
    h = sha(h + re);
    mk(dh(s, re));
    // The message is a 32-byte public key, the ciphertext and a 16-byte tag, so it must have at
    // least 48 bytes.
    std::string p(m1.size() - 48, '\0');
    unsigned long long len;
    // `h` is the associated data: a client that mixed in another prologue or host key has a
    // different hash and fails here.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(p.data()), &len, nullptr,
                                                  reinterpret_cast<const unsigned char*>(m1.data() + 32), m1.size() - 32,
                                                  reinterpret_cast<const unsigned char*>(h.data()), 32,
                                                  reinterpret_cast<const unsigned char*>(nonce(0).data()),
                                                  reinterpret_cast<const unsigned char*>(k.data())) != 0) {
      return {};
    }
    // The ciphertext goes into the hash, tag included, not the plaintext.
    h = sha(h + std::string(m1.substr(32)));
    HostKey epub = public_of(e);
    std::string out = view(epub.bytes);
    h = sha(h + out);
    mk(dh(e, re));
    std::string c = seal(k, 0, h, payload);
    h = sha(h + c);
    out += c;
    std::string t = hm(ck, "");
    // The first output keys what the client sends, the second what the responder sends; swapped,
    // neither side could open the other's messages.
    recv_key = hm(t, "\x01");
    send_key = hm(t, recv_key + "\x02");
    return out;
  }

  // Transport messages after the handshake.
  uint64_t send_n = 0, recv_n = 0;
  std::string seal_next(std::string_view plain) { return seal(send_key, send_n++, "", plain); }
  // `plain` is replaced, not appended to. The counter moves on even when the check fails, so a
  // refused message cannot be tried again.
  bool open_next(std::string_view sealed, std::string& plain) {
    plain.assign(sealed.size() - 16, '\0');
    unsigned long long len;
    return crypto_aead_chacha20poly1305_ietf_decrypt(
               reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr,
               reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(), nullptr, 0,
               reinterpret_cast<const unsigned char*>(nonce(recv_n++).data()),
               reinterpret_cast<const unsigned char*>(recv_key.data())) == 0;
  }
};

}  // namespace corvex::test
