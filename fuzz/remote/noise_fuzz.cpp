// Fuzzes the client's side of the Noise channel with a hostile relay: any handshake answer and any
// transport message either opens or fails cleanly; nothing crashes or reads past a buffer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/noise.h"

using namespace corvex::remote;

namespace {
Key32 fixed(uint8_t seed) {
  Key32 k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i * 7);
  return k;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The host's public key is fixed: the fuzzer plays a relay that does not hold its private key.
  static const auto host = HostKey::from_base64("AwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISI");
  if (!host) return 0;

  if (data[0] & 1) {
    auto hs = noise::start_handshake(*host, fixed(data[0]));
    auto first = noise::write_first_message(hs, {});
    if (!first) return 0;
    auto done = noise::read_answer(std::move(hs), input);
    if (done && done->payload.size() > input.size()) __builtin_trap();
  } else {
    // Transport messages under a known key: the fuzzer may learn to seal, so both paths run.
    noise::CipherState cs;
    cs.has_key = true;
    cs.k = fixed(3);
    cs.n = data[0] >> 1;
    auto plain = noise::decrypt(cs, {}, input);
    if (plain) {
      if (plain->size() + noise::kTagLen != input.size()) __builtin_trap();
      noise::CipherState again;
      again.has_key = true;
      again.k = fixed(3);
      again.n = data[0] >> 1;
      auto sealed = noise::encrypt(again, {}, *plain);
      if (!sealed || *sealed != input) __builtin_trap();
    }
  }
  return 0;
}
