#pragma once
// Helpers of the forge records' .cpp files: the table behind an enumeration and the matching of
// a wire string. Included by .cpp files only.

#include <string_view>

#include "api/records/spaces_read.h"
#include "json/record.h"

namespace api::records {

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

}  // namespace api::records
