#pragma once
// Pointer gestures of the sidebar as a whole: a Ctrl+click opens the clicked item in a new app
// tab, and a left press anywhere clears a drag that ended outside every drop zone.
#include <chrono>

#include "gui/element.h"
#include "views/sidebar/state.h"

namespace sidebar {

inline constexpr gui::Duration kNewTabMarkWindow = std::chrono::milliseconds(1500);

// Every button release over the sidebar rewrites the mark: a left one with Ctrl sets it to now,
// any other clears it.
void note_button_release(Sidebar& sidebar, gui::MouseButton button, bool ctrl, gui::Instant now);

// Takes the mark (leaving none): true when it is under 1.5 s old. A clock reading before the
// mark counts as recent.
bool take_new_tab_mark(Sidebar& sidebar, gui::Instant now);

// The sidebar root's listeners: the mark in the capture phase (before any row's click), the
// stale drag on a left press.
gui::Div with_root_gestures(gui::Div root, gui::Context<Sidebar>& cx);

}  // namespace sidebar
