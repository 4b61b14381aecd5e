#pragma once
// The building blocks every sidebar list is made of, so that the frame, the tree and the sections
// look alike: the row container, the cut label, the empty note, the child list, the content-tab
// strip and the loading row. Sizes are at 100 % zoom and scale with it.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "theme/palette.h"

namespace gui {
class App;
class Window;
}  // namespace gui

namespace sidebar {

// A size at 100 % zoom, scaled by the interface zoom.
gui::Pixels zpx(float px100);
const theme::ThemePalette& colors();

// The base of every clickable row: 28 px, rounded, medium text in fg-subtle, hover look.
gui::Div row_container(gui::SharedString id);
// Marks a row as the selected one.
void select_row(gui::Div& row);
// One line of text that never widens its row: cut with "…".
gui::Div text_label(gui::SharedString text);
// The note a section shows in place of rows it does not have.
gui::Div empty_note(gui::SharedString message);

// One content tab of the strip.
struct SidebarTabItem {
  gui::SharedString id;  // "tab-{name}"
  gui::SharedString tooltip;
  gui::AnyElement icon;
  std::uint64_t count = 0;  // 0 shows no number
  gui::Hsla count_color;
};

using TabClick = std::function<void(std::size_t index, gui::Window&, gui::App&)>;

// One segment: an equal share of the strip, the selected one raised.
gui::Div tab_segment(SidebarTabItem item, std::size_t index, std::size_t selected, float height, const TabClick& click);
// The strip of content tabs.
gui::Div tab_strip(gui::SharedString id, std::vector<SidebarTabItem> items, std::size_t selected, TabClick click);

// A placeholder row while nothing is listed yet: `depth` indents it, `fraction` is its bar width.
gui::Div loading_row(unsigned depth, float fraction);

}  // namespace sidebar
