#pragma once
// What a conversation row shows of the messages waiting for its agent: the pill with their
// number (the icon alone where the row is narrow) and its menu, and the recorder that lets a row
// know its own width from the last layout.
#include <functional>
#include <string>

#include "api/records/inbox.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// Opens a popup menu at a point of the window.
using MenuOpener = std::function<void(gui::Point<gui::Pixels>, gui::Window&, gui::App&)>;

// "inbox-indicator-{row_key}": the waiting icon, and the number of messages when `wide`; a click
// opens the menu 12 px left of and below the pointer (below the pill from the keyboard) and does
// not reach the row.
gui::AnyElement inbox_pill(const api::InboxEntry& entry, const std::string& row_key, bool wide, const MenuOpener& open_menu);
// "{n} message(s) waiting".
std::string inbox_pill_tooltip(std::size_t messages);
// Whether a row of this width has room for the number: 208 px with a trailing part, else 172; a
// row not laid out yet counts as wide.
bool inbox_pill_wide(const Sidebar& sidebar, const std::string& conversation_id, bool trailing_part);

// Redraws the sidebar whenever the program's inbox changes; keep it as long as the sidebar.
gui::Subscription watch_inbox(gui::Context<Sidebar>& cx);

// Covers the row and stores its bounds under the conversation id at every layout.
gui::AnyElement record_row_bounds(const std::string& conversation_id,
                                  std::shared_ptr<std::unordered_map<std::string, gui::Bounds<gui::Pixels>>> map);

}  // namespace sidebar
