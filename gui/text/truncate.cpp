/*
 * Cuts text to a box's width or a number of rows and ends it with an ellipsis. layout_clamped
 * walks the text one hard line at a time, takes that line's share of the font runs, then shapes
 * and wraps it. A line that fits is kept whole; otherwise truncation_point proposes a cut and the
 * shortened text is shaped again with the ellipsis. The count of rows used carries over from line
 * to line and decides where the clamp falls.
 */
#include "gui/text/truncate.h"

#include <algorithm>

#include "gui/text/utf8.h"

namespace gui {

std::optional<std::size_t> truncation_point(const LineLayout& line, Pixels start_x, Pixels max_width,
                                            Pixels ellipsis_width) {
  if (line.width - start_x <= max_width) return std::nullopt;
  // Room is held back for the ellipsis: with clusters 10 wide, start_x 0, max_width 55 and an
  // ellipsis of 10, the limit is 45, so the cut falls at the cluster from 40 to 50.
  const float limit = (start_x + max_width - ellipsis_width).value;
  std::size_t cut = line.text.size();
  bool found = false;
  // The cut is the first cluster whose left edge is at or past the start and whose right edge
  // (the next cluster's left edge) would pass the limit.
  std::vector<std::pair<std::size_t, float>> stops;
  for (const auto& run : line.runs)
    for (const auto& g : run.glyphs)
      if (stops.empty() || stops.back().first != g.index) stops.emplace_back(g.index, g.position.x.value);
  std::sort(stops.begin(), stops.end());
  stops.emplace_back(line.text.size(), line.width.value);
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    if (stops[i].second < start_x.value) continue;
    if (stops[i + 1].second > limit) {
      cut = stops[i].first;
      found = true;
      break;
    }
  }
  if (!found) return std::nullopt;
  std::string_view text = line.text.view();
  while (cut > 0 && text[cut - 1] == ' ') --cut;
  return cut;
}

// Keeps the overlap of each run with the range: runs of 3 and 4 bytes cut to [2, 6) give 1 and 3.
// An empty range gives no runs.
std::vector<FontRun> slice_font_runs(std::span<const FontRun> runs, std::size_t start, std::size_t end) {
  std::vector<FontRun> out;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::size_t rs = offset, re = i + 1 == runs.size() ? SIZE_MAX : offset + runs[i].len;
    offset = re;
    std::size_t s = std::max(rs, start), e = std::min(re, end);
    if (s < e) out.push_back({e - s, runs[i].font});
    if (re >= end) break;
  }
  if (out.empty() && !runs.empty() && end > start) out.push_back({end - start, runs.back().font});
  return out;
}

namespace {

ClampedLine shape_and_wrap(TextSystem& ts, std::string text, Pixels size, std::span<const FontRun> runs,
                           std::optional<Pixels> wrap_width) {
  ClampedLine line;
  line.layout = ts.shape_line(SharedString(std::move(text)), size, runs);
  if (wrap_width) line.wraps = ts.wrap_line(*line.layout, *wrap_width);
  return line;
}

}  // namespace

ClampedText layout_clamped(TextSystem& ts, std::string_view text, Pixels font_size,
                           std::span<const FontRun> runs, const ClampOptions& options) {
  ClampedText out;
  out.source_end = text.size();
  const std::optional<Pixels> wrap_width = options.wrap ? options.width : std::nullopt;
  std::size_t rows_used = 0;
  std::size_t start = 0;
  while (true) {
    if (options.max_rows && rows_used >= *options.max_rows) break;
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    std::vector<FontRun> line_runs = slice_font_runs(runs, start, end);
    ClampedLine wrapped = shape_and_wrap(ts, std::string(line), font_size, line_runs, wrap_width);
    const std::size_t rows = wrapped.rows();
    const bool more_lines = nl != std::string_view::npos;
    // A line that exactly fills the last row is still clamped when another follows, so that the
    // ellipsis stands for the lines left out.
    const bool clamped = options.max_rows && (rows_used + rows > *options.max_rows ||
                                              (rows_used + rows == *options.max_rows && more_lines));
    const bool too_wide = !options.wrap && options.width && wrapped.layout->width > *options.width;
    if (!clamped && !too_wide) {
      rows_used += rows;
      out.lines.push_back(std::move(wrapped));
      if (!more_lines) break;
      // After a final line feed `start` equals the text's size, so the loop runs once more with an
      // empty line.
      start = nl + 1;
      continue;
    }
    // Keep the rows that fit and end the last one with the ellipsis.
    const std::size_t keep = clamped ? std::min(rows, *options.max_rows - rows_used) : rows;
    // wraps[i] begins row i + 1: with 2 of 4 rows kept, the last one starts at wraps[0] and ends
    // at wraps[1].
    const std::size_t row_start = keep >= 2 ? wrapped.wraps[keep - 2].index : 0;
    const Pixels row_x = keep >= 2 ? wrapped.wraps[keep - 2].x : px(0);
    std::size_t cut = keep < rows ? wrapped.wraps[keep - 1].index : line.size();
    out.truncated = true;
    if (options.ellipsis.empty()) {
      if (too_wide && !clamped) {
        // Nothing to draw in its place: the line is clipped by its box.
        rows_used += rows;
        out.lines.push_back(std::move(wrapped));
        if (!more_lines) break;
        start = nl + 1;
        continue;
      }
      wrapped.wraps.resize(keep - 1);
      out.lines.push_back(std::move(wrapped));
      out.source_end = start + cut;
      return out;
    }
    // The max keeps the range one byte long when the cut is 0. An empty line has no runs of its
    // own and takes the text's last font.
    FontId efont = line_runs.empty() ? (runs.empty() ? FontId{} : runs.back().font)
                                     : slice_font_runs(line_runs, cut ? cut - 1 : 0, std::max<std::size_t>(cut, 1)).back().font;
    FontRun erun{options.ellipsis.size(), efont};
    Pixels ew = ts.shape_line(SharedString(std::string(options.ellipsis)), font_size, std::span(&erun, 1))->width;
    Pixels avail = options.width ? *options.width : wrapped.layout->width;
    if (wrapped.layout->x_for_index(cut) - row_x + ew > avail) {
      auto p = truncation_point(*wrapped.layout, row_x, avail, ew);
      // Stripping spaces in truncation_point can step back past the row's start, hence the lower
      // bound.
      if (p) cut = std::max(row_start, *p);
    }
    while (cut > row_start && line[cut - 1] == ' ') --cut;
    // Shape the kept text with the ellipsis; shrink it while the new text needs more rows.
    for (int attempt = 0;; ++attempt) {
      std::string shown(line.substr(0, cut));
      shown.append(options.ellipsis);
      std::vector<FontRun> sr = cut ? slice_font_runs(line_runs, 0, cut) : std::vector<FontRun>{};
      sr.push_back(erun);
      ClampedLine w = shape_and_wrap(ts, std::move(shown), font_size, sr, wrap_width);
      // The row's start and 32 retries bound the loop; the last attempt is kept even if it still
      // has too many rows. Going on only while cut is above row_start also keeps cut - 1 from
      // underflowing.
      if (w.rows() <= keep || cut <= row_start || attempt == 32) {
        out.lines.push_back(std::move(w));
        break;
      }
      cut = text::floor_char_boundary(line, cut - 1);
    }
    if (clamped) {
      out.source_end = start + cut;
      return out;
    }
    rows_used += out.lines.back().rows();
    if (!more_lines) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace gui
