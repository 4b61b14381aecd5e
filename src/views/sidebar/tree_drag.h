#pragma once
// Drag and drop of tree rows: the drag source with its ghost, the drop targets that track the
// pointer and set the sidebar's drop target, the drop indicator, and the one dispatcher that
// hands a drop to the handler registered under the target's key (see drops.h).
//
//   row = sidebar::make_draggable(std::move(row), {DragPayload::Kind::Space, id, name}, cx);
//   row = sidebar::drop_target(std::move(row), "space:" + id, sidebar::space_rule(), cx);
//   section = sidebar::tree_drop_area(std::move(section), cx);   // the frame, around the tree
#include <functional>
#include <optional>
#include <string>

#include "gui/window.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The position a drop on a target would take, from the payload and whether the pointer is in
// the target's upper half; none when the target does not take the payload.
using DropRule = std::function<std::optional<DropPosition>(const DragPayload&, bool upper_half)>;

DropRule group_header_rule();                      // a space: above in the upper half, else into
DropRule group_block_rule(std::string group_id);   // another group: above or below
DropRule ungroup_rule();                           // a space: into

// The preview that follows the pointer.
struct DragGhost {
  gui::SharedString text;
  gui::AnyElement render(gui::Window&, gui::Context<DragGhost>&);
};

// Makes the element a drag source of `item`; the drag start records it as the sidebar's drag.
gui::Div make_draggable(gui::Div element, DragPayload item, gui::Context<Sidebar>& cx);

// Makes the element the drop target `key`: while a drag moves, the sidebar's drop target follows
// the pointer over it (Hover of the rule).
gui::Div drop_target(gui::Div element, std::string key, DropRule rule, gui::Context<Sidebar>& cx);

// The hover step alone: sets or clears the drop target for one pointer move over `key`.
// Returns whether the drop target changed.
bool track_drop_target(Sidebar& sidebar, const std::string& key, const DropRule& rule, const DragPayload& item,
                       bool inside, bool upper_half);

// The indicator of a target: the bar above or below (a child to append), or none; `into` colours
// the element itself (`drop_into_style`).
std::optional<gui::AnyElement> drop_bar(const Sidebar& sidebar, const std::string& key);
bool is_drop_into(const Sidebar& sidebar, const std::string& key);
void drop_into_style(gui::Div& element);

// The sidebar's drop listener and the end of a drag without a drop, for the frame.
gui::Div tree_drop_area(gui::Div element, gui::Context<Sidebar>& cx);
void handle_drop(Sidebar& sidebar, const DragPayload& item, gui::Window& window, gui::Context<Sidebar>& cx);
void end_drag(Sidebar& sidebar, gui::Context<Sidebar>& cx);

// In the General view, a drop whose target lies in another workspace moves the item there.
// Returns whether it applied (and sent its request).
bool move_between_workspaces(Sidebar& sidebar, const DragPayload& item, const DropTarget& target, gui::Window& window,
                             gui::Context<Sidebar>& cx);

}  // namespace sidebar
