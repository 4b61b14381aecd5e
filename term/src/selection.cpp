// Selections: anchors kept in absolute lines, so that they follow the text into the scrollback.

#include "terminal_impl.h"

namespace term {

bool TerminalImpl::is_separator(char32_t c) const {
  return settings.semantic_escape_chars.find(c) != std::u32string::npos;
}

// Walks one cell at a time from p and returns the last cell reached before a separator. The walk
// crosses into a neighbouring row only where wrapped_ joins the two. If p is itself on a separator
// it comes back unmoved, so a semantic selection started there covers just that cell.
Point TerminalImpl::word_edge(Point p, bool left) const {
  const long first = -long(grid->history());
  const long last = long(lines()) - 1;
  const size_t w = cols();
  auto cell = [&](Point q) -> const Cell& { return row_at(q.line).cells_[q.column]; };
  if (cell(p).flags & kWideCharSpacer && p.column > 0) --p.column;
  if (is_separator(cell(p).ch)) return p;
  for (;;) {
    Point q = p;
    if (left) {
      if (q.column == 0) {
        // wrapped_ sits on the upper of two joined rows. Going left the row above is asked, going
        // right the current one.
        if (q.line <= first || !row_at(q.line - 1).wrapped_) break;
        --q.line;
        q.column = w - 1;
      } else {
        --q.column;
      }
    } else {
      if (q.column + 1 >= w) {
        if (q.line >= last || !row_at(q.line).wrapped_) break;
        ++q.line;
        q.column = 0;
      } else {
        ++q.column;
      }
    }
    const Cell& c = cell(q);
    // Spacers are stepped over without a separator test, so the edge may come to rest on one.
    if (c.flags & (kWideCharSpacer | kLeadingWideSpacer)) {
      p = q;
      continue;
    }
    if (is_separator(c.ch)) break;
    p = q;
  }
  return p;
}

Point TerminalImpl::line_start(Point p) const {
  const long first = -long(grid->history());
  while (p.line > first && row_at(p.line - 1).wrapped_) --p.line;
  return {p.line, 0};
}

Point TerminalImpl::line_end(Point p) const {
  const long last = long(lines()) - 1;
  while (p.line < last && row_at(p.line).wrapped_) ++p.line;
  return {p.line, cols() - 1};
}

// Works the range out afresh from the absolute anchors on each call: order the ends, turn them
// into grid lines, cut them to the grid, then adjust by type. Nothing is returned when there is no
// selection, when it lies wholly outside the grid, or when a simple one covers no cell.
std::optional<SelectionRange> TerminalImpl::selection_range() const {
  if (!selection) return std::nullopt;
  const long first = -long(grid->history());
  const long last = long(lines()) - 1;
  Anchor a = selection->start, b = selection->end;
  // Within one cell the left side comes first. Without the swap, a drag from the right half to the
  // left half would lose the cell at both ends and select nothing.
  if (std::pair(a.line, a.col) > std::pair(b.line, b.col) ||
      (a.line == b.line && a.col == b.col && a.side == Side::Right && b.side == Side::Left))
    std::swap(a, b);
  long la = grid_line(a.line), lb = grid_line(b.line);
  if (lb < first || la > last) return std::nullopt;
  const size_t w = cols();
  a.col = std::min(a.col, w - 1);
  b.col = std::min(b.col, w - 1);
  // The start has left the scrollback, so the range now begins with the whole of the oldest row
  // that remains.
  if (la < first) {
    la = first;
    a.col = 0;
    a.side = Side::Left;
  }
  if (lb > last) {
    lb = last;
    b.col = w - 1;
    b.side = Side::Right;
  }
  Point s{int(la), a.col}, e{int(lb), b.col};
  SelectionRange r;
  switch (selection->type) {
    case SelectionType::Simple: {
      if (s == e && a.side == b.side) return std::nullopt;
      // A start on the right half excludes its cell, as does an end on the left half. Column 3
      // right to column 6 left gives 4 to 5, while 3 right to 4 left gives 4 to 3, which is empty.
      if (a.side == Side::Right) {
        if (s.column + 1 >= w) {
          if (s.line >= last) return std::nullopt;
          s = {s.line + 1, 0};
        } else {
          ++s.column;
        }
      }
      if (b.side == Side::Left) {
        if (e.column == 0) {
          if (e.line <= first) return std::nullopt;
          e = {e.line - 1, w - 1};
        } else {
          --e.column;
        }
      }
      if (std::pair(s.line, s.column) > std::pair(e.line, e.column)) return std::nullopt;
      break;
    }
    case SelectionType::Semantic:
      s = word_edge(s, true);
      e = word_edge(e, false);
      break;
    case SelectionType::Lines:
      s = line_start(s);
      e = line_end(e);
      break;
    case SelectionType::Block:
      if (s.column > e.column) std::swap(s.column, e.column);
      // Each trim needs start < end, so a block keeps at least one column.
      if (a.side == Side::Right && s.column < e.column) ++s.column;
      if (b.side == Side::Left && e.column > s.column) --e.column;
      r.is_block = true;
      break;
  }
  // Wide characters are selected whole.
  if (row_at(s.line).cells_[s.column].flags & kWideCharSpacer && s.column > 0) --s.column;
  if (row_at(e.line).cells_[e.column].flags & kWideChar && e.column + 1 < w) ++e.column;
  r.start = s;
  r.end = e;
  return r;
}

std::string TerminalImpl::selection_text() const {
  auto range = selection_range();
  if (!range) return {};
  std::string out;
  const size_t w = cols();
  for (int l = range->start.line; l <= range->end.line; ++l) {
    const Row& r = row_at(l);
    size_t from = range->is_block || l == range->start.line ? range->start.column : 0;
    size_t to = range->is_block || l == range->end.line ? range->end.column : w - 1;
    std::string text;
    for (size_t x = from; x <= to && x < w; ++x) {
      const Cell& c = r.cells_[x];
      if (c.flags & (kWideCharSpacer | kLeadingWideSpacer)) continue;
      append_utf8(text, c.ch == 0 ? U' ' : c.ch);
      if (c.extra) for (char32_t z : r.extras_[c.extra - 1].zerowidth) append_utf8(text, z);
    }
    // Rows joined by a wrap are copied without a newline and keep their trailing spaces, which
    // belong to the text. The last row never counts as continuing, so it is trimmed.
    bool continues = !range->is_block && r.wrapped_ && to == w - 1 && l != range->end.line;
    if (!continues) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    out += text;
    if (l != range->end.line && !continues) out += '\n';
  }
  return out;
}

}  // namespace term
