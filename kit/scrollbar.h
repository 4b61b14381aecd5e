#pragma once
// Scrollbars bound to a scroll container's handle, a uniform list's handle or a list state, and
// a scrollable area that pairs a container with its bar. A bar hides when everything fits.
#include "gui/lists.h"
#include "gui/window.h"

namespace kit {

// What a bar needs of whatever it scrolls, in pixels along its axis.
struct ScrollModel {
  std::function<gui::Pixels()> viewport, content, offset;
  std::function<void(gui::Pixels)> set_offset;
  // The bar runs the length of what it scrolls, so its track is the viewport (a list state knows
  // its rows, overdraw included, but not its own height).
  bool viewport_is_track = false;
};
ScrollModel scroll_model(gui::ScrollHandle h, bool vertical = true);
ScrollModel scroll_model(gui::UniformListScrollHandle h, std::size_t item_count);
ScrollModel scroll_model(gui::ListState s);

// The thumb within a track of `track` pixels, never shorter than `min_length` (the track
// allowing): its start and length; none when all fits.
struct Thumb {
  gui::Pixels start, length;
};
std::optional<Thumb> thumb_for(const ScrollModel& m, gui::Pixels track, gui::Pixels min_length = gui::px(20));

gui::AnyElement vertical_scrollbar(gui::SharedString id, ScrollModel model);
gui::AnyElement horizontal_scrollbar(gui::SharedString id, ScrollModel model);
inline gui::AnyElement vertical_scrollbar(gui::SharedString id, gui::ScrollHandle h) { return vertical_scrollbar(std::move(id), scroll_model(h)); }
inline gui::AnyElement horizontal_scrollbar(gui::SharedString id, gui::ScrollHandle h) { return horizontal_scrollbar(std::move(id), scroll_model(h, false)); }

// A vertically scrolling area with its bar over the right edge.
gui::AnyElement scrollable(gui::SharedString id, gui::AnyElement content, gui::ScrollHandle handle);

}  // namespace kit
