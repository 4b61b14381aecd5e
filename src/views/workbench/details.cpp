// The agent details panel at the workbench's right edge (the context panel's view), its resize
// handle, and the details toggle of the tab bar.
#include "views/workbench/details.h"

#include "views/ui/status.h"
#include "views/app/window_frame.h"
#include "views/workbench/workbench.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;

// The drag of the details panel's handle; nothing follows the pointer.
struct DetailsResize {};
// A drag has to supply a view to draw at the pointer; this one renders an empty div.
struct NoGhost {
  gui::AnyElement render(gui::Window&, gui::Context<NoGhost>&) { return gui::AnyElement(gui::div()); }
};

}  // namespace

// The checks run in order, so the callback is called only when there is a panel and the callback
// is set.
bool details_agent_shown(const Workbench& me, gui::App& cx) {
  const auto& panel = me.context_panel();
  return panel && panel.shows_agent && panel.shows_agent(cx);
}

// Without a context panel there is no button at all. With a panel but no agent the button is still
// drawn, with its own tip and no click handler.
std::optional<gui::AnyElement> details_toggle(Workbench& me, gui::Context<Workbench>& cx) {
  if (!me.context_panel()) return std::nullopt;
  const bool agent = details_agent_shown(me, cx.app());
  const bool open = me.details_open();
  gui::SharedString tip = "No agent in this pane";
  if (agent) tip = open ? gui::SharedString("Hide agent details") : gui::SharedString("Show agent details");
  // The automatic left margin takes up the free space of a flex row and pushes the button to its
  // right end.
  auto button = ui::round_icon_button("toggle-details", "info", agent && open, true, tip).ml(gui::auto_length());
  if (agent)
    button.on_click(gui::listener(cx.weak_entity(), [](Workbench& wb, const gui::ClickEvent&, gui::Window&, gui::Context<Workbench>& c) {
      // The panel may have lost its agent since this frame was drawn.
      if (details_agent_shown(wb, c.app())) wb.toggle_details(c);
    }));
  return gui::AnyElement(std::move(button));
}

// Returns nothing when the panel is not to be drawn this time; `details_drawn` records which way
// it went.
std::optional<gui::AnyElement> details_panel(Workbench& me, bool tab_shown, gui::Window& w, gui::Context<Workbench>& cx) {
  const auto& panel = me.context_panel();
  // Cleared before the first early return, so a panel that is skipped never leaves the flag true
  // from an earlier call.
  me.details_drawn() = false;
  if (!panel || !me.details_open() || me.canvas_shown() || !tab_shown) return std::nullopt;
  const bool agent = details_agent_shown(me, cx.app());
  // A held value overrides the agent check both ways: true keeps the room without an agent, false
  // hides the panel despite one. With no held value the agent decides.
  if (!me.details_held().value_or(agent)) return std::nullopt;
  auto self = cx.weak_entity();
  auto handle = app::resize_handle("details-resize", false);
  // The DetailsResize type is what ties this drag to the move and drop listeners set up in
  // listen_for_details_drag.
  handle.on_drag<DetailsResize>(DetailsResize{}, [](const DetailsResize&, gui::Point<gui::Pixels>, gui::Window&, gui::App& a) {
    return gui::AnyView(a.new_entity<NoGhost>([](gui::Context<NoGhost>&) { return NoGhost{}; }));
  });
  // A double click on the handle resets the width.
  handle.on_mouse_down(gui::MouseButton::Left, gui::listener(self, [](Workbench& wb, const gui::MouseDownEvent& e, gui::Window&,
                                                                      gui::Context<Workbench>& c) {
    if (e.click_count == 2) wb.reset_details_width(c);
  }));
  // The panel gives way before the panes: narrower down to its least, then gone.
  const float least = zoomed(kDetailsLeast).value;
  // The room is what the row leaves after one usable pane. For example, a row of 500 with a usable
  // pane of 300 leaves 200, and a least width of 260 then drops the panel. A row width of zero
  // gives nothing to subtract from, so the panel's own zoomed width stands in.
  const float room = me.row_width() > 0 ? me.row_width() - zoomed(kUsablePaneWidth).value : zoomed(me.details_width()).value;
  if (room < least) return std::nullopt;
  // Set only once every check has passed.
  me.details_drawn() = true;
  // Held open for a pane without an agent: the room stays, empty, until the pointer leaves.
  gui::AnyElement content = agent ? panel.element(w, cx.app()) : gui::AnyElement(gui::div().id("details-held").size_full());
  // The panel starts at its chosen width and never grows; it may shrink, but the minimum width
  // stops it at `least`.
  return gui::AnyElement(gui::div()
                             .id("details-panel")
                             .relative_()
                             .flex()
                             .flex_col()
                             .flex_grow(0)
                             .flex_shrink(1)
                             .w(zoomed(me.details_width()))
                             .min_w(px(least))
                             .overflow_hidden()
                             .min_h(px(0))
                             .border_l(px(1))
                             .border_color(theme::palette().line)
                             .child(std::move(content))
                             .child(std::move(handle)));
}

// Must be called on an element whose bounds end where the panel does, since the width is worked
// out from that right edge.
void listen_for_details_drag(gui::Div& root, gui::Context<Workbench>& cx) {
  auto self = cx.weak_entity();
  root.on_drag_move<DetailsResize>(gui::listener(self, [](Workbench& wb, const gui::DragMoveEvent& e, gui::Window&,
                                                          gui::Context<Workbench>& c) {
    // An origin of 100 and a width of 900 put the right edge at 1000.
    const float right = e.bounds.origin.x.value + e.bounds.size.width.value;
    // The zoom goes along because the stored width is unzoomed, and details_panel scales it when
    // drawing, while the pointer position is in window pixels.
    wb.drag_details_width(right, e.position.x.value, static_cast<float>(theme::zoom_percent()), c);
  }));
  // Moves change the width during the drag; the drop ends it.
  root.on_drop<DetailsResize>(gui::listener(self, [](Workbench& wb, const DetailsResize&, gui::Window&, gui::Context<Workbench>& c) {
    wb.drop_details_width(c);
  }));
}

}  // namespace views::workbench
