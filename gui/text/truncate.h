#pragma once
// Ellipsis truncation and line clamps on top of any TextSystem: the text element uses these to
// cut a line to a width ("…" at the cut) and to clamp wrapped text to a number of rows.
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/text.h"

namespace gui {

// Byte offset at which `line` must be cut so that the part from `start_x` on, plus an ellipsis
// `ellipsis_width` wide, fits in `max_width`; none when it fits whole. Cuts fall on cluster
// boundaries and before trailing spaces.
std::optional<std::size_t> truncation_point(const LineLayout& line, Pixels start_x, Pixels max_width,
                                            Pixels ellipsis_width);

// One hard line as drawn: its layout and where it wraps (empty when it is one row).
struct ClampedLine {
  std::shared_ptr<const LineLayout> layout;
  std::vector<WrapBoundary> wraps;
  std::size_t rows() const { return wraps.size() + 1; }
};

struct ClampedText {
  std::vector<ClampedLine> lines;  // one per hard line shown
  bool truncated = false;
  // Bytes of the source text shown before the ellipsis (the whole text when nothing was cut).
  std::size_t source_end = 0;
};

struct ClampOptions {
  std::optional<Pixels> width;          // the box's width
  bool wrap = true;                     // wrap at `width`; otherwise one row per hard line
  std::optional<std::size_t> max_rows;  // line clamp
  std::string_view ellipsis = "\xE2\x80\xA6";  // ends the last row shown when text was cut; may be empty
};

// Lays out text with line feeds: each hard line shaped (runs cover the whole text, line feeds
// included) and wrapped; clamped to `max_rows` rows with the ellipsis at the end of the last one;
// without wrapping, each hard line wider than `width` is cut and ends in the ellipsis. The
// ellipsis takes the font of the last character kept.
ClampedText layout_clamped(TextSystem& text_system, std::string_view text, Pixels font_size,
                           std::span<const FontRun> runs, const ClampOptions& options);

// Runs for bytes [start, end) of a text covered by `runs` (the last run extends to any end).
std::vector<FontRun> slice_font_runs(std::span<const FontRun> runs, std::size_t start, std::size_t end);

}  // namespace gui
