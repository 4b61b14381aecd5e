/*
 * Looks up spaces, tabs and workspaces in the listings the sidebar holds, adds up agent activity
 * per row, and applies issue changes and open requests to the sidebar. Searches by space id run
 * through one template walk whose visitor answers true to stop, while path_to has its own
 * recursion because it must remember the way down. Nothing is cached, so an answer reflects the
 * listings as they stand at the call. Pointers handed out here lead into the sidebar's or the
 * caller's data and hold only until that data is replaced.
 */
#include "views/sidebar/queries.h"

#include <algorithm>

#include "gui/platform.h"
#include "views/sidebar/gestures.h"

namespace sidebar {

// The single listing is ignored in the General view even when it is loaded. The result is empty
// while the chosen source has nothing, so callers simply loop zero times.
std::vector<const api::SpaceListing*> shown_listings(const Sidebar& sidebar) {
  std::vector<const api::SpaceListing*> out;
  if (sidebar.all_workspaces) {
    out.reserve(sidebar.workspace_listings.size());
    for (const auto& w : sidebar.workspace_listings) out.push_back(&w.listing);
  } else if (sidebar.listing) {
    out.push_back(&*sidebar.listing);
  }
  return out;
}

namespace {

// A true answer unwinds through all levels at once, skipping the remaining siblings. The visitor
// is passed by reference, so what it captures or stores is shared at every depth.
template <class Space, class F>
bool walk_space(Space& space, F& visit) {
  if (visit(space)) return true;
  for (auto& child : space.children) {
    if (walk_space(child, visit)) return true;
  }
  return false;
}

// Walks a listing until `visit` answers true.
template <class Listing, class F>
bool walk_listing(Listing& listing, F& visit) {
  for (auto& group : listing.groups) {
    for (auto& space : group.spaces) {
      if (walk_space(space, visit)) return true;
    }
  }
  for (auto& space : listing.ungrouped) {
    if (walk_space(space, visit)) return true;
  }
  return false;
}

// The ancestors on the way down to the space, or none when the listing does not hold it.
bool path_in(const api::SpaceSummary& space, std::string_view id, NamePairs& stack) {
  // The matched space itself is not pushed, so the stack ends up holding just its ancestors. With
  // A holding B and B holding C, a search for C leaves A, B and a search for A leaves nothing.
  if (space.id == id) return true;
  stack.emplace_back(space.id, space.name);
  for (const auto& child : space.children) {
    if (path_in(child, id, stack)) return true;
  }
  // Undoes this level's push after a dead end. path_to hands the same stack to the next top-level
  // space, so a leftover entry would show up as a false ancestor.
  stack.pop_back();
  return false;
}

}  // namespace

void for_each_space_in(const api::SpaceListing& listing, const std::function<void(const api::SpaceSummary&)>& visit) {
  // Answers false every time so the walk runs to its end; the caller's visitor returns nothing and
  // cannot stop it.
  auto each = [&](const api::SpaceSummary& s) {
    visit(s);
    return false;
  };
  walk_listing(listing, each);
}

void for_each_space(const Sidebar& sidebar, const std::function<void(const api::SpaceSummary&)>& visit) {
  for (const api::SpaceListing* l : shown_listings(sidebar)) for_each_space_in(*l, visit);
}

// Returns a copy, which stays valid when the listings are reloaded. The shown listings are
// searched before other_workspace_listings, so this can find a space that for_each_space does not
// visit.
std::optional<api::SpaceSummary> find_space(const Sidebar& sidebar, std::string_view space_id) {
  const api::SpaceSummary* found = nullptr;
  auto match = [&](const api::SpaceSummary& s) {
    if (s.id != space_id) return false;
    found = &s;
    return true;
  };
  for (const api::SpaceListing* l : shown_listings(sidebar)) {
    if (walk_listing(*l, match)) return *found;
  }
  for (const auto& other : sidebar.other_workspace_listings) {
    if (walk_listing(other.listing, match)) return *found;
  }
  return std::nullopt;
}

std::optional<std::string> workspace_of_space(const Sidebar& sidebar, std::string_view space_id) {
  // Outside the General view the id is not looked up, so an unknown space gets the current
  // workspace as well.
  if (!sidebar.all_workspaces) return sidebar.workspace_id;
  auto match = [&](const api::SpaceSummary& s) { return s.id == space_id; };
  for (const auto& w : sidebar.workspace_listings) {
    if (walk_listing(w.listing, match)) return w.workspace_id;
  }
  return std::nullopt;
}

// Reads the same sources as shown_listings, so a workspace held only in other_workspace_listings
// gives an empty result.
std::vector<api::SpaceSummary> spaces_of_workspace(const Sidebar& sidebar, std::string_view workspace_id) {
  const api::SpaceListing* listing = nullptr;
  if (sidebar.all_workspaces) {
    for (const auto& w : sidebar.workspace_listings) {
      if (w.workspace_id == workspace_id) {
        listing = &w.listing;
        break;
      }
    }
  } else if (sidebar.listing && sidebar.workspace_id == workspace_id) {
    listing = &*sidebar.listing;
  }
  std::vector<api::SpaceSummary> out;
  if (!listing) return out;
  for (const auto& g : listing->groups) out.insert(out.end(), g.spaces.begin(), g.spaces.end());
  out.insert(out.end(), listing->ungrouped.begin(), listing->ungrouped.end());
  return out;
}

NamePairs path_to(const Sidebar& sidebar, std::string_view space_id) {
  NamePairs stack;
  for (const api::SpaceListing* l : shown_listings(sidebar)) {
    for (const auto& g : l->groups) {
      for (const auto& s : g.spaces) {
        if (path_in(s, space_id, stack)) return stack;
      }
    }
    for (const auto& s : l->ungrouped) {
      if (path_in(s, space_id, stack)) return stack;
    }
  }
  return {};
}

std::optional<std::pair<std::string, std::string>> find_tab(std::string_view space_id, std::string_view tab_id,
                                                            const api::SpaceSummary& space) {
  std::optional<std::pair<std::string, std::string>> out;
  auto match = [&](const api::SpaceSummary& s) {
    if (s.id != space_id) return false;
    for (const auto& t : s.tabs) {
      // The tab must also name this space as its owner. If no tab fits, the walk goes on into the
      // children.
      if (t.id == tab_id && t.space_id == s.id) {
        out.emplace(s.id, t.id);
        return true;
      }
    }
    return false;
  };
  walk_space(space, match);
  return out;
}

const api::SpaceSummary* find_space_in(const api::SpaceSummary& space, std::string_view id) {
  const api::SpaceSummary* found = nullptr;
  auto match = [&](const api::SpaceSummary& s) {
    if (s.id != id) return false;
    found = &s;
    return true;
  };
  walk_space(space, match);
  return found;
}

const api::SpaceSummary* find_space_in_list(const std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  for (const auto& s : spaces) {
    if (const auto* f = find_space_in(s, id)) return f;
  }
  return nullptr;
}

api::SpaceSummary* find_space_in_list(std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  // as_const selects the const overload; without it this call would resolve to itself and recurse
  // forever. The cast removes only the const added here, as the caller's vector is mutable.
  return const_cast<api::SpaceSummary*>(find_space_in_list(std::as_const(spaces), id));
}


// Counts the row itself, folds in its children, then adds so_far. A row with 1 working agent and a
// child with 1 working and 1 idle gives 2 working and 1 idle; if so_far already had 3 working, the
// result is 5 working and 1 idle.
AgentTotals space_activity_totals(const SpaceRow& row, const std::function<bool(const api::PaneSummary&)>& idle_is_done,
                                  AgentTotals so_far) {
  AgentTotals own;
  const api::SpaceSummary& s = row.space;
  bool single_agent = s.tabs.size() == 1 && s.tabs.front().panes.size() == 1 &&
                      (s.tabs.front().panes.front().conversation_id || s.tabs.front().panes.front().tool);
  bool plain = s.kind != api::SpaceKind::Worktree;
  // The space's own agents counts replace the pane count only for a row with exactly one tab and
  // one pane that has a conversation or tool. Beyond that, a plain space must have no children,
  // while a worktree needs a named repository, children and the row's flag. Any other row is
  // counted from live_tabs.
  bool takes_hub_counts =
      single_agent && ((plain && s.children.empty()) ||
                       (!plain && s.git && !s.git->repo_name.empty() && !s.children.empty() && row.hub_counts_with_children));
  if (takes_hub_counts) {
    own = {s.agents.working, s.agents.idle, s.agents.blocked, s.agents.done};
  } else {
    for (const auto& tab : row.live_tabs) {
      for (const auto& pane : tab.panes) {
        if (!pane.activity) continue;
        switch (*pane.activity) {
          case api::AgentActivity::Working: ++own.working; break;
          case api::AgentActivity::Blocked: ++own.blocked; break;
          case api::AgentActivity::Idle:
            // An empty callback is allowed and leaves idle panes counted as idle. In this branch,
            // done can come only from an idle pane the callback accepts.
            if (idle_is_done && idle_is_done(pane)) {
              ++own.done;
            } else {
              ++own.idle;
            }
            break;
        }
      }
    }
  }
  // The running total goes in as so_far and comes back with the child's subtree added, so it must
  // be assigned, not added, or earlier counts would double.
  for (const auto& child : row.children) own = space_activity_totals(child, idle_is_done, own);
  return {own.working + so_far.working, own.idle + so_far.idle, own.blocked + so_far.blocked, own.done + so_far.done};
}

void apply_issue_change(Sidebar& sidebar, const api::IssueEntry& issue, gui::Context<Sidebar>& cx) {
  // Stamped before the early returns, so the time of the change is kept even when no issues are
  // loaded or the workspace has no group.
  sidebar.issues_changed_at = cx.app().now();
  if (!sidebar.issues) return;
  auto group = std::find_if(sidebar.issues->begin(), sidebar.issues->end(),
                            [&](const WorkspaceIssues& g) { return g.workspace_id == issue.workspace_id; });
  // No group is created for a workspace that lacks one; the issue is dropped and no redraw is
  // requested.
  if (group == sidebar.issues->end()) return;
  // An archived issue is erased if present and otherwise ignored, so it is never appended.
  // Applying the same change twice leaves the same list.
  bool removal = issue.archived_at.has_value();
  auto& list = group->issues;
  auto it = std::find_if(list.begin(), list.end(), [&](const api::IssueEntry& e) { return e.id == issue.id; });
  if (it != list.end()) {
    if (removal) {
      list.erase(it);
    } else {
      *it = issue;
    }
  } else if (!removal) {
    list.push_back(issue);
  }
  cx.notify();
}


// An icon that is set wins even if the appearance holds an image; an appearance drawn in another
// way gives none.
std::optional<std::pair<std::string, std::string>> space_picture_ref(const api::SpaceSummary& space) {
  if (space.icon) return std::pair(space.id, *space.icon);
  if (space.appearance) {
    if (const auto* image = std::get_if<api::IconImage>(&space.appearance->draw)) return std::pair(space.id, image->url);
  }
  return std::nullopt;
}

std::vector<api::TabSummary> shown_tabs(const Sidebar& sidebar) {
  std::vector<api::TabSummary> out;
  for_each_space(sidebar, [&](const api::SpaceSummary& s) { out.insert(out.end(), s.tabs.begin(), s.tabs.end()); });
  return out;
}

void open_agent_space(Sidebar& sidebar, const std::string& space_id, const std::string& conversation_id,
                      gui::Context<Sidebar>& cx) {
  // Called ahead of the shown check, so it runs even when the space is gone and nothing opens.
  const bool new_tab = take_new_tab_mark(sidebar, cx.app().now());
  bool shown = false;
  // find_space would not do here, since it also answers for spaces in listings the sidebar does
  // not show.
  for_each_space(sidebar, [&](const api::SpaceSummary& s) { shown = shown || s.id == space_id; });
  if (!shown) return;
  // A Ctrl+click sends the conversation's tab to a new app tab, as the row's middle press does; a
  // conversation without a tab to show opens in place.
  if (new_tab)
    for (const api::ConversationSummary& c : sidebar.conversations)
      if (c.id == conversation_id && c.tab && !c.archived) {
        cx.emit(SidebarEvent(OpenSpaceAgain{space_id, c.tab->id, std::nullopt}));
        return;
      }
  cx.emit(SidebarEvent(OpenSpace{space_id, std::nullopt, std::nullopt, conversation_id}));
}

void copy_text(gui::App& cx, const std::string& text) { cx.platform().write_to_clipboard(text); }

}  // namespace sidebar
