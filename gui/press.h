#pragma once
// Internal to the window and its elements: whether a listener acted on the mouse press being
// dispatched. A press that none takes and that moves no focus leaves the focused element.
namespace gui::press {
void begin();
void taken();
bool was_taken();
}  // namespace gui::press
