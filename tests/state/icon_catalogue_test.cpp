/*
 * Pins the icon catalogue: the ids, order and counts of its entries, the SVG made from a glyph,
 * and which asset paths and JSON texts are accepted. catalog() hands out the parsed data,
 * find_glyph looks a glyph up by id and glyph_document writes it as SVG. glyph_asset reaches the
 * same glyphs through a path and gives nothing for a path it does not know.
 */
#include <gtest/gtest.h>

#include "state/icon_catalogue.h"

using namespace icon_catalog;

namespace {
// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}
}  // namespace

TEST(IconCatalog, GlyphTableFirst) {
  // Asking for the table first parses the catalogue on the way.
  EXPECT_EQ(glyph_documents().size(), 47u);
  const IconCatalog& c = catalog();
  std::vector<std::string> ids;
  for (const auto& g : c.glyphs) {
    ids.push_back(g.id);
    EXPECT_GE(g.paths.size(), 1u);
    EXPECT_LE(g.paths.size(), 9u);
  }
  // Order is compared as well as content, so adding, removing or moving a glyph means changing
  // this list, and a new total means changing the 47 above.
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "box", "code", "terminal", "globe", "rocket", "zap", "star", "heart", "flame", "sparkles",
                     "bot", "cpu", "database", "cloud", "smartphone", "gamepad", "shopping-cart", "dollar",
                     "chart", "briefcase", "users", "message", "mail", "book", "pen", "camera", "music",
                     "flask", "wrench", "shield", "home", "leaf", "calendar", "map-pin", "lock", "coffee", "sun",
                     "moon", "gift", "folder", "git-branch", "monitor", "server", "layers", "target", "flag",
                     "palette"}));
  std::vector<std::string> colors;
  for (const auto& k : c.colors) colors.push_back(k.name);
  EXPECT_EQ(colors, (std::vector<std::string>{"Gray", "Red", "Orange", "Amber", "Green", "Teal", "Sky", "Blue",
                                              "Indigo", "Violet", "Pink"}));
  EXPECT_EQ(c.colors[0].hex, "#8b8d98");
  // This has to stop the test on a mismatch, because entries 0 and 13 are indexed below.
  ASSERT_EQ(c.emoji.size(), 112u);
  EXPECT_EQ(c.emoji[0].name, "rocket launch");
  std::size_t selectors = 0;
  // These bytes are U+FE0F in UTF-8, the variation selector asking for emoji presentation. Each
  // comparison adds 0 or 1, so entries holding it are counted, not occurrences.
  for (const auto& e : c.emoji) selectors += e.emoji.find("\xef\xb8\x8f") != std::string::npos;
  EXPECT_EQ(selectors, 18u);
  EXPECT_EQ(c.emoji[13].emoji, "\xf0\x9f\x9b\xa0\xef\xb8\x8f");  // the tools emoji with its selector
  EXPECT_NE(c.emoji[13].emoji, "\xf0\x9f\x9b\xa0");
}

TEST(IconCatalog, Documents) {
  EXPECT_EQ(glyph_document(*find_glyph("code")),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
            "fill=\"none\" stroke=\"#000000\" stroke-width=\"2\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"><path d=\"m16 18 6-6-6-6\"/><path d=\"m8 6-6 6 6 6\"/></svg>");
  // Sun and zap sit at the two ends of the 1 to 9 path range checked above.
  EXPECT_EQ(count(*glyph_asset("glyphs/sun.svg"), "<path "), 9u);
  EXPECT_EQ(count(*glyph_asset("glyphs/zap.svg"), "<path "), 1u);
}

TEST(IconCatalog, AssetPaths) {
  EXPECT_TRUE(glyph_asset("glyphs/rocket.svg"));
  // Matching is case-sensitive and needs the glyphs/ folder, a known id and the .svg ending;
  // "glyphs/.svg" leaves the id empty.
  for (const char* p : {"glyphs/Rocket.svg", "glyphs/rocket.png", "icons/rocket.svg", "glyphs/.svg", "glyphs/x.svg"})
    EXPECT_FALSE(glyph_asset(p)) << p;
  EXPECT_EQ(find_glyph("Rocket"), nullptr);
}

TEST(IconCatalog, ParseRules) {
  EXPECT_FALSE(parse_catalog(R"({"glyphs": [], "colors": []})"));
  // Empty colors and emoji lists pass, as does the extra member "x"; the text before it is refused
  // for having no emoji list at all.
  EXPECT_TRUE(parse_catalog(R"({"glyphs": [{"id": "a", "label": "A", "paths": ["M0 0"], "x": 1}], "colors": [],
    "emoji": []})"));
}
