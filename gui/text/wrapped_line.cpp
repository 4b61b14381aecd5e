/*
 * Maps between byte offsets and points in a line that was shaped once and is drawn as several
 * rows. The glyph positions run on across the whole line, so each row's x is found by subtracting
 * the x of the boundary it starts at, and a point is mapped back by adding it. Without a layout
 * the results are zero or none.
 */
#include "gui/text/wrapped_line.h"

#include <algorithm>
#include <cmath>

#include "gui/text/utf8.h"

namespace gui {

WrappedLine::WrappedLine(std::shared_ptr<const LineLayout> layout, std::vector<WrapBoundary> wraps)
    : layout_(std::move(layout)), wraps_(std::move(wraps)) {}

std::size_t WrappedLine::row_end(std::size_t row) const {
  if (row < wraps_.size()) return wraps_[row].index;
  return layout_ ? layout_->text.size() : 0;
}

Pixels WrappedLine::width() const {
  if (!layout_) return px(0);
  std::string_view text = layout_->text.view();
  Pixels widest = px(0);
  for (std::size_t r = 0; r < row_count(); ++r) {
    std::size_t s = row_start(r), e = row_end(r);
    while (e > s && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    widest = std::max(widest, layout_->x_for_index(e) - layout_->x_for_index(s));
  }
  return widest;
}

std::size_t WrappedLine::row_for_index(std::size_t index) const {
  // Finds the first boundary past `index`, which needs the boundaries in rising order: with breaks
  // at 5 and 9, index 4 is in row 0, 5 in row 1 and 9 in row 2.
  auto it = std::upper_bound(wraps_.begin(), wraps_.end(), index,
                             [](std::size_t i, const WrapBoundary& w) { return i < w.index; });
  return static_cast<std::size_t>(it - wraps_.begin());
}

Point<Pixels> WrappedLine::position_for_index(std::size_t index, Pixels line_height) const {
  if (!layout_) return {};
  std::size_t r = row_for_index(index);
  Pixels x0 = r == 0 ? px(0) : wraps_[r - 1].x;
  return {layout_->x_for_index(index) - x0, line_height * float(r)};
}

Point<Pixels> WrappedLine::position_for_utf16_index(std::size_t utf16_index, Pixels line_height) const {
  if (!layout_) return {};
  return position_for_index(utf16_to_utf8_offset(layout_->text.view(), utf16_index), line_height);
}

std::size_t WrappedLine::clamp_row(Pixels y, Pixels line_height) const {
  // Returning early keeps a negative y out of the unsigned cast and a zero height out of the
  // division.
  if (y <= px(0) || line_height <= px(0)) return 0;
  auto r = static_cast<std::size_t>(std::floor(y / line_height));
  return std::min(r, row_count() - 1);
}

std::size_t WrappedLine::closest_index_for_position(Point<Pixels> p, Pixels line_height) const {
  if (!layout_) return 0;
  std::size_t r = clamp_row(p.y, line_height);
  Pixels x0 = r == 0 ? px(0) : wraps_[r - 1].x;
  std::size_t s = row_start(r), e = row_end(r);
  // The offset at a wrap belongs to the next row, so the last stop moves back one character: for a
  // row [0, 6) of ASCII text it is 5.
  if (r + 1 < row_count() && e > s) e = text::floor_char_boundary(layout_->text.view(), e - 1);
  // Caret stops are where clusters start, and the end; glyphs after a cluster's first (marks) are
  // drawn inside it and are no stops.
  const Pixels x = p.x + x0;
  std::size_t best = e;
  Pixels best_dist = (layout_->x_for_index(e) - x).abs();
  std::optional<std::size_t> prev;
  for (const auto& run : layout_->runs)
    for (const auto& g : run.glyphs) {
      if (prev == g.index) continue;
      prev = g.index;
      if (g.index < s || g.index > e) continue;
      Pixels d = (g.position.x - x).abs();
      if (d < best_dist) best_dist = d, best = g.index;
    }
  return best;
}

std::optional<std::size_t> WrappedLine::index_for_position(Point<Pixels> p, Pixels line_height) const {
  if (!layout_ || p.y < px(0) || p.y >= height(line_height) || p.x < px(0)) return std::nullopt;
  std::size_t r = clamp_row(p.y, line_height);
  Pixels x0 = r == 0 ? px(0) : wraps_[r - 1].x;
  std::size_t s = row_start(r), e = row_end(r);
  // Past the row's end the shaped line continues with the next row's glyphs, which index_for_x
  // would otherwise find.
  if (p.x + x0 >= layout_->x_for_index(e)) return std::nullopt;
  auto i = layout_->index_for_x(p.x + x0);
  if (!i || *i < s || *i >= e) return std::nullopt;
  return i;
}

}  // namespace gui
