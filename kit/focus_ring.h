#pragma once
// The focus ring of a control that is a tab stop of its own.
#include "gui/element.h"

namespace kit {

// Makes `d` a tab stop, ringed while it has the keyboard focus; Enter or Space on it is a click.
void focus_ring(gui::Div& d, gui::App& cx);
// The same ring in given colours, for builders that have no app at hand: `gap` is the colour of
// the page around the control, `scale` the zoom.
void focus_ring(gui::Div& d, gui::Hsla ring, gui::Hsla gap, float scale);

}  // namespace kit
