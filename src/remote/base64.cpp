#include "remote/base64.h"

#include <array>
#include <cstdint>

namespace corvex::remote::base64 {
namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::array<int8_t, 256> table(const char* alphabet) {
  std::array<int8_t, 256> t{};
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

// Decodes `text` (no padding) with the table; `total` is the whole text's length for messages.
Result<std::string> decode_digits(std::string_view text, const std::array<int8_t, 256>& t) {
  if (text.size() % 4 == 1) return fail("invalid base64 length");
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    int8_t v = t[c];
    if (v < 0) return bad_symbol(c, i);
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    return fail("invalid base64 last symbol at offset " + std::to_string(text.size() - 1));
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
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  return decode_digits(text.substr(0, text.size() - pad), std_table());
}

Result<std::string> decode_url_nopad(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') return fail("invalid base64 padding at offset " + std::to_string(i));
  }
  return decode_digits(text, url_table());
}

}  // namespace corvex::remote::base64
