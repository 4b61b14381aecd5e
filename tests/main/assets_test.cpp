/*
 * Tests the assets built into the program: drawings found by path, glyph documents made from the
 * icon catalogue, the interface fonts, and the splitting of a mark into two drawings. assets::find
 * looks in the built-in set alone, while EmbeddedAssets tries that set first and hands a path it
 * doesn't know to the source it wraps. RecordingSource plays the wrapped source and logs the paths
 * it is asked for, so the log shows which requests got past the built-in set.
 */
#include "assets/assets.h"

#include <gtest/gtest.h>

#include "gui/image/image_decoder.h"
#include "main/startup_hooks.h"
#include "state/icon_catalogue.h"

namespace {

// Stands in for the component kit's own assets: answers every path it is asked for.
class RecordingSource : public gui::AssetSource {
 public:
  // Mutable because load is const in the interface, yet has to add to this log. The paths are
  // stored as strings, since a view may not outlive the call.
  mutable std::vector<std::string> asked;
  std::optional<gui::Bytes> load(std::string_view path) const override {
    asked.emplace_back(path);
    return std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'k'});
  }
  // Gives one entry under whatever prefix is asked, so its place in a merged list can be seen.
  std::vector<std::string> list(std::string_view prefix) const override { return {std::string(prefix) + "kit.svg"}; }
};

TEST(Assets, TableHoldsEveryDrawingAndEachOneRenders) {
  auto paths = assets::table_paths();
  // The count and the four positions below fix the table's order, which is not plainly
  // alphabetical: file-types/bash precedes archive. Adding a drawing shifts those after it, so
  // these numbers change with the table.
  ASSERT_EQ(paths.size(), 136u);
  EXPECT_EQ(paths.front(), "icons/file-types/bash.svg");
  EXPECT_EQ(paths[23], "icons/archive.svg");
  EXPECT_EQ(paths[122], "icons/trash.svg");
  EXPECT_EQ(paths.back(), "logos/qwen.svg");
  std::vector<std::string_view> all(paths.begin(), paths.end());
  for (auto brand : {"brand/mark.svg", "brand/wordmark.svg", "brand/logo-mark.svg", "brand/mark-shape.svg",
                     "brand/mark-face.svg"})
    all.push_back(brand);
  for (std::string_view path : all) {
    auto bytes = assets::find(path);
    ASSERT_TRUE(bytes) << path;
    auto image = gui::render_svg(*bytes, {24, 24});
    ASSERT_TRUE(image) << path << ": " << image.error().message;
    bool drawn = false;
    // Pixels take four bytes with alpha last, so the loop visits bytes 3, 7, 11 and so on. One
    // that isn't zero proves something was painted; a valid but blank drawing passes the render
    // check above.
    for (std::size_t i = 3; i < (*image)->rgba.size(); i += 4) drawn |= (*image)->rgba[i] != 0;
    EXPECT_TRUE(drawn) << path << " draws nothing";
  }
}

TEST(Assets, ExactPathsOnlyAndUnknownPathsGoToTheKit) {
  auto kit = std::make_shared<RecordingSource>();
  assets::EmbeddedAssets source(kit);
  auto search = source.load("icons/search.svg");
  ASSERT_TRUE(search);
  EXPECT_EQ((*search)->size(), assets::find("icons/search.svg")->size());
  EXPECT_EQ(source.load("icons/search.svg")->get(), search->get());  // copied once, then shared

  // The capital S misses the exact path. The kit answers whatever it is asked, so success alone
  // doesn't show who answered; the log below does.
  EXPECT_TRUE(source.load("icons/Search.svg"));
  EXPECT_TRUE(source.load("glyphs/nothing-here.svg"));
  // The kit would have answered this too, so the failure shows that an empty path never reaches
  // it.
  EXPECT_FALSE(source.load(""));
  EXPECT_EQ(kit->asked, (std::vector<std::string>{"icons/Search.svg", "glyphs/nothing-here.svg"}));
  EXPECT_FALSE(assets::find("glyphs/.svg"));  // the empty glyph name, not in the catalogue

  // The 13 built-in logos come first, then the kit's single entry at index 13.
  auto logos = source.list("logos/");
  ASSERT_EQ(logos.size(), 14u);
  EXPECT_EQ(logos[0], "logos/antigravity.svg");
  EXPECT_EQ(logos[12], "logos/qwen.svg");
  EXPECT_EQ(logos[13], "logos/kit.svg");
}

TEST(Assets, SplitMark) {
  // Both results keep the opening svg tag and drop the XML declaration. The path before the first
  // rect becomes the shape, the rects become the face, taken out of their group, and the path
  // after them lands in neither.
  auto parts = assets::split_mark(
      R"(<?xml version="1.0"?><svg a="1"><path d="M0 0"/><rect x="1"/><g><rect y="2"/></g><path d="M1 1"/></svg>)");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->shape, R"(<svg a="1"><path d="M0 0"/></svg>)");
  EXPECT_EQ(parts->face, R"(<svg a="1"><rect x="1"/><rect y="2"/></svg>)");
  // Without a path, without a rect, or without an svg element around them, there is no split at
  // all.
  EXPECT_FALSE(assets::split_mark(R"(<svg><rect x="1"/><rect y="2"/></svg>)"));
  EXPECT_FALSE(assets::split_mark(R"(<svg><path d="M0 0"/></svg>)"));
  EXPECT_FALSE(assets::split_mark(R"(<path d="M0 0"/><rect/>)"));
}

TEST(Assets, GlyphDocumentWrapsTheMarkup) {
  EXPECT_EQ(assets::glyph_document("<circle r=\"1\"/>"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
            "stroke=\"#000000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle r=\"1\"/></svg>");

  // Every catalogue glyph is answered under "glyphs/{name}.svg", ahead of the kit.
  const auto& glyphs = icon_catalog::catalog().glyphs;
  ASSERT_FALSE(glyphs.empty());
  for (const auto& g : {glyphs.front(), glyphs.back()}) {
    auto bytes = assets::find("glyphs/" + g.id + ".svg");
    ASSERT_TRUE(bytes) << g.id;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), assets::glyph_document(icon_catalog::path_markup(g.paths))) << g.id;
  }
}

TEST(Assets, InterfaceFontsAreEmbedded) {
  auto fonts = assets::interface_fonts();
  ASSERT_EQ(fonts.size(), 3u);
  for (auto font : fonts) {
    ASSERT_GT(font.size(), 100000u);
    // "OTTO" is the tag that opens an OpenType font with CFF outlines. The size check above makes
    // reading four bytes valid.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(font.data()), 4), "OTTO");
  }
}

}  // namespace
