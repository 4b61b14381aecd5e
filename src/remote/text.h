#pragma once
// Small text helpers shared by the transport's readers and error texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::remote {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Keeps ASCII letters, digits and "-", "." "_", "~"; every other byte becomes "%XX" (upper-case).
std::string percent_encode(std::string_view text);

// The text between double quotes, with backslash escapes for quotes, backslashes and controls.
std::string quoted(std::string_view text);

// ASCII lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

// Trims ASCII white space (space, tab, CR, LF, FF, VT) at both ends.
std::string_view trim_ascii(std::string_view text);

// An unsigned decimal (optional leading "+") that fits in 64 bits.
std::optional<uint64_t> parse_u64(std::string_view text);
// The same in hexadecimal digits.
std::optional<uint64_t> parse_hex_u64(std::string_view text);

}  // namespace corvex::remote
