// Resizing: the main screen is rewrapped with its scrollback, the alternate screen is cut.

#include "terminal_impl.h"

namespace term {

namespace {

bool is_blank(const Cell& c) {
  return (c.ch == U' ' || c.ch == 0) && c.bg == Color::named(kBackground) &&
         (c.flags & ~kLeadingWideSpacer) == 0 && c.extra == 0;
}

}  // namespace

void TerminalImpl::resize(size_t new_cols, size_t new_lines) {
  new_cols = std::clamp<size_t>(new_cols, 1, kMaxDimension);
  new_lines = std::clamp<size_t>(new_lines, 1, kMaxDimension);
  if (new_cols == cols() && new_lines == lines()) return;
  bool on_alt = grid == &alt;
  CursorState& main_cursor = on_alt ? saved_main : cur;
  reflow(main, new_cols, new_lines, main_cursor);
  if (!on_alt) {
    // The saved cursor stays inside the new screen.
    saved_main.x = std::min(saved_main.x, new_cols - 1);
    saved_main.y = std::min(saved_main.y, new_lines - 1);
  }
  resize_alt(new_cols, new_lines, on_alt ? cur : saved_alt);
  saved_alt.x = std::min(saved_alt.x, new_cols - 1);
  saved_alt.y = std::min(saved_alt.y, new_lines - 1);
  if (on_alt) {
    cur.x = std::min(cur.x, new_cols - 1);
    cur.y = std::min(cur.y, new_lines - 1);
  }
  top = 0;
  bottom = new_lines - 1;
  std::vector<bool> old = std::move(tabs);
  reset_tabs();
  for (size_t i = 0; i < std::min(old.size(), tabs.size()); ++i) tabs[i] = old[i];
  display_offset = 0;
  selection.reset();
  dirty.assign(new_lines, 0);
  damage_all();
}

void TerminalImpl::resize_alt(size_t new_cols, size_t new_lines, CursorState& c) {
  std::vector<Row> rows;
  size_t old_lines = alt.lines();
  size_t drop_top = 0;
  if (new_lines < old_lines && c.y >= new_lines) drop_top = c.y + 1 - new_lines;
  for (size_t y = drop_top; y < old_lines && rows.size() < new_lines; ++y) {
    Row r = std::move(alt.screen(y));
    fit_row(r, new_cols);
    rows.push_back(std::move(r));
  }
  while (rows.size() < new_lines) {
    Row r;
    r.cells_.assign(new_cols, Cell{});
    rows.push_back(std::move(r));
  }
  c.y -= drop_top;
  alt.install(std::move(rows), new_cols, new_lines, 0);
}

void TerminalImpl::fit_row(Row& r, size_t new_cols) {
  if (r.cells_.size() > new_cols) {
    r.cells_.resize(new_cols);
    if (r.cells_.back().flags & kWideChar) {
      r.cells_.back().ch = U' ';
      r.cells_.back().flags &= uint16_t(~kWideChar);
    }
  } else {
    r.cells_.resize(new_cols, Cell{});
  }
  r.wrapped_ = false;
  for (Cell& c : r.cells_) {
    if (c.extra > r.extras_.size()) c.extra = 0;
  }
}

void TerminalImpl::reflow(Grid& g, size_t new_cols, size_t new_lines, CursorState& c) {
  struct Logical {
    std::vector<Cell> cells;
    std::vector<CellExtra> extras;
  };
  const size_t total = g.total();
  const size_t cursor_row = g.history() + std::min(c.y, g.lines() - 1);
  std::vector<Row> out;
  out.reserve(std::min(total + new_lines, g.max_history() + new_lines + 1));
  size_t cursor_out_row = 0, cursor_out_col = 0;
  bool cursor_pending = false;

  Logical line;
  size_t cursor_off = SIZE_MAX;
  auto flush = [&](bool has_cursor) {
    // Trim blank cells at the end, but keep the cursor's cell.
    size_t len = line.cells.size();
    while (len > 0 && is_blank(line.cells[len - 1]) && (!has_cursor || len - 1 > cursor_off)) --len;
    line.cells.resize(len);
    if (has_cursor && cursor_off >= len) line.cells.resize(cursor_off + 1, Cell{});
    // Rewrap.
    size_t pos = 0;
    bool first = true;
    while (first || pos < line.cells.size()) {
      first = false;
      Row r;
      r.cells_.assign(new_cols, Cell{});
      size_t col = 0;
      while (col < new_cols && pos < line.cells.size()) {
        Cell cell = line.cells[pos];
        bool wide = cell.flags & kWideChar;
        if (cell.flags & kWideCharSpacer) {  // lost its wide character: a plain space
          cell.flags &= uint16_t(~kWideCharSpacer);
          cell.ch = U' ';
        }
        if (wide && pos + 1 < line.cells.size() && new_cols >= 2 && col + 1 >= new_cols) {
          r.cells_[col].flags = kLeadingWideSpacer;
          break;
        }
        if (wide && (new_cols < 2 || pos + 1 >= line.cells.size())) {
          cell.flags &= uint16_t(~kWideChar);
          cell.ch = U' ';
          wide = false;
        }
        auto place = [&](Cell cl, size_t at, size_t src) {
          if (cl.extra != 0) {
            size_t e = cl.extra - 1;
            cl.extra = 0;
            if (e < line.extras.size() && !line.extras[e].empty()) {
              r.extras_.push_back(line.extras[e]);
              cl.extra = uint16_t(r.extras_.size());
            }
          }
          r.cells_[at] = cl;
          if (src == cursor_off && has_cursor) {
            cursor_out_row = out.size();
            cursor_out_col = at;
          }
        };
        place(cell, col, pos);
        ++col;
        ++pos;
        if (wide) {
          place(line.cells[pos], col, pos);
          ++col;
          ++pos;
        }
      }
      r.wrapped_ = pos < line.cells.size();
      out.push_back(std::move(r));
    }
    line.cells.clear();
    line.extras.clear();
  };

  bool cursor_line = false;
  bool cursor_seen = false;
  const size_t keep = g.max_history() + new_lines;
  for (size_t i = 0; i < total; ++i) {
    Row& r = g.logical(i);
    size_t n = r.cells_.size();
    if (line.cells.empty() && !cursor_line && !r.wrapped_ && i != cursor_row) {
      // A line of one row whose text fits the new width keeps its row: most lines of a long
      // scrollback take this path, so a resize does not copy them.
      // Its trailing blanks become plain cells in place; most already are, so few are written.
      size_t len = n;
      while (len > 0 && is_blank(r.cells_[len - 1])) {
        Cell& c = r.cells_[len - 1];
        if (c.ch != U' ' || c.flags != 0 || !(c.fg == Color::named(kForeground))) c = Cell{};
        --len;
      }
      if (len <= new_cols) {
        r.cells_.resize(new_cols, Cell{});
        out.push_back(std::move(r));
        if (!cursor_seen && out.size() > 2 * keep) {
          size_t cut = out.size() - keep;
          out.erase(out.begin(), out.begin() + long(cut));
        }
        continue;
      }
    }
    // A leading-wide spacer at the end of a wrapped row is only padding.
    if (r.wrapped_ && n > 0 && (r.cells_[n - 1].flags & kLeadingWideSpacer)) --n;
    if (i == cursor_row) {
      cursor_line = true;
      cursor_seen = true;
      cursor_off = line.cells.size() + c.x;
      cursor_pending = c.wrap_pending;
    }
    for (size_t x = 0; x < n; ++x) {
      Cell cell = r.cells_[x];
      if (cell.extra != 0) {
        if (cell.extra <= r.extras_.size() && line.extras.size() < 0xffff) {
          line.extras.push_back(std::move(r.extras_[cell.extra - 1]));
          cell.extra = uint16_t(line.extras.size());
        } else {
          cell.extra = 0;
        }
      }
      line.cells.push_back(cell);
    }
    if (!r.wrapped_ || i + 1 == total) {
      flush(cursor_line);
      cursor_line = false;
      cursor_off = SIZE_MAX;
      // Rows far above the cursor cannot stay; forget them early to bound the memory.
      if (!cursor_seen && out.size() > 2 * keep) {
        size_t cut = out.size() - keep;
        out.erase(out.begin(), out.begin() + long(cut));
      }
    }
  }

  // The cursor stands after its text when a wrap was pending.
  if (cursor_pending && cursor_out_col + 1 < new_cols) {
    ++cursor_out_col;
    cursor_pending = false;
  }

  // Blank rows below the cursor are not kept.
  size_t end = out.size();
  while (end > cursor_out_row + 1) {
    const Row& r = out[end - 1];
    bool blank = !r.wrapped_ && std::all_of(r.cells_.begin(), r.cells_.end(), is_blank);
    if (!blank) break;
    --end;
  }
  size_t first_screen = end > new_lines ? end - new_lines : 0;
  if (first_screen > cursor_out_row) first_screen = cursor_out_row;
  size_t history = first_screen;
  size_t drop = history > g.max_history() ? history - g.max_history() : 0;
  std::vector<Row> rows;
  rows.reserve(std::min(out.size(), g.max_history() + new_lines));
  for (size_t i = drop; i < first_screen + new_lines && i < out.size(); ++i) {
    if (i >= end && i > cursor_out_row) break;
    rows.push_back(std::move(out[i]));
  }
  while (rows.size() < (first_screen - drop) + new_lines) {
    Row r;
    r.cells_.assign(new_cols, Cell{});
    rows.push_back(std::move(r));
  }
  g.install(std::move(rows), new_cols, new_lines, first_screen - drop);
  c.x = cursor_out_col;
  c.y = cursor_out_row - first_screen;
  c.wrap_pending = cursor_pending;
}

}  // namespace term
