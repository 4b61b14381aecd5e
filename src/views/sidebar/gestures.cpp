/*
 * Keeps the time of a ctrl+left release as a mark that can be taken once within kNewTabMarkWindow,
 * and attaches to the root element the mouse handlers that set or clear it and end a leftover
 * drag.
 */
#include "views/sidebar/gestures.h"

#include "views/sidebar/tree_drag.h"

namespace sidebar {

void note_button_release(Sidebar& s, gui::MouseButton button, bool ctrl, gui::Instant now) {
  if (button == gui::MouseButton::Left && ctrl) s.new_tab_mark = now;
  else s.new_tab_mark.reset();
}

bool take_new_tab_mark(Sidebar& s, gui::Instant now) {
  // The exchange clears the mark even when it has expired, so one release counts at most once.
  auto mark = std::exchange(s.new_tab_mark, std::nullopt);
  if (!mark) return false;
  // A mark later than now still counts; one exactly kNewTabMarkWindow old does not.
  return now < *mark || now - *mark < kNewTabMarkWindow;
}

gui::Div with_root_gestures(gui::Div root, gui::Context<Sidebar>& cx) {
  auto weak = cx.weak_entity();
  for (auto button : {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle, gui::MouseButton::Back,
                      gui::MouseButton::Forward}) {
    root.capture_mouse_up(button, [weak](const gui::MouseUpEvent& e, gui::Window&, gui::App& app) {
      weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { note_button_release(me, e.button, e.modifiers.control, c.app().now()); });
    });
  }
  // A drag dropped outside every zone leaves its record and marker behind until the next press.
  root.on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](Sidebar& me, gui::Context<Sidebar>& c) { end_drag(me, c); });
  });
  return root;
}

}  // namespace sidebar
