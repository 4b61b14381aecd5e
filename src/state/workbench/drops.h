#pragma once
// Where a dragged pane or tab would land: the side of a pane under the pointer, and the gap or chip
// of the tab strip. Pure functions of bounds and pointer positions in window pixels.
#include <cstddef>
#include <optional>
#include <vector>

#include "api/client.h"

namespace workbench_drops {

using Side = api::MoveSide;

// The pointer relative to a box: inside when x <= px < x + w and y <= py < y + h; rx and ry run
// from 0 to 1 across the box.
struct Relative {
  bool inside = false;
  float rx = 0;
  float ry = 0;
};
Relative relative(float x, float y, float w, float h, float px, float py);

// A pane dropped on a pane: the outer quarter on each side picks that side, the middle the centre;
// corners go to the nearer edge.
Side pane_side(float rx, float ry);
// A tab dropped on a pane never lands in the middle: always the nearest edge.
Side tab_side(float rx, float ry);

// Where a tab dragged over the strip would go: into the gap before chip `index` (the tab count for
// the end), or onto the tab at `index` to merge.
struct TabDropHint {
  enum class Kind { InsertAt, OnTab };
  Kind kind = Kind::InsertAt;
  std::size_t index = 0;
  bool operator==(const TabDropHint&) const = default;
};

struct Chip {
  float left = 0;
  float width = 0;
  bool preview = false;  // of the tab the chip stands for
};

// `dragged` is the dragged tab's index in the list (none when it is not listed); `chips` are in strip
// order; `new_tab_left` is the new-tab button's left edge once it has been laid out.
std::optional<TabDropHint> tab_drop_hint_at(std::optional<std::size_t> dragged, const std::vector<Chip>& chips, float x,
                                            std::optional<float> new_tab_left);

// The position a tab at `from` takes when dropped into gap `gap`.
std::size_t moved_position(std::size_t from, std::size_t gap);

}  // namespace workbench_drops
