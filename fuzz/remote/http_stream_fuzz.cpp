// Fuzzes the HTTP/1.1 answer reader: any bytes, cut anywhere, give an outcome or an error text,
// never a crash; a body delivered in pieces equals the same body delivered whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/http_stream.h"

namespace {
std::string run(std::string_view input, size_t piece, corvex::remote::StreamResult* result) {
  std::string body;
  corvex::remote::http_stream::AnswerReader reader([](uint16_t) {}, [&](std::string_view p) {
    body.append(p);
    return corvex::ok();
  });
  for (size_t i = 0; i < input.size(); i += piece) {
    auto r = reader.feed(input.substr(i, piece));
    if (!r) {
      *result = r.take_error();
      return body;
    }
    if (reader.done()) break;
  }
  *result = reader.finish(!reader.done());
  return body;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 16;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  corvex::remote::StreamResult whole = corvex::fail(""), split = corvex::fail("");
  std::string a = run(input, input.size() ? input.size() : 1, &whole);
  std::string b = run(input, piece, &split);
  if (whole.ok() != split.ok() || a != b) __builtin_trap();
  return 0;
}
