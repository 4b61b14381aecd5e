#pragma once
// The workspace tree of the sidebar: group headers, space rows, branch rows, tab rows and pane
// rows, with their folds and drag and drop. The spaces tab lays the tree out as flat lines of its
// virtual list (`tree_lines`, tree_list.h) inside `tree_drop_area` (tree_drag.h).
#include <optional>
#include <string>
#include <vector>

#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The list a space row belongs to: its entries in order, and the group when there is one.
struct SpaceListContext {
  std::vector<std::string> ids;
  std::optional<std::string> group_id;
  std::optional<std::string> group_name;
};

// A space shown under a folded row, with what stays visible beneath it: the tabs revealed and
// the child spaces on the way to a revealed tab.
struct SpaceRowModel {
  const api::SpaceSummary* space = nullptr;
  std::vector<const api::TabSummary*> tabs;
  std::vector<SpaceRowModel> children;
  bool branch = false;  // the space's branch row shows
};

// A repository checkout with worktrees: its branch row stands for the checkout and carries its
// tabs. Not for a worktree, nor without a branch or children.
bool branch_row_present(const api::SpaceSummary& space);
// The space's only tab when that tab has one pane running an agent (or a tool).
const api::TabSummary* single_agent_tab(const api::SpaceSummary& space);
// A row that hangs something beneath it, and so folds: a branch row, tabs (unless flattened) or
// child spaces.
bool expandable(const api::SpaceSummary& space);
// A worktree without children whose single agent its own row shows: that tab (it gets no tab row).
const api::TabSummary* flattened_tab(const api::SpaceSummary& space);

// The selected space is this one, or one of its tabs is pinned.
bool holds_selection_or_pin(const api::SpaceSummary& space, const Sidebar& sidebar, const std::vector<TabPin>& pins);
// What a folded space keeps visible: the selected tab and the pinned ones, and the child spaces
// that hold one (or lead to one).
SpaceRowModel folded_view(const api::SpaceSummary& space, const Sidebar& sidebar, const std::vector<TabPin>& pins);
// The agents of the space that a branch row showing `tabs` leaves hidden.
api::AgentCounts branch_hidden_counts(const Sidebar& sidebar, const api::SpaceSummary& space,
                                      const std::vector<const api::TabSummary*>& tabs);
// The agents of the space and its descendants that the folded view does not show.
api::AgentCounts hidden_agent_counts(const Sidebar& sidebar, const SpaceRowModel& view);

// The spaces that stay visible under the folded key: the selected one, one holding the selected
// tab or tabs pinned under the key, or one whose folded view reveals something.
std::vector<SpaceRowModel> folded_rows(const std::vector<const api::SpaceSummary*>& spaces, const Sidebar& sidebar,
                                       const std::string& key);

// The agents of a folded group's spaces (children included) that none of its kept rows shows.
api::AgentCounts hidden_agent_totals(const Sidebar& sidebar, const std::vector<const api::SpaceSummary*>& spaces,
                                     const std::vector<SpaceRowModel>& kept);

// The indented column of child rows, each joined to its parent by a guide.
gui::AnyElement render_children_column(std::vector<gui::AnyElement> children);
gui::AnyElement tree_guide(gui::AnyElement child, bool last);

// The guide strokes of one row, in px at 100 % zoom from the left edge of the layer that paints
// them: vertical lines through the layer's full height (and `overrun` logical px past it), and the
// elbow that turns towards the row.
struct GuideMarks {
  std::vector<float> lines;
  float elbow = 0;
  float overrun = 0;
};
// Paints the marks on whole device pixels and whole pixels wide, so that a line and the elbow on
// it cover the same pixels at any zoom: a stroke of a fractional width or place is blended into
// fainter pixels, and where a line and an elbow overlap the two blends add up to a darker one.
gui::AnyElement guide_layer(GuideMarks marks);

}  // namespace sidebar
