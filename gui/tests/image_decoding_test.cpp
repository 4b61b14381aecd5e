/*
 * Covers the path of an image from its source to pixels: asset sources hand out bytes, the decoder
 * turns raster or SVG data into RGBA, and ImageCache keeps decoded results under a byte budget.
 * Pixels are checked by their index in the flat array, (row * width + column) * 4 plus the
 * channel. The refusals matter as much as the results: broken data, SVG references to files, and
 * asset paths that lead out of the root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/image/image_cache.h"
#include "gui/image/image_decoder.h"
#include "gui/tests/text_test_fonts.h"

namespace gui {
namespace {

const std::filesystem::path kData = GUI_TEST_DATA;

Bytes bytes_of(std::string_view s) { return std::make_shared<const std::vector<uint8_t>>(s.begin(), s.end()); }

TEST(ImageDecoding, RasterFormatsDecodeToRgba) {
  // A 4 × 2 red image with a blue pixel at (3, 1), in every format.
  for (const char* ext : {"png", "jpg", "webp", "gif", "ico", "bmp"}) {
    auto bytes = test::read_file((kData / (std::string("image_sample.") + ext)).string());
    ASSERT_FALSE(bytes.empty()) << ext;
    auto img = decode_image(bytes);
    ASSERT_TRUE(img) << ext << ": " << img.error().message;
    EXPECT_EQ((*img)->size, (Size<int>{4, 2})) << ext;
    const int tol = std::string(ext) == "jpg" ? 90 : 2;  // JPEG bleeds
    const uint8_t* first = &(*img)->rgba[0];
    EXPECT_NEAR(first[0], 255, tol) << ext;
    EXPECT_NEAR(first[2], 0, tol) << ext;
    EXPECT_EQ(first[3], 255) << ext;
    // Row 1, column 3 of a four-pixel-wide image: (1 * 4 + 3) * 4 = 28, the last pixel.
    const uint8_t* blue = &(*img)->rgba[(1 * 4 + 3) * 4];
    EXPECT_NEAR(blue[2], 255, tol) << ext;
    EXPECT_NEAR(blue[0], 0, tol) << ext;
  }
  auto bad = decode_image(std::vector<uint8_t>{1, 2, 3, 4, 5});
  ASSERT_FALSE(bad);
  // rfind with position 0 gives 0 just when the message starts with this text, so detail may
  // follow it.
  EXPECT_EQ(bad.error().message.rfind("could not decode the image", 0), 0u) << bad.error().message;
  EXPECT_FALSE(decode_image(std::vector<uint8_t>{}));
}

TEST(ImageDecoding, PngRoundTrip) {
  RenderImage img;
  img.size = {3, 2};
  // Six pixels, with alpha at 128 and 0 among them. Byte 7 is the alpha of the second pixel, and
  // byte 16 is the red of the fifth, the middle one of the second row.
  img.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
  auto png = encode_png(img);
  ASSERT_TRUE(png) << png.error().message;
  auto back = decode_image(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)->size, img.size);
  EXPECT_EQ((*back)->rgba[7], 128);
  EXPECT_EQ((*back)->rgba[16], 40);
  EXPECT_NE((*back)->id, 0u);
}

TEST(ImageDecoding, SvgRendersAtTheRequestedSize) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 0 10 20">
    <rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";
  std::vector<uint8_t> bytes(svg.begin(), svg.end());
  EXPECT_TRUE(looks_like_svg(bytes));
  auto size = svg_size(bytes);
  ASSERT_TRUE(size);
  EXPECT_FLOAT_EQ(size->width, 10);
  EXPECT_FLOAT_EQ(size->height, 20);
  // Twice the SVG's own size, so the rectangle's 10 units of height cover rows 0 to 19. Row 5 lies
  // inside it and row 30 below it.
  auto img = render_svg(bytes, {20, 40});
  ASSERT_TRUE(img) << img.error().message;
  const auto& px = (*img)->rgba;
  EXPECT_EQ(px[(5 * 20 + 5) * 4 + 0], 255);   // the red top half
  EXPECT_EQ(px[(5 * 20 + 5) * 4 + 3], 255);
  EXPECT_EQ(px[(30 * 20 + 5) * 4 + 3], 0);    // transparent bottom half
  auto cov = render_svg_coverage(bytes, {20, 40});
  ASSERT_TRUE(cov);
  // Coverage has one byte per pixel, so the index is not multiplied by four.
  EXPECT_EQ((*cov)[5 * 20 + 5], 255);
  EXPECT_EQ((*cov)[30 * 20 + 5], 0);
  // decode_image renders SVG data at its own size.
  auto own = decode_image(bytes);
  ASSERT_TRUE(own);
  EXPECT_EQ((*own)->size, (Size<int>{10, 20}));
  // Unfinished markup and a zero width both have to come back as errors.
  EXPECT_FALSE(render_svg(std::vector<uint8_t>{'<', 's', 'v', 'g'}, {4, 4}));
  EXPECT_FALSE(render_svg(bytes, {0, 4}));
}

TEST(ImageDecoding, SvgDoesNotFollowReferencesToFiles) {
  // A red PNG on disk, referenced by absolute path, by file URL and relatively.
  RenderImage red;
  red.size = {4, 4};
  red.rgba.assign(4 * 4 * 4, 255);
  // Clearing green and blue turns opaque white into opaque red, so a followed reference would show
  // as alpha 255.
  for (size_t i = 0; i < 16; ++i) red.rgba[i * 4 + 1] = red.rgba[i * 4 + 2] = 0;
  auto png = encode_png(red);
  ASSERT_TRUE(png);
  auto path = std::filesystem::temp_directory_path() / "image_svg_reference_red.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  for (std::string href : {path.string(), "file://" + path.string(), std::string("image_svg_reference_red.png")}) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                      "width=\"4\" height=\"4\"><image width=\"4\" height=\"4\" xlink:href=\"" + href + "\"/></svg>";
    auto img = render_svg(std::vector<uint8_t>(svg.begin(), svg.end()), {4, 4});
    ASSERT_TRUE(img) << img.error().message;
    // The render succeeds, but the image element leaves no trace: a reference is skipped, not
    // reported as an error.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ((*img)->rgba[i * 4 + 3], 0) << href;
  }
  std::filesystem::remove(path);
}

TEST(ImageCache, KeepsDecodedImagesWithinItsBudget) {
  auto png = [](int w) {
    RenderImage img;
    img.size = {w, w};
    img.rgba.assign(size_t(w * w * 4), 200);
    auto bytes = encode_png(img);
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value()));
  };
  // Each image takes 16 * 16 * 4 = 1024 bytes, so the budget is 2048. The decoded size counts, not
  // the PNG's.
  ImageCache cache(2 * 16 * 16 * 4);  // room for two 16 × 16 images
  int loads = 0;
  // Wraps bytes in a loader that counts its calls, so a lookup that leaves loads unchanged was
  // answered from the cache.
  auto load = [&](Bytes b) {
    return [&loads, b] {
      ++loads;
      return std::optional<Bytes>(b);
    };
  };
  // The three hold the same pixels, so the entries below are told apart by their keys and not by
  // content.
  Bytes a = png(16), b = png(16), c = png(16);
  auto first = cache.get("a", load(a));
  ASSERT_TRUE(first);
  // Comparing pointers shows that the same decoded image is handed out, not an equal one decoded
  // again.
  EXPECT_EQ(cache.get("a", load(a))->get(), first->get());  // cached
  EXPECT_EQ(loads, 1);
  ASSERT_TRUE(cache.get("b", load(b)));
  ASSERT_TRUE(cache.get("a", load(a)));  // a is now the most recent
  ASSERT_TRUE(cache.get("c", load(c)));  // b goes
  EXPECT_EQ(cache.entry_count(), 2u);
  EXPECT_LE(cache.size_bytes(), 2u * 16 * 16 * 4);
  loads = 0;
  ASSERT_TRUE(cache.get("a", load(a)));
  EXPECT_EQ(loads, 0);
  // The extra load proves that b was the one dropped when c came in: a had been used more
  // recently.
  ASSERT_TRUE(cache.get("b", load(b)));
  EXPECT_EQ(loads, 1);

  // A failure is remembered; missing data is an error that names the key.
  Bytes junk = bytes_of("not an image");
  auto bad = cache.get("junk", load(junk));
  EXPECT_FALSE(bad);
  loads = 0;
  EXPECT_FALSE(cache.get("junk", load(junk)));
  EXPECT_EQ(loads, 0);
  auto missing = cache.get("nothing", [] { return std::optional<Bytes>(); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no such image: nothing");
  // Same bytes, same entry.
  auto x = cache.get_bytes(a), y = cache.get_bytes(std::make_shared<const std::vector<uint8_t>>(*a));
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x->get(), y->get());
}

TEST(AssetSources, MemoryAndDirectory) {
  MemoryAssetSource mem;
  mem.insert("icons/b.svg", bytes_of("b"));
  mem.insert("icons/a.svg", bytes_of("a"));
  mem.insert("fonts/x.ttf", bytes_of("x"));
  // Inserted b first and listed a first: the list is sorted and limited to names with the prefix.
  EXPECT_EQ(mem.list("icons/"), (std::vector<std::string>{"icons/a.svg", "icons/b.svg"}));
  ASSERT_TRUE(mem.load("fonts/x.ttf"));
  EXPECT_FALSE(mem.load("fonts/y.ttf"));

  auto root = std::filesystem::temp_directory_path() / "image_asset_source_test";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "icons");
  std::ofstream(root / "icons" / "ok.svg") << "<svg/>";
  // Lies beside the root directory, where the two relative paths and the absolute one below lead.
  // The file exists, so those loads cannot fail merely because nothing is there.
  std::ofstream(std::filesystem::temp_directory_path() / "image_asset_outside.txt") << "secret";
  DirectoryAssetSource dir(root.string());
  auto ok = dir.load("icons/ok.svg");
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)->size(), 6u);
  EXPECT_FALSE(dir.load("../image_asset_outside.txt"));
  EXPECT_FALSE(dir.load("icons/../../image_asset_outside.txt"));
  EXPECT_FALSE(dir.load((std::filesystem::temp_directory_path() / "image_asset_outside.txt").string()));
  // A directory inside the root is not an asset, although its path exists.
  EXPECT_FALSE(dir.load("icons"));
  EXPECT_EQ(dir.list("icons/"), (std::vector<std::string>{"icons/ok.svg"}));
  std::filesystem::remove_all(root);
  std::filesystem::remove(std::filesystem::temp_directory_path() / "image_asset_outside.txt");
}

}  // namespace
}  // namespace gui
