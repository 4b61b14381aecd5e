/*
 * Draws one pane of the layout preview as two nested boxes. The outer one turns the pane's
 * fractions into an absolute position and size; the inner one carries the border, tint, icon and
 * label. A helper picks the single icon from what the pane holds, and both work from the same zoom
 * factor.
 */
#include "views/context_panel/pane_cell.h"

#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

gui::AnyElement mark(const theme::ThemePalette& p, const PanePreview& pane, float z) {
  if (pane.tool) {
    auto logo = ui::tool_logo(*pane.tool, 14 * z);
    if (!pane.state) return logo;
    return ui::badged_icon(std::move(logo), ui::status_dot_for(*pane.state, 9 * z), p.app);
  }
  if (pane.file) return gui::AnyElement(ui::file_icon(*pane.file, 14 * z));
  return gui::AnyElement(ui::icon("terminal", p.fg_subtle, 14 * z));
}

}  // namespace

gui::Div layout_preview_cell(const theme::ThemePalette& p, const PanePreview& pane) {
  const float z = ui::zoom();
  gui::Hsla border = p.menu_line, fill = p.app;
  if (pane.attention) {
    border = p.blocked;
    fill = ui::with_alpha(p.blocked, 0.15f);
  }
  // Set after the attention colours, so a pane with both flags shows the accent border over the
  // attention tint.
  if (pane.accented) border = p.accent;
  auto inner = gui::div()
                   .size_full()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(rems(0.25f))
                   .py(rems(0.25f))
                   .px_(px(6 * z))
                   .rounded(px(4 * z))
                   .border(px(1))
                   .border_color(border)
                   .bg(fill)
                   .text_size(px(12 * z))
                   .overflow_hidden()
                   .child(gui::div().flex_none().child(mark(p, pane, z)))
                   .child(gui::div().min_w(px(0)).flex_shrink().truncate().text_color(p.fg_muted).child(gui::SharedString(pane.label)));
  // At zoom 1 a pane with x 0.5 and width 0.5 starts at 100 px and is 100 px wide. The padding
  // insets each box, so neighbours do not touch.
  return gui::div()
      .absolute()
      .left(px(pane.x * 200 * z))
      .top(px(pane.y * 120 * z))
      .w(px(pane.width * 200 * z))
      .h(px(pane.height * 120 * z))
      .p(px(z))
      .child(std::move(inner));
}

}  // namespace sidebar
