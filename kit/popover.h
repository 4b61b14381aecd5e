#pragma once
// Popover triggers and hover cards: an element that opens a popover anchored under itself, on a
// click or (hover cards) after the pointer rests on it. One popover is open per element id; it
// closes on a click outside, on Escape (a hover card, which takes no focus, hears Escape through
// the window's kit root), and, for hover cards, once the pointer has left both the
// element and the card (moving from the element into the card keeps it open).
//
//   kit::popover_trigger(cx, "filters", kit::Button("filters-button", "Filters").build(cx),
//                        [](gui::Window&, gui::App&) { return gui::AnyElement(filter_form()); })
//   kit::hover_card(cx, "pr-42", pill, [](gui::Window& w, gui::App& cx) { return card(w, cx); })
#include <chrono>
#include <functional>
#include <optional>

#include "gui/window.h"

namespace kit {

using PopoverContent = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

struct PopoverTriggerOptions {
  bool open_on_click = true;
  bool open_on_hover = false;
  std::chrono::milliseconds hover_delay{500};
  // How long the pointer may take from the element to the card before it closes.
  std::chrono::milliseconds close_delay{150};
  // Between the trigger and the card; unset: the kit's 4 px at the theme's scale.
  std::optional<gui::Pixels> gap = std::nullopt;
  // Draws the content inside the theme's popover frame; off for content that draws its own.
  bool framed = true;
};

// Wraps `child` as element `id`; the open popover is element "popover-{id}", built afresh from
// `content` on every draw.
gui::AnyElement popover_trigger(gui::App& cx, gui::SharedString id, gui::AnyElement child, PopoverContent content,
                                PopoverTriggerOptions options = {});

// A popover trigger that opens on hover only.
gui::AnyElement hover_card(gui::App& cx, gui::SharedString id, gui::AnyElement child, PopoverContent content,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(500), bool framed = true);

// Opens the popover of trigger `id` under the trigger (a popover already open there is replaced).
// A popover opened by a click takes focus, so Escape reaches it, and gives it back on close.
void open_popover(gui::SharedString id, PopoverContent content, gui::Window& w, gui::App& cx,
                  PopoverTriggerOptions options = {}, bool take_focus = true);
void close_popover(const gui::SharedString& id, gui::App& cx);
bool is_popover_open(const gui::SharedString& id, gui::App& cx);

// Closes the popovers open in `w` that hold no focus (hover cards), leaving the focus where it is.
// The kit root calls it on Escape, since such a card is on no focus path. True when one closed.
bool close_unfocused_popovers(gui::Window& w, gui::App& cx);

}  // namespace kit
