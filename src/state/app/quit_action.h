#pragma once
// The program's application-wide actions that need no window.
#include "gui/action.h"

namespace corvex {
GUI_ACTION(corvex, Quit);
GUI_ACTION(corvex, ShowWindow);
}  // namespace corvex
