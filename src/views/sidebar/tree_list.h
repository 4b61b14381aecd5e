#pragma once
// The workspace tree as flat lines of the sidebar's one virtual list (sections.cpp): only the rows
// in view are built, so a tree of hundreds of spaces and thousands of tabs costs what a screenful
// costs. The nesting is the lines' depth; the guides are drawn per row.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "views/sidebar/tree.h"

namespace sidebar {

// One row of the flat tree.
struct TreeLine {
  enum class Kind : std::uint8_t { GroupHeader, GroupEmpty, Space, Branch, Tab, Pane };
  Kind kind = Kind::Space;
  std::uint32_t depth = 0;       // guide levels to the left of the row
  std::uint32_t continues = 0;   // bit i: the vertical guide of level i runs on past this row
  bool last = false;             // the row is the last child of its parent (its elbow ends the line)
  bool top_level = false;        // a space row among the listing's items (or kept under a folded group)
  const api::GroupListing* group = nullptr;
  const api::SpaceSummary* space = nullptr;
  const api::TabSummary* tab = nullptr;
  const api::PaneSummary* pane = nullptr;
  std::shared_ptr<const SpaceListContext> list;        // the list a space row belongs to
  std::shared_ptr<const std::vector<std::string>> tab_ids;  // the tabs beside a tab row
  std::optional<api::AgentCounts> hidden;  // a space row with a folded view: the agents it hides
  bool revealed = false;  // a space row handed a folded view: shown for what it holds
};

// The rows of the listing in display order, as the nested tree shows them.
std::vector<TreeLine> tree_lines(const Sidebar& sidebar, const api::SpaceListing& listing);
// The rows kept under a folded section (`key` "section.spaces" or "section.workspace.{id}"): the
// spaces of all groups, then the ungrouped ones, that hold the selection or tabs pinned under it.
std::vector<TreeLine> folded_section_lines(const Sidebar& sidebar, const api::SpaceListing& listing, const std::string& key);
// The row key of a line ("group.{id}", "group.{id}.empty", "space.{id}", "tab.{id}", "pane.{id}").
std::string tree_line_key(const TreeLine& line);

// One line as a 29 px row, for a frame that builds its own flat list of rows: `items` are the
// listing's top-level ids (the order a dropped group or space is placed in).
gui::AnyElement render_tree_line(Sidebar& sidebar, const TreeLine& line, const std::vector<std::string>& items,
                                 gui::Context<Sidebar>& cx);

// The ungroup zone, while a grouped space of the listing is dragged.
std::vector<gui::AnyElement> render_tree_tail(Sidebar& sidebar, const api::SpaceListing& listing, gui::Context<Sidebar>& cx);

}  // namespace sidebar
