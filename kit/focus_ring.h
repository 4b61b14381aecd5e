#pragma once
// The focus ring of a control that is a tab stop of its own.
#include "gui/element.h"

namespace kit {

// Makes `d` a tab stop, ringed while it has the keyboard focus; Enter or Space on it is a click.
void focus_ring(gui::Div& d, gui::App& cx);

}  // namespace kit
