/*
 * Turns pointer and key input into changes of the pane layout. The drop handlers take the target
 * recorded during the drag, clear it, ask for a redraw, and act if the target still fits. A pane
 * drag begins in pane_drag: a press is armed, a later move starts the drag once the pointer has
 * gone far enough, and disarm drops the press. These steps share two globals, so one press at most
 * is armed at a time, and press_in_view has to run before arm for the same press.
 */
#include "views/workbench/listeners.h"

#include <cmath>
#include <optional>
#include <utility>

#include "gui/app.h"
#include "views/workbench/pane_drag.h"
#include "views/workbench/view.h"
#include "views/workbench/workbench.h"

namespace views::workbench {

void register_actions(gui::App& app) {
  app.actions().add<ResizePaneLeft>();
  app.actions().add<ResizePaneRight>();
  app.actions().add<ResizePaneUp>();
  app.actions().add<ResizePaneDown>();
}

std::vector<gui::KeyBinding> resize_bindings() {
  std::vector<gui::KeyBinding> out;
  // A chord that gives no binding is left out, so the result can hold fewer than four.
  auto add = [&](std::string_view keys, std::unique_ptr<gui::Action> action) {
    auto b = gui::KeyBinding::create(keys, std::move(action));
    if (b) out.push_back(std::move(*b));
  };
  add("ctrl-alt-shift-super-left", std::make_unique<ResizePaneLeft>());
  add("ctrl-alt-shift-super-right", std::make_unique<ResizePaneRight>());
  add("ctrl-alt-shift-super-up", std::make_unique<ResizePaneUp>());
  add("ctrl-alt-shift-super-down", std::make_unique<ResizePaneDown>());
  return out;
}

gui::Point<gui::Pixels> badge_anchor(const std::optional<gui::Bounds<gui::Pixels>>& recorded, gui::Point<gui::Pixels> click,
                                     float zoom_percent) {
  if (!recorded) return click;
  // The gap grows with the zoom, while the recorded bounds are used as they are. A badge at (100,
  // 10) sized 20 by 16 gives (120, 32) at 150 percent, since the gap is 6.
  return {recorded->origin.x + recorded->size.width,
          recorded->origin.y + recorded->size.height + gui::px(4.0f * zoom_percent / 100.0f)};
}

MenuPlacement agent_menu_placement(const gui::Bounds<gui::Pixels>& b, float zoom_percent) {
  const float z = zoom_percent / 100.0f;
  return {{b.origin.x, b.origin.y + b.size.height + gui::px(4 * z)}, gui::px(240 * z)};
}

gui::Point<gui::Pixels> linked_documents_anchor(const gui::Bounds<gui::Pixels>& b, float zoom_percent) {
  return {b.origin.x, b.origin.y + b.size.height + gui::px(4 * zoom_percent / 100.0f)};
}

// ---- listener bodies

void Workbench::press_pane(const std::string& tab, const std::string& pane, gui::Context<Workbench>& cx) {
  if (focused_pane_ == pane) return;
  select_tab(tab, pane, cx);
}

void Workbench::drop_tab_on_zone(const std::string& zone_tab, const std::string& zone_pane, const std::string& dragged_tab,
                                 gui::Window& w, gui::Context<Workbench>& cx) {
  // Taken and cleared before any check, so the drop mark also goes away when the drop is refused.
  // A target recorded for another pane moves nothing.
  auto target = std::exchange(pane_drop_target_, std::nullopt);
  cx.notify();
  if (!target || target->pane != zone_pane) return;
  drop_tab_on_pane(dragged_tab, zone_tab, zone_pane, target->side, w, cx);
}

void Workbench::drop_pane_on_zone(const std::string& zone_pane, const std::string& dragged_tab,
                                  const std::string& dragged_pane, gui::Window& w, gui::Context<Workbench>& cx) {
  auto target = std::exchange(pane_drop_target_, std::nullopt);
  cx.notify();
  if (!target || target->pane != zone_pane) return;
  move_pane(dragged_tab, dragged_pane, zone_pane, target->side, w, cx);
}

void Workbench::drop_pane_on_chip(const std::string& chip_tab, const std::string& dragged_tab,
                                  const std::string& dragged_pane, gui::Window& w, gui::Context<Workbench>& cx) {
  auto target = std::exchange(tab_drop_target_, std::nullopt);
  cx.notify();
  // An empty target never equals a chip's id, so this covers both no target and another chip.
  if (target != chip_tab) return;
  move_pane_to_tab(dragged_tab, dragged_pane, chip_tab, w, cx);
}

void Workbench::drop_pane_on_tab_bar(const std::string& dragged_tab, const std::string& dragged_pane, gui::Window& w,
                                     gui::Context<Workbench>& cx) {
  const bool hover = std::exchange(strip_detach_hover_, false);
  cx.notify();
  // Over a chip the drop means moving into that tab, so the pane is detached just when no chip is
  // the target.
  if (hover && !tab_drop_target_) detach_pane(dragged_tab, dragged_pane, w, cx);
}

namespace pane_drag {
namespace {

struct Armed {
  PaneDrag drag;
  gui::Point<gui::Pixels> at;
};
// The press that may still become a drag, empty at other times.
std::optional<Armed> g_armed;
bool g_press_in_view = false;

}  // namespace

void press_in_view() { g_press_in_view = true; }

void arm(std::string tab, std::string pane, std::string label, gui::Point<gui::Pixels> at) {
  // A press inside the view is the view's (a selection, a program's mouse, a text field).
  if (std::exchange(g_press_in_view, false)) {
    g_armed.reset();
    return;
  }
  g_armed = Armed{PaneDrag{std::move(tab), std::move(pane), std::move(label)}, at};
}

void move(const gui::MouseMoveEvent& e, gui::Window& w, gui::App& app) {
  if (!g_armed) return;
  // The button was released or another drag is running, so this press can no longer start one.
  if (e.pressed_button != gui::MouseButton::Left || w.has_active_drag()) {
    g_armed.reset();
    return;
  }
  const auto d = e.position - g_armed->at;
  // The distance is the sum of both axes: a move of (2, 1) makes 3 and still counts as a click,
  // (2, 2) makes 4 and starts the drag.
  if (std::fabs(d.x.value) + std::fabs(d.y.value) <= 3) return;
  auto drag = std::make_shared<PaneDrag>(std::move(g_armed->drag));
  // Cleared before the drag starts, so later moves return at the first check.
  g_armed.reset();
  // The ghost sits just below and right of the pointer, wherever in the pane the press was.
  w.start_drag(typeid(PaneDrag), drag, tab_ghost(app, drag->label), {zoomed(12), zoomed(14)});
}

void disarm() { g_armed.reset(); }

}  // namespace pane_drag

}  // namespace views::workbench
