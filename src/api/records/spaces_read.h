#pragma once
// Reading records through the JSON library into the program's Result. Included by .cpp files only.

#include <string_view>
#include <utility>

#include "json/json.h"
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
corvex::Result<T> read_value(const json::Value& value) {
  return adopt(json::from_value<T>(value));
}

}  // namespace api::records
