/*
 * Gathers the conversations and shell agents whose space is a brain space, sorts them by their
 * place in the tabs and counts them by activity. brain_agents first fills an index from space id
 * to label, either from the single listing or, with all workspaces shown, through
 * brain_space_index. An agent whose space id is missing from that index is left out, and an empty
 * index gives an empty result.
 */
#include "views/sidebar/tree_brain.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace sidebar {

void index_brain_spaces(const std::optional<std::string>& label, const std::vector<api::SpaceSummary>& spaces,
                        BrainSpaceIndex& out) {
  for (const auto& sp : spaces) {
    if (sp.kind == api::SpaceKind::Brain) out.insert_or_assign(sp.id, label);
  }
}

void brain_space_index(const std::vector<WorkspaceListing>& listings,
                       const std::unordered_map<std::string, std::string>& names, BrainSpaceIndex& out) {
  for (const auto& wl : listings) {
    std::optional<std::string> label;
    if (!names.empty()) {
      if (auto it = names.find(wl.workspace_id); it != names.end()) label = it->second;
    }
    // A workspace whose id is not among the names still has its brain spaces entered, only without
    // a label.
    index_brain_spaces(label, wl.listing.ungrouped, out);
  }
}

namespace {

using Key = std::tuple<bool, std::uint32_t, std::uint32_t>;  // no tab, tab number, pane

constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();

// Tuples compare member by member and false sorts before true, so {false, 2, 1} comes before
// {false, 10, 0} and both before a conversation without a tab. Those without a tab share one key
// and keep their listed order through the stable sort.
Key key_of(const api::ConversationSummary& c) {
  if (!c.tab) return {true, kLast, kLast};
  return {false, c.tab->number, c.tab->pane};
}

bool idle_is_done(const api::ConversationSummary& c) {
  if (c.waiting && c.waiting->kind != api::WaitingKind::Other) return false;
  // The empty test matters because all_of is true for an empty range, which would count an agent
  // without steps as done.
  if (c.steps.empty() || c.seen) return false;
  return std::all_of(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; });
}

}  // namespace

BrainAgents brain_agents(const Sidebar& s) {
  BrainSpaceIndex spaces;
  if (!s.all_workspaces) {
    if (s.listing) {
      for (const auto& sp : s.listing->ungrouped) {
        if (sp.kind == api::SpaceKind::Brain) {
          // A single listing contributes its first ungrouped brain space only, whereas
          // index_brain_spaces enters each one.
          spaces.emplace(sp.id, std::nullopt);
          break;
        }
      }
    }
  } else {
    std::unordered_map<std::string, std::string> names;
    for (const auto& w : s.workspaces) names.emplace(w.id, w.name);
    brain_space_index(s.workspace_listings, names, spaces);
  }
  BrainAgents out;
  if (spaces.empty()) return out;

  struct Item {
    Key key;
    BrainAgentEntry entry;
  };
  std::vector<Item> items;
  for (const auto& c : s.conversations) {
    auto it = spaces.find(c.space_id);
    if (it != spaces.end()) items.push_back({key_of(c), {it->second, c}});
  }
  for (const auto& a : s.shell_agents) {
    auto it = spaces.find(a.space_id);
    if (it != spaces.end()) items.push_back({Key{false, a.tab_number, a.pane}, {it->second, a}});
  }
  // Conversations came first, so on equal keys they stay before the shell agents.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  for (auto& item : items) {
    // The counts are taken before the entry is moved out below, since c points into the item.
    if (const auto* c = std::get_if<api::ConversationSummary>(&item.entry.item)) {
      switch (c->activity) {
        case api::AgentActivity::Working: ++out.working; break;
        case api::AgentActivity::Blocked: ++out.blocked; break;
        case api::AgentActivity::Idle: ++(idle_is_done(*c) ? out.done : out.idle); break;
      }
    } else {
      const auto& a = std::get<api::ShellAgent>(item.entry.item);
      if (a.activity == api::AgentActivity::Idle) ++out.idle;
      else if (a.activity == api::AgentActivity::Working) ++out.working;
      else ++out.blocked;
    }
    out.entries.push_back(std::move(item.entry));
  }
  return out;
}

}  // namespace sidebar
