// The pane grid of the active tab: each pane in the rectangle its layout gives it, with its header,
// its view and, while something is dragged, its drop zone; the dividers above the panes.
#include <cmath>

#include "views/workbench/workbench.h"
#include "views/workbench/badge.h"
#include "views/workbench/footer.h"
#include "views/workbench/pane_drag.h"
#include "views/workbench/pane_views.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;
using gui::relative;

// Starts from the whole zone (0, 0, 1, 1) in fractions and halves it toward the side: Right gives
// left 0.5 and width 0.5, Bottom gives top 0.5 and height 0.5, and Center keeps the full pane.
gui::AnyElement drop_highlight(DropSide side) {
  const auto& pal = theme::palette();
  float l = 0, t = 0, w = 1, h = 1;
  switch (side) {
    case DropSide::Center: break;
    case DropSide::Left: w = 0.5f; break;
    case DropSide::Right: l = 0.5f, w = 0.5f; break;
    case DropSide::Top: h = 0.5f; break;
    case DropSide::Bottom: t = 0.5f, h = 0.5f; break;
  }
  return gui::div()
      .id("pane-drop-highlight")
      .absolute()
      .left(relative(l))
      .top(relative(t))
      .w(relative(w))
      .h(relative(h))
      .rounded(zoomed(6))
      .border(px(1))
      .border_color(pal.accent)
      .bg(pal.accent.opacity(0.15f));
}

// An overlay the size of the pane that takes dragged panes and dragged tabs alike. The listeners
// copy the ids, since `tab` and `pane` belong to the frame being built and may be gone when an
// event arrives.
gui::AnyElement drop_zone(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane,
                          gui::Context<Workbench>& cx) {
  auto self = cx.weak_entity();
  const std::string tab_id = tab.id, pane_id = pane.id;
  auto zone = gui::div().id("pane-drop-" + pane.id).absolute().top(px(0)).left(px(0)).size_full();
  // Each move hands over the zone's bounds together with the pointer, so the workbench can judge
  // where in the pane the pointer stands. What it records comes back as pane_drop_target() when
  // the next frame is built.
  zone.on_drag_move<PaneDrag>(gui::listener(self, [tab_id, pane_id](Workbench& wb, const gui::DragMoveEvent& e,
                                                                    gui::Window&, gui::Context<Workbench>& c) {
    const auto& d = e.drag<PaneDrag>();
    wb.pane_drag_over_zone(tab_id, pane_id, d.tab, d.pane, e.bounds, e.position, c);
  }));
  zone.on_drag_move<TabDrag>(gui::listener(self, [tab_id, pane_id](Workbench& wb, const gui::DragMoveEvent& e,
                                                                   gui::Window&, gui::Context<Workbench>& c) {
    wb.tab_drag_over_zone(tab_id, pane_id, e.drag<TabDrag>().tab, e.bounds, e.position, c);
  }));
  // The drop itself passes neither a side nor a position, only the ids of what was dropped and
  // where.
  zone.on_drop<PaneDrag>(gui::listener(self, [pane_id](Workbench& wb, const PaneDrag& d, gui::Window& w,
                                                       gui::Context<Workbench>& c) {
    wb.drop_pane_on_zone(pane_id, d.tab, d.pane, w, c);
  }));
  zone.on_drop<TabDrag>(gui::listener(self, [tab_id, pane_id](Workbench& wb, const TabDrag& d, gui::Window& w,
                                                              gui::Context<Workbench>& c) {
    wb.drop_tab_on_zone(tab_id, pane_id, d.tab, w, c);
  }));
  // Only the zone of the recorded target pane shows the highlight; the others stay invisible but
  // still listen.
  if (me.pane_drop_target() && me.pane_drop_target()->pane == pane.id) zone.child(drop_highlight(me.pane_drop_target()->side));
  return gui::AnyElement(std::move(zone));
}

gui::AnyElement divider(Workbench& me, const pane_layout::SplitRect& s, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  const bool right = s.direction == api::SplitDirection::Right;
  const bool dragged = me.divider_drag() && me.divider_drag()->split_id == s.id;
  const std::string group = "divider." + s.id;
  auto hit = gui::div().id(group).group(group).absolute();
  // The hover is the group's, so the thin line lights up anywhere on the wider strip; a dragged
  // divider stays lit even when the pointer gets ahead of it.
  auto line = gui::div().absolute().bg(pal.accent).opacity(dragged ? 1.0f : 0.0f).group_hover(group, [](gui::StyleRefinement& r) {
    r.opacity(1);
  });
  if (right) {
    hit.left(relative(s.rect.x + s.rect.w * s.ratio)).top(relative(s.rect.y)).h(relative(s.rect.h)).w(zoomed(7)).ml(zoomed(-3))
        .cursor(gui::CursorStyle::ResizeColumn);
    line.left(zoomed(3)).top(px(0)).bottom(px(0)).w(zoomed(1));
  } else {
    hit.top(relative(s.rect.y + s.rect.h * s.ratio)).left(relative(s.rect.x)).w(relative(s.rect.w)).h(zoomed(7)).mt(zoomed(-3))
        .cursor(gui::CursorStyle::ResizeRow);
    line.top(zoomed(3)).left(px(0)).right(px(0)).h(zoomed(1));
  }
  hit.on_mouse_down(gui::MouseButton::Left,
                    gui::listener(cx.weak_entity(), [s](Workbench& wb, const gui::MouseDownEvent&, gui::Window& w,
                                                        gui::Context<Workbench>& c) {
                      // The strip overlaps the panes on both sides; without this the same press
                      // could also reach a pane's own left button listener and arm a pane drag.
                      w.stop_propagation();
                      const auto g = wb.grid_bounds();
                      // The drag needs window pixels, so the split's fractions are scaled by the
                      // grid as it is measured at the press. With the grid at x 200 and 1000 wide,
                      // a split at 0.5 with width 0.5 starts at 700 and is 500 wide.
                      const gui::Bounds<gui::Pixels> b{
                          {g.origin.x + px(s.rect.x * g.size.width.value), g.origin.y + px(s.rect.y * g.size.height.value)},
                          {px(s.rect.w * g.size.width.value), px(s.rect.h * g.size.height.value)}};
                      wb.start_divider_drag(s.id, s.direction, s.ratio, b, c);
                    }));
  return gui::AnyElement(std::move(hit.child(std::move(line))));
}

}  // namespace

// Turns the tab's layout into rectangles, builds one frame per pane and lays the dividers over
// them. Root carries the listeners that must work across pane borders: divider moves, pane drags
// and the release that ends both.
gui::AnyElement pane_grid(Workbench& me, const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  // A tab with one pane has no pane header; its controls float in the corner instead, and the
  // paddings below make up for the missing row.
  const bool single = tab.panes.size() <= 1;
  const bool dragging = w.has_active_drag();

  // The active tab's layout, with a dragged divider's ratio in place of its split's own.
  const api::PaneLayout shown = me.active_tab() == tab.id ? me.shown_layout().value_or(tab.layout) : tab.layout;
  std::vector<pane_layout::PaneRect> rects;
  std::vector<pane_layout::SplitRect> splits;
  // This is the size the probe below stored on an earlier frame, not the one this frame will get;
  // the probe asks for another frame when the two differ.
  const auto grid = me.grid_bounds().size;
  // The rectangles come out as fractions of a unit square, which is why they can go straight into
  // relative() and follow a resize without new arithmetic.
  pane_layout::layout_rects(shown, {0, 0, 1, 1}, rects, splits, {grid.width.value, grid.height.value});

  auto root = gui::div().id("pane-grid").relative_().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0));
  // The whole grid takes the resize cursor during a divider drag, so it doesn't flicker back when
  // the pointer slips off the narrow strip.
  if (me.divider_drag())
    root.cursor(me.divider_drag()->direction == api::SplitDirection::Right ? gui::CursorStyle::ResizeColumn
                                                                          : gui::CursorStyle::ResizeRow);
  root.on_mouse_move(gui::listener(self, [](Workbench& wb, const gui::MouseMoveEvent& e, gui::Window& w, gui::Context<Workbench>& c) {
    // The button state goes along with every move, so a release that was not seen here can still
    // be noticed.
    wb.update_divider_drag(e.position, e.pressed_button == gui::MouseButton::Left, c);
    pane_drag::move(e, w, c.app());
  }));
  // The details panel held by a press here takes up the focused pane's agent once the pointer left.
  root.on_hover(gui::listener(self, [](Workbench& wb, const bool& in, gui::Window&, gui::Context<Workbench>& c) {
    if (in || !wb.details_held()) return;
    wb.details_held().reset();
    c.notify();
  }));
  // Bound both inside and outside the grid: a button let go elsewhere must also disarm the pane
  // drag and finish the divider drag.
  auto release = [](Workbench& wb, const gui::MouseUpEvent&, gui::Window& w, gui::Context<Workbench>& c) {
    pane_drag::disarm();
    wb.finish_divider_drag(w, c);
  };
  root.on_mouse_up(gui::MouseButton::Left, gui::listener(self, release));
  root.on_mouse_up_out(gui::MouseButton::Left, gui::listener(self, release));
  root.child(gui::AnyElement(gui::probe([self](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
                               self.update(app, [&](Workbench& wb, gui::Context<Workbench>&) {
                                 // Read before the new bounds replace it. The bounds are stored
                                 // each time, as a moved origin matters to the next divider press,
                                 // but only a changed size asks for a new frame; refreshing every
                                 // time would redraw without end.
                                 const auto old = wb.grid_bounds();
                                 wb.set_grid_bounds(b);
                                 if (old.size != b.size) w.refresh();  // the footers take widths from this size
                               });
                             })
                                 .absolute()
                                 .top(px(0))
                                 .left(px(0))
                                 .size_full()));

  for (const auto& r : rects) {
    auto it = std::find_if(tab.panes.begin(), tab.panes.end(), [&](const api::PaneSummary& p) { return p.id == r.pane; });
    // A layout entry whose pane the tab does not list is skipped, and its rectangle stays blank.
    if (it == tab.panes.end()) continue;
    const api::PaneSummary& pane = *it;
    const bool hovered = me.hovered_pane() == pane.id;
    const std::string group = "pane-" + pane.id;
    auto frame = gui::div()
                     .id("pane." + pane.id)
                     .group(group)
                     .absolute()
                     .left(relative(r.rect.x))
                     .top(relative(r.rect.y))
                     .w(relative(r.rect.w))
                     .h(relative(r.rect.h))
                     .flex()
                     .flex_col()
                     .min_w(px(0))
                     .min_h(px(0));
    // Only edges inside the grid get a line, and only on the left and top, so neighbours share a
    // single one: of two panes side by side at x 0 and 0.5, just the second draws it.
    if (r.rect.x > 0) frame.border_l(px(1));
    if (r.rect.y > 0) frame.border_t(px(1));
    if (r.rect.x > 0 || r.rect.y > 0) frame.border_color(pal.panel_line);
    const std::string pane_id = pane.id, tab_id = tab.id;
    frame.on_hover(gui::listener(self, [pane_id](Workbench& wb, const bool& in, gui::Window&, gui::Context<Workbench>& c) {
      wb.hover_pane(pane_id, in, c);
    }));
    frame.on_mouse_down(gui::MouseButton::Left, gui::listener(self, [tab_id, pane_id, label = pane.label](
                                                                    Workbench& wb, const gui::MouseDownEvent& e, gui::Window& w,
                                                                    gui::Context<Workbench>& c) {
      // A press only arms the drag with its starting point; the grid's move listener carries it
      // on, and a release disarms it.
      pane_drag::arm(tab_id, pane_id, label, e.position);
      // Taken before press_pane acts on the click. A value already held is kept, so further
      // presses don't replace it until the pointer leaves the grid.
      if (!wb.details_held()) wb.details_held() = wb.details_drawn();
      wb.press_pane(tab_id, pane_id, c);
      // A pane view that took the focus keeps it; otherwise the page holds the keys.
      if (wb.focus_handle() && !wb.focus_handle()->contains_focused(w)) w.focus(*wb.focus_handle());
    }));
    // The whole pane closes on a middle press and opens its split menu on a right click; a view in
    // it that uses the button itself (a terminal's paste, a program's mouse) keeps the press.
    frame.on_mouse_down(gui::MouseButton::Middle, gui::listener(self, [tab_id, pane_id](Workbench& wb, const gui::MouseDownEvent&,
                                                                                        gui::Window& w, gui::Context<Workbench>& c) {
      w.stop_propagation();
      wb.close_pane(tab_id, pane_id, w, c);
    }));
    frame.on_mouse_down(gui::MouseButton::Right, gui::listener(self, [tab_id, pane_id](Workbench& wb, const gui::MouseDownEvent& e,
                                                                                       gui::Window& w, gui::Context<Workbench>& c) {
      // The tab is looked up again at the click, since it may have changed or closed since this
      // frame; if the tab or the pane is gone, the press passes on untouched. The menu is given
      // copies, so it does not depend on the workbench's list staying as it is.
      const api::TabSummary* t = wb.find_tab(tab_id);
      if (!t) return;
      for (const auto& p : t->panes) {
        if (p.id != pane_id) continue;
        w.stop_propagation();
        open_pane_menu(wb, api::TabSummary(*t), api::PaneSummary(p), e.position, w, c);
        return;
      }
    }));
    frame.child(kit::open_menu_layer(cx.app(), gui::SharedString(pane_menu_id(pane.id))));

    if (!single) frame.child(pane_header(me, tab, pane, hovered, cx));

    // Built before the body, whose bottom padding depends on whether there is a footer. The width
    // is the pane's share of the grid: 1200 * 0.25 gives 300.
    auto footer = usage_footer(me, pane, me.grid_bounds().size.width.value * r.rect.w, cx);
    auto body = gui::div().id("pane-body-" + pane.id).flex().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0));
    // A file view reaches the pane's edges. Other views get side padding, a gap below only when no
    // footer closes the pane, and one above only when there is no header.
    if (!pane.file) {
      body.pl(zoomed(8)).pr(zoomed(8));
      if (!footer) body.pb(gui::rems(0.5f));
      if (single) body.pt(gui::rems(0.5f));
    }
    frame.child(gui::AnyElement(std::move(body.child(pane_view(me, tab, pane, w, cx)))));
    if (footer) frame.child(std::move(*footer));
    // After the body, so that the controls and the waiting badge lie over it and take its clicks.
    if (single && (hovered || has_inbox_entry(pane, cx.app())))
      frame.child(gui::div()
                      .id("pane-corner-" + pane.id)
                      .absolute()
                      .top(gui::rems(0.25f))
                      .right(gui::rems(0.25f))
                      .rounded(zoomed(4))
                      .bg(pal.panel)
                      .child(pane_controls(me, tab, pane, hovered, false, group, cx)));
    // Added last so that it covers the body and the controls, and only during a drag, as it spans
    // the whole pane.
    if (dragging) frame.child(drop_zone(me, tab, pane, cx));
    root.child(gui::AnyElement(std::move(frame)));
  }
  // After all the frames, because each strip reaches into the panes beside it and has to lie on
  // top to receive the press.
  for (const auto& s : splits) root.child(divider(me, s, cx));

  // The top gap belongs to this outer box, not to root: root's bounds are what the probe measures
  // and what the fractions refer to, so they should hold the panes alone.
  auto outer = gui::div().id("pane-grid-box").flex().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0));
  if (single) outer.pt(gui::rems(0.25f));
  return gui::AnyElement(std::move(outer.child(gui::AnyElement(std::move(root)))));
}

}  // namespace views::workbench
