/*
 * Checks that image_format recognises an image by its content type or, when that type is not
 * known, by its leading bytes, and that muted_hex follows the palette set last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "state/image_format.h"
#include "theme/palette.h"

using ui::ImageFormat;

namespace {
// Takes a view so that a literal with the sv suffix keeps its embedded zero bytes; without the
// suffix the length would end at the first zero.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(ImageFormat, ContentTypeThenBytes) {
  using namespace std::string_view_literals;
  auto png = bytes("\x89PNG\r\n\x1a\n...."sv);
  auto none = bytes("");
  EXPECT_EQ(ui::image_format("image/png; name=photo", none), ImageFormat::Png);
  EXPECT_EQ(ui::image_format("  image/gif  ", none), ImageFormat::Gif);
  EXPECT_EQ(ui::image_format("image/jpg", none), ImageFormat::Jpeg);
  EXPECT_EQ(ui::image_format("image/svg+xml", none), ImageFormat::Svg);
  // Content types are matched by case, so this one is not recognised and, with no bytes to look
  // at, nothing is found. The next line gets its answer from the bytes alone.
  EXPECT_EQ(ui::image_format("IMAGE/PNG", none), std::nullopt);
  EXPECT_EQ(ui::image_format("IMAGE/PNG", png), ImageFormat::Png);
  EXPECT_EQ(ui::image_format("text/plain", png), ImageFormat::Png);
  EXPECT_EQ(ui::image_format("", bytes("\xff\xd8\xff\xe0"sv)), ImageFormat::Jpeg);
  // WEBP must follow RIFF and four size bytes, at offset 8, so twelve bytes are needed; the next
  // case has eleven.
  EXPECT_EQ(ui::image_format("", bytes("RIFF\x10\0\0\0WEBP"sv)), ImageFormat::Webp);
  EXPECT_EQ(ui::image_format("", bytes("RIFF\x10\0\0\0WEB"sv)), std::nullopt);
  EXPECT_EQ(ui::image_format("", bytes("GIF89a")), ImageFormat::Gif);
  EXPECT_EQ(ui::image_format("", bytes("GIF8")), ImageFormat::Gif);
  EXPECT_EQ(ui::image_format("", bytes("GIF")), std::nullopt);
  EXPECT_EQ(ui::image_format("", bytes("\x89PNG"sv)), ImageFormat::Png);
  EXPECT_EQ(ui::image_format("", bytes("BM....")), ImageFormat::Bmp);
  EXPECT_EQ(ui::image_format("application/octet-stream", bytes("<?xml version=\"1.0\"?>\n<SVG xmlns=\"x\">")),
            ImageFormat::Svg);
  // With 512 spaces in front, the tag is no longer found.
  EXPECT_EQ(ui::image_format("", bytes(std::string(512, ' ') + "<svg")), std::nullopt);
  EXPECT_EQ(ui::image_format("image/tiff", bytes("II*\0")), std::nullopt);
}

TEST(MutedHex, FollowsThePalette) {
  // Reads the palette in force on entry, so it has to come before the first set_palette.
  EXPECT_EQ(ui::muted_hex(), "#5e5e60");
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  EXPECT_EQ(ui::muted_hex(), "#969698");
  theme::ThemeColors c = theme::dark_defaults();
  // Several values in a row show that muted_hex tracks kFgFaint after every palette change and
  // does not hold on to an earlier answer.
  for (theme::ColorValue v : {0xff0000u, 0x00ff80u, 0x123456u, 0xfedcbau, 0xff00ffu}) {
    c[theme::kFgFaint] = v;
    theme::set_palette(theme::build_palette(c, theme::PaletteKind::Dark, 0, std::nullopt));
    EXPECT_EQ(ui::muted_hex(), theme::color_text(v));
  }
}
