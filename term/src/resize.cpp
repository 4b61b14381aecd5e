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
  reset_margins();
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
  alt.install(std::move(rows), new_cols, new_lines, detail::History(0));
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
  // An output row: built here, or a scrollback line that fits as it is stored and is copied so.
  struct OutRow {
    Row row;
    bool packed = false;
    size_t source = 0;
  };
  const detail::History& old_history = g.scrollback();
  const size_t history_lines = g.history();
  const size_t total = history_lines + g.lines();
  const size_t cursor_row = history_lines + std::min(c.y, g.lines() - 1);
  std::vector<Row> old_screen = g.take_screen();
  detail::History next(g.max_history());

  // Output rows from `base` on; rows before it are in the new scrollback already.
  std::vector<OutRow> out;
  size_t base = 0;
  auto drain = [&](size_t upto) {  // output rows before `upto` go to the scrollback
    if (upto <= base) return;
    size_t n = std::min(upto - base, out.size());
    for (size_t k = 0; k < n; ++k) {
      if (out[k].packed) next.push_packed(old_history, out[k].source);
      else next.push(out[k].row);
    }
    out.erase(out.begin(), out.begin() + long(n));
    base += n;
  };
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
            cursor_out_row = base + out.size();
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
      out.push_back(OutRow{std::move(r)});
    }
    line.cells.clear();
    line.extras.clear();
  };
  // Rows far enough above the cursor are scrollback whatever follows; they leave `out` early so
  // that it never holds much more than a screen.
  bool cursor_seen = false;
  auto settle = [&] {
    if (!cursor_seen && out.size() > 2 * new_lines + 64) drain(base + out.size() - new_lines);
  };

  bool cursor_line = false;
  Row unpacked;
  for (size_t i = 0; i < total; ++i) {
    const bool in_history = i < history_lines;
    if (in_history && line.cells.empty() && !old_history.wrapped(i) && old_history.stored_cells(i) <= new_cols) {
      // A line of one row that fits the new width as it is stored: copied without unpacking.
      // Most lines of a long scrollback take this path.
      out.push_back(OutRow{Row{}, true, i});
      settle();
      continue;
    }
    Row* rp;
    if (in_history) {
      old_history.unpack(i, unpacked, g.cols());
      rp = &unpacked;
    } else {
      rp = &old_screen[i - history_lines];
    }
    Row& r = *rp;
    size_t n = r.cells_.size();
    if (line.cells.empty() && !cursor_line && !r.wrapped_ && i != cursor_row) {
      // A line of one row whose text fits the new width keeps its row.
      // Its trailing blanks become plain cells in place; most already are, so few are written.
      size_t len = n;
      while (len > 0 && is_blank(r.cells_[len - 1])) {
        Cell& cl = r.cells_[len - 1];
        if (cl.ch != U' ' || cl.flags != 0 || !(cl.fg == Color::named(kForeground))) cl = Cell{};
        --len;
      }
      if (len <= new_cols) {
        r.cells_.resize(new_cols, Cell{});
        out.push_back(OutRow{std::move(r)});
        settle();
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
      settle();
    }
  }

  // The cursor stands after its text when a wrap was pending.
  if (cursor_pending && cursor_out_col + 1 < new_cols) {
    ++cursor_out_col;
    cursor_pending = false;
  }

  // Blank rows below the cursor are not kept (they are all built rows: the screen's).
  size_t end = base + out.size();
  while (end > cursor_out_row + 1) {
    const OutRow& o = out[end - 1 - base];
    bool blank = !o.packed && !o.row.wrapped_ && std::all_of(o.row.cells_.begin(), o.row.cells_.end(), is_blank);
    if (!blank) break;
    --end;
  }
  size_t first_screen = end > new_lines ? end - new_lines : 0;
  if (first_screen > cursor_out_row) first_screen = cursor_out_row;
  drain(first_screen);
  std::vector<Row> rows;
  rows.reserve(new_lines);
  for (size_t k = 0; k < out.size() && rows.size() < new_lines; ++k) {
    size_t i = base + k;
    if (i >= end && i > cursor_out_row) break;
    if (out[k].packed) {
      Row r;
      old_history.unpack(out[k].source, r, new_cols);
      rows.push_back(std::move(r));
    } else {
      rows.push_back(std::move(out[k].row));
    }
  }
  while (rows.size() < new_lines) {
    Row r;
    r.cells_.assign(new_cols, Cell{});
    rows.push_back(std::move(r));
  }
  g.install(std::move(rows), new_cols, new_lines, std::move(next));
  c.x = cursor_out_col;
  c.y = cursor_out_row - first_screen;
  c.wrap_pending = cursor_pending;
}

}  // namespace term
