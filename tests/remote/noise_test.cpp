/*
 * Checks the Noise handshake, its transport ciphers, the text form of host keys and the base64
 * codec against fixed byte strings and a separate responder. A handshake runs from its starting
 * state through write_first_message to read_answer, which takes the state by move and gives one
 * cipher for sending and one for receiving. Those ciphers count their messages, so the order of
 * encrypt and decrypt calls matters in the tests below.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "remote/base64.h"
#include "remote/noise.h"
#include "responder.h"

using namespace corvex::remote;
using corvex::test::public_of;
using corvex::test::Responder;
using corvex::test::seq;
using corvex::test::view;

namespace {
// Reads two digits at a time, so "4a6f" gives the bytes 0x4a and 0x6f, and a last odd digit is
// dropped.
std::string unhex(std::string_view h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}
std::string hex(std::string_view b) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so the shift gives an index from 0 to 15. The byte 0xfb gives 15 and 11, "fb"; a
  // negative char would index before the table.
  for (unsigned char c : b) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}
// Copies 32 bytes without checking the length, so the caller must pass at least that many.
Key32 key_of(std::string_view bytes) {
  Key32 k;
  std::memcpy(k.data(), bytes.data(), 32);
  return k;
}
}  // namespace

// Known answers computed with an independent implementation of the same protocol (Python's
// `cryptography` package): fixed keys, empty payloads, one transport message each way.
TEST(Noise, KnownAnswerHandshake) {
  Key32 rs_priv = seq(32);
  HostKey rs = public_of(rs_priv);
  EXPECT_EQ(hex(view(rs.bytes)), "358072d6365880d1aeea329adf9121383851ed21a28e3b75e965d0d2cd166254");
  // The second argument is the ephemeral private key. Fixing it makes the first message the same
  // on each run, so it can be compared byte for byte.
  auto hs = noise::start_handshake(rs, seq(0));
  auto m1 = noise::write_first_message(hs, "");
  ASSERT_TRUE(m1.ok());
  EXPECT_EQ(hex(*m1),
            "8f40c5adb68f25624ae5b214ea767a6ec94d829d3d7b5e1ad1ba6f3e2138285f44f3d5094e32e001f3de650ebeeea735");
  auto m2 = unhex(
      "79a631eede1bf9c98f12032cdeadd0e7a079398fc786b88cc846ec89af85a51ac83e51228f6e3ec823addfeca77dac30");
  auto done = noise::read_answer(std::move(hs), m2);
  ASSERT_TRUE(done.ok()) << done.error().message;
  // The handshake hash covers what was mixed in on the way, so a match here checks those steps
  // together.
  EXPECT_EQ(hex(view(done->h)), "ec0812beab2b0a2b78d91d6a6378048fc0c8fe5726a71b896b771c5975ad6e6f");
  EXPECT_TRUE(done->payload.empty());
  // The output is 21 bytes: five of text and a 16-byte authentication tag.
  EXPECT_EQ(hex(*noise::encrypt(done->send, "", "hello")), "2a5cccb5544ffc1da83c8b06325e186a2c1a9b90d3");
  EXPECT_EQ(*noise::decrypt(done->recv, "", unhex("50e6b559f3e7715cc1d33e1883405b4570a4b65bd5")), "world");
}

// The published cacophony vector for this protocol name. It has a prologue of its own, so the
// initial state is built here the way start_handshake builds it, with that prologue in place of ours.
TEST(Noise, PublishedVector) {
  Key32 rs_priv = key_of(unhex("4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893"));
  HostKey rs = public_of(rs_priv);
  ASSERT_EQ(hex(view(rs.bytes)), "31e0303fd6418d2f8c0e78b91f22e8caed0fbe48656dcf4767e4834f701b8f62");
  noise::HandshakeState hs;
  // The name goes in as raw bytes, not hashed: Noise hashes a protocol name only when it is longer
  // than the hash output, 32 bytes here.
  std::memcpy(hs.ss.h.data(), noise::kProtocolName.data(), 32);
  hs.ss.ck = hs.ss.h;
  // The prologue goes in before the host's static key. Each mix hashes the result of the one
  // before, so swapping these two lines would change h and every ciphertext after it.
  noise::mix_hash(hs.ss, unhex("4a6f686e2047616c74"));
  noise::mix_hash(hs.ss, view(rs.bytes));
  hs.e = key_of(unhex("893e28b9dc6ca8d611ab664754b8ceb7bac5117349a4439a6b0569da977c464a"));
  hs.rs = rs;

  // The message is 64 bytes: a 32-byte ephemeral public key, the 16-byte payload encrypted, and a
  // 16-byte tag.
  auto m1 = noise::write_first_message(hs, unhex("4c756477696720766f6e204d69736573"));
  ASSERT_TRUE(m1.ok());
  EXPECT_EQ(hex(*m1),
            "ca35def5ae56cec33dc2036731ab14896bc4c75dbb07a61f879f8e3afa4c79448134d00711fdb390a0d178fa008f6d47d289"
            "1e5ea18ae136c3b4c23ac384efb0");
  auto done = noise::read_answer(
      std::move(hs), unhex("95ebc60d2b1fa672c1f46a8aa265ef51bfe38e7ccb39ec5be34069f1448088438ea16e3701bc0d77744f11"
                           "7bee22451c9afa7f4cdbbcff00c04a8ee0913c88"));
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->payload, unhex("4d757272617920526f746862617264"));
  EXPECT_EQ(hex(view(done->h)), "2efa38a9c7c93ac98f3a097af25c2f58b9e7673787717bc27e98827118c2c1a5");

  // Transport messages alternate, initiator first.
  struct Step {
    bool send;
    const char* payload;
    const char* ciphertext;
  } steps[] = {
      {true, "462e20412e20486179656b", "a62de29ce27cb80245d440d986ed816c156e9d757d7008df2198b0"},
      {false, "4361726c204d656e676572", "174a35f11c689f4530d7208618e0564ae12f2f50ba8eb4df5382ff"},
      {true, "4a65616e2d426170746973746520536179", "337e475ebb8eae60f91974c4e455a5af38d1d8628d1803b160d60442874b0a1777"},
      {false, "457567656e2042f6686d20766f6e2042617765726b",
       "047e80e060b7bb08b53c5a23dfe9920cae135b9d1dc6302fc475003062723700366346ac9d"},
  };
  // Each direction has a cipher and counter of its own: the first and third steps use send with
  // nonces 0 and 1, the second and fourth use recv with the same numbers. Reordering steps within
  // one direction would break the match.
  for (const auto& s : steps) {
    if (s.send) {
      EXPECT_EQ(hex(*noise::encrypt(done->send, "", unhex(s.payload))), s.ciphertext);
    } else {
      auto plain = noise::decrypt(done->recv, "", unhex(s.ciphertext));
      ASSERT_TRUE(plain.ok()) << plain.error().message;
      EXPECT_EQ(hex(*plain), s.payload);
    }
  }
}

// RFC 4231 test case 1 (key of 20 bytes 0x0b is within our 32-byte key when padded with zeros).
TEST(Noise, HmacKnownAnswer) {
  Key32 key{};
  for (int i = 0; i < 20; ++i) key[i] = 0x0b;
  // The text is passed in two parts to show that they are hashed as one message, "Hi There", with
  // nothing between them.
  EXPECT_EQ(hex(view(hmac_sha256(key, {"Hi ", "There"}))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
}

// RFC 7748 section 6.1 for X25519; the AEAD vector was computed with Python's `cryptography` package.
TEST(Noise, PrimitiveKnownAnswers) {
  auto a = key_of(unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  HostKey apub = public_of(a);
  EXPECT_EQ(hex(view(apub.bytes)), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  noise::CipherState cs;
  cs.has_key = true;
  cs.k = key_of(unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"));
  // The counter is written little-endian after four zero bytes, so its lowest byte, 01, comes
  // first.
  cs.n = 0x0807060504030201ull;  // the nonce 00000000 0102030405060708
  // "PQRS" is associated data: authenticated but not part of the output. The 20 bytes of text and
  // the tag give 36.
  auto c = noise::encrypt(cs, "PQRS", "Ladies and Gentlemen");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(hex(*c), "add870917296579931fd43fb5c82cb4cabbee663971bea00568527965fc69c7ed4ac7c6f");
  // Encrypting moved n on by one, so it is set back to open the same message with the nonce that
  // sealed it.
  cs.n = 0x0807060504030201ull;
  EXPECT_EQ(*noise::decrypt(cs, "PQRS", *c), "Ladies and Gentlemen");
}

TEST(Noise, RoundTripWithIndependentResponder) {
  Responder r(seq(100), seq(7));
  HostKey rs = public_of(r.s);
  auto hs1 = noise::start_handshake(rs, *noise::random_key());
  auto hs2 = noise::start_handshake(rs, *noise::random_key());
  auto m1 = *noise::write_first_message(hs1, "");
  auto other = *noise::write_first_message(hs2, "");
  ASSERT_EQ(m1.size(), 48u);
  EXPECT_NE(m1, other);  // fresh ephemeral keys
  // The first message opens with the ephemeral public key in the clear, so deriving it again from
  // the private half must give the same 32 bytes.
  Key32 e_pub;
  crypto_scalarmult_base(e_pub.data(), hs1.e.data());
  EXPECT_EQ(m1.substr(0, 32), view(e_pub));

  auto answer = r.answer(m1, "ignored payload");
  ASSERT_FALSE(answer.empty());
  auto done = noise::read_answer(std::move(hs1), answer);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->payload, "ignored payload");
  auto msg = *noise::encrypt(done->send, "", "ping");
  // The last 16 bytes of msg are the tag, which leaves four for "ping".
  std::string p(msg.size() - 16, '\0');
  unsigned long long len;
  // Opened with libsodium directly, so that a mistake shared by noise::encrypt and noise::decrypt
  // cannot hide. Libsodium returns 0 only when the tag is right, and the counter is 0 because this
  // is the first message sent.
  ASSERT_EQ(0, crypto_aead_chacha20poly1305_ietf_decrypt(
                   reinterpret_cast<unsigned char*>(p.data()), &len, nullptr,
                   reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), nullptr, 0,
                   reinterpret_cast<const unsigned char*>(Responder::nonce(0).data()),
                   reinterpret_cast<const unsigned char*>(r.recv_key.data())));
  EXPECT_EQ(p, "ping");
  // The other direction has its own key and starts at counter 0 too.
  auto back = Responder::seal(r.send_key, 0, "", "pong");
  EXPECT_EQ(*noise::decrypt(done->recv, "", back), "pong");
}

TEST(Noise, AnswerFailures) {
  Responder wrong(seq(150), seq(9));
  Responder right(seq(100), seq(7));
  HostKey rs = public_of(right.s);
  {
    auto hs = noise::start_handshake(rs, seq(1));
    auto m1 = *noise::write_first_message(hs, "");
    // The shortest answer is an ephemeral key and a tag, 32 + 16 = 48 bytes, so 47 is one too few.
    auto r = noise::read_answer(std::move(hs), std::string(47, 'x'));
    EXPECT_EQ(r.error().message, "the host's handshake answer is too short");
  }
  {
    // A responder holding another static key cannot read the first message, nor answer it.
    auto hs = noise::start_handshake(rs, seq(1));
    auto m1 = *noise::write_first_message(hs, "");
    EXPECT_TRUE(wrong.answer(m1).empty());
    // The wrong host can answer only a message written to its own key. A second handshake gets a
    // well-formed answer out of it, so reading that with the first state fails at the key check
    // and not at the length check.
    HostKey wk = public_of(wrong.s);
    auto hs_w = noise::start_handshake(wk, seq(1));
    auto m1w = *noise::write_first_message(hs_w, "");
    auto answer = wrong.answer(m1w);
    auto r = noise::read_answer(std::move(hs), answer);
    EXPECT_EQ(r.error().message, "the host did not prove its key: this is not the paired host");
  }
}

TEST(Noise, TransportCounters) {
  // Two states with the same key play the sender and the receiver of one direction.
  noise::CipherState a, b;
  a.has_key = b.has_key = true;
  a.k = b.k = seq(3);
  auto c1 = *noise::encrypt(a, "", "one");
  auto c2 = *noise::encrypt(a, "", "two");
  std::string bad = c1;
  bad[0] ^= 1;
  EXPECT_EQ(noise::decrypt(b, "", bad).error().message, "the relay channel failed to authenticate a message");
  EXPECT_EQ(b.n, 0u);  // unchanged after a failure
  // Had the failed attempt moved the counter, this message, sealed with nonce 0, would be tried
  // with nonce 1 and fail.
  EXPECT_EQ(*noise::decrypt(b, "", c1), "one");
  EXPECT_EQ(*noise::decrypt(b, "", c2), "two");

  // A Noise message holds at most 65535 bytes with its tag, so the largest plaintext is 65535 - 16
  // = 65519.
  std::string big(noise::kMaxPlaintext, 'z');
  EXPECT_EQ(noise::encrypt(a, "", big)->size(), 65535u);

  // Noise reserves the highest counter value, so the last message that can be sent uses the one
  // just below it.
  a.n = UINT64_MAX;
  EXPECT_EQ(noise::encrypt(a, "", "x").error().message, "Noise nonce exhausted");
  a.n = UINT64_MAX - 1;
  EXPECT_TRUE(noise::encrypt(a, "", "x").ok());

  // Without a key the state passes the text through and does not count it.
  noise::CipherState none;
  EXPECT_EQ(*noise::encrypt(none, "", "clear"), "clear");
  EXPECT_EQ(none.n, 0u);
}

TEST(HostKeyText, Decoding) {
  HostKey k = public_of(seq(5));
  std::string text = k.to_base64();
  // 32 bytes are 256 bits; at six bits a character that takes 43 characters, without padding.
  ASSERT_EQ(text.size(), 43u);
  auto spaced = HostKey::from_base64("  " + text + "=\n");
  ASSERT_TRUE(spaced.ok()) << spaced.error().message;
  EXPECT_EQ(*spaced, k);
  EXPECT_EQ(*HostKey::from_base64("\xC2\xA0" + text + "\xE3\x80\x80"), k);  // Unicode spaces

  std::string standard = base64::encode(std::string(reinterpret_cast<const char*>(k.bytes.data()), 32));
  // Find a key whose text needs "+" or "/" so the standard alphabet shows.
  for (int i = 0; standard.find_first_of("+/") == std::string::npos; ++i) {
    k = public_of(seq(6 + i));
    standard = base64::encode(std::string(reinterpret_cast<const char*>(k.bytes.data()), 32));
  }
  // The padding is not what fails here, as the text with "=" above was accepted: "+" and "/" are
  // outside the URL-safe alphabet that host keys use.
  auto r = HostKey::from_base64(standard);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("invalid base64"), std::string::npos);

  // 42 characters hold 31 whole bytes and 44 hold 33, one to each side of the right size.
  EXPECT_EQ(HostKey::from_base64(std::string(42, 'A')).error().message, "a host key is 32 bytes");
  EXPECT_EQ(HostKey::from_base64(std::string(44, 'A')).error().message, "a host key is 32 bytes");
  // In 43 characters the last one carries four bits of data and two spare bits. "B" has the value
  // 1, so a spare bit is set.
  EXPECT_FALSE(HostKey::from_base64(std::string(42, 'A') + "B").ok());  // left-over bits set
}

TEST(Base64, DecodesEveryRemainderAndNamesTheFault) {
  // The texts cover zero, one and two "=" signs. The bytes fb ff 00 split into the values 62, 63,
  // 60 and 0, hence "+/8A"; they need an explicit length because a C string would end at the zero
  // byte.
  for (const auto& [plain, text] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
           {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"}}) {
    EXPECT_EQ(base64::encode(plain), text);
    auto back = base64::decode(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(*back, plain);
  }
  EXPECT_EQ(*base64::decode_url_nopad("-_8A"), std::string("\xfb\xff\x00", 3));
  EXPECT_EQ(*base64::decode_url_nopad("Zm8"), "fo");
  // A bad symbol is reported by its byte value, 42 for "*", and its offset from 0. In "Zh==" the
  // "h" is 33, binary 100001, and its low four bits belong to no byte, so they have to be zero;
  // "g", 32, is the valid ending.
  for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
           {"Zm9", "invalid base64 length"},
           {"Zm*vYmFy", "invalid base64 symbol 42 at offset 2"},
           {"Zm9v*m8=", "invalid base64 symbol 42 at offset 4"},
           {"Zm9vY*==", "invalid base64 symbol 42 at offset 5"},
           {"Zm9vYm*=", "invalid base64 symbol 42 at offset 6"},
           {"Zh==", "invalid base64 last symbol at offset 1"},
           {"Zm9=", "invalid base64 last symbol at offset 2"},
           {"Zm9vYmF=", "invalid base64 last symbol at offset 6"}}) {
    auto r = base64::decode(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().message, error) << text;
  }
  EXPECT_EQ(base64::decode_url_nopad("Zm+v").error().message, "invalid base64 symbol 43 at offset 2");
}
