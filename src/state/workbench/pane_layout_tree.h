#pragma once
// What the workbench asks of a tab's pane layout tree: where each pane and split lies, which split
// a keyboard resize moves, a copy with one ratio changed, the pane that takes the focus when a
// pane closes, and the limits every user resize keeps. Pure functions on the hub's tree.
#include <optional>
#include <string>
#include <vector>

#include "api/records/pane_layout.h"

namespace pane_layout {

struct RatioLimits {
  float low = 0.5f;
  float high = 0.5f;
};
// The ratios a user may set on a split `extent` window pixels long along its axis: each side keeps
// at least 160 px side by side, 96 px stacked; a split too small for that stays at 0.5.
RatioLimits ratio_limits(float extent, api::SplitDirection direction);
float clamp_ratio(float ratio, RatioLimits limits);

struct PaneRect {
  std::string pane;
  api::LayoutRect rect;
  bool operator==(const PaneRect&) const = default;
};

struct SplitRect {
  std::string id;
  api::LayoutRect rect;  // the whole area the split divides
  float ratio = 0.5f;
  api::SplitDirection direction = api::SplitDirection::Right;
  bool operator==(const SplitRect&) const = default;
};

// How many window pixels one unit of the laid-out area spans along each axis (0: not known yet).
struct PixelScale {
  float x = 0, y = 0;
};

// Lays the tree out in `area`, appending panes in tree order (first before second) and splits in
// post-order (each after everything inside it). With the pixel scale known, each split's ratio is
// held to `ratio_limits` of its length, so that a ratio the hub sent past a user's reach still
// shows both sides and leaves the divider where it can be dragged; without it, ratios are only
// held to 0..1. A split's `ratio` is the one laid out.
void layout_rects(const api::PaneLayout& layout, api::LayoutRect area, std::vector<PaneRect>& panes,
                  std::vector<SplitRect>& splits, PixelScale scale = {});

struct SplitRef {
  std::string id;
  float ratio = 0.5f;
  bool operator==(const SplitRef&) const = default;
};

// The innermost split of `direction` among the ancestors of the pane's leaf.
std::optional<SplitRef> enclosing_split(const api::PaneLayout& layout, const std::string& pane_id,
                                        api::SplitDirection direction);

// A copy in which every split with this id carries `ratio` (unclamped).
api::PaneLayout with_ratio(const api::PaneLayout& layout, const std::string& split_id, float ratio);

// The leaf reached by always following "first".
const std::string& first_leaf(const api::PaneLayout& layout);

// The pane that takes the focus when `pane_id` closes: the first leaf of its sibling subtree.
std::optional<std::string> neighbour_of(const api::PaneLayout& layout, const std::string& pane_id);

}  // namespace pane_layout
