#pragma once
// Handlers that the canvas and its cards attach to their elements. Each reaches the canvas through
// a weak handle and does nothing once the canvas is gone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/element.h"
#include "views/canvas/agent_canvas.h"
#include "views/ui/icons.h"

namespace canvas {

using ClickHandler = std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)>;
using PressHandler = std::function<void(const gui::MouseDownEvent&, gui::Window&, gui::App&)>;

// The needs-you chip's click: a menu of the items 12 px below the click (below the chip's
// bottom-left corner for a click from the keyboard; `chip` holds the chip's bounds). A repeat of
// the click that just closed a menu there opens nothing.
ClickHandler open_needs_you_menu(std::shared_ptr<const std::vector<NeedsYouItem>> items, gui::WeakEntity<AgentCanvas> canvas,
                                 ui::BoundsCell chip);
ClickHandler open_needs_you_menu(std::vector<NeedsYouItem> items, gui::WeakEntity<AgentCanvas> canvas, ui::BoundsCell chip);

// A card's left press, with the card's key and position as the card was drawn.
PressHandler on_card_press(gui::WeakEntity<AgentCanvas> canvas, std::string key, float x, float y);
// A left press on a card's resize grip: records the resize (replacing one still recorded) and
// keeps the press from the card beneath.
PressHandler start_card_resize(gui::WeakEntity<AgentCanvas> canvas, std::string key, float width, float height);

}  // namespace canvas
