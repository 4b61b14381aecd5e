#pragma once
// The segmented control: a framed row of segments, one selected, shared by the icon picker's fill
// row, the sidebar's sort toggles, the workbench's view switch, the issues toolbar, the listing
// and pull-request pages. Segment ids come from the row id and the label: "{row}-{slug}".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/window.h"

namespace ui {

struct SegmentItem {
  gui::SharedString label;
  std::string value;                // carried back to callers that select by value
  std::optional<std::string> icon;  // an icon name, drawn before the label
  std::optional<std::uint64_t> count;
  // Opens the segment's menu at a point (window pixels).
  std::function<void(gui::Point<gui::Pixels>, gui::Window&, gui::App&)> on_menu;
  bool show_more = false;  // the selected segment gets a "more" button that opens the menu
};

// Called with the index of a clicked segment other than the selected one. A click on the selected
// segment runs nothing: several callers reopen a page or write a file on every call.
using SegmentSelect = std::function<void(std::size_t, gui::Window&, gui::App&)>;

// The raised look of a selected segment (two faint black shadows that keep their size at every
// zoom), also worn by controls that stand for a selected segment.
std::vector<gui::BoxShadow> selected_segment_shadow();

// "Needs review" becomes "needs-review".
std::string segment_slug(std::string_view label);

// One element per item, for a caller's own row. `fill`: the segments share the row's width.
std::vector<gui::AnyElement> segment_items(std::string_view row_id, const std::vector<SegmentItem>& items,
                                           std::size_t selected, bool fill, const SegmentSelect& on_select);

// The framed row "{id}" holding the segments: 1 px padding, 2 px gap, radius 8 px, a border in
// `line` on `app`, 12 px text. `full_width`: as wide as its parent, segments of equal width.
gui::AnyElement segmented_control(std::string_view id, const std::vector<SegmentItem>& items, std::size_t selected,
                                  bool full_width, SegmentSelect on_select);

}  // namespace ui
