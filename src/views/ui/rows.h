#pragma once
// Row-shaped builders: tree rows, the cut label, property rows, section headers, dropdown
// triggers, the scroll column, the agent glyph holder, and row ordering.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/text_layout_cell.h"
#include "gui/window.h"
#include "state/agent_status.h"
#include "views/ui/icons.h"

namespace ui {

// What a tree row shows before its label.
struct TreeFolder {
  bool open = false;
};
struct TreeIcon {
  uint8_t caret = 2;  // 0 closed, 1 open, 2 no caret
  gui::Hsla color;
  std::string_view icon;
};
struct TreeFile {
  std::string name;  // picks the file-type icon; a file row has no caret
};
using TreeLeading = std::variant<TreeFolder, TreeIcon, TreeFile>;

// A 28 px row indented by 12 + 12 × depth px: the leading icon, the label, then the caret.
gui::Div tree_row(gui::SharedString id, gui::AnyElement label, uint32_t depth, TreeLeading leading);
// A label that takes the remaining width and cuts its text with "…".
gui::Div truncated_label(gui::SharedString text);
// Styled text with a fresh layout cell of its own (`layout_cell()`), which holds the laid-out text
// after each frame so that the caller can map points to bytes; with runs, each byte range keeps
// its own colour and weight.
gui::StatefulText stateful_text(std::string text);
gui::StatefulText stateful_text(std::string text, std::vector<gui::TextRun> runs);
// A clickable row of a properties list that writes its own bounds into `cell` after each layout.
gui::Div property_row(gui::SharedString id, BoundsCell cell);
// A 24 px collapsible section header; the caret turns when closed.
gui::Div caret_header(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label, bool open);

// A 28 px trigger for a menu: leading element, the label (cut with "…"), the chevron.
gui::Div dropdown_trigger(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label);
gui::Div labelled_dropdown_trigger(gui::SharedString id, gui::AnyElement leading, std::string label);
gui::Div dropdown_menu_button(gui::SharedString id, gui::AnyElement leading, gui::SharedString label);
gui::Div chevron_button(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label, bool chevron);

// A column that scrolls vertically with the caller's handle, with the kit's scrollbar.
gui::Div scroll_column(gui::SharedString id, gui::ScrollHandle handle, gui::AnyElement content);

// Whether the pointer is over an agent glyph (UI thread); rows give their tooltip way to it.
bool glyph_hovered();
// The tooltip of an agent: its label and its status.
std::function<gui::AnyView(gui::Window&, gui::App&)> agent_tooltip(const agent_status::AgentSummary& summary);

}  // namespace ui

namespace entity_icon {

// Holds an agent's glyph; hovering it shows the agent's status tooltip in place of the row's.
gui::AnyElement glyph(gui::AnyElement glyph, gui::SharedString id, const agent_status::AgentSummary& status);

}  // namespace entity_icon

namespace rows {

// References to the rows sorted by their key in IEEE total order (-NaN, -inf … -0, +0 … +inf,
// +NaN); rows with equal keys keep their order.
template <class Row, class Key>
std::vector<const Row*> sorted_refs(const std::vector<Row>& rows, Key key) {
  std::vector<const Row*> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.push_back(&r);
  auto total = [](double d) {
    auto bits = std::bit_cast<int64_t>(d);
    return bits ^ int64_t(uint64_t(bits >> 63) >> 1);
  };
  std::stable_sort(out.begin(), out.end(), [&](const Row* a, const Row* b) { return total(key(*a)) < total(key(*b)); });
  return out;
}

}  // namespace rows
