#include <gtest/gtest.h>

#include "gui/tests/text_test_fonts.h"
#include "gui/text/text_system.h"

namespace gui {
namespace {

class TextSystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ts = new TextSystem();
    std::vector<std::vector<uint8_t>> files = {test::read_file(test::kInterRegular),
                                               test::read_file(test::kInterMedium),
                                               test::read_file(test::kInterBold)};
    std::vector<std::span<const uint8_t>> spans(files.begin(), files.end());
    ASSERT_FALSE(ts->add_fonts(spans).has_value());
    auto mono = test::read_file(test::kMonoRegular);
    ASSERT_FALSE(ts->add_fonts({std::span<const uint8_t>(mono)}, "JetBrainsMono Nerd Font").has_value());
  }
  static void TearDownTestSuite() { delete ts; }

  FontId inter(float weight = 400, FontStyle style = FontStyle::Normal) {
    auto id = ts->font_id({"Inter", weight, style});
    EXPECT_TRUE(id.has_value());
    return id.value_or(FontId{});
  }
  std::shared_ptr<const LineLayout> shape(std::string_view text, FontId font, float size = 16,
                                          std::optional<float> forced = {}) {
    FontRun run{text.size(), font};
    return ts->layout_line(text, size, std::span(&run, 1), forced);
  }

  static TextSystem* ts;
};
TextSystem* TextSystemTest::ts = nullptr;

TEST_F(TextSystemTest, FontsFromMemoryResolveByFamilyWeightAndAlias) {
  FontId regular = inter(400), medium = inter(500), bold = inter(700), semibold = inter(600);
  EXPECT_NE(regular, medium);
  EXPECT_NE(medium, bold);
  EXPECT_EQ(ts->family_of(regular), "Inter");
  // 600 is nearer to 500 and 700 alike; either registered face will do, never Regular.
  EXPECT_NE(semibold, regular);
  auto mono = ts->font_id({"JetBrainsMono Nerd Font"});
  ASSERT_TRUE(mono);
  EXPECT_EQ(ts->family_of(*mono), "JetBrains Mono");
  // Italic with no italic face registered: the regular face, slanted when drawn.
  EXPECT_NE(inter(400, FontStyle::Italic), regular);

  std::vector<uint8_t> junk(100, 7);
  auto err = ts->add_fonts({std::span<const uint8_t>(junk)});
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("not a font file"), std::string::npos);
}

TEST_F(TextSystemTest, FontconfigFindsUnregisteredFamilies) {
  auto dejavu = ts->font_id({"DejaVu Sans Mono"});
  ASSERT_TRUE(dejavu);
  EXPECT_EQ(ts->family_of(*dejavu), "DejaVu Sans Mono");
  // An unknown family still gets fontconfig's default face rather than nothing.
  EXPECT_TRUE(ts->font_id({"No Such Family 123"}).has_value());
}

TEST_F(TextSystemTest, MetricsAndAdvance) {
  FontId f = inter();
  FontMetrics m = ts->metrics(f, 20);
  EXPECT_GT(m.ascent, 15);
  EXPECT_GT(m.descent, 3);
  EXPECT_GT(m.underline_thickness, 0);
  auto a = ts->advance(f, 20, 'm');
  ASSERT_TRUE(a);
  EXPECT_NEAR(*ts->advance(f, 40, 'm'), 2 * *a, 1e-3);
  EXPECT_FALSE(ts->advance(f, 20, 0x1F600).has_value());
}

TEST_F(TextSystemTest, ByteAndUtf16IndexMapping) {
  // "a", an emoji (4 bytes, 2 UTF-16 units), "é" (2 bytes), "b".
  std::string text = "a\xF0\x9F\x98\x80\xC3\xA9" "b";
  auto line = shape(text, inter());
  ASSERT_EQ(line->len(), 8u);
  EXPECT_EQ(line->utf16_len(), 5u);
  EXPECT_FLOAT_EQ(line->x_for_index(0), 0);
  float xs[] = {line->x_for_index(1), line->x_for_index(5), line->x_for_index(7), line->x_for_index(8)};
  EXPECT_LT(0, xs[0]);
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  EXPECT_LT(xs[2], xs[3]);
  EXPECT_FLOAT_EQ(xs[3], line->width);
  EXPECT_FLOAT_EQ(line->x_for_utf16_index(3), xs[1]);  // after the surrogate pair
  // Back from x: inside the emoji is the emoji, near its right edge the caret goes after it.
  EXPECT_EQ(line->index_for_x((xs[0] + xs[1]) / 2), 1u);
  EXPECT_EQ(line->closest_index_for_x(xs[1] - 0.5f), 5u);
  EXPECT_EQ(line->closest_utf16_index_for_x(xs[1] - 0.5f), 3u);
  EXPECT_FALSE(line->index_for_x(-1).has_value());
  EXPECT_FALSE(line->index_for_x(line->width + 1).has_value());
  EXPECT_EQ(line->closest_index_for_x(1e6f), 8u);
  // The emoji came from a colour fallback face.
  auto emoji_font = line->font_for_index(1);
  ASSERT_TRUE(emoji_font);
  EXPECT_TRUE(ts->is_color(*emoji_font));
  EXPECT_FALSE(ts->is_color(*line->font_for_index(0)));

  EXPECT_EQ(utf16_to_utf8_offset(text, 2), 1u);  // inside the pair: back to its start
  EXPECT_EQ(utf8_to_utf16_offset(text, 3), 1u);  // inside the emoji's bytes
  EXPECT_EQ(utf16_to_utf8_offset(text, 99), text.size());
}

TEST_F(TextSystemTest, ForcedAdvancePlacesEveryClusterOnTheGrid) {
  auto mono = *ts->font_id({"JetBrainsMono Nerd Font"});
  // A combining acute accent stays in its base's cell.
  std::string text = "ae\xCC\x81" "b ";
  auto line = shape(text, mono, 14, 9.5f);
  EXPECT_FLOAT_EQ(line->width, 4 * 9.5f);
  EXPECT_FLOAT_EQ(line->x_for_index(1), 9.5f);
  EXPECT_FLOAT_EQ(line->x_for_index(4), 19.0f);
  EXPECT_FLOAT_EQ(line->x_for_index(5), 28.5f);
}

TEST_F(TextSystemTest, WrapsAtLineBreakOpportunities) {
  std::string text = "The quick brown fox jumps over the lazy dog";
  FontRun run{text.size(), inter()};
  WrappedLine w = ts->wrap_line(text, 16, std::span(&run, 1), 120.0f);
  ASSERT_GT(w.row_count(), 2u);
  EXPECT_EQ(w.rows.front().start, 0u);
  EXPECT_EQ(w.rows.back().end, text.size());
  for (size_t r = 0; r < w.rows.size(); ++r) {
    EXPECT_LE(w.rows[r].width, 120.0f);
    if (r) {
      EXPECT_EQ(w.rows[r].start, w.rows[r - 1].end);
      EXPECT_EQ(text[w.rows[r].start - 1], ' ');  // breaks after spaces, never inside words
    }
  }
  // Positions: the start of row 1 is at x 0 on the second row; hit tests come back to it.
  size_t s1 = w.rows[1].start;
  auto p = w.position_for_index(s1, 20);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 20);
  EXPECT_EQ(w.closest_index_for_position({0.5f, 25}, 20), s1);
  EXPECT_EQ(w.index_for_position({1, 25}, 20), s1);
  EXPECT_FALSE(w.index_for_position({119.9f + 500, 25}, 20).has_value());
  // Far right of a non-final row: the caret stays before the break, on that row.
  size_t end0 = w.closest_index_for_position({1000, 5}, 20);
  EXPECT_LT(end0, s1);
  EXPECT_EQ(w.row_for_index(end0), 0u);

  // A word wider than the row is cut between characters.
  std::string word = "Supercalifragilisticexpialidocious";
  FontRun wr{word.size(), inter()};
  WrappedLine cut = ts->wrap_line(word, 16, std::span(&wr, 1), 60.0f);
  EXPECT_GT(cut.row_count(), 2u);
  for (const auto& r : cut.rows) EXPECT_LE(r.width, 60.0f);
}

TEST_F(TextSystemTest, EllipsisAndLineClamp) {
  std::string text = "alpha beta gamma delta epsilon zeta eta theta\nsecond paragraph";
  FontRun run{text.size(), inter()};
  TextLayoutOptions clamp;
  clamp.width = 100;
  clamp.max_rows = 2;
  clamp.ellipsis = "\xE2\x80\xA6";
  LaidOutText t = ts->layout_text(text, 16, std::span(&run, 1), clamp);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_TRUE(t.truncated);
  EXPECT_EQ(t.lines[0].row_count(), 2u);
  const std::string& shown = t.lines[0].layout->text;
  EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
  for (const auto& r : t.lines[0].rows) EXPECT_LE(r.width, 100.0f);
  EXPECT_EQ(shown.substr(0, t.source_end), text.substr(0, t.source_end));

  // No wrapping: each hard line is cut to the width on its own.
  TextLayoutOptions single;
  single.width = 80;
  single.wrap = false;
  single.ellipsis = "\xE2\x80\xA6";
  LaidOutText s = ts->layout_text(text, 16, std::span(&run, 1), single);
  ASSERT_EQ(s.lines.size(), 2u);
  for (const auto& l : s.lines) {
    EXPECT_EQ(l.row_count(), 1u);
    EXPECT_LE(l.layout->width, 80.0f);
  }
  // Text that fits is untouched.
  TextLayoutOptions wide = single;
  wide.width = 10000;
  LaidOutText u = ts->layout_text(text, 16, std::span(&run, 1), wide);
  EXPECT_FALSE(u.truncated);
  EXPECT_EQ(u.lines[1].layout->text, "second paragraph");
}

TEST_F(TextSystemTest, CacheServesUnchangedLinesWithoutShaping) {
  auto a = shape("cached line", inter());
  uint64_t shaped = ts->shape_count();
  ts->finish_frame();
  auto b = shape("cached line", inter());  // from the previous frame
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(ts->shape_count(), shaped);
  shape("cached line", inter(700));  // another face is another key
  EXPECT_EQ(ts->shape_count(), shaped + 1);
  ts->finish_frame();
  ts->finish_frame();  // unused for a whole frame: dropped
  auto c = shape("cached line", inter());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(ts->shape_count(), shaped + 2);
}

TEST_F(TextSystemTest, RasterisesCoverageAndColourGlyphs) {
  auto line = shape("A\xF0\x9F\x98\x80", inter(), 24);
  ASSERT_EQ(line->runs.size(), 2u);
  auto a = ts->rasterize_glyph({line->runs[0].font, line->runs[0].glyphs[0].id, 24, 0});
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->color);
  EXPECT_GT(a->width, 8u);
  EXPECT_GT(a->top, 10);
  EXPECT_EQ(a->pixels.size(), size_t(a->width) * a->height);
  // A subpixel shift changes the coverage.
  auto a2 = ts->rasterize_glyph({line->runs[0].font, line->runs[0].glyphs[0].id, 24, 2});
  ASSERT_TRUE(a2);
  EXPECT_NE(a->pixels, a2->pixels);
  auto e = ts->rasterize_glyph({line->runs[1].font, line->runs[1].glyphs[0].id, 24, 0});
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->color);
  EXPECT_NEAR(float(e->width), 24 * 1.2f, 8);
  EXPECT_EQ(e->pixels.size(), size_t(e->width) * e->height * 4);
}

}  // namespace
}  // namespace gui
