// Fuzzes the tunnel frame reader: any stream gives messages or an error, never a crash; every
// message read writes back to a frame that reads as the same message.

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/tunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string buffer;
  for (size_t i = 0; i < input.size(); i += piece) {
    auto r = corvex::remote::tunnel::decode_frames(buffer, input.substr(i, piece));
    if (!r) return 0;
    for (const auto& m : *r) {
      auto frame = m.write_json();
      if (!frame) continue;
      std::string again;
      auto back = corvex::remote::tunnel::decode_frames(again, *frame);
      if (!back || back->size() != 1 || *(*back)[0].write_json() != *frame) __builtin_trap();
    }
  }
  return 0;
}
