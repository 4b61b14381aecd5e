/*
 * Names the image format of a payload and converts a theme colour to text. image_format trusts a
 * content type it knows and falls back to sniff_image_format, which compares signatures and then
 * searches for an SVG tag. muted_hex stands apart and does its own HSL to RGB conversion.
 */
#include "state/image_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/unicode_text.h"
#include "theme/palette.h"

namespace ui {

namespace {
bool starts_with(std::span<const std::uint8_t> b, std::string_view sig) {
  // Both sides are compared as unsigned bytes, because a signature byte such as 0x89 is negative
  // where char is signed. The size test comes first since std::equal does not check the end of b.
  return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin(), [](char s, std::uint8_t c) {
           return static_cast<std::uint8_t>(s) == c;
         });
}
}  // namespace

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  // The first four bytes decide, so a payload cut short after its signature still reads as its kind.
  if (starts_with(b, "\x89PNG"sv)) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  // RIFF also wraps other kinds of file, so the tag at byte 8 must match too; the size test keeps
  // subspan(8) in range.
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && starts_with(b.subspan(8), "WEBP"sv)) return ImageFormat::Webp;
  if (starts_with(b, "GIF8"sv)) return ImageFormat::Gif;
  if (starts_with(b, "BM"sv)) return ImageFormat::Bmp;
  std::span<const std::uint8_t> head = b.first(std::min<std::size_t>(b.size(), 512));
  // An XML prolog or comment may precede the tag, hence the search. Writing i + 4 on the left
  // avoids a wrapped subtraction when head is shorter than four bytes.
  for (std::size_t i = 0; i + 4 <= head.size(); ++i) {
    auto lower = [&](std::size_t k) { return static_cast<char>(std::tolower(head[i + k])); };
    if (head[i] == '<' && lower(1) == 's' && lower(2) == 'v' && lower(3) == 'g') return ImageFormat::Svg;
  }
  return std::nullopt;
}

std::optional<ImageFormat> image_format(std::string_view content_type, std::span<const std::uint8_t> bytes) {
  std::string_view t = unicode_text::trim(content_type.substr(0, content_type.find(';')));
  if (t == "image/png") return ImageFormat::Png;
  if (t == "image/jpeg" || t == "image/jpg") return ImageFormat::Jpeg;
  if (t == "image/webp") return ImageFormat::Webp;
  if (t == "image/gif") return ImageFormat::Gif;
  if (t == "image/svg+xml") return ImageFormat::Svg;
  if (t == "image/bmp") return ImageFormat::Bmp;
  return sniff_image_format(bytes);
}

std::string muted_hex() {
  gui::Hsla c = theme::palette().fg_faint;
  double h = c.h, s = c.s, l = c.l;
  // Hue is a fraction of a turn. With h 0.5, s 0.5, l 0.6: chroma 0.4, sector 3, x 0.4, m 0.4,
  // giving 0.4, 0.8, 0.8 or "#66cccc". A hue of exactly 1 gives sector 6 and lands in the default
  // case, the same red as hue 0.
  double chroma = (1 - std::fabs(2 * l - 1)) * s;
  int sector = static_cast<int>(std::floor(6 * h));
  double x = chroma * (1 - std::fabs(std::fmod(6 * h, 2.0) - 1));
  double m = l - chroma / 2;
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    case 5: r = chroma, b = x; break;
    default: r = chroma, g = x; break;
  }
  auto byte = [](double v) {
    v = std::clamp(v, 0.0, 1.0) * 255.0;
    return static_cast<theme::ColorValue>(std::clamp(std::round(v), 0.0, 255.0));
  };
  return theme::color_text(byte(r + m) << 16 | byte(g + m) << 8 | byte(b + m));
}

}  // namespace ui
