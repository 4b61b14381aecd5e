/*
 * Checks how host icons and names are turned into text, drawn as SVG and saved. The drawing tests
 * go through svg_of(), which parses a JSON choice and returns either the markup or the refusal,
 * and letter_rows() renders that markup to measure where the ink falls. The saving test applies
 * changes through a registry and reads the hosts file back from disk after them.
 */
#include "hosts/host_icons.h"

#include <span>

#include "gui/image/image_decoder.h"

#include "json/json.h"
#include "hosts/registry.h"
#include "support.h"

namespace {

using corvex::remote::IconBytes;
namespace registry = corvex::remote::registry;
namespace hosts = corvex::remote::hosts;
namespace change = corvex::remote::icon_change;

// Stored text is either SVG markup, kept whole with its leading blanks, or a kind, a colon and
// base64. "AAE=" decodes to the two bytes 0 and 1, and the expected string needs its explicit
// length because it starts with a zero byte.
TEST(IconText, Decoding) {
  EXPECT_EQ(registry::icon_from_text("  \n<svg/>"), (IconBytes{"svg", "  \n<svg/>"}));
  EXPECT_EQ(registry::icon_from_text("png:AAE="), (IconBytes{"png", std::string("\0\1", 2)}));
  EXPECT_FALSE(registry::icon_from_text("png:AAE"));   // broken padding
  EXPECT_FALSE(registry::icon_from_text("PNG:AAE="));  // kinds are lower case
  EXPECT_FALSE(registry::icon_from_text("bmp:AAE="));
  EXPECT_FALSE(registry::icon_from_text("no colon"));
}

// The kind comes from the leading bytes, not from a name. FF D8 00 is three bytes and so gives
// four base64 characters without padding, "/9gA", while the four bytes of "\x89PNG" end in "==".
TEST(IconText, Encoding) {
  EXPECT_EQ(registry::icon_to_text(std::string("\xFF\xD8\x00", 3)), "jpeg:/9gA");
  EXPECT_EQ(registry::icon_to_text("\x89PNG"), "png:iVBORw==");
  EXPECT_EQ(registry::icon_to_text("GIF89a"), "gif:R0lGODlh");
  // The twelve bytes are only the RIFF and WEBP header. One byte of content after it is enough to
  // be accepted.
  EXPECT_FALSE(registry::icon_to_text(std::string("RIFF\1\0\0\0WEBP", 12)));  // twelve bytes
  EXPECT_TRUE(registry::icon_to_text(std::string("RIFF\1\0\0\0WEBPV", 13)));
  // Markup is stored as it is, not in base64. The tag is recognised in upper case and after an XML
  // declaration.
  EXPECT_EQ(registry::icon_to_text("<?xml?><SVG>x</SVG>"), "<?xml?><SVG>x</SVG>");
  // The byte FF never occurs in UTF-8, so this is no valid text even though it starts like an SVG.
  EXPECT_FALSE(registry::icon_to_text("<svg>\xff</svg>"));
  EXPECT_FALSE(registry::icon_to_text("plain text"));
}

// The letter goes into SVG markup, which is why "<" is expected as a character reference.
// Upper-casing works on whole characters (C3 A9 becomes C3 89) and can yield two letters, as sharp
// s does. An empty name falls back to "H".
TEST(HostNames, AvatarLetterAndCleaning) {
  EXPECT_EQ(registry::avatar_letter(""), "H");
  EXPECT_EQ(registry::avatar_letter("  \xc3\xa9t\xc3\xa9"), "\xc3\x89");
  EXPECT_EQ(registry::avatar_letter("<b>"), "&#60;");
  EXPECT_EQ(registry::avatar_letter("\xc3\x9f"), "SS");

  // Two levels of result: an error refuses the name, while success with an empty optional means
  // that only blanks were given. Blanks at the ends go, and runs inside shrink to one space.
  EXPECT_EQ(registry::clean_host_name("  my \t  box \n").value(), std::optional<std::string>("my box"));
  EXPECT_EQ(registry::clean_host_name(" \t ").value(), std::optional<std::string>());
  EXPECT_TRUE(registry::clean_host_name(std::string(64, 'a')));
  auto long_name = registry::clean_host_name(std::string(65, 'a'));
  ASSERT_FALSE(long_name);
  EXPECT_EQ(long_name.error().message, "A host name has at most 64 characters.");
}

// A catalogue with the single id "star", whose two entries become two path elements. Any other id
// gives nullopt, which the drawing code is expected to report as an unknown icon.
std::optional<std::vector<std::string>> glyphs(std::string_view id) {
  if (id == "star") return std::vector<std::string>{"M1 1L2 2", "M3 3"};
  return std::nullopt;
}

// Gives markup and refusals as one string, so a single comparison covers both. The parse result is
// used unchecked: choice must be valid JSON.
std::string svg_of(const char* choice, std::string_view label = "box") {
  auto v = json::parse(choice);
  auto r = hosts::local_icon_svg(*v, label, glyphs);
  return r ? *r : "refused: " + r.error().message;
}

// The rows that the letter's pixels cover when the program draws the stored icon at 96 px: the
// letter sits in the middle of the tile, its accents inside it.
std::pair<int, int> letter_rows(const std::string& svg, bool tile) {
  // Returns {-1, -1} both when the SVG cannot be rendered and when no pixel counts as ink, so
  // callers check top before they use the rows.
  auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  auto image = gui::render_svg(bytes, {96, 96});
  if (!image) return {-1, -1};
  const gui::RenderImage& im = **image;
  int top = -1, bottom = -1;
  for (int y = 0; y < im.size.height; ++y) {
    for (int x = 0; x < im.size.width; ++x) {
      // Four bytes per pixel, row after row: at a width of 96, the pixel x=2, y=1 starts at byte
      // (96 + 2) * 4 = 392.
      const std::uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.size.width + x) * 4];
      // White on the tile; any ink on the plain form's clear ground.
      const bool ink = tile ? (p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] > 200) : p[3] > 128;
      // Red alone would not tell letter from tile: #db2777, the tile DrawnForms expects for "box",
      // has red 219 but green 39. Rows are visited from the top, so the first one with ink sets
      // top and the last one leaves bottom.
      if (!ink) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return {top, bottom};
}

TEST(LocalIcons, LettersSitInTheMiddleWhereTheyAreDrawn) {
  for (const char* choice : {R"({"shape":{"type":"letter"}})", R"({"fill":"icon","shape":{"type":"letter"}})"}) {
    SCOPED_TRACE(choice);
    // The label is split into two literals because "b" and "e" are hex digits and would be read as
    // part of the escape before them. A choice that contains "icon" has no tile, which selects the
    // other ink test.
    auto [top, bottom] = letter_rows(svg_of(choice, "\xc3\xbc" "ber"), std::string(choice).find("icon") == std::string::npos);
    ASSERT_GE(top, 0);
    EXPECT_GT(top, 4);  // the diaeresis is not cut off at the top edge
    // 48 is the middle of the 96 rows. Rows 20 to 70, for example, have their middle at 45 and
    // pass.
    EXPECT_NEAR((top + bottom) / 2.0, 48.0, 8.0);
  }
}

TEST(LocalIcons, DrawnForms) {
  // The tag is left open because the plain glyph form puts its stroke attributes on the svg
  // element itself.
  const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24")";
  EXPECT_EQ(svg_of(R"({"shape":{"type":"letter"}})"),
            open + R"(><rect width="24" height="24" rx="6" fill="#db2777"/><text x="12" y="12" dy="0.35em" text-anchor="middle" font-family="Inter, system-ui, sans-serif" font-size="15" font-weight="600" fill="#ffffff">B</text></svg>)");
  EXPECT_EQ(svg_of(R"({"fill":"icon","shape":{"type":"letter"}})", "\xc3\xbc"),
            open + R"(><text x="12" y="12" dy="0.35em" text-anchor="middle" font-family="Inter, system-ui, sans-serif" font-size="17" font-weight="600" fill="#8b8d98">)" "\xc3\x9c" "</text></svg>");
  // The numbers centre the glyph: scaled by 0.7, its 24 units become 16.8, and half of the
  // remaining 7.2 is the shift of 3.6.
  EXPECT_EQ(svg_of(R"({"fill":"background","color":"#123456","shape":{"type":"glyph","glyph":"star"}})"),
            open + "><rect width=\"24\" height=\"24\" rx=\"6\" fill=\"#123456\"/><g transform=\"translate(3.6 3.6) "
                   "scale(0.7)\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.4\" stroke-linecap=\"round\" "
                   "stroke-linejoin=\"round\"><path d=\"M1 1L2 2\"/><path d=\"M3 3\"/></g></svg>");
  EXPECT_EQ(svg_of(R"({"fill":"icon","color":"","shape":{"type":"glyph","glyph":"star"}})"),
            open + " fill=\"none\" stroke=\"\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
                   "<path d=\"M1 1L2 2\"/><path d=\"M3 3\"/></svg>");
  // A colour cannot close its attribute and add markup of its own.
  EXPECT_EQ(svg_of(R"({"color":"red\"/><script/>","shape":{"type":"letter"}})").find("<script"), std::string::npos);

  EXPECT_EQ(svg_of(R"({"shape":{"type":"glyph","glyph":"nope"}})"), "refused: Unknown icon.");
  EXPECT_EQ(svg_of(R"({"shape":{"type":"emoji","emoji":"x"}})"),
            "refused: Emoji need this host in this computer's hub; pick an icon or upload a picture.");
  // A choice without any shape is expected to get the same refusal as an emoji.
  EXPECT_EQ(svg_of(R"({"fill":"icon"})"),
            "refused: Emoji need this host in this computer's hub; pick an icon or upload a picture.");
}

class LocalIconSaving : public hosts_test::StateFolder {};

TEST_F(LocalIconSaving, ChoicesAndRefusals) {
  corvex::remote::HostFile f;
  corvex::remote::Host h;
  h.id = "a";
  h.name = "A";
  // Set so that a later check can show that saving an icon leaves the host's other fields alone.
  h.custom_name = "Mine";
  f.hosts = {h};
  ASSERT_TRUE(corvex::remote::HostFile::save(hosts_path(), f));
  corvex::remote::HostRegistry r("app", hosts_path(), "http://127.0.0.1:4780");
  // Loads the file on each call, so the checks see what reached the disk and not what the registry
  // holds. The icon is returned as a copy because the loaded file is a temporary.
  auto icon = [&] { return corvex::remote::HostFile::load(hosts_path()).hosts.at(0).icon; };

  // 524288 is 512 * 1024, exactly the limit, and the first two bytes make it a JPEG. The first
  // refusal below adds one byte to it.
  std::string big(524288, '\0');
  big[0] = '\xFF';
  big[1] = '\xD8';
  ASSERT_TRUE(hosts::apply_local_icon(r, "A", "a", change::Upload{big}, glyphs));
  EXPECT_EQ(icon()->rfind("jpeg:", 0), 0u);
  EXPECT_EQ(corvex::remote::HostFile::load(hosts_path()).hosts.at(0).custom_name, "Mine");

  struct Case {
    corvex::remote::IconChange change;
    const char* refusal;
  } cases[] = {
      {change::Upload{big + "x"}, "Icons can be at most 512 KB."},
      {change::Upload{"text"}, "Pick a PNG, JPEG, GIF, WebP or SVG image."},
      {change::FromUrl{"http://x/i.png"}, "Add this host to this computer's hub to take its icon from a URL."},
      {change::Set{*json::parse(R"({"shape":{"type":"glyph","glyph":"nope"}})")}, "Unknown icon."},
  };
  // The refusals run while the JPEG is saved, so that the check after the loop can show it
  // survived them.
  for (const auto& c : cases) {
    auto res = hosts::apply_local_icon(r, "A", "a", c.change, glyphs);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message, c.refusal);
  }
  EXPECT_EQ(icon()->rfind("jpeg:", 0), 0u);  // nothing saved by a refusal

  ASSERT_TRUE(hosts::apply_local_icon(r, "A", "a", change::Reset{}, glyphs));
  EXPECT_FALSE(icon());
  // A reset with no icon left succeeds, and so does one for an id that the file does not have.
  ASSERT_TRUE(hosts::apply_local_icon(r, "A", "a", change::Reset{}, glyphs));
  ASSERT_TRUE(hosts::apply_local_icon(r, "A", "nobody", change::Reset{}, glyphs));

  // Without a lookup of its own, a glyph comes from the embedded icon catalogue.
  const auto box = *json::parse(R"({"shape":{"type":"glyph","glyph":"box"}})");
  ASSERT_TRUE(hosts::apply_local_icon(r, "A", "a", change::Set{box}));
  EXPECT_NE(icon()->find("<path d=\"M12 13v8\"/>"), std::string::npos);
}

}  // namespace
