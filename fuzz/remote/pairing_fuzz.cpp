// Fuzzes what pairing reads from outside: pasted pairing texts and links, codes, host addresses
// and the pair exchange's answer; any input gives a result or a readable refusal.

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/pair.h"
#include "hosts/pair_link.h"

using namespace corvex::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t status = static_cast<uint16_t>(100 + (data[0] | (data[1] << 8)) % 500);
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  auto request = pair::parse_pairing_text(text);
  if (!request && request.error().message.empty()) __builtin_trap();
  if (auto url = pair::normalize_host_url(text)) {
    auto again = pair::normalize_host_url(*url);
    if (!again || *again != *url) __builtin_trap();
  }
  if (auto code = pair::parse_code(text)) {
    auto again = pair::parse_code(*code);
    if (!again || *again != *code) __builtin_trap();
  }
  (void)pair::normalize_code_text(text);
  (void)pair::is_link(text);
  (void)pair::trim_unicode(text);

  auto answer = pair::read_answer(status, text);
  if (!answer && answer.error().message.empty()) __builtin_trap();
  if (answer && request) (void)pair::host_from_claim(*request, *answer, request->relay, std::string("http://h"));
  return 0;
}
