#pragma once
// Small UTF-8 helpers for the text system.
#include <cstddef>
#include <string_view>

namespace gui::text {

// Decodes the character starting at `i`; invalid bytes decode as U+FFFD of length 1.
inline char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t* length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  unsigned char c = byte(i);
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
    *length = 2;
    return (char32_t(c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
  }
  if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
    char32_t v = (char32_t(c & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
      *length = 3;
      return v;
    }
  }
  if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t v = (char32_t(c & 0x07) << 18) | (char32_t(byte(i + 1) & 0x3F) << 12) |
                 (char32_t(byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
    if (v >= 0x10000 && v <= 0x10FFFF) {
      *length = 4;
      return v;
    }
  }
  *length = 1;
  return 0xFFFD;
}

// Moves a byte offset back to the start of the character it falls in (clamped to the text).
inline std::size_t floor_char_boundary(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace gui::text
