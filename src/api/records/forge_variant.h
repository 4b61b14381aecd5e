#pragma once
// Wire strings of the forge records' enumerations (pull requests, checks, pipelines, runners).

#include <string_view>

#include "result.h"

namespace api {

// The variant whose wire string is exactly `text` (byte for byte), the catch-all of an
// enumeration that has one, or the unknown-variant error that lists the wire strings.
// Instantiated for every enumeration of the forge records.
template <typename E>
corvex::Result<E> match_variant(std::string_view text);

}  // namespace api
