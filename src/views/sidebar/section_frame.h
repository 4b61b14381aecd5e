#pragma once
// The frame of every foldable sidebar section: a header with the title and its caret, the "+"
// that opens the section's create menu, a right-click menu, a place in drag and drop, and the
// rows, shown only while the section is open. In the General view each workspace gets a header
// row of its own.
//
//   col.child(sidebar::render_section(s, "documents", "Documents", std::move(rows), {}, w, cx));
//   list_row = sidebar::render_section_header(s, "spaces", "Spaces", w, cx);  // a virtual list's row
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "views/sidebar/state.h"
#include "views/sidebar/tree_drag.h"

namespace sidebar {

// "section.{key}": present in the folded set while the section is folded.
std::string section_fold_key(std::string_view key);
bool section_folded(const Sidebar& sidebar, std::string_view key);

// What a section header takes from a drag: a document into "documents", another section of the
// sidebar's order before or after it, a group after the "spaces" header. `order` is the sidebar's
// section order when the rule is built.
DropRule section_rule(std::string key, std::vector<std::string> order);

// The header row alone ("section-row-{key}"), registering the section's drop zone: for lists that
// draw the section's rows themselves.
gui::AnyElement render_section_header(Sidebar& sidebar, const std::string& key, const std::string& title, gui::Window& window,
                                      gui::Context<Sidebar>& cx);

// The header row, then the open rows while the section is open, else the folded rows.
gui::AnyElement render_section(Sidebar& sidebar, const std::string& key, const std::string& title,
                               std::vector<gui::AnyElement> open_rows, std::vector<gui::AnyElement> folded_rows,
                               gui::Window& window, gui::Context<Sidebar>& cx);

// A workspace's name among the sidebar's workspaces; its id while the list does not hold it.
std::string workspace_display_name(const Sidebar& sidebar, const std::string& workspace_id);

// The header row of one workspace in the General view ("row-{fold key}"): icon, name and caret on
// a bar that folds it, and its "+". `first` gives the first header less room above it.
gui::AnyElement render_workspace_header(Sidebar& sidebar, const std::string& workspace_id, const std::string& fold_key,
                                        bool first, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar
