/*
 * Decodes, encodes and reshapes UTF-8 text. Most functions walk the bytes through next, which
 * moves the caller's index on by at least one byte per call, so their loops end even on malformed
 * input. Case changes handle ASCII directly and go to ICU with the root locale for other text, so
 * the result does not depend on the user's language. No state is shared between calls.
 */
#include "base/unicode_text.h"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace unicode_text {

// The index must be below the size, since the first byte is read unchecked.
char32_t next(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length; a continuation byte or one from 0xf8 up gives 0.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xfffd;
  }
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cb & 0xc0) != 0x80) {
      // Only the lead byte is skipped, so a byte that broke the sequence is decoded again as a
      // possible start of its own.
      ++i;
      return 0xfffd;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = c << 6 | (cb & 0x3f);
  }
  i += static_cast<std::size_t>(len);
  return c;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits 3 go in the lead byte, the low six, 0x29, in the next.
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out += next(s, i);
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append(out, c);
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Number letters such as "Ⅷ" and other numbers such as "½" count too, not just decimal digits.
bool is_alphanumeric(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c)) ||
                                          u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
                                          u_charType(static_cast<UChar32>(c)) == U_LETTER_NUMBER ||
                                          u_charType(static_cast<UChar32>(c)) == U_OTHER_NUMBER; }

bool is_boundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i == s.size();
  return (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80;
}

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t j = start;
    if (!is_white_space(next(s, j))) break;
    start = j;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Steps back from the last byte to the start of its character, never before the trimmed front.
    std::size_t k = end - 1;
    while (k > start && !is_boundary(s, k)) --k;
    std::size_t j = k;
    if (!is_white_space(next(s, j))) break;
    end = k;
  }
  return s.substr(start, end - start);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    // Taken before next moves the index, so a word ends before the white space and not after it.
    // The parts are views into the given text, which must outlive them.
    std::size_t at = i;
    bool ws = is_white_space(next(s, i));
    if (ws) {
      if (start != std::string_view::npos) parts.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) parts.push_back(s.substr(start));
  return parts;
}

bool lower_ascii_in_place(char* p, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u, kEach = 0x0101010101010101u;
  // All bytes are gathered before any is changed, so a non-ASCII byte at the very end still leaves
  // the text untouched.
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    high |= w;
  }
  for (std::size_t j = i; j < n; ++j) high |= static_cast<unsigned char>(p[j]);
  if (high & kHigh) return false;
  // Every byte is below 0x80, so adding to each cannot carry into the next: its top bit says
  // whether it reached 'A', and whether it passed 'Z'.
  for (i = 0; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // 'A' is 0x41 and 0x41 + 0x3f = 0x80 sets the top bit; 'Z' + 0x25 = 0x7f does not, while '[' +
    // 0x25 = 0x80 does. The top bit shifted right by two is 0x20, which turns 0x41 into 0x61.
    const std::uint64_t from_a = w + (0x80 - 'A') * kEach, past_z = w + (0x80 - 'Z' - 1) * kEach;
    w |= ((from_a & ~past_z) & kHigh) >> 2;  // 0x20 on each of A..Z
    std::memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] - 'A' + 'a');
  return true;
}

std::string to_lower(std::string_view s) {
  std::string out(s);
  if (lower_ascii_in_place(out.data(), out.size())) return out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  out.clear();
  u.toUTF8String(out);
  return out;
}

std::string upper_first(std::string_view s) {
  std::string out(s);
  if (out.empty()) return out;
  const unsigned char c = static_cast<unsigned char>(out[0]);
  if (c < 0x80) {
    if (c >= 'a' && c <= 'z') out[0] = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  // Only the first character's bytes go through ICU. Its upper case may differ in length, so the
  // result is rebuilt with the rest appended rather than overwritten in place.
  std::size_t end = 0;
  (void)next(s, end);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(end)));
  u.toUpper(icu::Locale::getRoot());
  out.clear();
  u.toUTF8String(out);
  out.append(s.substr(end));
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes, so C3 A9 counts once.
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  return n;
}

std::string well_formed(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = next(s, i);
    // next returns a NUL as an ordinary character, so it has to be replaced here.
    append(out, c == 0 ? U'\uFFFD' : c);
  }
  return out;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Goes on after the inserted text, so replacing "a" with "aa" ends. An empty search text would
    // match at every position and never finish.
    pos += to.size();
  }
  return s;
}

}  // namespace unicode_text
