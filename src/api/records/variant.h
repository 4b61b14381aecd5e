#pragma once
// Matching a wire string to a value of one of the records' enumerations.

#include <string_view>

#include "result.h"

namespace api {

// The variant whose wire string is exactly `text` (byte for byte), the catch-all of an
// enumeration that has one, or the unknown-variant error that lists the wire strings.
// Instantiated in variant.cpp; an enumeration with its own table specializes it beside its reader.
template <typename E>
corvex::Result<E> match_variant(std::string_view text);

}  // namespace api
