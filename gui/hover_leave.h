// Between the window and the elements: a hovered element that stops being drawn hears its leave.
#pragma once

#include <any>
#include <functional>

namespace gui {

class App;
class Window;

namespace detail {

// The hover listener an element's state owes a leave (it heard an enter and no leave since), taken
// out of the state; empty when nothing is owed.
std::function<void(const bool&, Window&, App&)> take_owed_leave(std::any& element_state);

}  // namespace detail
}  // namespace gui
