// The relay's Noise NK responder and its primitives, held against published vectors and against
// an initiator written apart on OpenSSL; and the tunnel decoder inside it.
#include <gtest/gtest.h>

#include "client.h"
#include "noise.h"
#include "tunnel.h"

namespace {

using namespace fixture_hub::noise;
using hubtest::hex;

Bytes b(const std::string& text) { return Bytes(text.begin(), text.end()); }
Key k(const std::string& h) { return hubtest::key(h); }

TEST(NoisePrimitives, KnownAnswers) {
  // SHA-256 (FIPS 180-2, "abc").
  EXPECT_EQ(to_hex(sha256(b("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // HMAC-SHA-256, RFC 4231 test cases 1 and 2.
  EXPECT_EQ(to_hex(hmac_sha256(Bytes(20, 0x0b), b("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(to_hex(hmac_sha256(b("Jefe"), b("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // HKDF, RFC 5869 test case 3 (empty salt, as a zero chaining key, and empty info).
  auto [o1, o2] = hkdf2(Key{}, Bytes(22, 0x0b));
  EXPECT_EQ(to_hex(o1) + to_hex(o2).substr(0, 20),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
  // X25519, RFC 7748 section 6.1.
  const Key alice = k("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Key bob_pub = k("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  EXPECT_EQ(to_hex(x25519_base(alice)), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(to_hex(*x25519(alice, bob_pub)), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  // ChaCha20-Poly1305, RFC 8439 section 2.8.2.
  Key key;
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0x80 + i);
  const Bytes nonce = hex("070000004041424344454647");
  Bytes out;
  ASSERT_TRUE(aead_seal_raw(key, std::span<const std::uint8_t, 12>(nonce.data(), 12), hex("50515253c0c1c2c3c4c5c6c7"),
                            b("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                              "the future, sunscreen would be it."),
                            out));
  EXPECT_EQ(to_hex(out),
            "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
            "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
            "3ff4def08e4b7a9de576d26586cec64b6116"
            "1ae10b594f09e26a7e902ecbd0600691");
  // A zero public key gives an all-zero secret, which is refused.
  EXPECT_FALSE(x25519(alice, Key{}).has_value());
}

// The published cacophony vector for Noise_NK_25519_ChaChaPoly_SHA256. Its "handshake_hash" field
// is left out: for every pattern of that file checked (NN too) it disagrees with the framework's
// definition, on which the hub, the OpenSSL initiator below and a third implementation agree. The
// ciphertexts, which carry the handshake hash as associated data at every step, are checked instead.
struct Vector {
  std::string prologue = "4a6f686e2047616c74";
  std::string init_ephemeral = "893e28b9dc6ca8d611ab664754b8ceb7bac5117349a4439a6b0569da977c464a";
  std::string resp_static = "4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893";
  std::string resp_ephemeral = "bbdb4cdbd309f1a1f2e1456967fe288cadd6f712d65dc7b7793d5e63da6b375b";
  std::vector<std::pair<std::string, std::string>> messages = {
      {"4c756477696720766f6e204d69736573",
       "ca35def5ae56cec33dc2036731ab14896bc4c75dbb07a61f879f8e3afa4c79448134d00711fdb390a0d178fa008f6d47d2891e5ea18"
       "ae136c3b4c23ac384efb0"},
      {"4d757272617920526f746862617264",
       "95ebc60d2b1fa672c1f46a8aa265ef51bfe38e7ccb39ec5be34069f1448088438ea16e3701bc0d77744f117bee22451c9afa7f4cdbb"
       "cff00c04a8ee0913c88"},
      {"462e20412e20486179656b", "a62de29ce27cb80245d440d986ed816c156e9d757d7008df2198b0"},
      {"4361726c204d656e676572", "174a35f11c689f4530d7208618e0564ae12f2f50ba8eb4df5382ff"},
      {"4a65616e2d426170746973746520536179", "337e475ebb8eae60f91974c4e455a5af38d1d8628d1803b160d60442874b0a1777"},
      {"457567656e2042f6686d20766f6e2042617765726b",
       "047e80e060b7bb08b53c5a23dfe9920cae135b9d1dc6302fc475003062723700366346ac9d"},
  };
};

TEST(NoiseVectors, ResponderMatchesPublishedVector) {
  Vector v;
  Responder responder(KeyPair::from_secret(k(v.resp_static)), hex(v.prologue));
  Bytes payload;
  ASSERT_FALSE(responder.read_first(hex(v.messages[0].second), payload));
  EXPECT_EQ(hex(payload), v.messages[0].first);
  Bytes answer;
  ASSERT_FALSE(responder.write_answer(hex(v.messages[1].first), answer, k(v.resp_ephemeral)));
  EXPECT_EQ(hex(answer), v.messages[1].second);
  Transport t = responder.split();
  // Transport messages alternate: initiator, responder, initiator, responder.
  for (std::size_t i = 2; i < v.messages.size(); ++i) {
    Bytes out;
    if (i % 2 == 0) {
      ASSERT_FALSE(t.receive.decrypt({}, hex(v.messages[i].second), out));
      EXPECT_EQ(hex(out), v.messages[i].first) << i;
    } else {
      ASSERT_FALSE(t.send.encrypt({}, hex(v.messages[i].first), out));
      EXPECT_EQ(hex(out), v.messages[i].second) << i;
    }
  }
}

TEST(NoiseVectors, TestInitiatorMatchesPublishedVector) {
  // The independent initiator the hub's tests use is itself held against the same vector.
  Vector v;
  const Key rs = hubtest::ossl::x25519_base(k(v.resp_static));
  hubtest::Initiator init(rs, hex(v.prologue), k(v.init_ephemeral));
  EXPECT_EQ(hex(init.first_message(hex(v.messages[0].first))), v.messages[0].second);
  auto payload = init.read_answer(hex(v.messages[1].second));
  ASSERT_TRUE(payload);
  EXPECT_EQ(hex(*payload), v.messages[1].first);
  // The hash after the handshake, over the same transcript, from the hub's responder.
  Responder responder(KeyPair::from_secret(k(v.resp_static)), hex(v.prologue));
  Bytes p, a;
  ASSERT_FALSE(responder.read_first(hex(v.messages[0].second), p));
  ASSERT_FALSE(responder.write_answer(hex(v.messages[1].first), a, k(v.resp_ephemeral)));
  EXPECT_EQ(responder.split().handshake_hash, init.handshake_hash());
  EXPECT_EQ(to_hex(init.handshake_hash()), "2efa38a9c7c93ac98f3a097af25c2f58b9e7673787717bc27e98827118c2c1a5");
  EXPECT_EQ(hex(init.encrypt(hex(v.messages[2].first))), v.messages[2].second);
  auto m3 = init.decrypt(hex(v.messages[3].second));
  ASSERT_TRUE(m3);
  EXPECT_EQ(hex(*m3), v.messages[3].first);
}

TEST(NoiseResponder, TalksToAnIndependentInitiatorWithTheRelayPrologue) {
  const KeyPair host = KeyPair::generate();
  Key e{};
  e[0] = 7;
  hubtest::Initiator init(host.public_key, b("corvex-relay-v1"), e);
  Bytes first = init.first_message({});
  ASSERT_EQ(first.size(), 48u);
  Responder responder(host, b("corvex-relay-v1"));
  Bytes payload, answer;
  ASSERT_FALSE(responder.read_first(first, payload));
  EXPECT_TRUE(payload.empty());
  ASSERT_FALSE(responder.write_answer({}, answer));
  EXPECT_EQ(answer.size(), 48u);
  ASSERT_TRUE(init.read_answer(answer));
  Transport t = responder.split();
  EXPECT_EQ(t.handshake_hash, init.handshake_hash());
  Bytes out;
  ASSERT_FALSE(t.receive.decrypt({}, init.encrypt(b("to the host")), out));
  EXPECT_EQ(out, b("to the host"));
  ASSERT_FALSE(t.send.encrypt({}, b("to the client"), out));
  EXPECT_EQ(init.decrypt(out), b("to the client"));
  // The largest plaintext fills the largest Noise message.
  ASSERT_FALSE(t.send.encrypt({}, Bytes(kMaxPlaintext, 'x'), out));
  EXPECT_EQ(out.size(), kMaxMessage);
}

TEST(NoiseResponder, RefusesWhatDoesNotAuthenticate) {
  const KeyPair host = KeyPair::generate();
  const Key e = KeyPair::generate().secret;
  // An initiator that expects another host key: the responder cannot read its first message.
  {
    hubtest::Initiator init(KeyPair::generate().public_key, b("corvex-relay-v1"), e);
    const Bytes first = init.first_message({});
    Responder responder(host, b("corvex-relay-v1"));
    Bytes payload;
    EXPECT_TRUE(responder.read_first(first, payload));
    // Going on unchecked gives an answer, but one that does not prove the expected key.
    Responder forged(host, b("corvex-relay-v1"));
    Bytes answer;
    ASSERT_FALSE(forged.read_first(first, payload, false));
    ASSERT_FALSE(forged.write_answer({}, answer));
    EXPECT_EQ(answer.size(), 48u);
    EXPECT_FALSE(init.read_answer(answer));
  }
  // Another prologue fails the same way; so does a short message.
  {
    hubtest::Initiator init(host.public_key, b("another-prologue"), e);
    Responder responder(host, b("corvex-relay-v1"));
    Bytes payload;
    EXPECT_TRUE(responder.read_first(init.first_message({}), payload));
    Responder second(host, b("corvex-relay-v1"));
    EXPECT_TRUE(second.read_first(Bytes(47, 1), payload));
  }
  // A tampered transport message fails and leaves the counter, so the genuine one still opens.
  {
    hubtest::Initiator init(host.public_key, b("corvex-relay-v1"), e);
    Responder responder(host, b("corvex-relay-v1"));
    Bytes payload, answer;
    ASSERT_FALSE(responder.read_first(init.first_message({}), payload));
    ASSERT_FALSE(responder.write_answer({}, answer));
    ASSERT_TRUE(init.read_answer(answer));
    Transport t = responder.split();
    Bytes good = init.encrypt(b("hello")), bad = good, out;
    bad[0] ^= 1;
    EXPECT_TRUE(t.receive.decrypt({}, bad, out));
    EXPECT_EQ(t.receive.n, 0u);
    EXPECT_FALSE(t.receive.decrypt({}, good, out));
    EXPECT_EQ(out, b("hello"));
  }
}

TEST(NoiseKeys, TextForms) {
  const Bytes bytes = hex("fbff00");
  EXPECT_EQ(base64url_nopad(bytes), "-_8A");
  EXPECT_EQ(base64(bytes), "+/8A");
  // Every remainder of three, with its padding (RFC 4648's vectors), and back.
  for (const auto& [plain, text] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
           {"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(base64(b(plain)), text) << plain;
    EXPECT_EQ(from_base64(text), b(plain)) << text;
  }
  EXPECT_EQ(from_base64("+/8A"), bytes);
  EXPECT_FALSE(from_base64("+/8").has_value());
  // Exactly the padding the length needs, only the alphabet, no bits past the last byte.
  for (const char* bad : {"Zg=", "Zg", "Zm9v=", "Zm9v==", "Zm8==", "Z===", "Zh==", "Zm9=", "Z*==", "Zm*v", "Zm9v Zg==", "-_8A"})
    EXPECT_FALSE(from_base64(bad).has_value()) << bad;
  EXPECT_EQ(from_hex("0aff"), hex("0aff"));
  EXPECT_FALSE(from_hex("0af").has_value());
}

}  // namespace

// The tunnel decoder reads plain frames by a quick path and hands the rest to the full parser:
// either way a frame gives what the full parser gives, and a frame that is not JSON fails.
TEST(TunnelDecoder, ReadsFramesAsTheFullParserDoes) {
  const std::vector<std::string> frames = {
      R"({"t":"req","id":7,"method":"GET","path":"/api/server","headers":{"authorization":"Bearer x"}})",
      R"( { "t" : "res-end" , "id" : 0 , "ok" : true , "no" : false , "none" : null , "empty" : {} } )",
      R"({"t":"a","id":1,"t":"b"})",                                  // a repeated key: first place, last value
      R"({"t":"ws-msg","id":18446744073709551615,"data":"q\"\\\n\u00e9\ud83d\ude00"})",  // escapes
      R"({"t":"x","path":"/caf)" "\xc3\xa9" R"(","n":-1,"f":1.5,"e":2e3,"list":[1,"two"]})",  // non-ASCII, signs, arrays
      R"({"t":"x","id":01})",                                         // not JSON: a leading zero
      R"({"t":"x","id":1)",                                           // not JSON: unclosed
      R"({"t":"x","s":")" "\x01" R"("})",                             // not JSON: a raw control byte
      R"({"t":"x","s":")" "\xff" R"("})",                             // not JSON: not UTF-8
      R"({"t":"x"} {})",                                              // not JSON: more after the object
  };
  for (const auto& text : frames) {
    SCOPED_TRACE(text);
    fixture_hub::tunnel::Decoder decoder;
    std::vector<fixture_hub::tunnel::Json> got;
    auto error = decoder.feed(*fixture_hub::tunnel::frame(text), got);
    auto expected = fixture_hub::tunnel::Json::parse(text, nullptr, false);
    if (expected.is_discarded()) {
      EXPECT_TRUE(error.has_value());
      continue;
    }
    ASSERT_FALSE(error.has_value());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dump(), expected.dump());
    // The same value types, not only the same text (an unsigned id stays unsigned).
    if (expected.contains("id")) {
      EXPECT_EQ(got[0]["id"].type(), expected["id"].type());
    }
  }
}
