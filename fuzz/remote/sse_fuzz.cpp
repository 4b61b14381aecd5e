// Fuzzes the SSE decoder: the events must not depend on how the bytes were cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/sse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 32;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> whole, split;
  corvex::remote::sse::SseDecoder a, b;
  corvex::remote::sse::feed(a, input, [&](const std::string& d) { whole.push_back(d); });
  for (size_t i = 0; i < input.size(); i += piece) {
    corvex::remote::sse::feed(b, input.substr(i, piece), [&](const std::string& d) { split.push_back(d); });
  }
  if (whole != split) __builtin_trap();
  return 0;
}
