#pragma once
// Styled text for elements that shape and paint it themselves (a terminal grid, an editable
// field): runs with a face, a colour, a background and decorations, shaped as one hard line,
// optionally on a grid of forced advances and wrapped at a width, then painted row by row.
#include <cstddef>
#include <optional>
#include <vector>

#include "gui/color.h"
#include "gui/style.h"
#include "gui/text.h"
#include "gui/text/wrapped_line.h"

namespace gui {

class Window;

struct StyledRun {
  std::size_t len = 0;  // bytes of the line's text
  Font font;
  Hsla color;
  std::optional<Hsla> background;
  std::optional<UnderlineStyle> underline;  // drawn in the run's colour unless it names one
  std::optional<UnderlineStyle> strikethrough;
};

class StyledLine {
 public:
  StyledLine() = default;

  // Shapes `text` (no line feeds) with `runs` (the last one extends to the end of the text). With
  // `force_advance` every character advances exactly that much; with `wrap_width` the line wraps
  // at Unicode line-break opportunities.
  static StyledLine shape(TextSystem& text_system, SharedString text, Pixels font_size, std::vector<StyledRun> runs,
                          std::optional<Pixels> force_advance = {}, std::optional<Pixels> wrap_width = {});

  // Rows, and positions of byte and UTF-16 offsets and back.
  const WrappedLine& wrapped() const { return wrapped_; }
  const LineLayout* layout() const { return wrapped_.layout(); }
  std::size_t row_count() const { return wrapped_.row_count(); }
  Pixels width() const { return wrapped_.width(); }
  const std::vector<StyledRun>& runs() const { return runs_; }

  // Run backgrounds, each row `line_height` tall, the first row's top left at `origin`.
  void paint_backgrounds(Window& window, Point<Pixels> origin, Pixels line_height) const;
  // The text with its underlines and strikethroughs, its baseline centred in each row.
  void paint(Window& window, Point<Pixels> origin, Pixels line_height) const;

 private:
  struct Span {
    std::size_t start, end;
    const StyledRun* run;
    Pixels left, right;  // the span's extent in the row
    Pixels start_x;      // where its first character is drawn in the row
  };
  // Calls `f` for each part of a run in each row, with the row's top left.
  template <class F>
  void each_span(Point<Pixels> origin, Pixels line_height, F&& f) const;

  WrappedLine wrapped_;
  std::vector<StyledRun> runs_;
  std::vector<FontMetrics> metrics_;  // per run
};

}  // namespace gui
