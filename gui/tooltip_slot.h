#pragma once
// A window shows one tooltip at a time: the newest. A div's tooltip takes the window's place when
// it becomes visible and gives it back when the pointer leaves it; the tooltips of the elements
// around it, hovered too, wait meanwhile. Another kind of hover surface (a hover card) takes the
// place the same way, so that a tooltip shown before it hides while it shows.
#include <cstdint>

#include "gui/app.h"

namespace gui::tooltip_slot {

// `owner`: any number other than 0 that the caller keeps for itself (a div uses its key).
void take(App& cx, WindowId window, uint64_t owner);
// Nothing when another owner took the place since.
void release(App& cx, WindowId window, uint64_t owner);
// Whether `owner`'s tooltip may show: it holds the place, or nobody does.
bool shows(const App& cx, WindowId window, uint64_t owner);

}  // namespace gui::tooltip_slot
