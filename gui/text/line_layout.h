#pragma once
// The result of shaping one line of text: glyphs with positions, grouped by face, plus the
// mappings between byte offsets, UTF-16 offsets and x positions that carets, selections, hit
// tests and input methods need. Layouts are immutable once built and shared between frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/text/font.h"

namespace gui {

struct ShapedGlyph {
  uint32_t id = 0;       // glyph index in its face
  float x = 0;           // pen position of the glyph's origin, from the line's start
  float y = 0;           // vertical offset from the baseline (positive downwards)
  uint32_t index = 0;    // byte offset of the glyph's cluster in the line's text
  bool is_emoji = false; // drawn from a colour face
};

struct ShapedRun {
  FontId font;
  std::vector<ShapedGlyph> glyphs;
};

class LineLayout {
 public:
  std::string text;
  float font_size = 0;
  float width = 0;
  float ascent = 0;   // the largest ascent of the faces used
  float descent = 0;  // the largest descent, positive
  std::vector<ShapedRun> runs;

  size_t len() const { return text.size(); }

  // x of the caret before the byte at `index` (clamped to the text). Inside a cluster of several
  // characters (a ligature) the cluster's width is shared out by bytes.
  float x_for_index(size_t index) const;
  // Byte offset of the cluster under x, or none when x lies before the start or past the end.
  std::optional<size_t> index_for_x(float x) const;
  // Byte offset of the caret stop nearest to x (0 before the start, len() past the end).
  size_t closest_index_for_x(float x) const;
  // The face that draws the byte at `index` (the last run's for the end).
  std::optional<FontId> font_for_index(size_t index) const;

  size_t utf16_len() const;
  float x_for_utf16_index(size_t utf16_index) const;
  size_t closest_utf16_index_for_x(float x) const;

  // Caret stops: (byte offset of a cluster start, x of its left edge), ascending, then (len, width).
  // Filled by the shaper.
  std::vector<std::pair<uint32_t, float>> clusters;
};

// UTF-8 / UTF-16 offset conversions on character boundaries; offsets past the end count as the end,
// an offset inside a character moves back to its start.
size_t utf8_to_utf16_offset(std::string_view text, size_t byte_offset);
size_t utf16_to_utf8_offset(std::string_view text, size_t utf16_offset);
size_t utf16_length(std::string_view text);
// Moves a byte offset back to the start of the character it falls in (clamped to the text).
size_t floor_char_boundary(std::string_view text, size_t byte_offset);
// Decodes the character starting at `i`; invalid bytes decode as U+FFFD of length 1.
char32_t decode_utf8(std::string_view text, size_t i, size_t* length);

// One visual row of a wrapped line: bytes [start, end) of the line's text, drawn shifted left by
// x_offset (the x of `start` in the unwrapped layout).
struct WrapRow {
  size_t start = 0;
  size_t end = 0;
  float x_offset = 0;
  float width = 0;
};

// A hard line (no line feeds) laid out at a wrap width: one layout and its visual rows.
class WrappedLine {
 public:
  std::shared_ptr<const LineLayout> layout;
  std::vector<WrapRow> rows;  // at least one
  std::optional<float> wrap_width;

  size_t len() const { return layout ? layout->len() : 0; }
  size_t row_count() const { return rows.size(); }
  float width() const;  // the widest row
  float height(float line_height) const { return line_height * static_cast<float>(rows.size()); }

  // The row holding the caret before `index`; an index at a row boundary belongs to the later row.
  size_t row_for_index(size_t index) const;
  // Caret position of `index` relative to the line's top-left: x in its row and the row's top.
  struct Point {
    float x = 0;
    float y = 0;
  };
  Point position_for_index(size_t index, float line_height) const;
  // Caret stop nearest to a point relative to the line's top-left.
  size_t closest_index_for_position(Point p, float line_height) const;
  // The cluster under a point, or none when the point lies beside the text of its row.
  std::optional<size_t> index_for_position(Point p, float line_height) const;
};

}  // namespace gui
