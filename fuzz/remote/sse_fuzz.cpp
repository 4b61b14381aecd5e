// Fuzzes the SSE decoder: the events, and whether a limit was broken, must not depend on how the
// bytes were cut.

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
  bool whole_ok = corvex::remote::sse::feed(a, input, [&](const std::string& d) { whole.push_back(d); }).ok();
  bool split_ok = true;
  for (size_t i = 0; i < input.size() && split_ok; i += piece) {
    split_ok = corvex::remote::sse::feed(b, input.substr(i, piece), [&](const std::string& d) { split.push_back(d); }).ok();
  }
  if (whole != split || whole_ok != split_ok) __builtin_trap();
  return 0;
}
