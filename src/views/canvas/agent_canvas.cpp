#include "views/canvas/agent_canvas.h"

#include <chrono>
#include <cmath>

#include "gui/lists.h"
#include "views/menu.h"
#include "views/menu_draw.h"

namespace canvas {

AgentCanvas::AgentCanvas(gui::Context<AgentCanvas>&) {}

void AgentCanvas::press_card(std::string_view key, const gui::MouseDownEvent&, float, float, gui::Window& w,
                             gui::Context<AgentCanvas>& cx) {
  if (focus_ && !focus_->is_focused(w)) focus_->focus(w);
  // Panning with the space bar held and moving the card belong to the canvas's pointer handling.
  selected = std::string(key);
  cx.notify();
}

void AgentCanvas::reveal(std::string_view key, gui::Context<AgentCanvas>& cx) {
  // Scrolling the card into view belongs to the canvas's layout.
  selected = std::string(key);
  cx.notify();
}

void AgentCanvas::place_menu(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w,
                             gui::Context<AgentCanvas>& cx) {
  menu_.reset();
  MenuSlot slot{menu, cx.subscribe(menu, [](AgentCanvas& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                            gui::Context<AgentCanvas>& c) { me.clear_menu(c); })};
  menu_ = std::move(slot);
  menu_at_ = at;
  kit::open_menu("canvas-popup", menu, at, w, cx.app());
  cx.notify();
}

void AgentCanvas::clear_menu(gui::Context<AgentCanvas>& cx) {
  if (!menu_) return;
  last_dismissal_ = Dismissal{menu_at_, cx.app().now()};
  menu_.reset();
  cx.notify();
}

bool AgentCanvas::take_repeat_click(gui::Point<gui::Pixels> at, gui::App& cx) {
  // The click that chose an entry of any menu there, or the one that dismissed this canvas's menu.
  if (menu::is_repeat_click(at)) return true;
  if (!last_dismissal_) return false;
  const Dismissal d = *last_dismissal_;
  const float slack = menu_draw::zoomed(24);
  const bool near = std::fabs(d.at.x.value - at.x.value) < slack && std::fabs(d.at.y.value - at.y.value) < slack;
  const bool soon = cx.now() - d.when < std::chrono::milliseconds(500);
  if (!near || !soon) return false;
  last_dismissal_.reset();
  return true;
}

gui::AnyElement AgentCanvas::render(gui::Window&, gui::Context<AgentCanvas>& cx) {
  if (!focus_) focus_ = cx.app().focus_handle();
  auto root = gui::div().id("agent-canvas").key_context("AgentCanvas").track_focus(*focus_).relative_().size_full();
  if (menu_)
    root.child(gui::AnyElement(
        gui::deferred(gui::anchored().position(menu_at_).snap_to_window().child(gui::AnyElement(gui::AnyView(menu_->menu))))
            .priority(10)));
  return gui::AnyElement(std::move(root));
}

}  // namespace canvas
