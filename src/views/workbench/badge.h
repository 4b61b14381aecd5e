#pragma once
// The waiting badge of a pane's header and the workbench's menu opener for it.
#include <string>
#include <vector>

#include "api/records/inbox.h"
#include "gui/window.h"
#include "views/menu.h"

namespace views::workbench {

class Workbench;

// "1 message waiting", "2 messages waiting".
std::string waiting_tooltip(std::size_t count);
// Opens `entries` at `at` as the workbench's open menu, unless the click is the one that just
// closed a menu there.
void show_menu(Workbench& me, gui::Point<gui::Pixels> at, std::vector<menu::MenuEntry> entries, gui::Window& w,
               gui::Context<Workbench>& cx);
// "inbox-badge-{pane key}": the count of waiting messages; a click opens the held prompts 4 px
// below it.
gui::AnyElement waiting_badge(const api::InboxEntry& entry, const std::string& pane_key, gui::WeakEntity<Workbench> self);

}  // namespace views::workbench
