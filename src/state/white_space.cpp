/*
 * Decodes UTF-8 one code point at a time to trim white space and to build short titles. decode_at
 * serves both directions: trimming the front steps forward by its length, while trimming the back
 * first finds a start with start_before. Malformed bytes decode as a non-space of length 1, so
 * they stop trimming and are copied unchanged.
 */
#include "state/white_space.h"

#include <cstdint>

namespace state {

namespace {

// Decodes the code point starting at `i`; sets `len` to its byte length (1 for a stray byte,
// which then decodes as U+FFFD so that it never counts as white space).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = static_cast<std::uint8_t>(s[i]);
  // Checks the bound before reading, so a sequence cut off by the end of the text is treated as a
  // stray byte.
  auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<std::uint8_t>(s[i + k]) & 0xC0) == 0x80; };
  auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k]) & 0x3F); };
  if (b < 0x80) { len = 1; return b; }
  if ((b & 0xE0) == 0xC0 && cont(1)) { len = 2; return (char32_t(b & 0x1F) << 6) | at(1); }
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) { len = 3; return (char32_t(b & 0x0F) << 12) | (at(1) << 6) | at(2); }
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    len = 4;
    return (char32_t(b & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
  }
  len = 1;
  return 0xFFFD;
}

// The start of the code point that ends just before `end`.
std::size_t start_before(std::string_view s, std::size_t end) {
  std::size_t i = end - 1;
  std::size_t steps = 0;
  // Three steps back are enough, since a sequence has at most four bytes.
  while (i > 0 && steps < 3 && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80) { --i; ++steps; }
  return i;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 1;
    if (!is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = start_before(text, end);
    std::size_t len = 1;
    char32_t c = decode_at(text, start, len);
    // The decoded character must end exactly at the end. In "a" followed by a lone 0x85 the start
    // lands on "a", whose length 1 falls short, so the stray byte is kept.
    if (start + len != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace state

namespace state {

std::string short_title(std::string_view text) {
  constexpr std::size_t kMaxChars = 60;
  std::string out;
  std::size_t chars = 0;
  bool in_space = false;
  // The limit counts characters, not bytes, and a run of white space counts as one, including a
  // run at the start.
  for (std::size_t i = 0; i < text.size() && chars < kMaxChars;) {
    std::size_t len = 1;
    char32_t c = decode_at(text, i, len);
    if (is_white_space(c)) {
      if (!in_space) {
        out += ' ';
        ++chars;
      }
      in_space = true;
    } else {
      out.append(text.substr(i, len));
      ++chars;
      in_space = false;
    }
    i += len;
  }
  // Trimming yields a view into the local buffer, so the result is copied out before that buffer
  // goes away.
  return std::string(trim_white_space(out));
}

}  // namespace state
