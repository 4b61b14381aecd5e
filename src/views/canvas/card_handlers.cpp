/*
 * Builds the closures that turn clicks and presses on canvas elements into calls on AgentCanvas.
 * Each closure owns copies of the key and numbers it needs and upgrades its weak handle when it
 * runs, so it neither keeps the canvas alive nor refers to the card it was made from.
 */
#include "views/canvas/card_handlers.h"

#include <utility>

#include "views/menu/menu.h"
#include "views/ui/common.h"

namespace canvas {

std::vector<menu::MenuEntry> AgentCanvas::needs_you_menu_items(const std::vector<NeedsYouItem>& items,
                                                             gui::WeakEntity<AgentCanvas> canvas) {
  const gui::Hsla blocked = ui::pal().blocked;
  std::vector<menu::MenuEntry> entries;
  entries.reserve(items.size());
  // The click closure copies the item's key, so the menu can stay open after `items` is gone.
  for (const NeedsYouItem& item : items)
    entries.push_back(menu::MenuEntry::item(gui::SharedString(item.label))
                          .with_icon(menu::icon::Tinted{"status-blocked", blocked})
                          .click([canvas, key = item.value](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                            canvas.update(app, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.reveal(key, c); });
                          }));
  return entries;
}

ClickHandler open_needs_you_menu(std::vector<NeedsYouItem> items, gui::WeakEntity<AgentCanvas> canvas, ui::BoundsCell chip) {
  // Sharing the list means that copying the returned handler copies a pointer, not the items.
  return open_needs_you_menu(std::make_shared<const std::vector<NeedsYouItem>>(std::move(items)), std::move(canvas), std::move(chip));
}

ClickHandler open_needs_you_menu(std::shared_ptr<const std::vector<NeedsYouItem>> items, gui::WeakEntity<AgentCanvas> canvas,
                                 ui::BoundsCell chip) {
  return [items = std::move(items), canvas, chip](const gui::ClickEvent& e, gui::Window& w, gui::App& cx) {
    auto strong = canvas.upgrade();
    if (!strong) return;
    std::vector<menu::MenuEntry> entries = AgentCanvas::needs_you_menu_items(*items, canvas);
    gui::Point<gui::Pixels> anchor = e.up.position;
    // A keyboard click is anchored to the chip instead of the pointer: a chip at (100, 40) that is
    // 24 high gives the anchor (100, 64), and the menu opens at (100, 76).
    if (e.keyboard && chip) anchor = {chip->origin.x, chip->origin.y + chip->size.height};
    // Asked before a popup is made, and with the same anchor that place_menu receives below, not
    // the shifted point; the two calls have to agree on it.
    if (strong->update(cx, [&](AgentCanvas& me, gui::Context<AgentCanvas>&) { return me.take_repeat_click(anchor, cx); })) {
      w.refresh();
      return;
    }
    // 12 px whatever the interface zoom, like the canvas's other sizes.
    const gui::Point<gui::Pixels> at{anchor.x, anchor.y + gui::px(12)};
    auto popup = menu::popup_menu(entries, w, cx);
    strong->update(cx, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.place_menu(popup, at, w, c, anchor); });
  };
}

PressHandler on_card_press(gui::WeakEntity<AgentCanvas> canvas, std::string key, float x, float y) {
  return [canvas, key = std::move(key), x, y](const gui::MouseDownEvent& e, gui::Window& w, gui::App& cx) {
    if (e.button != gui::MouseButton::Left) return;
    auto strong = canvas.upgrade();
    if (!strong) return;
    // Reached only for a left press on a living canvas; other presses go on to whatever else
    // listens.
    w.stop_propagation();
    strong->update(cx, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.press_card(key, e, x, y, w, c); });
  };
}

PressHandler start_card_resize(gui::WeakEntity<AgentCanvas> canvas, std::string key, float width, float height) {
  return [canvas, key = std::move(key), width, height](const gui::MouseDownEvent& e, gui::Window& w, gui::App& cx) {
    if (e.button != gui::MouseButton::Left) return;
    auto strong = canvas.upgrade();
    if (!strong) return;
    w.stop_propagation();
    // No redraw: nothing shows until the pointer moves.
    strong->update(cx, [&](AgentCanvas& me, gui::Context<AgentCanvas>&) { me.resizing = CardResize{key, e.position, width, height}; });
  };
}

}  // namespace canvas
