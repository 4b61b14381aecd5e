#pragma once
// The waiting badge of a pane's header and the workbench's menu opener for it.
#include <optional>
#include <string>
#include <vector>

#include "api/records/inbox.h"
#include "api/records/tab.h"
#include "gui/window.h"
#include "views/menu/menu.h"

namespace views::workbench {

class Workbench;

// The inbox entry that targets the pane, from the inbox store; none before the inbox loaded.
std::optional<api::InboxEntry> pane_inbox_entry(const api::PaneSummary& pane, gui::App& cx);
inline bool has_inbox_entry(const api::PaneSummary& pane, gui::App& cx) { return pane_inbox_entry(pane, cx).has_value(); }

// "1 message waiting", "2 messages waiting".
std::string waiting_tooltip(std::size_t count);
// Opens `entries` at `at` as the workbench's open menu, unless the click is the one that just
// closed a menu there.
void show_menu(Workbench& me, gui::Point<gui::Pixels> at, std::vector<menu::MenuEntry> entries, gui::Window& w,
               gui::Context<Workbench>& cx);
// "inbox-badge-{pane key}": the count of waiting messages; a click opens the held prompts 4 px
// below it. While the workbench shows a menu (`menu_open`) it has no hint, which would cover it.
gui::AnyElement waiting_badge(const api::InboxEntry& entry, const std::string& pane_key, gui::WeakEntity<Workbench> self,
                              bool menu_open);

}  // namespace views::workbench
