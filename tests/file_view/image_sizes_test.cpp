/*
 * Checks that image_size::dimensions reads format, width and height from the first bytes of an
 * image, and gives nullopt for headers that are cut short or unknown. The helpers build small
 * headers by hand, and the tests then shorten or patch them to find the exact limits. Expected
 * values are written as width, format, height.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/image_sizes.h"

namespace {

using image_size::Dimensions;
using image_size::Format;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Overwrites bytes in place and grows the buffer when the patch runs past its end, filling any gap
// with zeros. Four bytes put at 6 turn a 6-byte buffer into one of 10.
void put(Bytes& b, std::size_t at, const Bytes& v) {
  if (b.size() < at + v.size()) b.resize(at + v.size());
  std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
std::optional<Dimensions> dims(const Bytes& b) { return image_size::dimensions(b); }

Bytes png_header(std::size_t n) {
  Bytes b = bytes({0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  put(b, 16, bytes({0, 0, 1, 0x2c, 0, 0, 0, 0xc8}));  // 300 x 200
  // The full header is 24 bytes, so a smaller n cuts into the height: 23 drops its last byte.
  b.resize(n);
  return b;
}

TEST(ImageSize, Png) {
  EXPECT_EQ(dims(png_header(24)), (Dimensions{300, Format::Png, 200}));
  EXPECT_EQ(dims(png_header(23)), std::nullopt);
}

TEST(ImageSize, Gif) {
  Bytes gif = text("GIF89a");
  // Little-endian: 0x40, 0x01 is 0x0140 = 320, and 0xf0, 0x00 is 240.
  put(gif, 6, bytes({0x40, 0x01, 0xf0, 0x00}));
  EXPECT_EQ(dims(gif), (Dimensions{320, Format::Gif, 240}));
  Bytes old = gif;
  put(old, 0, text("GIF87a"));
  EXPECT_EQ(dims(old), (Dimensions{320, Format::Gif, 240}));
  Bytes other = gif;
  // Makes the signature GIF88b, which is neither of the two accepted above.
  put(other, 4, text("8b"));
  EXPECT_EQ(dims(other), std::nullopt);
  EXPECT_EQ(dims(text("GIF89a!")), std::nullopt) << "seven bytes";
  EXPECT_EQ(dims(bytes({0xff})), std::nullopt);
  EXPECT_EQ(dims({}), std::nullopt);
}

Bytes jpeg(const Bytes& segments) {
  Bytes b = bytes({0xff, 0xd8});
  b.insert(b.end(), segments.begin(), segments.end());
  return b;
}
const Bytes kApp0 = bytes({0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes kDht = bytes({0xff, 0xc4, 0, 4, 0, 0});
// The height comes before the width, both big-endian: 0x01e0 = 480, then 0x0280 = 640. The length
// 17 counts its own two bytes but not the marker, so the segment takes 19.
const Bytes kSof0 = bytes({0xff, 0xc0, 0, 17, 8, 0x01, 0xe0, 0x02, 0x80, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});  // 640 x 480

TEST(ImageSize, JpegScansSegmentsToTheFrame) {
  Bytes both = kApp0;
  both.insert(both.end(), kDht.begin(), kDht.end());
  both.insert(both.end(), kSof0.begin(), kSof0.end());
  EXPECT_EQ(dims(jpeg(both)), (Dimensions{640, Format::Jpeg, 480}));
  Bytes filled = bytes({0xff, 0xff, 0xff});
  // Starts at the second byte of kSof0, because the last 0xff of the run serves as the marker's
  // first byte.
  filled.insert(filled.end(), kSof0.begin() + 1, kSof0.end());
  EXPECT_EQ(dims(jpeg(filled)), (Dimensions{640, Format::Jpeg, 480})) << "fill bytes are skipped one by one";
  Bytes cut = jpeg(kApp0);
  cut.insert(cut.end(), kSof0.begin(), kSof0.begin() + 8);
  EXPECT_EQ(dims(cut), std::nullopt) << "a frame header cut short";
  // Ten bytes from the marker on are needed, though the size ends in the ninth.
  for (const auto& [kept, found] : {std::pair{9, false}, std::pair{10, true}}) {
    Bytes b = jpeg(kApp0);
    b.insert(b.end(), kSof0.begin(), kSof0.begin() + kept);
    EXPECT_EQ(dims(b).has_value(), found) << kept << " bytes of the frame";
  }
  // Twelve bytes are enough for a frame, so it is the missing 0xff that rejects this one.
  EXPECT_EQ(dims(jpeg(bytes({0x00, 0xc0, 0, 17, 8, 1, 2, 3, 4, 5, 6, 7}))), std::nullopt) << "no marker";
}

Bytes riff(char chunk, const Bytes& at21) {
  // The length 15 is given because the literal holds zero bytes, at which a plain C string would
  // end. The chunk letter then lands at 15 and completes the chunk name.
  Bytes b = text(std::string("RIFF\x24\x00\x00\x00WEBPVP8", 15));
  b.push_back(static_cast<std::uint8_t>(chunk));
  b.resize(31, 0);
  put(b, 21, at21);
  return b;
}

TEST(ImageSize, WebP) {
  EXPECT_EQ(dims(riff('X', bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}))), (Dimensions{1, Format::WebP, 1}));
  // The extended form stores each side less one in three little-endian bytes: 0x00027f = 639 gives
  // 640, and 0x0001df = 479 gives 480.
  EXPECT_EQ(dims(riff('X', bytes({0, 0, 0, 0x7f, 0x02, 0, 0xdf, 0x01, 0}))), (Dimensions{640, Format::WebP, 480}));
  // Lossless: 14 bits each of width - 1 and height - 1.
  EXPECT_EQ(dims(riff('L', bytes({0, 0, 0, 0}))), (Dimensions{1, Format::WebP, 1}));
  // All 28 bits are set, so each side is 16383 + 1 = 16384, the largest this form can hold.
  EXPECT_EQ(dims(riff('L', bytes({0xff, 0xff, 0xff, 0x0f}))), (Dimensions{16384, Format::WebP, 16384}));
  // The lossy form stores the sides as they are, with nothing to add: 0x0280 = 640 and 0x01e0 =
  // 480.
  EXPECT_EQ(dims(riff(' ', bytes({0, 0, 0, 0, 0, 0x80, 0x02, 0xe0, 0x01}))), (Dimensions{640, Format::WebP, 480}));
  EXPECT_EQ(dims(riff('Q', {})), std::nullopt);
  Bytes wave = riff(' ', {});
  put(wave, 8, text("WAVE"));
  EXPECT_EQ(dims(wave), std::nullopt);
}

}  // namespace
