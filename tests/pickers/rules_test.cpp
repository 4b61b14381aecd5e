/*
 * Checks the icon picker's rules as plain function calls, with no app or window. The tests cover
 * what the user types or uploads, the state a picker opens in for a given subject, and the JSON
 * object built from a choice. Most run a table of cases through one function and add the input or
 * the case's name to the failure message. No state is shared between the tests, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include "json/json.h"
#include "views/pickers/icon_picker.h"

namespace {

using namespace icon_picker;

// The string_view leaves out a literal's closing zero: "GIF" gives exactly three bytes.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(IconPickerRules, HexColoursNormaliseOrAreRefused) {
  // Three digits are doubled one by one (#ABC gives #aabbcc), and letters come out in lower case.
  // A leading space, a missing # and a doubled # are accepted. Four digits are refused, although
  // CSS reads them as a colour with alpha.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {" #ABC", "#aabbcc"}, {"abc", "#aabbcc"},   {"##aabbcc", "#aabbcc"}, {"f97316", "#f97316"},
      {"#abcd", std::nullopt}, {"#ggg", std::nullopt}, {"", std::nullopt},  {"#", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_hex_color(text), want) << text;
  // A blank field is not an error, although the empty text parses to no colour: nothing typed
  // differs from something wrong.
  EXPECT_FALSE(color_field_invalid("   "));
  EXPECT_TRUE(color_field_invalid("#abcd"));
}

TEST(IconPickerRules, UploadsAreSniffedByTheirFirstBytes) {
  // The prolog is 21 bytes, so the tag starts at offset 621, too far in to be found. In the next
  // string it starts at offset 35, after a prolog and a comment, and is found.
  std::string svg_late = "<?xml version=\"1.0\"?>" + std::string(600, ' ') + "<svg/>";
  std::string svg_early = "<?xml version=\"1.0\"?><!-- drawn --><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  // RIFF alone does not make a WebP: the mark WEBP must fill bytes 8 to 11, so the same data one
  // byte shorter is refused. The SVG tag is matched after white space and in either case.
  const std::pair<std::vector<std::uint8_t>, std::optional<UploadFormat>> cases[] = {
      {{0x89, 'P', 'N', 'G'}, UploadFormat::Png},
      {{0xFF, 0xD8, 0xFF}, UploadFormat::Jpeg},
      {bytes("GIF"), UploadFormat::Gif},
      {{'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'W', 'E', 'B', 'P'}, UploadFormat::Webp},
      {{'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'W', 'E', 'B'}, std::nullopt},
      {{0x00, 0x00, 0x01, 0x00}, UploadFormat::Ico},
      {bytes("  \n<SVG width='1'>"), UploadFormat::Svg},
      {bytes(svg_early), UploadFormat::Svg},
      {bytes(svg_late), std::nullopt},
      {bytes("plain text"), std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [data, want] : cases) EXPECT_EQ(sniff_upload(data), want) << std::string(data.begin(), data.end()).substr(0, 20);
}

TEST(IconPickerRules, EveryQueryWordMustOccurInTheText) {
  // Words may match in any order and inside a longer word: "art he" matches "heart" because both
  // pieces occur in it. "red heart" fails on "purple heart" since "red" is missing. A query
  // without words matches.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"", "anything", true},        {"   ", "anything", true},      {"HEART", "purple heart", true},
      {"heart red", "red heart", true}, {"red heart", "purple heart", false}, {"art he", "heart", true},
      {"git", "Branch git-branch", true},
  };
  for (const auto& [q, t, want] : cases) EXPECT_EQ(matches(q, t), want) << q << " / " << t;
}

TEST(IconPickerRules, TheOpeningStateFollowsTheCustomIcon) {
  // Fill can be given in two places: inside the custom icon and, through the last argument, on the
  // appearance around it. Without a custom icon the subject gets no appearance at all.
  auto subject = [](Kind kind, std::optional<api::IconCustom> custom, std::optional<api::IconFill> fill = std::nullopt) {
    Subject s;
    s.kind = kind;
    s.name = "acme";
    if (custom) {
      api::IconAppearance a;
      a.draw = custom->shape;
      a.custom = custom;
      a.source = api::IconSource::Custom;
      a.fill = fill;
      s.appearance = a;
    }
    return s;
  };
  struct Case {
    const char* what;
    Subject s;
    PickerChoice choice;
    std::uint8_t tab;
    std::optional<std::string> color;
    bool fill;
  };
  // Glyphs and letters open tab 0, emoji tab 1 and images tab 2. The custom icon's own fill counts
  // first, then the appearance's; a workspace's letter with neither still opens filled. An emoji
  // opens unfilled even when its icon says Background, and an unknown shape opens as Automatic.
  const Case cases[] = {
      {"nothing custom", subject(Kind::Space, std::nullopt), choice::Automatic{}, 0, std::nullopt, false},
      {"glyph with its fill", subject(Kind::Space, api::IconCustom{api::IconGlyph{"code"}, "#ef4444", api::IconFill::Background}),
       choice::Custom{shape::Glyph{"code"}}, 0, "#ef4444", true},
      {"letter of a workspace, no fill anywhere", subject(Kind::Workspace, api::IconCustom{api::IconLetter{}, std::nullopt, std::nullopt}),
       choice::Custom{shape::Letter{}}, 0, std::nullopt, true},
      {"glyph of a space takes the appearance's fill", subject(Kind::Space, api::IconCustom{api::IconGlyph{"box"}, std::nullopt, std::nullopt}, api::IconFill::Background),
       choice::Custom{shape::Glyph{"box"}}, 0, std::nullopt, true},
      {"emoji", subject(Kind::Host, api::IconCustom{api::IconEmoji{"🚀"}, std::nullopt, api::IconFill::Background}),
       choice::Custom{shape::Emoji{"🚀"}}, 1, std::nullopt, false},
      {"image", subject(Kind::Space, api::IconCustom{api::IconImage{"https://x/y.png"}, std::nullopt, std::nullopt}),
       choice::Custom{shape::Image{"https://x/y.png"}}, 2, std::nullopt, false},
      {"unknown shape", subject(Kind::Space, api::IconCustom{api::IconUnknown{}, std::nullopt, std::nullopt}), choice::Automatic{}, 0,
       std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto o = opening_state(c.s);
    EXPECT_EQ(o.choice, c.choice) << c.what;
    EXPECT_EQ(o.tab, c.tab) << c.what;
    EXPECT_EQ(o.color, c.color) << c.what;
    EXPECT_EQ(o.fill_background, c.fill) << c.what;
  }
}

TEST(IconPickerRules, CustomObjectsCarryColourAndFillOnlyForGlyphsAndLetters) {
  // The comparison is on the exact text, so the order of the keys counts too.
  EXPECT_EQ(json::to_text(custom_object(shape::Glyph{"code"}, "#ef4444", true)),
            R"({"shape":{"type":"glyph","glyph":"code"},"color":"#ef4444","fill":"background"})");
  EXPECT_EQ(json::to_text(custom_object(shape::Letter{}, std::nullopt, false)),
            R"({"shape":{"type":"letter"},"color":null,"fill":"icon"})");
  // The colour and fill passed in are dropped: color stays as null, while the fill key is left
  // out. An image's address is not written into its shape either.
  EXPECT_EQ(json::to_text(custom_object(shape::Emoji{"x"}, "#ef4444", true)), R"({"shape":{"type":"emoji","emoji":"x"},"color":null})");
  EXPECT_EQ(json::to_text(custom_object(shape::Image{"https://a/b.png"}, std::nullopt, true)), R"({"shape":{"type":"image"},"color":null})");
}

}  // namespace
