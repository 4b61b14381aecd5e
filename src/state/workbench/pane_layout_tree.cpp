#include "state/workbench/pane_layout_tree.h"

#include <algorithm>

namespace pane_layout {

using api::LayoutRect;
using api::PaneLayout;
using api::SplitDirection;

void layout_rects(const PaneLayout& layout, LayoutRect area, std::vector<PaneRect>& panes,
                  std::vector<SplitRect>& splits, PixelScale scale) {
  if (const api::PaneLeaf* leaf = layout.as_pane()) {
    panes.push_back({leaf->pane_id, area});
    return;
  }
  const api::PaneSplit& s = *layout.as_split();
  // A ratio past 0..1 (or none at all) from the hub would give a side of negative size and push
  // the other past the grid's edge; one at an end would leave a side of no size and the divider
  // on the grid's edge.
  float r = s.layout_ratio();
  const float extent = s.direction == SplitDirection::Right ? area.w * scale.x : area.h * scale.y;
  if (extent > 0) r = clamp_ratio(r, ratio_limits(extent, s.direction));
  LayoutRect a = area, b = area;
  if (s.direction == SplitDirection::Right) {
    a.w = r * area.w;
    b.x = area.x + r * area.w;
    b.w = (1 - r) * area.w;
  } else {
    a.h = r * area.h;
    b.y = area.y + r * area.h;
    b.h = (1 - r) * area.h;
  }
  layout_rects(*s.first, a, panes, splits, scale);
  layout_rects(*s.second, b, panes, splits, scale);
  splits.push_back({s.id, area, r, s.direction});
}

namespace {

// Not found, found below with no split chosen yet, or the split.
struct Search {
  bool found = false;
  std::optional<SplitRef> split;
};

Search search(const PaneLayout& node, const std::string& pane_id, SplitDirection direction) {
  if (const api::PaneLeaf* leaf = node.as_pane()) return {leaf->pane_id == pane_id, std::nullopt};
  const api::PaneSplit& s = *node.as_split();
  Search below = search(*s.first, pane_id, direction);
  if (!below.found) below = search(*s.second, pane_id, direction);
  if (below.found && !below.split && s.direction == direction) below.split = SplitRef{s.id, s.ratio};
  return below;
}

}  // namespace

std::optional<SplitRef> enclosing_split(const PaneLayout& layout, const std::string& pane_id,
                                        SplitDirection direction) {
  return search(layout, pane_id, direction).split;
}

PaneLayout with_ratio(const PaneLayout& layout, const std::string& split_id, float ratio) {
  if (layout.is_pane()) return layout;
  const api::PaneSplit& s = *layout.as_split();
  return PaneLayout::split(s.id, s.direction, s.id == split_id ? ratio : s.ratio,
                           with_ratio(*s.first, split_id, ratio), with_ratio(*s.second, split_id, ratio));
}

const std::string& first_leaf(const PaneLayout& layout) {
  const PaneLayout* node = &layout;
  while (const api::PaneSplit* s = node->as_split()) node = &*s->first;
  return node->as_pane()->pane_id;
}

std::optional<std::string> neighbour_of(const PaneLayout& layout, const std::string& pane_id) {
  const api::PaneSplit* s = layout.as_split();
  if (!s) return std::nullopt;
  if (const api::PaneLeaf* a = s->first->as_pane(); a && a->pane_id == pane_id) return first_leaf(*s->second);
  if (const api::PaneLeaf* b = s->second->as_pane(); b && b->pane_id == pane_id) return first_leaf(*s->first);
  if (auto found = neighbour_of(*s->first, pane_id)) return found;
  return neighbour_of(*s->second, pane_id);
}

RatioLimits ratio_limits(float extent, SplitDirection direction) {
  const float least = direction == SplitDirection::Right ? 160.0f : 96.0f;
  // A split of no size, or a NaN, can only sit in the middle.
  const float low = extent > 0 ? std::min(least / extent, 0.5f) : 0.5f;
  return {low, 1.0f - low};
}

float clamp_ratio(float ratio, RatioLimits limits) {
  if (ratio != ratio) return 0.5f;
  return std::clamp(ratio, limits.low, limits.high);
}

}  // namespace pane_layout
