/*
 * Turns the current zoom percentage into a factor: 125 gives 1.25.
 */
#include "views/ui/common.h"

#include "state/shell_prefs.h"

namespace ui {

float zoom() { return static_cast<float>(state::zoom::current()) / 100.0f; }

}  // namespace ui
