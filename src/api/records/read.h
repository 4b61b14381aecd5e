#pragma once
// The record readers' bridge from the JSON library to the program's Result, and the helpers their
// enumerations share. Included by the records' .cpp files only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "json/record.h"
#include "result.h"

namespace api::records {

template <typename T>
corvex::Result<T> adopt(json::Result<T>&& r) {
  if (!r) return corvex::Error(std::move(r.take_error().message));
  return std::move(*r);
}

// A whole answer: one JSON value followed by nothing but white space.
template <typename T>
corvex::Result<T> read_text(std::string_view text) {
  return adopt(json::from_text<T>(text));
}

template <typename T>
corvex::Result<T> read_value(const json::Value& value, json::Road road = json::Road::Value) {
  return adopt(json::from_value<T>(value, road));
}

// The enumeration table that JSON_TYPE(E) defines.
template <typename E>
const json::Enum<E>& enum_table() {
  return static_cast<const json::Enum<E>&>(json::type_of<E>());
}

// A wire string read as a lone string value gives the enumeration's own texts.
template <typename E>
corvex::Result<E> match_wire(std::string_view text) {
  return read_value<E>(json::Value(text));
}

// Position of `key` among `keys` (exact comparison), or none.
template <std::size_t N>
std::optional<std::size_t> key_index(const std::string_view (&keys)[N], std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key) return i;
  return std::nullopt;
}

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

// The value whose wire string is `text`, for an enumeration whose values follow `names` in order;
// otherwise the unknown-variant error.
template <typename E, std::size_t N>
corvex::Result<E> match_listed(std::string_view text, const std::string_view (&names)[N]) {
  if (auto i = key_index(names, text)) return static_cast<E>(*i);
  return unknown_variant(text, names);
}

}  // namespace api::records
