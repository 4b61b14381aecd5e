#pragma once
// A window shows one tooltip at a time: the newest. A div's tooltip takes the window's place when
// it becomes visible and gives it back when the pointer leaves it; the tooltips of the elements
// around it, hovered too, wait meanwhile (and one that lies around the shown one never takes its
// place: entered together, the inner element's tooltip is the one meant). Another kind of hover
// surface (a hover card) takes the place the same way, so that a tooltip shown before it hides
// while it shows. Whatever opens over the window (a menu, a popover, a dialog) hides them all:
// each stays hidden until the pointer has left its element and entered it again.
#include <cstdint>
#include <functional>

#include "gui/app.h"
#include "gui/geometry.h"

namespace gui::tooltip_slot {

// `owner`: any number other than 0 that the caller keeps for itself (a div uses its key);
// `around`: the element the tooltip belongs to (empty for a surface of its own).
void take(App& cx, WindowId window, uint64_t owner, Bounds<Pixels> around = {});
// Nothing when another owner took the place since.
void release(App& cx, WindowId window, uint64_t owner);
// Asked by what draws the tooltip (or surface), in each frame: whether it may show. It may when it
// holds the place, when nobody does, or when the holder has not been drawn since the frame before
// (it went without the pointer leaving it), in which case it takes the place.
bool shows(App& cx, WindowId window, uint64_t owner, Bounds<Pixels> around = {});

// Hides the window's tooltip and hover surfaces, shown or on their way: the holder of the place
// shows no more until it takes the place afresh, and a surface that noted `generation` when the
// pointer entered its element shows only while that is still the window's.
void hide_all(App& cx, WindowId window);
// Counts the window's `hide_all` calls.
uint64_t generation(const App& cx, WindowId window);

// What keeps every div's tooltip waiting while it holds (a layer above the framework's, such as
// its menus: a tooltip never shows beside an open menu, only on the menu's own rows). One for the
// app; none holds nothing.
void set_hold(App& cx, std::function<bool(Window&, App&)> hold);
bool held(Window& w, App& cx);

}  // namespace gui::tooltip_slot
