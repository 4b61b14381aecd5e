#pragma once
// The picture a split tab row shows while hovered: the tab's panes laid out as in the workbench,
// each with its label, tool and state.
#include <optional>
#include <string>
#include <vector>

#include "api/records/tab.h"
#include "gui/window.h"
#include "views/sidebar/state.h"
#include "views/sidebar/tree_parts.h"

namespace sidebar {

struct PreviewCell {
  std::string label;
  std::optional<std::string> file_name;
  std::optional<std::string> tool;
  api::LayoutRect rect;  // fractions of the tab's area
  bool selected = false;
  bool blocked = false;
  std::optional<PaneState> state;  // the pane's state, a dot on its logo
  bool operator==(const PreviewCell&) const = default;
};

struct LayoutPreview {
  std::string label;
  std::vector<PreviewCell> cells;
  bool operator==(const LayoutPreview&) const = default;
};

// One entry per layout leaf whose pane the tab holds, in layout order.
struct PreviewPlace {
  api::LayoutRect rect;
  const api::PaneSummary* pane = nullptr;
  bool selected = false;
  bool blocked = false;
};
std::vector<PreviewPlace> layout_preview_cells(const api::PaneLayout& layout, const std::vector<api::PaneSummary>& panes,
                                               const std::optional<std::string>& selected_pane);
PreviewCell layout_preview_cell(const Sidebar& sidebar, const api::TabSummary& tab, const PreviewPlace& place);
LayoutPreview tab_layout_preview(const Sidebar& sidebar, const api::TabSummary& tab,
                                 const std::optional<std::string>& selected_pane);

// The tooltip view that draws a preview: the tab's label over a 200 by 120 px picture.
struct LayoutPreviewView {
  LayoutPreview preview;
  gui::AnyElement render(gui::Window& window, gui::Context<LayoutPreviewView>& cx);
};

}  // namespace sidebar
