// What the grid draws, and that it redraws only what changed.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "harness.h"
#include "../support/ui_fixture.h"
#include "theme/palette.h"
#include "views/terminal/rows.h"

using namespace term_test;

TEST_F(TerminalViewTest, RedrawsOnlyChangedRowsAndNothingWhenIdle) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  settle(w);
  auto shaped = view().rows_shaped();
  auto frames = app_.platform().windows.back()->frames_drawn;
  settle(w);
  EXPECT_EQ(app_.platform().windows.back()->frames_drawn, frames) << "an idle terminal draws no frame";
  EXPECT_EQ(view().rows_shaped(), shaped);
  w.simulate_input("x");
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ x"); }));
  EXPECT_LE(view().rows_shaped() - shaped, 2u) << "one typed key reshapes its row, not the screen";
  EXPECT_GT(view().rows_shaped(), shaped);
}

namespace {
// A page around the terminal that counts its renders.
struct Around {
  gui::Entity<views::TerminalView> view;
  int renders = 0;
  gui::AnyElement render(gui::Window&, gui::Context<Around>&) {
    ++renders;
    return gui::AnyElement(gui::div().size_full().p(gui::px(4)).bg(gui::rgb(0x123456)).child(gui::AnyView(view)));
  }
};
std::vector<std::tuple<float, float, float, float>> glyphs(const gui::Scene& s) {
  std::vector<std::tuple<float, float, float, float>> out;
  for (const auto& g : s.monochrome_sprites()) out.emplace_back(g.bounds.origin.x, g.bounds.origin.y, g.color.r, g.color.g);
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

// Output that changes only the grid redraws the grid alone, showing what a whole frame shows;
// output that changes what surrounds it (reverse video's background) redraws the window.
TEST_F(TerminalViewTest, OutputRepaintsTheGridAloneUnlessItChangesWhatSurroundsIt) {
  pane_ = "OutputRepaintsTheGridAlone";
  key_ = "panes/" + pane_;
  view_ = views::TerminalView::create(app_, [api = *api_, pane = pane_](std::uint16_t c, std::uint16_t r) {
    return api.pane_shell_target(pane, c, r);
  });
  auto around = app_.app().new_entity<Around>([&](auto&) { return Around{view_, 0}; });
  gui::WindowOptions o;
  o.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(400), gui::px(150)}};
  auto w = app_.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(around); }, o);
  w.window().focus(view().focus_handle());
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  settle(w);
  const int renders = around.read(app_.app()).renders;
  const auto before = glyphs(w.scene());
  const auto caret = app_.platform().windows.back()->ime_position;
  ASSERT_TRUE(caret);
  output("abc");
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ abc"); }));
  settle(w);
  EXPECT_EQ(around.read(app_.app()).renders, renders) << "the page around the grid is not rendered for its output";
  const auto moved = app_.platform().windows.back()->ime_position;
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->origin.x.value - caret->origin.x.value, 3 * moved->size.width.value, 0.5f)
      << "the input method's window follows the caret three cells on";
  const auto alone = glyphs(w.scene());
  EXPECT_EQ(alone.size(), before.size() + 3) << "the three characters are drawn";
  w.window().refresh();
  w.draw();
  EXPECT_EQ(glyphs(w.scene()), alone) << "what a whole frame draws";

  const int whole = around.read(app_.app()).renders;
  output("\x1b[?5h");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().has_mode(term::kReverseVideo); }));
  settle(w);
  EXPECT_GT(around.read(app_.app()).renders, whole);
  EXPECT_TRUE(w.scene().has_quad_with_background(gui::Hsla::from_rgba(theme::palette().terminal_foreground)))
      << "the background around the cells turns";
}

TEST_F(TerminalViewTest, ASynchronizedUpdateThatNeverEndsIsShownAfterATimeOut) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[?2026hframe");
  settle(w);
  EXPECT_FALSE(shows("frame"));
  app_.advance_clock(std::chrono::milliseconds(150));
  ASSERT_TRUE(wait_for(w, [&] { return shows("frame"); }));

  // A stream that ends inside one shows what it held, then the end line.
  output("\x1b[?2026hlast words");
  settle(w);
  hub_close(1000, "bye");
  ASSERT_TRUE(wait_for(w, [&] { return shows("bye \xc2\xb7"); }));
  EXPECT_TRUE(shows("last words"));
}

TEST_F(TerminalViewTest, DrawsCellBackgroundsSelectionAndTheCursor) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[41mRED\x1b[0m");
  ASSERT_TRUE(wait_for(w, [&] { return shows("RED"); }));
  settle(w, 30ms);
  const auto& pal = theme::palette();
  const auto& scene = w.scene();
  EXPECT_TRUE(scene.has_quad_with_background(gui::Hsla::from_rgba(pal.terminal_ansi[1])));
  EXPECT_TRUE(scene.has_quad_with_background(gui::Hsla::from_rgba(pal.terminal_cursor))) << "focused block cursor";
  w.window().blur();
  settle(w, 30ms);
  EXPECT_FALSE(w.scene().has_quad_with_background(gui::Hsla::from_rgba(pal.terminal_cursor)))
      << "an unfocused view shows an outline cursor";
  // The outline is one pixel at any zoom.
  views_test::ZoomScope zoom(150);
  w.window().refresh();
  settle(w, 30ms);
  const gui::Rgba cursor = pal.terminal_cursor;
  std::optional<float> outline;
  for (const auto& quad : w.scene().quads())
    if (quad.border_widths.top > 0 && std::abs(quad.border_colors.top.r - cursor.r) < 0.01f &&
        std::abs(quad.border_colors.top.g - cursor.g) < 0.01f && std::abs(quad.border_colors.top.b - cursor.b) < 0.01f)
      outline = quad.border_widths.top;
  ASSERT_TRUE(outline);
  EXPECT_FLOAT_EQ(*outline, w.window().scale_factor());
}

// The program picks the cursor's shape: a bar two pixels wide at the cell's left, a line two
// pixels high along its bottom; on a wide character's right half it stands on the character's first cell.
TEST_F(TerminalViewTest, CursorShapesAndTheCursorOnAWideCharacter) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  const gui::Rgba cursor = theme::palette().terminal_cursor;
  auto cursor_box = [&]() -> std::optional<gui::DeviceBounds> {
    settle(w, 30ms);
    for (const auto& q : w.scene().quads()) {
      const gui::Rgba c = q.background.solid;
      if (q.background.kind == gui::Background::Kind::Solid && std::abs(c.r - cursor.r) < 0.01f &&
          std::abs(c.g - cursor.g) < 0.01f && std::abs(c.b - cursor.b) < 0.01f && c.a > 0.5f)
        return q.bounds;
    }
    return std::nullopt;
  };
  const float s = w.window().scale_factor();
  const auto& g = view().geometry();
  const float cell_w = g.cell_width * s, line_h = g.line_height * s;
  auto block = cursor_box();
  ASSERT_TRUE(block);
  EXPECT_NEAR(block->size.width, cell_w, 0.5f);

  output("\x1b[6 q");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().cursor_shape() == term::CursorShape::Beam; }));
  auto beam = cursor_box();
  ASSERT_TRUE(beam);
  EXPECT_NEAR(beam->size.width, 2 * s, 0.01f);
  EXPECT_NEAR(beam->size.height, line_h, 0.5f);
  EXPECT_NEAR(beam->origin.x, block->origin.x, 0.01f);

  output("\x1b[4 q");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().cursor_shape() == term::CursorShape::Underline; }));
  auto under = cursor_box();
  ASSERT_TRUE(under);
  EXPECT_NEAR(under->size.height, 2 * s, 0.01f);
  EXPECT_NEAR(under->size.width, cell_w, 0.5f);
  EXPECT_NEAR(under->origin.y + under->size.height, block->origin.y + block->size.height, 0.5f);

  // A wide character, then the cursor back onto its right half.
  output("\x1b[2 q\xe5\xad\x97\x1b[D");
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().cursor_shape() == term::CursorShape::Block && shows("\xe5\xad\x97"); }));
  auto wide = cursor_box();
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->origin.x, block->origin.x, 0.5f) << "the cursor stands where the character starts";
  EXPECT_NEAR(wide->size.width, cell_w, 0.5f);
}

// Blank cells after a row's text still take what colours them: a selection over them, or a default
// background a program set.
TEST_F(TerminalViewTest, BlankCellsAtARowsEndTakeTheSelectionAndASetBackground) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("ab\r\n\r\ncd");
  ASSERT_TRUE(wait_for(w, [&] { return shows("cd"); }));
  settle(w, 30ms);
  const auto& g = view().geometry();
  const float scale = w.window().scale_factor();
  // The widest quad of a colour on a row, in cells.
  auto widest = [&](gui::Rgba colour, std::size_t row) {
    const float top = (g.origin.y.value + g.line_height * static_cast<float>(row)) * scale;
    float most = 0;
    for (const auto& quad : w.scene().quads()) {
      const gui::Rgba c = quad.background.solid;
      if (quad.background.kind == gui::Background::Kind::Solid && std::fabs(c.r - colour.r) < 0.002f &&
          std::fabs(c.g - colour.g) < 0.002f && std::fabs(c.b - colour.b) < 0.002f &&
          std::fabs(quad.bounds.origin.y - top) < 0.5f)
        most = std::max(most, quad.bounds.size.width / (g.cell_width * scale));
    }
    return most;
  };
  const std::size_t cols = view().emulator().columns();
  // A selection from the empty row's second cell into the next row: the rest of the empty row.
  const std::size_t empty = static_cast<std::size_t>(view().emulator().cursor().line) - 1;
  auto cell = [&](float col, std::size_t row) {
    return gui::Point<gui::Pixels>{g.origin.x + gui::px(g.cell_width * col), g.origin.y + gui::px(g.line_height * (row + 0.5f))};
  };
  w.simulate_mouse_down(cell(1.25f, empty), gui::MouseButton::Left);
  w.simulate_mouse_move(cell(1.25f, empty + 1), gui::MouseButton::Left);
  w.simulate_mouse_up(cell(1.25f, empty + 1), gui::MouseButton::Left);
  settle(w, 30ms);
  ASSERT_TRUE(view().emulator().selection_range().has_value());
  EXPECT_GE(widest(theme::palette().terminal_selection_background, empty), cols - 1.5f);
  // A default background set by the program: the blank cells of every row.
  output("\x1b]11;rgb:12/34/56\x1b\\");
  settle(w, 30ms);
  EXPECT_GE(widest({0x12 / 255.f, 0x34 / 255.f, 0x56 / 255.f, 1}, empty + 2), cols - 0.5f);
}

// DECSCNM turns the whole screen to reverse video: the default colours change places, the
// pane's background included; colours a program set stay.
TEST_F(TerminalViewTest, ReverseVideoSwapsTheDefaultColours) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  const auto& pal = theme::palette();
  const auto fg = gui::Hsla::from_rgba(pal.terminal_foreground);
  const gui::Rgba fg8 = pal.terminal_foreground, bg8 = pal.terminal_background;
  output("\x1b[41mRED\x1b[0m");
  ASSERT_TRUE(wait_for(w, [&] { return shows("RED"); }));
  settle(w, 30ms);
  ASSERT_FALSE(w.scene().has_quad_with_background(fg));
  auto glyph_colours = [&] {
    std::set<std::tuple<float, float, float>> out;
    for (const auto& s : w.scene().monochrome_sprites()) out.insert({s.color.r, s.color.g, s.color.b});
    return out;
  };
  EXPECT_TRUE(glyph_colours().count({fg8.r, fg8.g, fg8.b}));
  output("\x1b[?5h");
  ASSERT_TRUE(wait_for(w, [&] { return w.scene().has_quad_with_background(fg); }));
  EXPECT_TRUE(w.scene().has_quad_with_background(gui::Hsla::from_rgba(pal.terminal_ansi[1])));
  EXPECT_TRUE(glyph_colours().count({bg8.r, bg8.g, bg8.b})) << "the prompt is drawn in the background colour";
  EXPECT_FALSE(glyph_colours().count({fg8.r, fg8.g, fg8.b}));
  output("\x1b[?5l");
  ASSERT_TRUE(wait_for(w, [&] { return !w.scene().has_quad_with_background(fg); }));
}

// Every underline kind a program asks for (single, double, curly, dotted, dashed) is one straight line.
TEST_F(TerminalViewTest, EveryUnderlineKindDrawsAsOneStraightLine) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[4:3mCURLY\x1b[0m \x1b[4:2mDOUBLE\x1b[0m \x1b[4:4mDOT\x1b[0m");
  ASSERT_TRUE(wait_for(w, [&] { return shows("DOT"); }));
  settle(w, 30ms);
  const auto& lines = w.scene().underlines();
  ASSERT_FALSE(lines.empty());
  for (const auto& u : lines) EXPECT_FALSE(u.wavy);
}

TEST(TerminalColors, CellColourTable) {
  std::array<gui::Rgba, 22> pal{};
  for (int i = 0; i < 22; ++i) pal[i] = {i / 100.f, 0, 0, 1};
  std::array<std::optional<term::Rgb>, term::kColorCount> ov{};
  auto rgb8 = [](gui::Rgba c) {
    return std::array<int, 3>{int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
  };
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(16), pal, ov)), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(21), pal, ov)), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(196), pal, ov)), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(231), pal, ov)), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(232), pal, ov)), (std::array<int, 3>{8, 8, 8}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(255), pal, ov)), (std::array<int, 3>{238, 238, 238}));
  EXPECT_EQ(views::cell_color(term::Color::named(term::kRed), pal, ov), pal[1]);
  EXPECT_EQ(views::cell_color(term::Color::named(term::kForeground), pal, ov), pal[16]);
  ov[1] = term::Rgb{1, 2, 3};
  ov[200] = term::Rgb{4, 5, 6};
  EXPECT_EQ(rgb8(views::cell_color(term::Color::named(term::kRed), pal, ov)), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::indexed(200), pal, ov)), (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(rgb8(views::cell_color(term::Color::rgb(9, 9, 9), pal, ov)), (std::array<int, 3>{9, 9, 9}));
  auto dim = views::cell_color(term::Color::named(term::kDimRed), pal, ov);
  EXPECT_FLOAT_EQ(dim.r, 0.66f * pal[1].r + 0.34f * pal[17].r);
}

// The screen as the glyphs in the scene show it: each glyph's character at the cell its box starts in.
std::vector<std::string> drawn_rows(gui::TestWindow& w, const views::TerminalView& v) {
  const auto& g = v.geometry();
  std::vector<std::string> rows(v.emulator().screen_lines(), std::string(v.emulator().columns(), ' '));
  const float scale = w.window().scale_factor();
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* glyph = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!glyph || glyph->glyph > 0x7f) continue;
    const float x = s.bounds.origin.x / scale - g.origin.x.value;
    const float y = (s.bounds.origin.y + s.bounds.size.height / 2) / scale - g.origin.y.value;
    const long col = std::lround(x / g.cell_width), row = static_cast<long>(std::floor(y / g.line_height));
    if (row < 0 || row >= static_cast<long>(rows.size()) || col < 0 || col >= static_cast<long>(rows[row].size())) continue;
    rows[row][col] = static_cast<char>(glyph->glyph);
  }
  return rows;
}

TEST_F(TerminalViewTest, OutputThatScrollsShapesOnlyItsNewLineAndDrawsEveryGlyphInItsCell) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  const std::size_t lines = view().emulator().screen_lines();
  std::string out;
  // Words far apart (separate stretches of ink), runs of colour and a gap of three blanks.
  for (std::size_t i = 0; i <= lines; ++i)
    out += "\r\nrow" + std::to_string(i) + "               \x1b[31mfar\x1b[0m   x" + std::to_string(i % 3);
  output(out);
  ASSERT_TRUE(wait_for(w, [&] { return shows("row" + std::to_string(lines) + " "); }));
  settle(w, 30ms);
  const auto shaped = view().rows_shaped();
  output("\r\nnext  one");
  ASSERT_TRUE(wait_for(w, [&] { return shows("next  one"); }));
  settle(w, 30ms);
  EXPECT_LE(view().rows_shaped() - shaped, 2u) << "the rows that moved up are not shaped again";
  EXPECT_GT(view().rows_reused(), 0u);

  auto check_drawn = [&](const char* when) {
    auto drawn = drawn_rows(w, view());
    for (std::size_t r = 0; r < lines; ++r) EXPECT_EQ(drawn[r], row_text(r).substr(0, drawn[r].size())) << when << ", row " << r;
  };
  check_drawn("after output");

  // Scrolling back moves the rows down: only those coming into view are shaped.
  const auto before = view().rows_shaped();
  w.simulate_scroll("terminal", gui::ScrollDelta::of_lines(0, 1));
  ASSERT_TRUE(wait_for(w, [&] { return view().emulator().display_offset() > 0; }));
  settle(w, 30ms);
  EXPECT_LE(view().rows_shaped() - before, view().emulator().display_offset());
  check_drawn("scrolled back");
}

// A double-width line draws each character over two cells at the font's own height, in the middle
// of them; the double-height halves draw their glyphs twice as tall.
TEST_F(TerminalViewTest, DoubleSizeLinesDrawTheirGlyphsTwiceAsLarge) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\r\n\x1b#6ab\r\nab\r\n\x1b#3HH\r\n\x1b#4HH\r\n\x1b#6HH\r\nHH");
  ASSERT_TRUE(wait_for(w, [&] { return shows("HH"); }));
  settle(w, 30ms);
  // Rows counted up from the cursor's: the plain "HH", the double-width "HH", the two halves, the
  // plain "ab", the double-width "ab".
  const long plain = view().emulator().cursor().line + static_cast<long>(view().emulator().display_offset());
  ASSERT_GE(plain, 5);
  auto drawn = drawn_rows(w, view());
  EXPECT_EQ(drawn[plain - 5].substr(0, 4), "a b ");
  EXPECT_EQ(drawn[plain - 4].substr(0, 4), "ab  ");

  // The tallest 'H' by the row its box starts in: both halves' start in the top half's row (the
  // bottom half's glyphs are shifted up and masked to their row), twice as tall as plain ones.
  const auto& g = view().geometry();
  const float scale = w.window().scale_factor();
  std::map<long, float> tallest, leftmost_centre;
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* glyph = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!glyph || glyph->glyph != 'H') continue;
    const long top_row = static_cast<long>(std::floor((s.bounds.origin.y / scale - g.origin.y.value) / g.line_height));
    tallest[top_row] = std::max(tallest[top_row], s.bounds.size.height / scale);
    const float centre = (s.bounds.origin.x + s.bounds.size.width / 2) / scale - g.origin.x.value;
    if (!leftmost_centre.count(top_row) || centre < leftmost_centre[top_row]) leftmost_centre[top_row] = centre;
  }
  ASSERT_TRUE(tallest.count(plain)) << "the plain row's glyphs";
  ASSERT_TRUE(tallest.count(plain - 1)) << "the double-width row's glyphs";
  EXPECT_NEAR(tallest[plain - 1], tallest[plain], 1) << "a double-width line is not taller";
  EXPECT_NEAR(leftmost_centre[plain - 1], g.cell_width, g.cell_width / 4) << "in the middle of its two cells";
  EXPECT_NEAR(tallest[plain - 3], 2 * tallest[plain], 2);
  EXPECT_FALSE(tallest.count(plain - 2));
}
