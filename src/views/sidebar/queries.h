#pragma once
// Questions the sidebar, its sections and the application ask of the sidebar's listings. The
// walk order everywhere: each shown listing, its groups' spaces then its ungrouped spaces, every
// space before its children (depth first, in list order). The first space met wins.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "views/sidebar/state.h"

namespace sidebar {

// The listings the sidebar shows: every workspace's in the General view, else the current one.
std::vector<const api::SpaceListing*> shown_listings(const Sidebar& sidebar);

// Calls the visitor for every shown space in the walk order.
void for_each_space(const Sidebar& sidebar, const std::function<void(const api::SpaceSummary&)>& visit);
// The same walk over one listing.
void for_each_space_in(const api::SpaceListing& listing, const std::function<void(const api::SpaceSummary&)>& visit);

std::optional<api::SpaceSummary> find_space(const Sidebar& sidebar, std::string_view space_id);
// The workspace that holds the space: searched in the General view, else the current workspace.
std::optional<std::string> workspace_of_space(const Sidebar& sidebar, std::string_view space_id);
// Copies of a workspace's top-level spaces (children ride inside their parents).
std::vector<api::SpaceSummary> spaces_of_workspace(const Sidebar& sidebar, std::string_view workspace_id);
// The ancestors of a space as (id, name), outermost first; empty for a top-level or unknown space.
NamePairs path_to(const Sidebar& sidebar, std::string_view space_id);
// (space id, tab id) when the space's subtree holds that space with that tab.
std::optional<std::pair<std::string, std::string>> find_tab(std::string_view space_id, std::string_view tab_id,
                                                            const api::SpaceSummary& space);

// The recursive lookups over a space subtree (the space, then its children depth first).
const api::SpaceSummary* find_space_in(const api::SpaceSummary& space, std::string_view id);
const api::SpaceSummary* find_space_in_list(const std::vector<api::SpaceSummary>& spaces, std::string_view id);
api::SpaceSummary* find_space_in_list(std::vector<api::SpaceSummary>& spaces, std::string_view id);

// A row of the workspace tree as the agent badges count it.
struct SpaceRow {
  api::SpaceSummary space;
  std::vector<api::TabSummary> live_tabs;
  std::vector<SpaceRow> children;
  bool hub_counts_with_children = false;  // the tree's flag that lets a parent branch take the hub's counts
};

struct AgentTotals {
  std::uint32_t working = 0;
  std::uint32_t idle = 0;
  std::uint32_t blocked = 0;
  std::uint32_t done = 0;
  bool operator==(const AgentTotals&) const = default;
};

// The totals of the row's subtree added to `so_far`; `idle_is_done` decides an idle pane.
AgentTotals space_activity_totals(const SpaceRow& row, const std::function<bool(const api::PaneSummary&)>& idle_is_done,
                                  AgentTotals so_far = {});

// Applies one issue a page changed: replaced, appended, or removed when it carries `archivedAt`.
void apply_issue_change(Sidebar& sidebar, const api::IssueEntry& issue, gui::Context<Sidebar>& cx);


// ---- visitors the list load and the menus hand to the space walk
// (space id, picture reference): the space's icon text, else the address of an image drawing.
std::optional<std::pair<std::string, std::string>> space_picture_ref(const api::SpaceSummary& space);
// Every tab of the shown spaces, in walk order.
std::vector<api::TabSummary> shown_tabs(const Sidebar& sidebar);

// ---- small closures the sections and menus hand out
// "Open agent" of a running row: opens the shown space with the agent's conversation; nothing
// when the space is no longer shown.
void open_agent_space(Sidebar& sidebar, const std::string& space_id, const std::string& conversation_id,
                      gui::Context<Sidebar>& cx);
// A menu entry that copies a text as one plain-text clipboard entry.
void copy_text(gui::App& cx, const std::string& text);

}  // namespace sidebar
