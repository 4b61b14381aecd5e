#include <gtest/gtest.h>

#include <cmath>

#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
#include "gui/text/truncate.h"
#include "gui/text/wrapped_line.h"

namespace gui {
namespace {

std::shared_ptr<const std::vector<uint8_t>> font_file(const char* path) {
  return std::make_shared<const std::vector<uint8_t>>(test::read_file(path));
}

class TextSystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ts = new FreeTypeTextSystem();
    ASSERT_TRUE(ts->add_fonts({font_file(test::kInterRegular), font_file(test::kInterMedium),
                               font_file(test::kInterBold)}));
    ASSERT_TRUE(ts->add_fonts_as({font_file(test::kMonoRegular)}, "JetBrainsMono Nerd Font"));
  }
  static void TearDownTestSuite() { delete ts; }

  FontId inter(FontWeight weight = FontWeight::Normal, FontStyle style = FontStyle::Normal) {
    return ts->resolve_font({"Inter", weight, style});
  }
  std::shared_ptr<const LineLayout> shape(std::string_view text, FontId font, float size = 16,
                                          std::optional<Pixels> forced = {}) {
    FontRun run{text.size(), font};
    return ts->shape_line(SharedString(std::string(text)), px(size), std::span(&run, 1), forced);
  }

  static FreeTypeTextSystem* ts;
};
FreeTypeTextSystem* TextSystemTest::ts = nullptr;

TEST_F(TextSystemTest, FontsFromMemoryResolveByFamilyWeightAndAlias) {
  FontId regular = inter(), medium = inter(FontWeight::Medium), bold = inter(FontWeight::Bold);
  EXPECT_NE(regular, medium);
  EXPECT_NE(medium, bold);
  EXPECT_EQ(ts->family_of(regular), "Inter");
  EXPECT_NE(inter(FontWeight::Semibold), regular);
  FontId mono = ts->resolve_font({"JetBrainsMono Nerd Font"});
  EXPECT_EQ(ts->family_of(mono), "JetBrains Mono");
  // Italic with no italic face registered: the system's italic face of the family when there is
  // one, else the regular face slanted when drawn.
  FontId italic = inter(FontWeight::Normal, FontStyle::Italic);
  EXPECT_NE(italic, regular);
  EXPECT_EQ(ts->family_of(italic), "Inter");
  FontId mono_italic = ts->resolve_font({"JetBrainsMono Nerd Font", FontWeight::Normal, FontStyle::Italic});
  EXPECT_NE(mono_italic, mono);
  EXPECT_EQ(ts->family_of(mono_italic), "JetBrains Mono");

  auto junk = std::make_shared<const std::vector<uint8_t>>(100, 7);
  auto r = ts->add_fonts({font_file(test::kInterBold), junk});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("font 2: not a font file", 0), 0u) << r.error().message;
}

// A font collection made of two font files: its header, then each file with its table offsets
// moved to count from the start of the collection.
std::vector<uint8_t> collection(std::vector<std::vector<uint8_t>> files) {
  auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + size_t(k)] = uint8_t(x >> (24 - 8 * k));
  };
  auto get32 = [](const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
  };
  std::vector<uint8_t> out(12 + 4 * files.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, uint32_t(files.size()));
  for (size_t f = 0; f < files.size(); ++f) {
    while (out.size() % 4) out.push_back(0);
    auto base = uint32_t(out.size());
    put32(out, 12 + 4 * f, base);
    std::vector<uint8_t>& file = files[f];
    size_t tables = size_t(file[4]) << 8 | file[5];
    for (size_t t = 0; t < tables; ++t) put32(file, 12 + 16 * t + 8, get32(file, 12 + 16 * t + 8) + base);
    out.insert(out.end(), file.begin(), file.end());
  }
  return out;
}

TEST_F(TextSystemTest, EveryFaceOfACollectionIsRegistered) {
  FreeTypeTextSystem own;
  auto ttc = std::make_shared<const std::vector<uint8_t>>(
      collection({test::read_file(test::kInterBold), test::read_file(test::kMonoRegular)}));
  // Both faces answer to the alias (the system has these families too, so their own names would
  // not tell); the weight picks between them.
  ASSERT_TRUE(own.add_fonts_as({ttc}, "Bundle"));
  EXPECT_EQ(own.family_of(own.resolve_font({"Bundle", FontWeight::Bold})), "Inter");
  EXPECT_EQ(own.family_of(own.resolve_font({"Bundle"})), "JetBrains Mono");
}

TEST_F(TextSystemTest, FontconfigFindsUnregisteredFamilies) {
  FontId dejavu = ts->resolve_font({"DejaVu Sans Mono"});
  EXPECT_EQ(ts->family_of(dejavu), "DejaVu Sans Mono");
  // An unknown family still gets a face rather than nothing.
  FontId unknown = ts->resolve_font({"No Such Family 123"});
  EXPECT_FALSE(ts->family_of(unknown).empty());
}

TEST_F(TextSystemTest, MetricsAndAdvance) {
  FontId f = inter();
  FontMetrics m = ts->metrics(f);
  EXPECT_NEAR(m.ascent, 0.97f, 0.1f);
  EXPECT_NEAR(m.descent, 0.24f, 0.1f);
  EXPECT_GT(m.underline_thickness, 0);
  auto a = ts->advance(f, px(20), 'm');
  ASSERT_TRUE(a);
  EXPECT_NEAR(ts->advance(f, px(40), 'm')->value, 2 * a->value, 1e-3);
  EXPECT_FALSE(ts->advance(f, px(20), 0x1F600).has_value());
}

TEST_F(TextSystemTest, ByteAndUtf16IndexMapping) {
  // "a", an emoji (4 bytes, 2 UTF-16 units), "é" (2 bytes), "b".
  std::string text = "a\xF0\x9F\x98\x80\xC3\xA9" "b";
  auto line = shape(text, inter());
  ASSERT_EQ(line->text.size(), 8u);
  EXPECT_FLOAT_EQ(line->x_for_index(0).value, 0);
  float xs[] = {line->x_for_index(1).value, line->x_for_index(5).value, line->x_for_index(7).value,
                line->x_for_index(8).value};
  EXPECT_LT(0, xs[0]);
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  EXPECT_LT(xs[2], xs[3]);
  EXPECT_FLOAT_EQ(xs[3], line->width.value);
  EXPECT_FLOAT_EQ(line->x_for_utf16_index(3).value, xs[1]);  // after the surrogate pair
  EXPECT_EQ(line->index_for_x(px((xs[0] + xs[1]) / 2)), 1u);
  EXPECT_EQ(line->closest_index_for_x(px(xs[1] - 0.5f)), 5u);
  EXPECT_EQ(line->closest_utf16_index_for_x(px(xs[1] - 0.5f)), 3u);
  EXPECT_FALSE(line->index_for_x(px(-1)).has_value());
  EXPECT_EQ(line->closest_index_for_x(px(1e6f)), 8u);
  // The emoji came from a colour fallback face, drawn as a polychrome glyph.
  ASSERT_EQ(line->runs.size(), 3u);
  EXPECT_FALSE(line->runs[0].glyphs[0].is_emoji);
  EXPECT_TRUE(line->runs[1].glyphs[0].is_emoji);
  EXPECT_TRUE(ts->is_color(line->runs[1].font));
  EXPECT_EQ(line->runs[2].font, line->runs[0].font);
}

TEST_F(TextSystemTest, EmojiPresentationAndJoinedSequencesStayInTheColourFace) {
  // A heart with VS16, then a family joined by ZWJs: each one colour cluster.
  std::string text = "x\xE2\x9D\xA4\xEF\xB8\x8F" "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  auto line = shape(text, inter());
  ASSERT_EQ(line->runs.size(), 2u);
  EXPECT_TRUE(ts->is_color(line->runs[1].font));
  EXPECT_EQ(line->runs[1].glyphs.front().index, 1u);
}

TEST_F(TextSystemTest, ControlCharactersDrawNothingAndAdvanceLikeASpace) {
  auto tab = shape("a\tb", inter());
  auto space = shape("a b", inter());
  EXPECT_FLOAT_EQ(tab->width.value, space->width.value);
  ASSERT_EQ(tab->runs[0].glyphs.size(), 3u);
  EXPECT_EQ(tab->runs[0].glyphs[1].id, space->runs[0].glyphs[1].id);
  for (size_t i = 0; i <= 3; ++i) EXPECT_FLOAT_EQ(tab->x_for_index(i).value, space->x_for_index(i).value);
}

TEST_F(TextSystemTest, ForcedAdvancePlacesEveryClusterOnTheGrid) {
  FontId mono = ts->resolve_font({"JetBrainsMono Nerd Font"});
  // A combining acute accent stays in its base's cell.
  std::string text = "ae\xCC\x81" "b ";
  auto line = shape(text, mono, 14, px(9.5f));
  EXPECT_FLOAT_EQ(line->width.value, 4 * 9.5f);
  EXPECT_FLOAT_EQ(line->x_for_index(1).value, 9.5f);
  EXPECT_FLOAT_EQ(line->x_for_index(4).value, 19.0f);
  EXPECT_FLOAT_EQ(line->x_for_index(5).value, 28.5f);

  // A mark the font positions from the pen after its base (q has no precomposed form) keeps
  // that place relative to the base: it is drawn over its own cell, not the one before.
  auto offsets_in_cluster = [&](std::optional<Pixels> forced) {
    std::string marked = "aq\xCC\x81" "b";
    auto l = shape(marked, mono, 14, forced);
    std::vector<float> out;
    std::optional<float> base;
    for (const auto& run : l->runs)
      for (const auto& g : run.glyphs)
        if (g.index == 1) {
          if (!base) base = g.position.x.value;
          out.push_back(g.position.x.value - *base);
        }
    return out;
  };
  auto natural = offsets_in_cluster(std::nullopt);
  auto grid = offsets_in_cluster(px(12));
  ASSERT_EQ(natural.size(), 2u);
  ASSERT_EQ(grid.size(), natural.size());
  for (size_t i = 0; i < grid.size(); ++i) EXPECT_NEAR(grid[i], natural[i], 0.01f) << i;

  // Characters the shaper merges (Inter's "->" arrow ligature) still take a cell each.
  auto lig = shape("a->b", inter(), 14, px(10));
  EXPECT_FLOAT_EQ(lig->width.value, 40);
  EXPECT_FLOAT_EQ(lig->x_for_index(3).value, 30);
  // A skin-tone modifier that a grid gave cells of its own (after the emoji's spacer) keeps them.
  auto toned = shape("\xF0\x9F\x91\x8D \xF0\x9F\x8F\xBB x", mono, 14, px(10));
  EXPECT_FLOAT_EQ(toned->x_for_index(10).value, 40);

  // Every row of a grid has the metrics of its own font, also where a fallback face with taller
  // ones draws some of its characters (Inter lacks these symbols).
  auto plain = shape("ab", inter(), 10, px(10));
  auto symbols = shape("a\xE2\x88\x80\xE2\x9C\x93\xE2\x96\x88", inter(), 10, px(10));
  ASSERT_GT(symbols->runs.size(), 1u);
  EXPECT_FLOAT_EQ(symbols->ascent.value, plain->ascent.value);
  EXPECT_FLOAT_EQ(symbols->descent.value, plain->descent.value);
}

TEST_F(TextSystemTest, WrapsAtLineBreakOpportunities) {
  std::string text = "The quick brown fox jumps over the lazy dog";
  auto line = shape(text, inter());
  auto wraps = ts->wrap_line(*line, px(120));
  ASSERT_GE(wraps.size(), 2u);
  size_t prev = 0;
  float prev_x = 0;
  for (const auto& w : wraps) {
    EXPECT_GT(w.index, prev);
    EXPECT_EQ(text[w.index - 1], ' ');  // breaks after spaces, never inside words
    EXPECT_FLOAT_EQ(w.x.value, line->x_for_index(w.index).value);
    // The row before the break, without its trailing space, fits.
    EXPECT_LE(line->x_for_index(w.index - 1).value - prev_x, 120.0f);
    prev = w.index;
    prev_x = w.x.value;
  }
  EXPECT_LE(line->width.value - prev_x, 120.0f);
  EXPECT_TRUE(ts->wrap_line(*line, px(10000)).empty());
  EXPECT_EQ(ts->wrap_line(*line, px(120)), wraps);  // served from the line's wrap cache

  // A word wider than the row is cut between characters.
  auto word = shape("Supercalifragilisticexpialidocious", inter());
  auto cut = ts->wrap_line(*word, px(60));
  EXPECT_GE(cut.size(), 3u);
  float x0 = 0;
  for (const auto& w : cut) {
    EXPECT_LE(w.x.value - x0, 60.0f);
    x0 = w.x.value;
  }
}

// On a grid the wrap points fall on cells: a mark stays with its base, a long word is cut between
// cells, and the same wrap again is the same.
TEST_F(TextSystemTest, ALineOnTheGridWrapsAtItsCells) {
  FontId mono = ts->resolve_font({"JetBrainsMono Nerd Font"});
  std::string text = "aq\xCC\x81 bbbb ccccccccccccccc";  // 23 cells, q and its accent in one
  auto line = shape(text, mono, 14, px(10));
  ASSERT_FLOAT_EQ(line->width.value, 230);
  auto wraps = ts->wrap_line(*line, px(60));
  ASSERT_EQ(wraps.size(), 4u);
  EXPECT_EQ(wraps[0].index, 5u);  // after "aq\u0301 ": three cells
  EXPECT_FLOAT_EQ(wraps[0].x.value, 30);
  EXPECT_EQ(wraps[1].index, 10u);
  float x0 = 0;
  for (const auto& w : wraps) {
    EXPECT_NE(w.index, 3u) << "not between q and its accent";
    EXPECT_FLOAT_EQ(std::fmod(w.x.value, 10.f), 0) << w.index;
    EXPECT_LE(w.x.value - x0, 60.f);
    x0 = w.x.value;
  }
  EXPECT_EQ(wraps[2].index, 16u);  // the long word cut six cells at a time
  EXPECT_EQ(wraps[3].index, 22u);
  EXPECT_EQ(ts->wrap_line(*line, px(60)), wraps);
}

TEST_F(TextSystemTest, EllipsisAndLineClamp) {
  std::string text = "alpha beta gamma delta epsilon zeta eta theta\nsecond paragraph";
  FontRun run{text.size(), inter()};
  ClampOptions clamp;
  clamp.width = px(100);
  clamp.max_rows = 2;
  ClampedText t = layout_clamped(*ts, text, px(16), std::span(&run, 1), clamp);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_TRUE(t.truncated);
  EXPECT_EQ(t.lines[0].rows(), 2u);
  std::string shown = t.lines[0].layout->text.str();
  EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(shown.substr(0, t.source_end), text.substr(0, t.source_end));
  EXPECT_LE(t.lines[0].layout->width.value - t.lines[0].wraps[0].x.value, 100.0f);

  // No wrapping: each hard line is cut to the width on its own.
  ClampOptions single;
  single.width = px(80);
  single.wrap = false;
  ClampedText s = layout_clamped(*ts, text, px(16), std::span(&run, 1), single);
  ASSERT_EQ(s.lines.size(), 2u);
  for (const auto& l : s.lines) {
    EXPECT_EQ(l.rows(), 1u);
    EXPECT_LE(l.layout->width.value, 80.0f);
    EXPECT_EQ(l.layout->text.view().substr(l.layout->text.size() - 3), "\xE2\x80\xA6");
  }
  // Text that fits is untouched; a clamp of one row with two hard lines cuts after the first.
  ClampOptions wide = single;
  wide.width = px(10000);
  ClampedText u = layout_clamped(*ts, text, px(16), std::span(&run, 1), wide);
  EXPECT_FALSE(u.truncated);
  EXPECT_EQ(u.lines[1].layout->text.view(), "second paragraph");
  wide.max_rows = 1;
  ClampedText one = layout_clamped(*ts, text, px(16), std::span(&run, 1), wide);
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_TRUE(one.truncated);
  EXPECT_EQ(one.source_end, text.find('\n'));
}

TEST_F(TextSystemTest, CacheServesUnchangedLinesWithoutShaping) {
  auto a = shape("cached line", inter());
  uint64_t shaped = ts->shape_count();
  ts->end_frame();
  auto b = shape("cached line", inter());  // from the previous frame
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(ts->shape_count(), shaped);
  shape("cached line", inter(FontWeight::Bold));  // another face is another key
  shape("cached line", inter(), 16, px(8));        // so is a forced advance
  EXPECT_EQ(ts->shape_count(), shaped + 2);
  ts->end_frame();
  ts->end_frame();  // unused for a whole frame: dropped
  auto c = shape("cached line", inter());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(ts->shape_count(), shaped + 3);
}

TEST_F(TextSystemTest, RasterisesCoverageAndColourGlyphsAtSubpixelPositions) {
  auto line = shape("A\xF0\x9F\x98\x80", inter(), 24);
  ASSERT_EQ(line->runs.size(), 2u);
  RenderGlyphParams p{line->runs[0].font, line->runs[0].glyphs[0].id, 24, 1, 0, 0, false};
  GlyphBitmap a;
  ASSERT_TRUE(ts->rasterize_glyph(p, a));
  EXPECT_FALSE(a.color);
  EXPECT_GT(a.size.width, 8);
  EXPECT_EQ(a.bytes.size(), size_t(a.size.width * a.size.height));
  Bounds<int> bounds = ts->glyph_raster_bounds(p);
  EXPECT_EQ(bounds.size, a.size);
  EXPECT_LT(bounds.origin.y, -10);  // above the baseline
  // A subpixel shift changes the coverage; twice the scale doubles the size.
  GlyphBitmap a2, big;
  RenderGlyphParams shifted = p;
  shifted.subpixel_x = 2;
  ASSERT_TRUE(ts->rasterize_glyph(shifted, a2));
  EXPECT_NE(a.bytes, a2.bytes);
  RenderGlyphParams hidpi = p;
  hidpi.scale_factor = 2;
  ASSERT_TRUE(ts->rasterize_glyph(hidpi, big));
  EXPECT_NEAR(big.size.height, 2 * a.size.height, 2);

  GlyphBitmap e;
  RenderGlyphParams ep{line->runs[1].font, line->runs[1].glyphs[0].id, 24, 1, 0, 0, true};
  ASSERT_TRUE(ts->rasterize_glyph(ep, e));
  EXPECT_TRUE(e.color);
  EXPECT_NEAR(float(e.size.width), 24 * 1.2f, 8);
  EXPECT_EQ(e.bytes.size(), size_t(e.size.width * e.size.height * 4));
  // A space has no pixels.
  auto space = shape(" ", inter(), 24);
  GlyphBitmap none;
  EXPECT_FALSE(ts->rasterize_glyph({space->runs[0].font, space->runs[0].glyphs[0].id, 24, 1, 0, 0, false}, none));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST_F(TextSystemTest, WrappedLinesMapOffsetsToRowsAndBack) {
  std::string text = "The quick brown fox jumps over the lazy dog";
  auto line = shape(text, inter());
  WrappedLine w(line, ts->wrap_line(*line, px(120)));
  ASSERT_GE(w.row_count(), 3u);
  const Pixels lh = px(20);
  size_t s1 = w.row_start(1);
  auto p = w.position_for_index(s1, lh);
  EXPECT_FLOAT_EQ(p.x.value, 0);
  EXPECT_FLOAT_EQ(p.y.value, 20);
  EXPECT_EQ(w.closest_index_for_position({px(0.5f), px(25)}, lh), s1);
  EXPECT_EQ(w.index_for_position({px(1), px(25)}, lh), s1);
  EXPECT_FALSE(w.index_for_position({px(500), px(25)}, lh).has_value());
  EXPECT_FALSE(w.index_for_position({px(1), px(-1)}, lh).has_value());
  // Far right of a wrapping row: the caret stays on that row, before its break.
  size_t end0 = w.closest_index_for_position({px(1000), px(5)}, lh);
  EXPECT_LT(end0, s1);
  EXPECT_EQ(w.row_for_index(end0), 0u);
  // Below the last row: the last row; the very end is reachable there.
  EXPECT_EQ(w.closest_index_for_position({px(1000), px(1000)}, lh), text.size());
  EXPECT_LE(w.width().value, 120.0f);
  EXPECT_FLOAT_EQ(w.position_for_utf16_index(s1, lh).y.value, 20);

  // A mark is no caret stop: near the right edge of "q\u0301" the caret goes after it.
  std::string marked = "aq\xCC\x81" "b";
  WrappedLine m(shape(marked, ts->resolve_font({"JetBrainsMono Nerd Font"}), 14, px(12)), {});
  EXPECT_EQ(m.closest_index_for_position({px(21), px(5)}, lh), 4u);
  EXPECT_EQ(m.closest_index_for_position({px(14), px(5)}, lh), 1u);

  // Ideographs break between characters.
  std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x92\xE6\x8A\x98\xE3\x82\x8A\xE8\xBF\x94\xE3\x81\x99";
  auto c = shape(cjk, inter());
  auto wraps = ts->wrap_line(*c, px(c->width.value / 2.5f));
  ASSERT_GE(wraps.size(), 2u);
  for (const auto& b : wraps) EXPECT_EQ(b.index % 3, 0u);  // on character boundaries
}

}  // namespace
}  // namespace gui
