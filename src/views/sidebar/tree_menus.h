#pragma once
// What a tree row does with the buttons other than the left one: a middle press opens the row's
// item in a new app tab, a right press opens the row's menu, headed by "Open in new tab" when the
// row stands for a page or a place in a space.
#include <optional>
#include <string>
#include <variant>

#include "gui/window.h"
#include "state/saved_page.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/state.h"

namespace sidebar {

// A place in a space: what a space, tab or pane row stands for.
struct SpacePlace {
  std::string space_id;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  std::string name;  // the space's name, for the menu's request
  bool operator==(const SpacePlace&) const = default;
};
using RowTarget = std::variant<std::monostate, SidebarTarget, SpacePlace>;

// What "Open in new tab" carries for a target: the page, or the place with its tab and pane;
// none for an empty target.
std::optional<OpenRequest> open_request_of(const RowTarget& target);

// The new-tab event of a target: OpenTargetAgain for a page, OpenSpaceAgain for a place; none
// for an empty target.
std::optional<SidebarEvent> new_tab_event(const RowTarget& target);

// With a target, a middle press on the row emits its new-tab event (nothing once the sidebar is
// gone).
gui::Div add_middle_click(gui::Div row, const RowTarget& target, gui::Context<Sidebar>& cx);

// The page a row target stands for: a page as saved, a place as the space page at that tab and
// pane; none for an empty target or a page that is never saved.
std::optional<state::SavedPage> page_of(const RowTarget& target);
// Unless the row is already dragged by the tree itself (`tree_drag`), makes it a drag source of
// its page; the ghost following the pointer names what the row shows (`label`), as the page's
// kind alone ("Space") would not tell one row from another.
gui::Div attach_page_drag(bool tree_drag, gui::Div row, const RowTarget& target, std::string label);

// Wraps the row `id` as "context-menu-{id}" with the row's own entries, headed by "Open in new
// tab" when the target is not empty (which also gets the middle press).
gui::AnyElement with_row_menu(gui::Div row, const std::string& id, const RowTarget& target, RowEntries entries,
                              gui::Context<Sidebar>& cx);

}  // namespace sidebar
