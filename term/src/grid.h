#pragma once
// The cell grid of one screen: the visible rows plus, for the main screen, a ring of scrollback rows.

#include <cstddef>
#include <cstdint>
#include <vector>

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
    history_ = 0;
    start_ = 0;
    ring_.clear();
    ring_.shrink_to_fit();
    ring_.reserve(lines + (max_history < 100000 ? max_history : 100000));
    Row blank;
    blank.cells_.assign(cols, Cell{});
    ring_.assign(lines, blank);
  }

  // Installs rows built elsewhere (resize); `rows` holds the history followed by the screen.
  void install(std::vector<Row>&& rows, size_t cols, size_t lines, size_t history) {
    ring_ = std::move(rows);
    size_t want = lines + (max_history_ < 100000 ? max_history_ : 100000);
    if (ring_.capacity() < want) ring_.reserve(want);
    cols_ = cols;
    lines_ = lines;
    history_ = history;
    start_ = 0;
  }

  size_t cols() const { return cols_; }
  size_t lines() const { return lines_; }
  size_t history() const { return history_; }
  size_t max_history() const { return max_history_; }
  uint64_t pushed() const { return pushed_; }

  Row& screen(size_t y) { return ring_[index(history_ + y)]; }
  const Row& screen(size_t y) const { return ring_[index(history_ + y)]; }
  // Grid line: negative values are in the scrollback.
  Row& line(long l) { return ring_[index(size_t(long(history_) + l))]; }
  const Row& line(long l) const { return ring_[index(size_t(long(history_) + l))]; }
  // Logical index from the oldest history row.
  Row& logical(size_t i) { return ring_[index(i)]; }
  const Row& logical(size_t i) const { return ring_[index(i)]; }
  size_t total() const { return history_ + lines_; }

  static void clear_row(Row& r, const Cell& blank) {
    std::fill(r.cells_.begin(), r.cells_.end(), blank);
    r.extras_.clear();
    r.wrapped_ = false;
  }

  // The top screen row moves into the scrollback; a blank row appears at the bottom.
  void push_line(const Cell& blank) {
    ++pushed_;
    if (max_history_ == 0) {
      Row& r = ring_[start_];
      clear_row(r, blank);
      start_ = start_ + 1 == ring_.size() ? 0 : start_ + 1;
      return;
    }
    if (history_ < max_history_) {
      // Growing: the ring is in order (start_ == 0) until it is full.
      ++history_;
      Row r;
      r.cells_.assign(cols_, blank);
      ring_.push_back(std::move(r));
      return;
    }
    Row& r = ring_[start_];
    clear_row(r, blank);
    if (r.extras_.capacity() > 64) r.extras_.shrink_to_fit();
    start_ = start_ + 1 == ring_.size() ? 0 : start_ + 1;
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
    if (history_ == 0) return;
    std::vector<Row> rows;
    rows.reserve(lines_ + max_history_);
    for (size_t y = 0; y < lines_; ++y) rows.push_back(std::move(screen(y)));
    ring_ = std::move(rows);
    history_ = 0;
    start_ = 0;
  }

  std::vector<Row>& ring() { return ring_; }

 private:
  size_t index(size_t logical) const {
    size_t i = start_ + logical;
    return i >= ring_.size() ? i - ring_.size() : i;
  }

  std::vector<Row> ring_;
  size_t cols_ = 0, lines_ = 0, history_ = 0, max_history_ = 0, start_ = 0;
  uint64_t pushed_ = 0;
};

}  // namespace term
