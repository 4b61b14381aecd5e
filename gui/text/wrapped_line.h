#pragma once
// A shaped line with its wrap boundaries, as the rows it is drawn in: caret positions of byte and
// UTF-16 offsets (x in the row, y of the row's top) and back, for fields that edit wrapped text.
#include <memory>
#include <optional>
#include <vector>

#include "gui/text.h"

namespace gui {

class WrappedLine {
 public:
  WrappedLine() = default;
  WrappedLine(std::shared_ptr<const LineLayout> layout, std::vector<WrapBoundary> wraps);

  const LineLayout* layout() const { return layout_.get(); }
  std::size_t row_count() const { return wraps_.size() + 1; }
  Pixels height(Pixels line_height) const { return line_height * float(row_count()); }
  // The widest row, trailing spaces left out.
  Pixels width() const;

  // The row holding the caret before byte `index`; an index at a boundary belongs to the later row.
  std::size_t row_for_index(std::size_t index) const;
  std::size_t row_start(std::size_t row) const { return row == 0 ? 0 : wraps_[row - 1].index; }
  std::size_t row_end(std::size_t row) const;  // exclusive
  // Caret position of byte `index`, relative to the line's top left: x in its row, the row's top.
  Point<Pixels> position_for_index(std::size_t index, Pixels line_height) const;
  Point<Pixels> position_for_utf16_index(std::size_t utf16_index, Pixels line_height) const;
  // The caret stop nearest to a point relative to the line's top left (rows above and below clamp).
  // On a row that wraps, the caret cannot pass the row's last character, so that it stays on it.
  std::size_t closest_index_for_position(Point<Pixels> p, Pixels line_height) const;
  // The byte offset of the character under a point; none beside or outside the text.
  std::optional<std::size_t> index_for_position(Point<Pixels> p, Pixels line_height) const;

 private:
  std::size_t clamp_row(Pixels y, Pixels line_height) const;
  std::shared_ptr<const LineLayout> layout_;
  std::vector<WrapBoundary> wraps_;
};

}  // namespace gui
