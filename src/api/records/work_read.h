#pragma once
// The record readers' bridge from the JSON library to the program's Result. Included only by the
// .cpp files of these records, beside "json/record.h".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "result.h"

namespace api::work {

template <typename T>
corvex::Result<T> from_text(std::string_view text) {
  json::Result<T> r = json::from_text<T>(text);
  if (!r) return corvex::Error(std::move(r.take_error().message));
  return std::move(*r);
}

template <typename T>
corvex::Result<T> from_value(const json::Value& value, json::Road road = json::Road::Value) {
  json::Result<T> r = json::from_value<T>(value, road);
  if (!r) return corvex::Error(std::move(r.take_error().message));
  return std::move(*r);
}

// Position of `key` among `keys` (exact comparison), or none.
template <std::size_t N>
std::optional<std::size_t> key_index(const std::string_view (&keys)[N], std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key) return i;
  return std::nullopt;
}

}  // namespace api::work

namespace api::work {

// "unknown variant `{text}`, expected ..." worded as the readers word it.
template <std::size_t N>
corvex::Error unknown_variant(std::string_view text, const std::string_view (&names)[N]) {
  std::string out = "unknown variant `" + std::string(text) + "`, expected ";
  if (N == 2) {
    out += "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < N; ++i) {
      if (i) out += ", ";
      out += "`" + std::string(names[i]) + "`";
    }
  }
  return corvex::Error(std::move(out));
}

}  // namespace api::work
