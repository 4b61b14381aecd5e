/*
 * Reads width and height straight from image headers. dimensions() picks a reader by signature;
 * png and jpeg rely on that match, while webp is the last resort and checks its own tags. The byte
 * helpers at the top do no bounds checks, so each reader tests the size before using them.
 */
#include "state/image_sizes.h"

#include <cstring>

namespace image_size {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be16(Bytes b, std::size_t i) { return (std::uint32_t{b[i]} << 8) | b[i + 1]; }
std::uint32_t be32(Bytes b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
std::uint32_t le16(Bytes b, std::size_t i) { return std::uint32_t{b[i]} | (std::uint32_t{b[i + 1]} << 8); }
std::uint32_t le24(Bytes b, std::size_t i) { return le16(b, i) | (std::uint32_t{b[i + 2]} << 16); }
std::uint32_t le32(Bytes b, std::size_t i) { return le24(b, i) | (std::uint32_t{b[i + 3]} << 24); }
bool starts(Bytes b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

std::optional<Dimensions> png(Bytes b) {
  if (b.size() < 24) return std::nullopt;
  // Dimensions is filled by position, with the format between width and height. Both numbers sit
  // in the PNG's first chunk, after 8 signature bytes, a 4-byte length and a 4-byte type.
  return Dimensions{be32(b, 16), Format::Png, be32(b, 20)};
}

bool is_gif(Bytes b) { return starts(b, 0, "GIF8") && (starts(b, 4, "7a") || starts(b, 4, "9a")); }

std::optional<Dimensions> jpeg(Bytes b) {
  const std::size_t n = b.size();
  if (n < 12) return std::nullopt;
  std::size_t p = 2;
  while (true) {
    // The furthest read below is byte p + 8, the end of the width, so one test per round covers
    // the segment length and the frame size.
    if (p + 9 >= n) return std::nullopt;
    if (b[p] != 0xff) return std::nullopt;
    const std::uint8_t m = b[p + 1];
    // A marker may be preceded by extra 0xff fill bytes; step over one and look again.
    if (m == 0xff) {
      ++p;
      continue;
    }
    const std::uint32_t length = be16(b, p + 2);
    // Frame headers use 0xc0 to 0xcf, but c4, c8 and cc in that range are other segments. Height
    // is stored before width.
    if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc)
      return Dimensions{be16(b, p + 7), Format::Jpeg, be16(b, p + 5)};
    // The length counts its own two bytes but not the marker's two: a segment at 2 with length 16
    // puts the next at 20. Even a zero length moves p forward, so the loop ends.
    p += 2 + length;
  }
}

std::optional<Dimensions> webp(Bytes b) {
  if (b.size() < 31 || !starts(b, 0, "RIFF") || !starts(b, 8, "WEBP") || !starts(b, 12, "VP8")) return std::nullopt;
  switch (b[15]) {
    // Sizes are stored less one in 24 bits: bytes 3f 06 00 are 1599, meaning 1600.
    case 'X': return Dimensions{1 + le24(b, 24), Format::WebP, 1 + le24(b, 27)};
    case 'L': {
      const std::uint32_t v = le32(b, 21);
      // Two 14-bit fields packed back to back, each stored less one.
      return Dimensions{(v & 0x3fff) + 1, Format::WebP, ((v >> 14) & 0x3fff) + 1};
    }
    case ' ':
      // The top two bits of each 16-bit value are a scaling hint, so 0x3f masks them off.
      return Dimensions{b[26] + 256u * (b[27] & 0x3fu), Format::WebP, b[28] + 256u * (b[29] & 0x3fu)};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Dimensions> dimensions(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  if (n < 2) return std::nullopt;
  static constexpr std::uint8_t kPng[8] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
  if (n >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return png(b);
  if (n >= 6 && is_gif(b)) {
    if (n < 10) return std::nullopt;
    return Dimensions{le16(b, 6), Format::Gif, le16(b, 8)};
  }
  if (b[0] == 0xff && b[1] == 0xd8) return jpeg(b);
  return webp(b);
}

}  // namespace image_size
