/*
 * Shapes text whose runs carry their own font, colours and decorations, then paints it row by row.
 * shape() fits the runs to the text, resolves their faces and stores the layout with its wraps;
 * `runs_` and `metrics_` stay parallel, as each_span reads both by one index. Painting cuts the
 * runs at row edges and turns the pieces into x ranges. Backgrounds have their own method, to be
 * called before paint() if they are to lie beneath the glyphs.
 */
#include "gui/text/styled_line.h"

#include <algorithm>

#include "gui/window.h"

namespace gui {

StyledLine StyledLine::shape(TextSystem& ts, SharedString text, Pixels font_size, std::vector<StyledRun> runs,
                             std::optional<Pixels> force_advance, std::optional<Pixels> wrap_width) {
  StyledLine out;
  const std::size_t size = text.size();
  // Runs cut to the text; the last one reaches its end.
  std::size_t covered = 0;
  for (std::size_t i = 0; i < runs.size() && covered < size; ++i) {
    StyledRun r = runs[i];
    // The last run takes all that remains whatever its own length: runs of 4 and 3 over 10 bytes
    // become 4 and 6.
    r.len = i + 1 == runs.size() ? size - covered : std::min(r.len, size - covered);
    if (r.len == 0) continue;
    covered += r.len;
    out.runs_.push_back(std::move(r));
  }
  if (covered < size && !out.runs_.empty()) out.runs_.back().len += size - covered;

  // Faces: one font run per change of face.
  std::vector<FontRun> fonts;
  for (const auto& r : out.runs_) {
    FontId id = ts.resolve_font(r.font);
    // Stored once per kept run, even where the font runs below are merged because neighbours share
    // a face.
    out.metrics_.push_back(ts.metrics(id));
    if (!fonts.empty() && fonts.back().font == id)
      fonts.back().len += r.len;
    else
      fonts.push_back({r.len, id});
  }
  // Empty text or an empty run list still gets a layout, shaped in the default font.
  if (fonts.empty()) fonts.push_back({size, ts.resolve_font(Font{})});
  auto layout = ts.shape_line(text, font_size, fonts, force_advance);
  std::vector<WrapBoundary> wraps;
  // Must come before the layout is moved into `wrapped_` below.
  if (wrap_width) wraps = ts.wrap_line(*layout, *wrap_width);
  out.wrapped_ = WrappedLine(std::move(layout), std::move(wraps));
  return out;
}

template <class F>
void StyledLine::each_span(Point<Pixels> origin, Pixels line_height, F&& f) const {
  const LineLayout* line = layout();
  if (!line) return;
  for (std::size_t row = 0; row < row_count(); ++row) {
    const std::size_t s = wrapped_.row_start(row), e = wrapped_.row_end(row);
    const Pixels x0 = line->x_for_index(s);
    const Point<Pixels> top{origin.x, origin.y + line_height * float(row)};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < runs_.size() && pos < e; ++i) {
      // Overlap of run and row: runs [0, 6) and [6, 10) on row [4, 8) give the spans [4, 6) and
      // [6, 8).
      const std::size_t a = std::max(pos, s), b = std::min(pos + runs_[i].len, e);
      pos += runs_[i].len;
      if (a >= b) continue;
      const Pixels start_x = line->x_for_index(a) - x0;
      Pixels left = start_x, right = line->x_for_index(b) - x0;
      // Where x falls as the byte offset grows, the edges come out reversed; `start_x` keeps the x
      // of the span's first byte.
      if (right < left) std::swap(left, right);
      f(top, Span{a, b, &runs_[i], left, right, start_x}, metrics_[i]);
    }
  }
}

void StyledLine::paint_backgrounds(Window& w, Point<Pixels> origin, Pixels line_height) const {
  each_span(origin, line_height, [&](Point<Pixels> top, const Span& sp, const FontMetrics&) {
    if (!sp.run->background || sp.right <= sp.left) return;
    w.paint_quad({{top.x + sp.left, top.y}, {sp.right - sp.left, line_height}}, {}, Fill(*sp.run->background), {},
                 transparent());
  });
}

void StyledLine::paint(Window& w, Point<Pixels> origin, Pixels line_height) const {
  const LineLayout* line = layout();
  if (!line) return;
  // Splits the spare height evenly above and below: line_height 20, ascent 11 and descent 4 leave
  // 2.5 on each side.
  const Pixels pad = (line_height - (line->ascent + line->descent)) / 2;
  const float size = line->font_size.value;
  // Each row's glyphs in one pass, whatever their colours.
  std::pmr::vector<Window::LineColor> colors(FrameArena::resource());
  // A row adds at most one entry per run, so the vector doesn't grow again while painting.
  colors.reserve(runs_.size());
  for (std::size_t row = 0; row < row_count(); ++row) {
    const std::size_t s = wrapped_.row_start(row), e = wrapped_.row_end(row);
    colors.clear();
    std::size_t pos = 0;
    for (std::size_t i = 0; i < runs_.size() && pos < e; ++i) {
      const std::size_t a = std::max(pos, s), b = std::min(pos + runs_[i].len, e);
      pos += runs_[i].len;
      if (a >= b) continue;
      // Touching pieces of one colour become one range, so runs that differ only in font or
      // decoration don't split it.
      if (!colors.empty() && colors.back().to == a && colors.back().color == runs_[i].color) colors.back().to = b;
      else colors.push_back({a, b, runs_[i].color});
    }
    // Passes the whole line, shifted left so that the row's first byte lands on origin.x; `colors`
    // covers only this row's bytes.
    w.paint_line_colors({origin.x - line->x_for_index(s), origin.y + line_height * float(row) + pad}, *line, colors);
  }
  if (std::none_of(runs_.begin(), runs_.end(), [](const StyledRun& r) { return r.underline || r.strikethrough; })) return;
  // Runs after the glyphs of all rows, so decorations are painted later than the text.
  each_span(origin, line_height, [&](Point<Pixels> top, const Span& sp, const FontMetrics& m) {
    const StyledRun& r = *sp.run;
    if (!r.underline && !r.strikethrough) return;
    const Pixels baseline = top.y + pad + line->ascent;
    const Pixels width = sp.right - sp.left;
    if (r.underline)
      w.paint_underline({top.x + sp.left, baseline + px(m.underline_position * size)}, width, *r.underline, r.color);
    // The position is subtracted here but added for underlines, so a positive value lies above the
    // baseline.
    if (r.strikethrough)
      w.paint_underline(
          {top.x + sp.left, baseline - px(m.strikethrough_position * size) - r.strikethrough->thickness / 2}, width,
          *r.strikethrough, r.color);
  });
}

}  // namespace gui
