#pragma once
// The terminal grid's drawing: each viewport row's text shaped once on the cell grid with its
// background rectangles, kept across frames and rebuilt only for rows the core reports changed
// (or when what colours them changed: palette, selection, hover, font, scroll position).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/text/styled_line.h"
#include "term/terminal.h"

namespace theme {
struct ThemePalette;
}

namespace views {

struct GridGeometry {
  gui::Point<gui::Pixels> origin;
  float cell_width = 8, line_height = 18;
};

struct HoverRange {
  bool present = false;
  std::size_t row = 0, first = 0, end = 0;
  bool operator==(const HoverRange&) const = default;
};


struct BackgroundRect {
  std::size_t first = 0, end = 0;
  gui::Hsla color;
};

// One style run of a segment's text, as it was shaped.
struct SegmentRun {
  std::size_t len = 0;
  gui::Rgba color;
  bool bold = false, italic = false, underline = false, strike = false;
};

// A stretch of a row with ink, shaped on its own from column `first`: blank stretches between
// them cost no glyph lookups when painted. What it was shaped from is kept, so that a rebuilt row
// takes the stretches that did not change as they were (a typed key reshapes only its word).
struct RowSegment {
  std::size_t first = 0;
  gui::StyledLine line;
  std::vector<SegmentRun> runs;  // its text is the line's
  // Shaped for a double-size line: twice the cell's width, and for DECDHL's halves twice the height.
  bool doubled = false, tall = false;
};

struct CachedRow {
  bool valid = false;
  // Built without selection or hover colouring: another row with the same cells may reuse it.
  bool plain = false;
  std::vector<RowSegment> segments;
  std::vector<BackgroundRect> backgrounds;
  // What the row was built from, so that a row that only moved (output scrolled it, the viewport
  // scrolled) is not shaped again: its width, the characters up to its last cell that is not a
  // default blank and their colours and flags as runs (for most text a quarter of a copy of the
  // cells), zero-width marks by column.
  struct StyleRun {
    std::uint16_t end = 0, flags = 0;
    term::Color fg, bg;
  };
  std::uint64_t key = 0;
  std::size_t columns = 0;
  std::u32string chars;
  std::vector<StyleRun> styles;
  std::u32string marks;
  // A double-size line is shaped at twice the font on cells twice as wide; its double-height
  // halves are painted twice as tall, each showing its half.
  term::LineSize size = term::LineSize::Normal;
};

// What decides every row's look beyond its cells.
struct RowInputs {
  float font_px = 0, cell_width = 0;
  std::size_t columns = 0, lines = 0, display_offset = 0;
  std::optional<term::SelectionRange> selection;
  HoverRange* hover = nullptr;
  std::array<gui::Rgba, 22> palette{};
  std::array<std::optional<term::Rgb>, term::kColorCount> overrides{};
  float zoom = 1;
};

struct RowCache {
  std::vector<CachedRow> rows;
  // The last measured cell grid, for the same font size, zoom and bounds.
  struct Measured {
    float font_px = -1, zoom = 0;
    gui::Size<gui::Pixels> bounds;
    float cell_width = 0, line_height = 0;
    std::uint16_t cols = 0, rows = 0;
  };
  Measured measured;
  std::size_t rows_reused = 0;  // rows taken from another row of the same cells, over the view's life
  RowInputs last;
  std::optional<HoverRange> last_hover;
  bool all_invalid = true;
  void invalidate() { all_invalid = true; }
};

// Palette block of the terminal: 16 ANSI, foreground, background, cursor, cursor accent,
// selection background, selection foreground.
std::array<gui::Rgba, 22> terminal_palette(const theme::ThemePalette& p);

// A cell colour as RGBA, with the program's overrides.
gui::Rgba cell_color(term::Color c, const std::array<gui::Rgba, 22>& pal,
                     const std::array<std::optional<term::Rgb>, term::kColorCount>& overrides);
gui::Rgba dim_color(gui::Rgba c, const std::array<gui::Rgba, 22>& pal);

// Counts the visible cells that are neither NUL nor a space.
std::size_t count_visible_cells(const term::Terminal& t);

}  // namespace views
