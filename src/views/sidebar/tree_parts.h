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
                              const std::vector<std::string>& top_level, gui::Context<Sidebar>& cx);
// How a space row takes part in the tree's drag and drop: a top-level row moves among the
// listing's items (and takes spaces and groups), a worktree under its unfolded parent among its
// siblings; any other row drags as its page.
enum class SpaceRowDrag : std::uint8_t { TopLevel, Worktree, None };
// One space row with its menu. `movable`: drawn at depth 0, so its menu moves it; `hidden`: the
// agents a folded view hides, for the row's marker (none without a folded view).
gui::AnyElement render_space_row(Sidebar& sidebar, const api::SpaceSummary& space, SpaceRowDrag drag, bool movable,
                                 const SpaceListContext& list, const std::optional<api::AgentCounts>& hidden,
                                 gui::Context<Sidebar>& cx);
// The space's own pull-request badge; with a pane, the badges of the pane's listed conversation
// follow, their state from the pull-request feed.
std::vector<api::PullRequestBadge> space_own_pr_badge(const api::SpaceSummary& space);
std::vector<api::PullRequestBadge> space_pr_badges(const Sidebar& sidebar, const api::SpaceSummary& space, const api::PaneSummary* pane);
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
// A tab's row, with its menu. One pane: the conversation's own row when the pane runs one the
// sidebar lists, else the pane's glyph and the tab's title. Several: the split glyph with the most
// urgent pane state and a caret (the pane rows are lines of their own).
gui::AnyElement render_tab_row(Sidebar& sidebar, const api::SpaceSummary& space, const api::TabSummary& tab,
                               const std::vector<std::string>& sibling_ids, gui::Context<Sidebar>& cx);
// A pane row under an open split tab, with its menu: the conversation's own row when the pane runs
// one the sidebar lists.
gui::AnyElement render_tab_pane_row(Sidebar& sidebar, const api::SpaceSummary& space, const api::TabSummary& tab,
                                    const api::PaneSummary& pane, gui::Context<Sidebar>& cx);
// Makes a tab row a drag source of its tab and the drop target "tab:{id}" for the other tabs of
// its space, with its drop line.
gui::Div tab_drag_and_drop(Sidebar& sidebar, gui::Div row, const api::TabSummary& tab, const std::vector<std::string>& sibling_ids,
                           gui::Context<Sidebar>& cx);
// A conversation row of a shown space gets that space's "+" ("create-in-conversation.{id}").
gui::Div wrap_create_in_conversation(Sidebar& sidebar, gui::Div row, const api::ConversationSummary& conversation,
                                     gui::Context<Sidebar>& cx);
// The number (faint), the label and a faint secondary text of a tab or pane row, as
// "{id}.number", "{id}.label" and "{id}.secondary".
gui::AnyElement row_title_block(const std::string& id, const std::optional<std::string>& number, const std::string& label,
                                const std::optional<std::string>& secondary);

// A pane's state, most urgent first; none without an activity. An idle pane waiting in the queue
// or in the background says so; else one whose listed conversation finished every step unseen is
// done.
enum class PaneState : std::uint8_t { Blocked = 0, Working = 1, Queued = 2, Background = 3, Done = 4, Idle = 5 };
std::optional<PaneState> pane_state(const Sidebar& sidebar, const api::PaneSummary& pane);
// The most urgent state among the panes; none when no pane has one.
std::optional<PaneState> split_tab_state(const Sidebar& sidebar, const std::vector<api::PaneSummary>& panes);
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
