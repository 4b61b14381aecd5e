#pragma once
// The single rows the tree is made of, without what hangs beneath them: shared by the nested tree
// (tree.h) and the flat virtual list (tree_list.h).
#include <optional>
#include <string>
#include <vector>

#include "views/sidebar/tree.h"

namespace sidebar {

gui::Div group_header_element(Sidebar& sidebar, const api::GroupListing& group,
                              const std::vector<const api::SpaceSummary*>& spaces, const std::vector<SpaceRowModel>& kept,
                              const std::vector<std::string>& top_level, bool flat, gui::Context<Sidebar>& cx);
// `hidden`: the agents a folded view hides, for the row's marker (none: the row is open).
gui::Div space_row_element(Sidebar& sidebar, const api::SpaceSummary& space, bool top_level, const SpaceListContext& list,
                           const std::optional<api::AgentCounts>& hidden, gui::Context<Sidebar>& cx);
// The branch row of a repository checkout with worktrees (`hidden`: the agents of the tabs it
// keeps out of view while folded). Wrapped with its menu.
gui::AnyElement branch_row_element(Sidebar& sidebar, const api::SpaceSummary& space, bool top_level,
                                   const SpaceListContext& list, const std::optional<api::AgentCounts>& hidden,
                                   gui::Context<Sidebar>& cx);
// "{done}/{total}" of the steps of the pane's conversation; none without a listed conversation
// or without steps.
std::optional<gui::AnyElement> step_progress(const Sidebar& sidebar, const api::PaneSummary& pane);
// The title of a row that stands for one agent: the tab's number (when it has one), its label and
// a faint suffix of at most half the row.
std::vector<gui::AnyElement> single_tab_title(const api::TabSummary& tab, const std::string& suffix);
// The "Keep" or "Open existing" button of a draft space's row.
gui::Div draft_offer(const api::SpaceSummary& space, gui::Context<Sidebar>& cx);
// The tooltip of a single-pane tab row: the file it shows, the command an agent runs in a
// terminal, else the tab's label (the space's folder for a tab named by its number).
std::string single_tab_tooltip(const api::TabSummary& tab, const std::string& space_path);
// The tabs pinned under a folded key.
const std::vector<TabPin>& tab_pins_of(const Sidebar& sidebar, const std::string& key);
gui::Div tab_row_element(Sidebar& sidebar, const api::SpaceSummary& space, const api::TabSummary& tab,
                         const std::vector<std::string>& sibling_ids, gui::Context<Sidebar>& cx);
gui::Div pane_row_element(const Sidebar& sidebar, const api::TabSummary& tab, const api::PaneSummary& pane,
                          const std::string& space_id, gui::Context<Sidebar>& cx);
// A pane's glyph: a listed conversation's tool logo with its state; the icon of the file a plain
// pane shows, else the terminal; an agent tool's logo, with its activity when it has one. The
// badge ring is `ring`, turning `hover` while `hover_group` is hovered.
gui::AnyElement render_pane_glyph(const Sidebar& sidebar, const api::PaneSummary& pane, gui::Hsla ring,
                                  const std::optional<std::string>& hover_group);
bool tab_row_open(const Sidebar& sidebar, const api::TabSummary& tab);
gui::AnyElement ungroup_zone(Sidebar& sidebar, gui::Context<Sidebar>& cx);
bool grouped_space(const api::SpaceListing& listing, std::string_view id);
bool in_tree(const api::SpaceSummary& space);
std::vector<std::string> tree_items(const api::SpaceListing& listing);

}  // namespace sidebar
