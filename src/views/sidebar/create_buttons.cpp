/*
 * Builds round and square "+" buttons and connects them to create menus. wire_create_button holds
 * the common mechanism: a probe writes the button's bounds into a shared cell, and the click reads
 * them from there. header_create_button gives only the look and leaves the wiring to its caller,
 * while add_create_button wires its button itself and places it in the row.
 */
#include "views/sidebar/create_buttons.h"

#include <memory>

#include "views/sidebar/blocks.h"
#include "views/sidebar/menu_create.h"
#include "views/ui/extras.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;

gui::Div wire_create_button(gui::Div button, const gui::WeakEntity<Sidebar>& sidebar, CreateOpener open, bool stop) {
  // The cell is rewritten on every layout, so the menu opens under the button where it is now.
  auto cell = std::make_shared<gui::Bounds<gui::Pixels>>();
  // The probe fills the button by absolute placement with no inset, so the button has to be a
  // positioned element, as both builders below make theirs.
  button.child(gui::probe([cell](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *cell = b; }).absolute().inset(px(0)))
      .on_click([sidebar, cell, open = std::move(open), stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        if (stop) w.stop_propagation();
        sidebar.update(app, [&](Sidebar& me, gui::Context<Sidebar>& cx) { open(me, *cell, w, cx); });
      });
  return button;
}

gui::Div header_create_button(std::string id, std::string_view hover_group, const std::string& name, bool tooltip) {
  const auto& c = colors();
  auto plus = gui::div();
  // Hidden by opacity rather than left out, so the button keeps its 24 px in the header and
  // nothing shifts when it appears.
  plus.id(gui::SharedString(std::move(id))).relative_().size(zpx(24)).flex_none().flex().items_center().justify_center()
      .rounded(px(9999)).cursor_pointer().opacity(0)
      .group_hover(gui::SharedString(std::string(hover_group)), [](gui::StyleRefinement& s) { s.opacity(1); })
      .hover([bg = c.hover](gui::StyleRefinement& s) { s.bg(bg); }).child(ui::icon("plus", c.fg_subtle, 12 * ui::zoom()));
  if (tooltip) plus.tooltip(ui::sidebar_tooltip(gui::SharedString("Create in " + name)));
  return plus;
}

gui::Div add_create_button(gui::Div row, const std::string& group, const std::string& button_id, const api::SpaceSummary& space,
                           const std::string& name, gui::Context<Sidebar>& cx, float padding) {
  const auto& c = colors();
  gui::SharedString hover(group);
  if (padding > 0) row.group_hover(hover, [pad = zpx(padding)](gui::StyleRefinement& s) { s.pr(pad); });
  auto button = gui::div();
  // In a 28 px row, 4 px above and a height of 20 px leave 4 px below, which centres the button.
  button.id(gui::SharedString(button_id)).absolute().right(zpx(4)).top(zpx(4)).size(zpx(20)).flex()
      .items_center().justify_center().rounded(zpx(4)).bg(c.hover).opacity(0).cursor_pointer()
      .group_hover(hover, [](gui::StyleRefinement& s) { s.opacity(1); })
      .hover([bg = c.control_active](gui::StyleRefinement& s) { s.bg(bg); })
      .tooltip(ui::sidebar_tooltip(gui::SharedString("Create in " + name))).child(ui::icon("plus", c.fg_subtle, 12 * ui::zoom()));
  // The click can come long after this render, so it works on its own copy of the space and not on
  // the caller's reference.
  auto copy = std::make_shared<const api::SpaceSummary>(space);
  button = wire_create_button(std::move(button), cx.weak_entity(),
                              [copy](Sidebar& s, const gui::Bounds<gui::Pixels>& b, gui::Window& w, gui::Context<Sidebar>& c2) {
                                open_space_create_menu(s, *copy, b, w, c2);
                              },
                              true);
  // The row becomes the frame that the button's right and top offsets are measured from.
  row.relative_().child(std::move(button));
  return row;
}

}  // namespace sidebar
