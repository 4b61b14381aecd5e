#pragma once
// The agent canvas entity: the state its cards' press handlers and the needs-you menu write (the
// selected card, a card resize in progress, the canvas's open popup menu) and the render that
// draws that menu where it was opened.
#include <optional>
#include <string>
#include <string_view>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/window.h"
#include "kit/menu.h"

namespace canvas {

// A card resize in progress: the card, and the pointer and the card's size when it began.
struct CardResize {
  std::string key;
  gui::Point<gui::Pixels> pointer;  // window coordinates
  float width = 0, height = 0;      // canvas units
};

class AgentCanvas {
 public:
  explicit AgentCanvas(gui::Context<AgentCanvas>& cx);

  // Key of the selected card.
  std::optional<std::string> selected;
  // Set by a card's resize grip; the pointer handling of the canvas reads and clears it.
  std::optional<CardResize> resizing;

  // A left press on a card: focuses the canvas, selects the card and redraws.
  void press_card(std::string_view key, const gui::MouseDownEvent& event, float card_x, float card_y, gui::Window& w,
                  gui::Context<AgentCanvas>& cx);
  // Brings the card forward as the selected one (a needs-you menu entry).
  void reveal(std::string_view key, gui::Context<AgentCanvas>& cx);

  // Shows `menu` at `at` in place of the canvas's open menu, which is dropped.
  void place_menu(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w,
                  gui::Context<AgentCanvas>& cx);
  bool menu_open() const { return menu_.has_value(); }
  // A click at `at` right after a menu was chosen from or dismissed there: true once.
  bool take_repeat_click(gui::Point<gui::Pixels> at, gui::App& cx);

  const std::optional<gui::FocusHandle>& focus() const { return focus_; }

  gui::AnyElement render(gui::Window& w, gui::Context<AgentCanvas>& cx);

 private:
  void clear_menu(gui::Context<AgentCanvas>& cx);

  std::optional<gui::FocusHandle> focus_;  // made at the first render
  struct MenuSlot {
    gui::Entity<kit::PopupMenu> menu;
    gui::Subscription dismissed;
  };
  std::optional<MenuSlot> menu_;
  gui::Point<gui::Pixels> menu_at_{};
  // Where and when the canvas's last menu went away: the click that dismissed it must not reopen it.
  struct Dismissal {
    gui::Point<gui::Pixels> at;
    gui::Instant when;
  };
  std::optional<Dismissal> last_dismissal_;
};

}  // namespace canvas
