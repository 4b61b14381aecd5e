#pragma once
// Element builders of the context panel's library list: the scope menu's entries, the loading
// bar, the small icon button and the rows of a group.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/library.h"
#include "gui/element.h"
#include "state/library/list.h"
#include "views/menu/menu.h"

namespace library {

// One checkable entry per offered scope, in the order given; choosing one calls `choose`.
std::vector<menu::MenuEntry> scope_entries(const std::vector<LibraryScope>& scopes, LibraryScope current,
                                           std::function<void(LibraryScope, gui::Window&, gui::App&)> choose);
// A bar `width` px wide (already zoomed), 10 px high, rounded 4 px, in the control colour.
gui::AnyElement placeholder_bar(float width);
// 24 px high, 6 px side padding, radius 6 px, the icon at 12 px before the label, in fg-subtle.
gui::Div small_button(gui::SharedString id, std::string_view icon, gui::SharedString label);

// The library view's row of one item, given the item, its agent label and its hover text.
using ItemRow = std::function<gui::AnyElement(const api::LibraryItem&, const std::optional<std::string>& agent,
                                              const std::string& hover, const std::string& id)>;
std::vector<gui::AnyElement> item_rows(const std::vector<api::LibraryItem>& items, const Names& labels, const ItemRow& row);

}  // namespace library
