// Styled lines on the test platform's text system (every character 5 px wide at 10 px, ascent 8,
// descent 2): faces per run, a forced advance, wrapping, and what painting puts in the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gui/element.h"
#include "gui/test_platform.h"
#include "gui/text/styled_line.h"
#include "gui/window.h"

namespace gui {
namespace {

struct Canvas {
  std::function<void(Window&, App&)> paint;
  AnyElement render(Window&, Context<Canvas>&) {
    return AnyElement(canvas({}, [this](Bounds<Pixels>, Window& w, App& cx) { paint(w, cx); }).size_full());
  }
};

// Paints with `paint` in a window of the test app and returns the scene.
Scene paint_scene(std::function<void(Window&, App&)> paint) {
  TestApp t;
  auto view = t.app().new_entity<Canvas>([&](auto&) { return Canvas{std::move(paint)}; });
  auto w = t.open_window([&](Window&, App&) { return AnyView(view); });
  return w.scene();
}

const Hsla kRed = rgb(0xff0000), kGreen = rgb(0x00ff00), kBlue = rgb(0x0000ff);

std::vector<StyledRun> hello_world_runs() {
  StyledRun hello{5, Font{"Inter", FontWeight::Bold}, kRed, kBlue, UnderlineStyle{px(1), std::nullopt, false}, std::nullopt};
  StyledRun world{6, Font{"Inter"}, kGreen, std::nullopt, std::nullopt, UnderlineStyle{px(1), std::nullopt, false}};
  return {hello, world};
}

TEST(StyledLine, ResolvesFacesPerRunAndForcesTheAdvance) {
  TestApp t;
  TextSystem& ts = t.app().text_system();
  auto line = StyledLine::shape(ts, SharedString("hello world"), px(10), hello_world_runs(), px(7));
  ASSERT_TRUE(line.layout());
  ASSERT_EQ(line.layout()->runs.size(), 2u);  // bold and regular are two faces
  EXPECT_NE(line.layout()->runs[0].font, line.layout()->runs[1].font);
  EXPECT_FLOAT_EQ(line.layout()->width.value, 77);
  EXPECT_FLOAT_EQ(line.wrapped().position_for_index(6, px(20)).x.value, 42);
  EXPECT_EQ(line.row_count(), 1u);
  // A run list longer than the text is cut to it; a shorter one's last run reaches the end.
  auto cut = StyledLine::shape(ts, SharedString("hi"), px(10), hello_world_runs());
  ASSERT_EQ(cut.runs().size(), 1u);
  EXPECT_EQ(cut.runs()[0].len, 2u);
  auto extended = StyledLine::shape(ts, SharedString("hello world!!"), px(10), hello_world_runs());
  EXPECT_EQ(extended.runs().back().len, 8u);
}

TEST(StyledLine, PaintsRunsRowByRowWithBackgroundsAndDecorations) {
  std::size_t second_row = 0;
  Scene scene = paint_scene([&](Window& w, App& cx) {
    auto line = StyledLine::shape(cx.text_system(), SharedString("hello world"), px(10), hello_world_runs(), {},
                                  px(32));
    ASSERT_EQ(line.row_count(), 2u);
    second_row = line.wrapped().row_start(1);
    line.paint_backgrounds(w, {px(10), px(100)}, px(20));
    line.paint(w, {px(10), px(100)}, px(20));
  });
  ASSERT_GT(second_row, 0u);

  // The background covers "hello" in the first row, one line height tall.
  ASSERT_EQ(scene.quads().size(), 1u);
  const Quad& bg = scene.quads().front();
  EXPECT_FLOAT_EQ(bg.bounds.origin.x, 10);
  EXPECT_FLOAT_EQ(bg.bounds.origin.y, 100);
  EXPECT_FLOAT_EQ(bg.bounds.size.width, 25);
  EXPECT_FLOAT_EQ(bg.bounds.size.height, 20);

  // Glyphs in their run's colour; the second row starts at the left edge, one line lower.
  std::vector<const MonochromeSprite*> red, green;
  for (const auto& s : scene.monochrome_sprites())
    (s.color.r > 0.5f ? red : green).push_back(&s);
  ASSERT_EQ(red.size(), 5u);
  EXPECT_FLOAT_EQ(red.front()->bounds.origin.x, 10);
  ASSERT_FALSE(green.empty());
  auto lowest = *std::max_element(green.begin(), green.end(), [](auto* a, auto* b) {
    return a->bounds.origin.y < b->bounds.origin.y || (a->bounds.origin.y == b->bounds.origin.y && a->bounds.origin.x > b->bounds.origin.x);
  });
  EXPECT_FLOAT_EQ(lowest->bounds.origin.x, 10);  // the first glyph of the second row
  EXPECT_FLOAT_EQ(lowest->bounds.origin.y - red.front()->bounds.origin.y, 20);

  // Underline under "hello" (1 px below the baseline, which sits centred in the row), a
  // strikethrough through the second row's "world".
  ASSERT_EQ(scene.underlines().size(), 3u);  // "hello", the space ending row one, "world"
  auto in_row = [&](float top) {
    const Underline* found = nullptr;
    for (const auto& u : scene.underlines())
      if (u.bounds.origin.y >= top && u.bounds.origin.y < top + 20 && (!found || u.bounds.origin.x < found->bounds.origin.x))
        found = &u;
    return found;
  };
  ASSERT_TRUE(in_row(100) && in_row(120));
  const Underline& under = *in_row(100);
  EXPECT_FLOAT_EQ(under.bounds.origin.x, 10);
  EXPECT_FLOAT_EQ(under.bounds.size.width, 25);
  EXPECT_FLOAT_EQ(under.bounds.origin.y, 100 + 5 + 8 + 1);
  const Underline& strike = *in_row(120);
  EXPECT_FLOAT_EQ(strike.bounds.origin.x, 10);
  EXPECT_FLOAT_EQ(strike.bounds.origin.y, 120 + 5 + 8 - 3 - 0.5f);
  EXPECT_FLOAT_EQ(strike.bounds.size.width, 5.0f * float(11 - second_row));
}

// A line's colours in one pass, whatever order its glyphs come in: right-to-left text lists its
// glyphs from the last byte to the first. Bytes in no colour's stretch are not painted.
TEST(StyledLine, ColoursOfALineInOnePassFollowTheBytesInAnyGlyphOrder) {
  std::vector<std::pair<float, Rgba>> drawn;
  Scene scene = paint_scene([&](Window& w, App& cx) {
    FontRun run{6, cx.text_system().resolve_font(Font{})};
    LineLayout line = *cx.text_system().shape_line(SharedString("abcdef"), px(10), std::span<const FontRun>(&run, 1));
    auto& glyphs = line.runs.front().glyphs;
    ASSERT_EQ(glyphs.size(), 6u);
    std::reverse(glyphs.begin(), glyphs.end());
    for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i].position.x = px(5.0f * float(i));
    const Window::LineColor colors[] = {{0, 2, kRed}, {2, 4, kGreen}, {5, 6, kBlue}};
    w.paint_line_colors({px(10), px(10)}, line, colors);
  });
  for (const auto& s : scene.monochrome_sprites()) drawn.emplace_back(s.bounds.origin.x, s.color);
  std::sort(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.first < b.first; });
  const std::vector<Rgba> want = {kBlue.to_rgba(), kGreen.to_rgba(), kGreen.to_rgba(), kRed.to_rgba(), kRed.to_rgba()};
  ASSERT_EQ(drawn.size(), want.size()) << "byte 4 is in no stretch";
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(drawn[i].second, want[i]) << i;
  EXPECT_FLOAT_EQ(drawn[0].first, 10);  // byte 5, drawn first from the left
}

}  // namespace
}  // namespace gui
