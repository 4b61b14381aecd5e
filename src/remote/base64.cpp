/*
 * Turns bytes into base64 text and back, for two alphabets that differ only in their last two
 * symbols. Each decoder first settles padding in its own way, then hands the bare symbols and a
 * lookup table to one shared routine, so the checks of length, symbols and trailing bits are the
 * same for both. The tables are built on first use and only read afterwards.
 */
#include "remote/base64.h"

#include <array>
#include <cstdint>

namespace corvex::remote::base64 {
namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::array<int8_t, 256> table(const char* alphabet) {
  std::array<int8_t, 256> t{};
  // -1 marks a byte outside the alphabet, so a lookup works for each of the 256 byte values.
  t.fill(-1);
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}

const std::array<int8_t, 256>& std_table() {
  static const auto t = table(kStd);
  return t;
}
const std::array<int8_t, 256>& url_table() {
  static const auto t = table("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
  return t;
}

Error bad_symbol(unsigned char c, size_t offset) {
  return fail("invalid base64 symbol " + std::to_string(c) + " at offset " + std::to_string(offset));
}

// Decodes `text` (no padding) with the table, four symbols at a time into a buffer of its size.
Result<std::string> decode_digits(std::string_view text, const std::array<int8_t, 256>& t) {
  const size_t n = text.size(), rest = n % 4;
  // One symbol left over holds 6 bits, too few for a byte.
  if (rest == 1) return fail("invalid base64 length");
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  // Call it only when a bad symbol exists at or after `from`, since nothing else ends the scan.
  auto first_bad = [&](size_t from) {
    while (t[s[from]] >= 0) ++from;
    return bad_symbol(s[from], from);
  };
  std::string out(n / 4 * 3 + (rest ? rest - 1 : 0), '\0');
  size_t i = 0, o = 0;
  for (; i + 4 <= n; i += 4, o += 3) {
    const int32_t a = t[s[i]], b = t[s[i + 1]], c = t[s[i + 2]], d = t[s[i + 3]];
    // -1 has its sign bit set, so the OR is negative when any of the four is bad.
    if ((a | b | c | d) < 0) return first_bad(i);
    const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    out[o] = static_cast<char>(v >> 16);
    out[o + 1] = static_cast<char>(v >> 8);
    out[o + 2] = static_cast<char>(v);
  }
  if (rest == 0) return out;
  uint32_t v = 0;
  for (size_t k = i; k < n; ++k) {
    if (t[s[k]] < 0) return first_bad(k);
    v = v << 6 | uint32_t(t[s[k]]);
  }
  // The bits past the last whole byte must be zero.
  const int spare = rest == 2 ? 4 : 2;
  // "TWE" gives 19, 22, 4, whose last 2 bits are zero, and decodes to "Ma"; "TWF" ends in 5 and is
  // refused, so the same bytes can't be written in two ways.
  if ((v & ((1u << spare) - 1)) != 0) return fail("invalid base64 last symbol at offset " + std::to_string(n - 1));
  v >>= spare;
  if (rest == 2) {
    out[o] = static_cast<char>(v);
  } else {
    out[o] = static_cast<char>(v >> 8);
    out[o + 1] = static_cast<char>(v);
  }
  return out;
}
}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  out.resize((bytes.size() + 2) / 3 * 4);
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = 0, o = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    out[o++] = kStd[v >> 18];
    out[o++] = kStd[(v >> 12) & 63];
    out[o++] = kStd[(v >> 6) & 63];
    out[o++] = kStd[v & 63];
  }
  if (n - i == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    out[o++] = kStd[v >> 18];
    out[o++] = kStd[(v >> 12) & 63];
    out[o++] = '=';
    out[o++] = '=';
  } else if (n - i == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    out[o++] = kStd[v >> 18];
    out[o++] = kStd[(v >> 12) & 63];
    out[o++] = kStd[(v >> 6) & 63];
    out[o++] = '=';
  }
  return out;
}

Result<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid base64 length");
  // A third "=" stays in the text and is refused there as a bad symbol.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  return decode_digits(text.substr(0, text.size() - pad), std_table());
}

Result<std::string> decode_url_nopad(std::string_view text) {
  // Checked ahead of decode_digits so that padding gets its own message, not a length or symbol
  // error.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') return fail("invalid base64 padding at offset " + std::to_string(i));
  }
  return decode_digits(text, url_table());
}

}  // namespace corvex::remote::base64
