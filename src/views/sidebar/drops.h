#pragma once
// Drag and drop in the sidebar: every drop zone a row or header draws registers, for the frame,
// a handler under its key ("tab:{id}", "space:{id}", "group-header:{id}", ...). A zone takes only
// its own kinds of payload; anything else is refused before the hub is asked.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/sidebar/state.h"

namespace sidebar {

using DropHandler = std::function<void(Sidebar&, const DragPayload&, DropPosition, gui::Window&, gui::Context<Sidebar>&)>;

struct DropZone {
  std::function<bool(const DragPayload&)> accepts;
  DropHandler drop;
};

// The index a dragged item takes when dropped on `target`: its place in the list without the
// dragged item, one further for After; the end when the target is not there.
std::uint32_t drop_index(const std::vector<std::string>& list, std::string_view target, std::string_view dragged,
                         DropPosition position);

// Moves a tab among its space's tabs the way the hub will: in number order, renumbered from 1,
// number-labelled tabs relabelled.
void move_tab(std::vector<api::TabSummary>& tabs, std::string_view tab_id, std::uint32_t index);

// The zones, built by the rows with copies of what they show.
DropZone tab_drop_zone(std::vector<std::string> tab_ids, std::string row_tab_id, std::string space_id);
DropZone group_header_drop_zone(std::string group_id, std::vector<std::string> top_level);
DropZone group_block_drop_zone(std::vector<std::string> top_level, std::string group_id);
DropZone ungroup_drop_zone();
DropZone section_drop_zone(std::string section_key);
DropZone space_drop_zone(std::vector<std::string> sibling_ids, std::string row_space_id, std::optional<std::string> row_group_id);
DropZone worktree_drop_zone(std::vector<std::string> sibling_ids, std::string row_space_id);
DropZone workspace_drop_zone(std::string row_workspace_id);
DropZone workspace_tail_drop_zone();

// The zones of the current frame (the frame empties it before drawing).
void register_drop_zone(Sidebar& sidebar, std::string key, DropZone zone);
bool can_drop(const Sidebar& sidebar, const std::string& key, const DragPayload& payload);
// Runs the zone's handler when the zone takes the payload; false when it was refused or unknown.
bool dispatch_drop(Sidebar& sidebar, const std::string& key, const DragPayload& payload, DropPosition position,
                   gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar
