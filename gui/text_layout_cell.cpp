/*
 * Publishes a text element's layout in a shared cell and answers hit tests from it. StatefulText
 * leaves layout and drawing to an inner element, but at prepaint shapes and wraps the text itself
 * to fill the cell. request_layout must come first, because it saves the style and rem size that
 * prepaint uses.
 */
#include "gui/text_layout_cell.h"

#include <algorithm>

#include "gui/window.h"

namespace gui {

Pixels TextLayoutCell::line_start_x(std::size_t row) const { return row == 0 ? px(0) : wraps[row - 1].x; }
Pixels TextLayoutCell::line_end_x(std::size_t row) const { return row < wraps.size() ? wraps[row].x : line->width; }

// Space left of the row: a row 60 wide in a box of 100 starts at 20 when centred and at 40 when
// right-aligned.
Pixels TextLayoutCell::line_offset(std::size_t row) const {
  Pixels room = bounds.size.width - (line_end_x(row) - line_start_x(row));
  if (align == TextAlign::Center) return room / 2;
  if (align == TextAlign::Right) return room;
  return px(0);
}

std::optional<std::size_t> TextLayoutCell::index_at(Point<Pixels> p) const {
  if (!line || !bounds.contains(p) || line_height <= px(0)) return std::nullopt;
  auto row = static_cast<std::size_t>((p.y - bounds.top()) / line_height);
  if (row > wraps.size()) return std::nullopt;
  Pixels x = p.x - bounds.left() - line_offset(row);
  if (x < px(0)) return std::nullopt;
  // From the row's own x to the x in the unwrapped line, which is what index_for_x expects.
  x = x + line_start_x(row);
  if (x >= line_end_x(row)) return std::nullopt;
  return line->index_for_x(x);
}

std::optional<Point<Pixels>> TextLayoutCell::position_of(std::size_t index) const {
  if (!line) return std::nullopt;
  std::size_t row = 0;
  while (row < wraps.size() && index >= wraps[row].index) ++row;
  Pixels x = line->x_for_index(index) - line_start_x(row) + line_offset(row);
  return Point<Pixels>{bounds.left() + x, bounds.top() + line_height * static_cast<float>(row)};
}

// text_ and runs_ are copied before the parameters are moved into inner_; this relies on the order
// in which the members are declared.
StatefulText::StatefulText(SharedString text, std::vector<TextRun> runs, SharedTextLayout cell)
    : text_(text), runs_(runs), inner_(std::move(text), std::move(runs)), cell_(std::move(cell)) {}

LayoutId StatefulText::request_layout(Window& w, App& cx) {
  style_ = w.text_style();
  rem_ = w.rem_size();
  return inner_.request_layout(w, cx);
}

void StatefulText::prepaint(Bounds<Pixels> bounds, Window& w, App& cx) {
  inner_.prepaint(bounds, w, cx);
  if (!cell_) return;
  // The same shaping and wrapping as the text element's; the text system's cache makes the
  // second shaping of the frame a look-up.
  const TextStyle& st = style_;
  Pixels font_size = st.font_size.resolve(rem_, rem_).value_or(rem_);
  Pixels line_height = st.line_height.kind == Length::Kind::Relative ? font_size * st.line_height.value
                                                                     : st.line_height.resolve(std::nullopt, rem_).value_or(font_size);
  TextSystem& ts = cx.text_system();
  FontId base = ts.resolve_font(Font{st.font_family, st.font_weight, st.font_style});
  std::vector<FontRun> fonts;
  std::size_t covered = 0;
  for (const TextRun& r : runs_) {
    // Runs longer than the text are cut to what is left: for 10 bytes, runs of 6 and 8 become 6
    // and 4.
    std::size_t len = std::min(r.len, text_.size() - covered);
    if (len == 0) continue;
    FontId f = ts.resolve_font(Font{r.family.value_or(st.font_family), r.weight.value_or(st.font_weight), r.style.value_or(st.font_style)});
    if (!fonts.empty() && fonts.back().font == f) fonts.back().len += len;
    else fonts.push_back({len, f});
    covered += len;
  }
  // Text beyond the last run is drawn in the base font.
  if (covered < text_.size()) {
    if (!fonts.empty() && fonts.back().font == base) fonts.back().len += text_.size() - covered;
    else fonts.push_back({text_.size() - covered, base});
  }
  TextLayoutCell next;
  next.line = ts.shape_line(text_, font_size, fonts);
  // The 0.01 px of slack keeps a tiny rounding difference from wrapping a line that fits.
  if (st.white_space == WhiteSpace::Normal && next.line->width > bounds.size.width + px(0.01f)) {
    next.wraps = ts.wrap_line(*next.line, bounds.size.width);
    // Rows are one more than breaks: a clamp of 3 on 4 breaks keeps 2 of them, which makes 3 rows.
    if (st.line_clamp && static_cast<int>(next.wraps.size()) >= *st.line_clamp)
      next.wraps.resize(static_cast<std::size_t>(std::max(0, *st.line_clamp - 1)));
  }
  // The new layout is moved into the existing cell, so every holder of the shared pointer sees it.
  next.line_height = line_height;
  next.align = st.align;
  next.bounds = bounds;
  *cell_ = std::move(next);
}

void StatefulText::paint(Bounds<Pixels> bounds, Window& w, App& cx) { inner_.paint(bounds, w, cx); }

}  // namespace gui
