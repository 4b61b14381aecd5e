#pragma once
// Text whose last layout is shared with the code that built it, so that it can map points to
// bytes and bytes to positions after the frame (hit tests, selections, a popover anchored at a
// word). The element fills its cell at every prepaint; until its first layout the cell is empty.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "gui/element.h"
#include "gui/geometry.h"
#include "gui/style.h"
#include "gui/text.h"

namespace gui {

struct TextLayoutCell {
  std::shared_ptr<const LineLayout> line;  // the whole text shaped as one line
  std::vector<WrapBoundary> wraps;         // where it broke for the width it got
  Pixels line_height;
  TextAlign align = TextAlign::Left;
  Bounds<Pixels> bounds;  // window coordinates

  bool laid_out() const { return line != nullptr; }
  std::size_t line_count() const { return line ? wraps.size() + 1 : 0; }
  // The byte index of the character under `p` (window coordinates); none outside the text.
  std::optional<std::size_t> index_at(Point<Pixels> p) const;
  // The top left of the caret before byte `index`, in window coordinates; none before layout.
  std::optional<Point<Pixels>> position_of(std::size_t index) const;

 private:
  Pixels line_start_x(std::size_t row) const;
  Pixels line_end_x(std::size_t row) const;
  Pixels line_offset(std::size_t row) const;
};

using SharedTextLayout = std::shared_ptr<TextLayoutCell>;

// A text element (plain, or styled by its runs) that fills `cell` with its layout.
class StatefulText : public Element {
 public:
  StatefulText(SharedString text, std::vector<TextRun> runs, SharedTextLayout cell);
  const SharedTextLayout& layout_cell() const { return cell_; }

  LayoutId request_layout(Window& w, App& cx) override;
  void prepaint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  void paint(Bounds<Pixels> bounds, Window& w, App& cx) override;
  bool inherit_text_paint(const TextPaint& inherited, Window& w) override {
    inherited.apply_to(style_);
    return inner_.inherit_text_paint(inherited, w);
  }

 private:
  SharedString text_;
  std::vector<TextRun> runs_;
  TextElement inner_;
  SharedTextLayout cell_;
  TextStyle style_;  // the inherited style the text was laid out in
  Pixels rem_;
};

}  // namespace gui
