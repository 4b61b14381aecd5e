/*
 * Builds and draws the small picture of a tab's pane layout. Data goes from the layout to placed
 * rectangles, then to cells holding their own texts and states, and last to the view, which draws
 * from those cells without looking at the sidebar again. A cell is therefore a snapshot: later
 * changes show only once a new preview is built.
 */
#include "views/sidebar/tree_preview.h"

#include "state/workbench/titles.h"
#include "views/context_panel/pane_cell.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/ui/status.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "kit/theme.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

// Rectangles are fractions of a unit square: a pane filling the right half has x 0.5 and w 0.5.
// Each place points into `panes`, which must outlive the result unchanged. A layout id with no
// matching pane gets no place.
std::vector<PreviewPlace> layout_preview_cells(const api::PaneLayout& layout, const std::vector<api::PaneSummary>& panes,
                                               const std::optional<std::string>& selected_pane) {
  std::vector<PreviewPlace> out;
  layout.place(api::LayoutRect{0, 0, 1, 1}, [&](const std::string& pane_id, api::LayoutRect rect) {
    for (const auto& pane : panes) {
      if (pane.id != pane_id) continue;
      out.push_back({rect, &pane, selected_pane && *selected_pane == pane.id,
                     pane.activity && *pane.activity == api::AgentActivity::Blocked});
      return;
    }
  });
  return out;
}

PreviewCell layout_preview_cell(const Sidebar& s, const api::TabSummary& tab, const PreviewPlace& place) {
  const api::PaneSummary& pane = *place.pane;
  PreviewCell cell;
  cell.label = tab_rows::pane_number_and_label(pane, tab.naming).primary;
  if (pane.file) cell.file_name = pane.file->name;
  if (pane.tool) {
    // The pane's own tool wins over its conversation's. The latter is the seat up to the first
    // colon, so "abc:2" gives "abc"; without a colon, find returns npos and substr keeps the whole
    // seat.
    cell.tool = pane.tool;
  } else if (pane.conversation_id) {
    if (const auto* c = find_conversation(s, *pane.conversation_id)) cell.tool = c->seat.substr(0, c->seat.find(':'));
  }
  cell.rect = place.rect;
  cell.selected = place.selected;
  cell.blocked = place.blocked;
  cell.state = pane_state(s, pane);
  return cell;
}

LayoutPreview tab_layout_preview(const Sidebar& s, const api::TabSummary& tab, const std::optional<std::string>& selected_pane) {
  LayoutPreview out{tab.label, {}};
  for (const auto& place : layout_preview_cells(tab.layout, tab.panes, selected_pane)) {
    out.cells.push_back(layout_preview_cell(s, tab, place));
  }
  return out;
}

gui::AnyElement LayoutPreviewView::render(gui::Window&, gui::Context<LayoutPreviewView>& cx) {
  const auto& p = ui::pal();
  const float width = 200, height = 120;
  auto frame = gui::div().id("layout-preview.frame").relative_().w(zpx(width)).h(zpx(height)).rounded(zpx(4))
                   .bg(p.app).overflow_hidden();
  for (std::size_t i = 0; i < preview.cells.size(); ++i) {
    const PreviewCell& c = preview.cells[i];
    PanePreview pane{c.label, c.file_name, c.tool, c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.selected, c.blocked, std::nullopt};
    // The cast carries the bare number over, so PaneState and StatusDotKind must keep matching
    // values; reordering one alone would show wrong states.
    if (c.state) pane.state = static_cast<ui::StatusDotKind>(*c.state);
    // This call takes the palette and a PanePreview, so it is not the overload above. The index
    // keeps ids distinct within the frame.
    auto cell = layout_preview_cell(p, pane).id("layout-preview.cell." + std::to_string(i));
    frame.child(std::move(cell));
  }
  // The label is capped at the frame's width, so a long tab name is cut short and does not widen
  // the card.
  return gui::div().id("layout-preview").flex().flex_col().gap(zpx(6)).p(zpx(6)).rounded(rems(0.5f)).border_1()
      .border_color(p.menu_line).bg(p.menu).text_size(zpx(12)).text_color(p.fg)
      .font_family(kit::theme(cx.app()).font_family)  // drawn over the window, outside the root's text style
      .child(gui::div().id("layout-preview.label").max_w(zpx(width)).truncate().font_weight(gui::FontWeight::Medium).child(preview.label))
      .child(std::move(frame));
}

}  // namespace sidebar
