// Fuzzes the text reader, the Value parser, the record readers on every road and the writers:
// any input must give a value or a failure text, never a crash; what is written reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"
#include "../tests/sample_types.h"

namespace {

// `exact`: what is written reads back as the same record. Records with 32-bit float fields are
// exempt: a number beyond the float's range reads as infinity, which is written as null and then
// does not read back at all.
template <typename T, bool exact = true>
void roads(std::string_view text, const json::Result<json::Value>& value) {
  auto a = json::from_text<T>(text);
  if (a) {
    auto again = json::from_text<T>(json::to_text(*a));
    if (exact && (!again || !(*again == *a))) std::abort();
    (void)json::to_pretty(*a);
  } else if (a.error().message.empty()) {
    std::abort();
  }
  if (value) {
    auto b = json::from_value<T>(*value);
    auto c = json::from_value<T>(*value, json::Road::Held);
    if (!b && b.error().message.empty()) std::abort();
    if (!c && c.error().message.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (value) {
    std::string compact = json::to_text(*value);
    auto back = json::parse(compact);
    if (!back || !(*back == *value)) std::abort();
    auto pretty = json::parse(json::to_pretty(*value));
    if (!pretty || !(*pretty == *value)) std::abort();
  } else if (value.error().message.empty()) {
    std::abort();
  }
  roads<sample::Step>(text, value);
  roads<sample::Numbers, false>(text, value);
  roads<sample::Defaults>(text, value);
  roads<sample::Event>(text, value);
  roads<sample::Shape>(text, value);
  roads<sample::Color>(text, value);
  roads<sample::Detail>(text, value);
  roads<sample::Node>(text, value);
  roads<sample::Layout, false>(text, value);
  roads<std::vector<sample::Forge>>(text, value);
  roads<std::map<std::string, sample::Waiting>>(text, value);
  return 0;
}
