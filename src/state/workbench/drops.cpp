/*
 * Turns pointer positions into drop targets. `relative` scales a pointer to fractions of a box,
 * which the two side functions compare by distance to each edge; the tab strip instead works in
 * pixels, first trying a merge onto a chip, then the nearest gap.
 */
#include "state/workbench/drops.h"

#include <algorithm>

namespace workbench_drops {

Relative relative(float x, float y, float w, float h, float px, float py) {
  Relative r;
  r.inside = x <= px && px < x + w && y <= py && py < y + h;
  // The floor of 1 avoids dividing by zero for a box without size.
  r.rx = (px - x) / std::max(w, 1.0f);
  r.ry = (py - y) / std::max(h, 1.0f);
  return r;
}

// At (0.1, 0.2) the left edge is nearest, so Left; a distance of exactly 0.25 is already Center.
Side pane_side(float rx, float ry) {
  const float h = std::min(rx, 1 - rx);
  const float m = std::min(h, ry);
  if (std::min(1 - ry, m) >= 0.25f) return Side::Center;
  if (1 - ry < m) return Side::Bottom;
  if (ry < h) return Side::Top;
  return 1 - rx < rx ? Side::Right : Side::Left;
}

Side tab_side(float rx, float ry) {
  const float h = std::min(rx, 1 - rx);
  if (1 - ry < std::min(ry, h)) return Side::Bottom;
  if (ry < h) return Side::Top;
  return 1 - rx < rx ? Side::Right : Side::Left;
}

std::optional<TabDropHint> tab_drop_hint_at(std::optional<std::size_t> dragged, const std::vector<Chip>& chips, float x,
                                            std::optional<float> new_tab_left) {
  if (!dragged) return std::nullopt;
  const std::size_t d = *dragged;
  const bool dragged_preview = d < chips.size() && chips[d].preview;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    const Chip& c = chips[i];
    if (!(c.left <= x && x < c.left + c.width)) continue;
    const float at = (x - c.left) / std::max(c.width, 1.0f);
    // Only the middle half of another chip merges, and only when neither tab is a preview.
    if (i != d && !dragged_preview && !c.preview && at >= 0.25f && at <= 0.75f)
      return TabDropHint{TabDropHint::Kind::OnTab, i};
    break;
  }
  std::size_t gap = 0;
  while (gap < chips.size() && chips[gap].left + chips[gap].width / 2 < x) ++gap;
  if (new_tab_left && x >= *new_tab_left) gap = chips.size();
  // Both gaps beside the dragged tab leave it in place.
  if (gap == d || gap == d + 1) return std::nullopt;
  return TabDropHint{TabDropHint::Kind::InsertAt, gap};
}

// Taking the tab out shifts later gaps left: from 1 into gap 3 gives position 2.
std::size_t moved_position(std::size_t from, std::size_t gap) { return from < gap ? gap - 1 : gap; }

}  // namespace workbench_drops
