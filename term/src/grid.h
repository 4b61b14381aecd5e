#pragma once
// The cell grid of one screen: the visible rows as a ring (scrolling turns it) and, for the main
// screen, the compact scrollback that the top row goes to when the screen scrolls.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast.h"
#include "history.h"
#include "term/terminal.h"

namespace term {

class Grid {
 public:
  Grid() = default;
  Grid(size_t cols, size_t lines, size_t max_history) { reset(cols, lines, max_history); }

  void reset(size_t cols, size_t lines, size_t max_history) {
    cols_ = cols;
    lines_ = lines;
    max_history_ = max_history;
    history_ = detail::History(max_history);
    top_ = 0;
    Row blank;
    blank.cells_.assign(cols, Cell{});
    rows_.assign(lines, blank);
    forget_unpacked();
  }

  // Installs rows built elsewhere (resize): the screen's rows, top first, and the scrollback.
  void install(std::vector<Row>&& screen, size_t cols, size_t lines, detail::History&& history) {
    rows_ = std::move(screen);
    cols_ = cols;
    lines_ = lines;
    top_ = 0;
    history_ = std::move(history);
    forget_unpacked();
  }

  size_t cols() const { return cols_; }
  size_t lines() const { return lines_; }
  size_t history() const { return history_.size(); }
  size_t max_history() const { return max_history_; }
  uint64_t pushed() const { return pushed_; }
  const detail::History& scrollback() const { return history_; }

  Row& screen(size_t y) { return rows_[slot(y)]; }
  const Row& screen(size_t y) const { return rows_[slot(y)]; }
  // Grid line: negative values are in the scrollback. A scrollback line is unpacked on demand;
  // the reference stays good until the grid changes or as many other scrollback lines as the
  // screen has were read.
  const Row& line(long l) const {
    return l >= 0 ? screen(size_t(l)) : history_row(size_t(long(history_.size()) + l));
  }
  // Scrollback line `i` from the oldest.
  const Row& history_row(size_t i) const {
    uint64_t number = history_.first() + i;
    size_t want = std::bit_ceil(std::max<size_t>(lines_ + 2, 8));
    if (unpacked_.size() != want) {
      unpacked_.clear();
      unpacked_.resize(want);
    }
    Unpacked& u = unpacked_[number & (want - 1)];
    if (u.generation != generation_ || u.number != number || u.row.cells_.size() != cols_) {
      history_.unpack(i, u.row, cols_);
      u.generation = generation_;
      u.number = number;
    }
    return u.row;
  }

  static void clear_row(Row& r, const Cell& blank) {
    // With the default blank only the cells in use need it.
    if (detail::RowCells::default_blank(blank)) {
      // Whole groups of four (the cells past those in use are blanks already): no loop over a
      // remainder whose length is as random as the line's.
      const size_t n = std::min(r.cells_.size(), (r.cells_.used() + 3) & ~size_t(3));
      detail::fill_cells(r.cells_.raw(), n, blank);
      r.cells_.set_used(0);
    } else {
      detail::fill_cells(r.cells_.data(), r.cells_.size(), blank);
    }
    r.extras_.clear();
    r.wrapped_ = false;
    r.size_ = LineSize::Normal;
  }

  // The top screen row moves into the scrollback; a blank row appears at the bottom.
  void push_line(const Cell& blank) {
    ++pushed_;
    Row& r = rows_[top_];
    if (max_history_ > 0) history_.push(r);
    clear_row(r, blank);
    if (r.extras_.capacity() > 64) r.extras_.shrink_to_fit();
    top_ = top_ + 1 == lines_ ? 0 : top_ + 1;
  }

  // Rows top..bottom (inclusive) move up by n; n blank rows appear at the bottom of the region.
  void rotate_up(size_t top, size_t bottom, size_t n, const Cell& blank) {
    size_t h = bottom - top + 1;
    if (n > h) n = h;
    for (size_t i = top; i + n <= bottom; ++i) std::swap(screen(i), screen(i + n));
    for (size_t i = bottom + 1 - n; i <= bottom; ++i) clear_row(screen(i), blank);
  }
  // Rows top..bottom move down by n; n blank rows appear at the top of the region.
  void rotate_down(size_t top, size_t bottom, size_t n, const Cell& blank) {
    size_t h = bottom - top + 1;
    if (n > h) n = h;
    for (size_t i = bottom; i >= top + n; --i) std::swap(screen(i), screen(i - n));
    for (size_t i = top; i < top + n; ++i) clear_row(screen(i), blank);
  }

  void clear_history() {
    history_.clear();
    forget_unpacked();
  }

  // The screen's rows, top first, taken out of the grid (resize rebuilds them).
  std::vector<Row> take_screen() {
    std::rotate(rows_.begin(), rows_.begin() + long(top_), rows_.end());
    top_ = 0;
    return std::move(rows_);
  }

 private:
  struct Unpacked {
    uint64_t generation = 0, number = 0;
    Row row;
  };

  size_t slot(size_t y) const {
    size_t i = top_ + y;
    return i >= lines_ ? i - lines_ : i;
  }
  void forget_unpacked() { ++generation_; }

  std::vector<Row> rows_;
  size_t top_ = 0;
  detail::History history_;
  size_t cols_ = 0, lines_ = 0, max_history_ = 0;
  uint64_t pushed_ = 0;
  uint64_t generation_ = 1;
  mutable std::vector<Unpacked> unpacked_;
};

}  // namespace term
