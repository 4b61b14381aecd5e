// Fuzzes the transport's base64 codecs and host keys: decoding any text gives bytes or an error;
// what decodes encodes back to the same canonical text; a host key reads back from its own text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/base64.h"
#include "remote/noise.h"

using namespace corvex::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto bytes = base64::decode(text)) {
    if (base64::encode(*bytes) != text) __builtin_trap();
  }
  if (auto bytes = base64::decode_url_nopad(text)) {
    std::string standard = base64::encode(*bytes);
    while (!standard.empty() && standard.back() == '=') standard.pop_back();
    for (char& c : standard) c = c == '+' ? '-' : c == '/' ? '_' : c;
    if (standard != text) __builtin_trap();
  }
  // Any bytes encode to text that decodes to them.
  auto back = base64::decode(base64::encode(text));
  if (!back || *back != text) __builtin_trap();

  if (auto key = HostKey::from_base64(text)) {
    auto again = HostKey::from_base64(key->to_base64());
    if (!again || !(*again == *key)) __builtin_trap();
  }
  return 0;
}
