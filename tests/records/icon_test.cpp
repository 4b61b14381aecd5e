/*
 * Checks how icon shapes, a custom choice and the full appearance are read and written as JSON. A
 * shape is a tagged union whose `type` word selects the variant; a choice wraps a shape, and an
 * appearance holds an optional choice beside the shape to draw. Many failures are run on two
 * roads, straight from text with `from_json` and from a parsed tree with `from_value`, so both
 * readers must agree on the message. The writing tests compare whole strings and so fix the key
 * order and which empty keys are left out.
 */
#include "api/records/icon.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// Works for each record here because they share the `to_json(Writer&)` form, and uses the writer's
// default compact style.
template <typename T>
std::string written(const T& v) {
  json::Writer w;
  v.to_json(w);
  return w.take();
}

// The type may come after the variant's own key, so the reader cannot rely on seeing it first.
// Keys the chosen variant does not use are ignored, which is why a letter may carry a glyph and a
// color. An unknown word is a valid read that gives IconUnknown. In the array form the word comes
// first, followed by the variant's text if it has one.
TEST(IconShape, Variants) {
  struct Row {
    const char* text;
    IconShape expect;
  };
  for (const Row& row : std::vector<Row>{
           {R"({"type": "glyph", "glyph": "rocket"})", IconGlyph{"rocket"}},
           {R"({"glyph": "rocket", "extra": 1, "type": "glyph"})", IconGlyph{"rocket"}},
           {R"({"type": "letter", "glyph": "x", "color": "#fff"})", IconLetter{}},
           {R"({"type": "emoji", "emoji": "🚀"})", IconEmoji{"🚀"}},
           {R"({"type": "image", "url": "https://x/y.png"})", IconImage{"https://x/y.png"}},
           {R"({"type": "default"})", IconDefault{}},
           {R"({"type": "sparkle", "glyph": "x"})", IconUnknown{}},
           {R"(["emoji", "🙂"])", IconEmoji{"🙂"}},
           {R"(["letter"])", IconLetter{}},
       }) {
    auto s = IconShape::from_json(row.text);
    ASSERT_TRUE(s) << row.text << ": " << s.error().message;
    EXPECT_EQ(*s, row.expect) << row.text;
  }
}

// An unknown type is accepted, but a missing or non-text one is an error, and so is a known
// variant without its own key.
TEST(IconShape, FailuresOnBothRoads) {
  records_test::expect_both_roads<IconShape>({
      {R"({"glyph": "rocket"})", "missing field `type`"},
      {R"({"type": "glyph"})", "missing field `glyph`"},
      {R"({"type": "emoji"})", "missing field `emoji`"},
      {R"({"type": "image"})", "missing field `url`"},
      {R"({"type": "glyph", "glyph": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"type": 5})", "invalid type: integer `5`, expected variant identifier"},
      {R"(null)", "invalid type: null, expected internally tagged enum IconShape"},
      {R"("glyph")", "invalid type: string \"glyph\", expected internally tagged enum IconShape"},
  });
  // The array form: the word, then the variant's one text where it has one, and nothing more.
  records_test::expect_both_roads<IconShape>({
      {R"(["glyph"])", "invalid length 0, expected struct variant IconShape::Glyph with 1 element"},
      {R"(["glyph", "a", "b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["letter", "x"])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["heart", "x"])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["emoji", 5])", "invalid type: integer `5`, expected a string"},
      {R"(["image", "u"])", "ok"},
  });
  auto unknown = IconShape::from_json(R"(["sparkle"])");
  ASSERT_TRUE(unknown) << unknown.error().message;
  EXPECT_EQ(*unknown, IconShape(IconUnknown{}));
  // Repeated keys are an error even when the second value would be valid by itself; the last one
  // does not win.
  EXPECT_EQ(error_of(IconShape::from_json(R"({"type": "glyph", "type": "emoji"})")), "duplicate field `type`");
  EXPECT_EQ(error_of(IconShape::from_json(R"({"type": "glyph", "glyph": "a", "glyph": "b"})")),
            "duplicate field `glyph`");
}

// Writing an unknown shape is lossy: `sparkle` and its glyph come back as the bare word `unknown`.
// Such a shape is drawn as the default one.
TEST(IconShape, WrittenWithTypeFirst) {
  EXPECT_EQ(written(IconShape(IconGlyph{"rocket"})), R"({"type":"glyph","glyph":"rocket"})");
  EXPECT_EQ(written(IconShape(IconImage{"u"})), R"({"type":"image","url":"u"})");
  EXPECT_EQ(written(IconShape(IconLetter{})), R"({"type":"letter"})");
  auto unknown = IconShape::from_json(R"({"type": "sparkle", "glyph": "x"})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(written(*unknown), R"({"type":"unknown"})");
  EXPECT_TRUE(unknown->draws_default());
}

// An unset color is written as null but an unset fill is left out altogether. Output order is
// shape, color, fill, whatever order the input had.
TEST(IconCustom, ReadAndWrite) {
  auto c = IconCustom::from_json(R"({"shape": {"type": "letter"}})");
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->color, std::nullopt);
  EXPECT_EQ(c->fill, std::nullopt);
  EXPECT_EQ(written(*c), R"({"shape":{"type":"letter"},"color":null})");

  auto full = IconCustom::from_json(R"({"fill": "background", "color": "#3b82f6", "shape": {"type": "glyph", "glyph": "g"}})");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(written(*full), R"({"shape":{"type":"glyph","glyph":"g"},"color":"#3b82f6","fill":"background"})");

  // Fill is strict about its words, unlike the shape's type, while color is any text and is not
  // checked for being a color. In an array the fill may be left out, but the color's place must be
  // filled, if only with null.
  records_test::expect_both_roads<IconCustom>({
      {R"({"color": "#fff"})", "missing field `shape`"},
      {R"({"shape": null})", "invalid type: null, expected internally tagged enum IconShape"},
      {R"({"shape": {"type": "letter"}, "fill": "tile"})", "unknown variant `tile`, expected `icon` or `background`"},
      {R"({"shape": {"type": "letter"}, "fill": null})", "ok"},
      {R"({"shape": {"type": "letter"}, "color": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"shape": {"type": "letter"}, "color": "not a colour"})", "ok"},
      {R"([{"type": "letter"}, null])", "ok"},
      {R"([{"type": "letter"}])", "invalid length 1, expected struct IconCustom with 3 elements"},
  });
}

TEST(IconAppearance, ReadAndWrite) {
  auto a = IconAppearance::from_json(R"({"source": "detected", "draw": {"type": "default"}})");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->source, IconSource::Detected);
  EXPECT_FALSE(a->custom || a->color || a->fill);
  EXPECT_EQ(written(*a), R"({"custom":null,"source":"detected","draw":{"type":"default"},"color":null})");

  // An unknown source folds into Default and is written as `default`, so the word `galaxy` does
  // not survive a round trip.
  for (const char* word : {"default", "galaxy"}) {
    auto d = IconAppearance::from_json(std::string(R"({"source": ")") + word + R"(", "draw": {"type": "default"}})");
    ASSERT_TRUE(d) << word;
    EXPECT_EQ(d->source, IconSource::Default) << word;
    EXPECT_EQ(written(*d), R"({"custom":null,"source":"default","draw":{"type":"default"},"color":null})");
  }

  // Four of five values are enough because the fill comes last; with three, the color's place is
  // missing and the read fails.
  auto arr = IconAppearance::from_json(R"([null, "custom", {"type": "default"}, null])");
  ASSERT_TRUE(arr) << arr.error().message;
  EXPECT_EQ(arr->source, IconSource::Custom);
  EXPECT_EQ(arr->fill, std::nullopt);
}

TEST(IconAppearance, CasesOnBothRoads) {
  records_test::expect_both_roads<IconAppearance>({
      {R"({"draw": {"type": "default"}})", "missing field `source`"},
      {R"({"source": "custom"})", "missing field `draw`"},
      {R"({"source": "custom", "draw": null})", "invalid type: null, expected internally tagged enum IconShape"},
      {R"([null, "custom", {"type": "default"}])",
       "invalid length 3, expected struct IconAppearance with 5 elements"},
      {R"({"custom": {"shape": {"type": "emoji", "emoji": "x"}, "fill": "icon"}, "source": "custom",
           "draw": {"type": "emoji", "emoji": "x"}, "color": "#fff", "fill": "background", "other": [1]})",
       "ok"},
  });
}

// A null enumeration word fails on both roads, each with its own reader's text.
TEST(IconAppearance, NullSourceFails) {
  const char* text = R"({"source": null, "draw": {"type": "default"}})";
  EXPECT_EQ(error_of(IconAppearance::from_json(text)), "expected value");
  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(error_of(IconAppearance::from_value(*parsed)), "invalid type: null, expected string or map");
}

// The reader of an "appearance": null is no icon, anything else must read as one.
TEST(IconAppearance, OptionalReader) {
  auto none = IconAppearance::from_json_optional(" null ");
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(*none, std::nullopt);
  auto some = IconAppearance::from_json_optional(R"({"source": "inherited", "draw": {"type": "letter"}})");
  ASSERT_TRUE(some) << some.error().message;
  ASSERT_TRUE(some->has_value());
  EXPECT_EQ((*some)->source, IconSource::Inherited);
  EXPECT_EQ((*some)->draw, IconShape(IconLetter{}));
  EXPECT_EQ(error_of(IconAppearance::from_json_optional(R"({"draw": {"type": "letter"}})")),
            "missing field `source`");
  EXPECT_EQ(error_of(IconAppearance::from_json_optional("true")),
            "invalid type: boolean `true`, expected struct IconAppearance");
  EXPECT_EQ(error_of(IconAppearance::from_json_optional("null null")), "trailing characters");
}

// The appearance's own fill wins over the one in the custom choice, and with neither set there is
// none. Setting Icon after Background shows that order.
TEST(IconAppearance, FillFallsBackToTheChoice) {
  IconAppearance a;
  EXPECT_EQ(a.effective_fill(), std::nullopt);
  a.custom = IconCustom{IconShape(IconLetter{}), std::nullopt, IconFill::Background};
  EXPECT_EQ(a.effective_fill(), IconFill::Background);
  a.fill = IconFill::Icon;
  EXPECT_EQ(a.effective_fill(), IconFill::Icon);
}

// The indented text must read back to an equal record, so style may change the spacing but not the
// content. The choice has no fill of its own while the appearance does, so a reader or writer that
// mixed up the two would fail the comparison.
TEST(IconAppearance, PrettyRoundTrip) {
  auto a = IconAppearance::from_json(R"({"custom": {"shape": {"type": "glyph", "glyph": "g"}, "color": "#111"},
      "source": "custom", "draw": {"type": "glyph", "glyph": "g"}, "color": "#111", "fill": "icon"})");
  ASSERT_TRUE(a);
  json::Writer w(json::Writer::Style::Pretty);
  a->to_json(w);
  auto back = IconAppearance::from_json(w.text());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, *a);
}

}  // namespace
