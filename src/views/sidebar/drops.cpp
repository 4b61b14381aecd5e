/*
 * Turns a drop in the sidebar into a hub request or a change to the Sidebar itself. Each builder
 * captures what its row shows and returns a zone: an accepts test and a drop handler, kept by key
 * in Sidebar::drop_zones. can_drop asks the test alone, while dispatch_drop asks it again and then
 * runs the handler. Handlers work out a target index, often through drop_index, and hand a job to
 * spawn_hub_request. A tab move is also applied locally at once, with an undo for a refusal, and
 * section order is kept only in Sidebar::sections.
 */
#include "views/sidebar/drops.h"

#include <algorithm>

#include "views/sidebar/doc_rows.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/requests.h"

namespace sidebar {

using Kind = DragPayload::Kind;

// The dragged id is taken out first because the index counts places in the list after the item has
// left it. With {a, b, c, d} and a dragged onto c, the rest is {b, c, d}: Before gives 1 and After
// gives 2.
std::uint32_t drop_index(const std::vector<std::string>& list, std::string_view target, std::string_view dragged,
                         DropPosition position) {
  // Holds views into `list`, which outlives this vector, so no id is copied.
  std::vector<std::string_view> rest;
  rest.reserve(list.size());
  for (const auto& id : list) {
    if (id != dragged) rest.push_back(id);
  }
  auto it = std::find(rest.begin(), rest.end(), target);
  if (it == rest.end()) return static_cast<std::uint32_t>(rest.size());
  auto i = static_cast<std::uint32_t>(it - rest.begin());
  // Only After adds one, so Into counts the same as Before.
  return position == DropPosition::After ? i + 1 : i;
}

// `index` counts places without the moved tab, as drop_index gives it. Tabs a, b, c with a moved
// to index 2 become b, c, a, numbered 1, 2, 3.
void move_tab(std::vector<api::TabSummary>& tabs, std::string_view tab_id, std::uint32_t index) {
  auto it = std::find_if(tabs.begin(), tabs.end(), [&](const api::TabSummary& t) { return t.id == tab_id; });
  // Leaves before the sort, so an unknown id changes neither order nor numbers.
  if (it == tabs.end()) return;
  std::stable_sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  // The sort moves elements about, so the iterator found above may now point at another tab.
  it = std::find_if(tabs.begin(), tabs.end(), [&](const api::TabSummary& t) { return t.id == tab_id; });
  api::TabSummary moved = std::move(*it);
  tabs.erase(it);
  // The size is read after the erase, so an index past the end appends the tab and the insert
  // position stays within the vector.
  tabs.insert(tabs.begin() + std::min<std::size_t>(index, tabs.size()), std::move(moved));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    tabs[i].number = static_cast<std::uint32_t>(i + 1);
    // Only labels that come from the number follow it; a tab labelled any other way keeps its
    // label through the move.
    if (tabs[i].label_source == api::LabelSource::Number) tabs[i].label = std::to_string(i + 1);
  }
}

namespace {

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Does not stop at the first match: every space with the id is changed, at any depth below the
// given list.
void move_tab_in(std::vector<api::SpaceSummary>& spaces, const std::string& space_id, const std::string& tab_id,
                 std::uint32_t index) {
  for (auto& space : spaces) {
    if (space.id == space_id) move_tab(space.tabs, tab_id, index);
    move_tab_in(space.children, space_id, tab_id, index);
  }
}

void move_tab_in(api::SpaceListing& listing, const std::string& space_id, const std::string& tab_id, std::uint32_t index) {
  for (auto& g : listing.groups) move_tab_in(g.spaces, space_id, tab_id, index);
  move_tab_in(listing.ungrouped, space_id, tab_id, index);
}

// Every space of the sidebar's listings with the id, children included.
template <class F>
void each_space_with_id(std::vector<api::SpaceSummary>& spaces, const std::string& space_id, F& f) {
  for (auto& space : spaces) {
    if (space.id == space_id) f(space);
    each_space_with_id(space.children, space_id, f);
  }
}

// `f` is taken by value here and then passed on by reference, so a handler that keeps state sees
// all the visits as one run.
template <class F>
void each_space_with_id(Sidebar& s, const std::string& space_id, F f) {
  auto in_listing = [&](api::SpaceListing& listing) {
    for (auto& g : listing.groups) each_space_with_id(g.spaces, space_id, f);
    each_space_with_id(listing.ungrouped, space_id, f);
  };
  // The main listing is visited first, so a handler that keeps its first match prefers the space
  // held there.
  if (s.listing) in_listing(*s.listing);
  for (auto& wl : s.workspace_listings) in_listing(wl.listing);
}

// The job owns its copy of the id, so it does not depend on the payload or the zone still being
// there when it runs.
HubJob group_index_job(std::string group_id, std::uint32_t index) {
  return [group_id = std::move(group_id), index](const api::ApiClient& c) { return c.patch_group(group_id, index); };
}

HubJob space_group_job(std::string space_id, api::SpaceGroupMove move) {
  return [space_id = std::move(space_id), move = std::move(move)](const api::ApiClient& c) {
    return c.post_space_group(space_id, move);
  };
}

HubJob workspace_index_job(std::string workspace_id, std::uint32_t index) {
  return [workspace_id = std::move(workspace_id), index](const api::ApiClient& c) {
    return c.patch_workspace_index(workspace_id, index);
  };
}

// Copies the kinds into a vector because an initializer_list does not own its elements, and the
// returned test outlives the call.
std::function<bool(const DragPayload&)> only(std::initializer_list<Kind> kinds) {
  std::vector<Kind> list(kinds);
  return [list](const DragPayload& p) { return std::find(list.begin(), list.end(), p.kind) != list.end(); };
}

}  // namespace

// The move is shown at once in each listing that holds the space, then sent to the hub. The ids
// are those the row was drawn with.
DropZone tab_drop_zone(std::vector<std::string> tab_ids, std::string row_tab_id, std::string space_id) {
  // Only a tab of this row's own space moves here.
  auto accepts = [tab_ids](const DragPayload& p) { return p.kind == Kind::Tab && contains(tab_ids, p.id); };
  // The accepts test above copied tab_ids, so the original can be moved into the handler.
  auto drop = [tab_ids = std::move(tab_ids), row_tab_id = std::move(row_tab_id), space_id = std::move(space_id)](
                  Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w, gui::Context<Sidebar>& cx) {
    std::uint32_t index = drop_index(tab_ids, row_tab_id, p.id, pos);
    // The one change made ahead of the hub: the reload that follows replaces it with the hub's order.
    std::optional<std::vector<api::TabSummary>> before;
    // The space may appear in more than one listing; the first one found supplies the tabs to go
    // back to.
    each_space_with_id(s, space_id, [&](api::SpaceSummary& space) {
      if (!before) before = space.tabs;
    });
    if (s.listing) move_tab_in(*s.listing, space_id, p.id, index);
    for (auto& wl : s.workspace_listings) move_tab_in(wl.listing, space_id, p.id, index);
    std::optional<std::vector<api::TabSummary>> after;
    // Read again after the move, so the undo can later tell whether the local order is still the
    // one shown.
    each_space_with_id(s, space_id, [&](api::SpaceSummary& space) {
      if (!after) after = space.tabs;
    });
    cx.notify();
    // Refused: the tabs go back to where they were, unless a load has brought the hub's order since.
    HubUndo undo;
    // With no space found, or a drop that changes nothing, the undo stays empty.
    if (before && after && *before != *after)
      undo = [space_id, before = std::move(*before), after = std::move(*after)](Sidebar& me) {
        each_space_with_id(me, space_id, [&](api::SpaceSummary& space) {
          // Each listing is compared on its own. If the move made {b, c, a} and a reload has since
          // stored {c, a, b}, the comparison fails and the reloaded tabs stay.
          if (space.tabs == after) space.tabs = before;
        });
        data_changed(me);
      };
    spawn_hub_request(s,
                      [tab = p.id, index](const api::ApiClient& c) -> api::Result<void> {
                        auto r = c.patch_tab_position(tab, index);
                        // Only success or failure is passed on; the value the hub answers with is
                        // dropped.
                        if (!r) return r.take_error();
                        return {};
                      },
                      w, cx, {}, std::move(undo));
  };
  return {accepts, drop};
}

// A group is reordered among the top-level entries. A space joins this group when dropped Into the
// header, and otherwise becomes a top-level entry itself.
DropZone group_header_drop_zone(std::string group_id, std::vector<std::string> top_level) {
  auto drop = [group_id = std::move(group_id), top_level = std::move(top_level)](
                  Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w, gui::Context<Sidebar>& cx) {
    if (p.kind == Kind::Group) {
      spawn_hub_request(s, group_index_job(p.id, drop_index(top_level, group_id, p.id, pos)), w, cx);
      return;
    }
    if (pos == DropPosition::Into) {
      spawn_hub_request(s, space_group_job(p.id, api::SpaceGroupMove::into(group_id)), w, cx);
      return;
    }
    // Before or after the header alike: the space leaves its group and takes the group's place.
    std::vector<std::string> rest;
    // A space already at the top level would shift the count, so it is left out. With {s1, g1, g2}
    // and s1 dropped on g2, the rest is {g1, g2} and the index is 1, not 2.
    for (const auto& id : top_level) {
      if (id != p.id) rest.push_back(id);
    }
    auto it = std::find(rest.begin(), rest.end(), group_id);
    // If the group is not in the list, this is the size of the rest, so the space goes to the end.
    auto index = static_cast<std::uint32_t>(it - rest.begin());
    spawn_hub_request(s, space_group_job(p.id, api::SpaceGroupMove::at(std::nullopt, index)), w, cx);
  };
  return {only({Kind::Space, Kind::Group}), drop};
}

// Takes groups only; a drop Into the block counts as Before it, through drop_index.
DropZone group_block_drop_zone(std::vector<std::string> top_level, std::string group_id) {
  auto drop = [top_level = std::move(top_level), group_id = std::move(group_id)](
                  Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w, gui::Context<Sidebar>& cx) {
    spawn_hub_request(s, group_index_job(p.id, drop_index(top_level, group_id, p.id, pos)), w, cx);
  };
  return {only({Kind::Group}), drop};
}

// The position is ignored: wherever the space is dropped in this zone, it is sent out of its
// group.
DropZone ungroup_drop_zone() {
  auto drop = [](Sidebar& s, const DragPayload& p, DropPosition, gui::Window& w, gui::Context<Sidebar>& cx) {
    spawn_hub_request(s, space_group_job(p.id, api::SpaceGroupMove::out()), w, cx);
  };
  return {only({Kind::Space}), drop};
}

DropZone section_drop_zone(std::string section_key) {
  auto drop = [section_key = std::move(section_key)](Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w,
                                                      gui::Context<Sidebar>& cx) {
    if (p.kind == Kind::Group) {
      // A group goes to the first place whichever section it was dropped on and whatever the
      // position.
      spawn_hub_request(s, group_index_job(p.id, 0), w, cx);
      return;
    }
    if (p.kind == Kind::Document) {
      documents::apply_tree_change(s, p.id, std::nullopt, pos, w, cx);  // to the top of the tree
      return;
    }
    // Sections are ordered here only; nothing goes to the hub or to a file.
    std::vector<std::string> rest;
    // The order is read at the time of the drop, not captured when the zone was built. With {a, b,
    // c} and a dropped After b, the rest is {b, c}, i goes from 0 to 1 and the result is {b, a,
    // c}.
    for (const auto& key : s.sections) {
      if (key != p.id) rest.push_back(key);
    }
    auto it = std::find(rest.begin(), rest.end(), section_key);
    std::size_t i = static_cast<std::size_t>(it - rest.begin());
    // A section key that is no longer listed leaves i at the end, where there is nothing to step
    // past.
    if (it != rest.end() && pos == DropPosition::After) ++i;
    rest.insert(rest.begin() + std::min(i, rest.size()), p.id);
    s.sections = std::move(rest);
    cx.notify();
  };
  return {only({Kind::Group, Kind::Section, Kind::Document}), drop};
}

// A dropped space takes the row's group along with its place; an empty row_group_id puts it in no
// group. A dropped group only changes its index.
DropZone space_drop_zone(std::vector<std::string> sibling_ids, std::string row_space_id, std::optional<std::string> row_group_id) {
  auto drop = [sibling_ids = std::move(sibling_ids), row_space_id = std::move(row_space_id),
               row_group_id = std::move(row_group_id)](Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w,
                                                       gui::Context<Sidebar>& cx) {
    std::uint32_t index = drop_index(sibling_ids, row_space_id, p.id, pos);
    if (p.kind == Kind::Group) {
      spawn_hub_request(s, group_index_job(p.id, index), w, cx);
    } else {
      spawn_hub_request(s, space_group_job(p.id, api::SpaceGroupMove::at(row_group_id, index)), w, cx);
    }
  };
  return {only({Kind::Space, Kind::Group}), drop};
}

DropZone worktree_drop_zone(std::vector<std::string> sibling_ids, std::string row_space_id) {
  // A child space moves only among its own siblings.
  auto accepts = [sibling_ids](const DragPayload& p) { return p.kind == Kind::Worktree && contains(sibling_ids, p.id); };
  // The accepts test has its own copy of the siblings, so this handler can take the original.
  auto drop = [sibling_ids = std::move(sibling_ids), row_space_id = std::move(row_space_id)](
                  Sidebar& s, const DragPayload& p, DropPosition pos, gui::Window& w, gui::Context<Sidebar>& cx) {
    std::uint32_t index = drop_index(sibling_ids, row_space_id, p.id, pos);
    spawn_hub_request(s, [space = p.id, index](const api::ApiClient& c) { return c.post_space_position(space, index); }, w, cx);
  };
  return {accepts, drop};
}

DropZone workspace_drop_zone(std::string row_workspace_id) {
  auto drop = [row_workspace_id = std::move(row_workspace_id)](Sidebar& s, const DragPayload& p, DropPosition pos,
                                                                gui::Window& w, gui::Context<Sidebar>& cx) {
    std::vector<std::string> ids;
    // Built from the workspaces held at the time of the drop, so the index fits the current list
    // even if it changed after the row was drawn.
    for (const auto& ws : s.workspaces) ids.push_back(ws.id);
    spawn_hub_request(s, workspace_index_job(p.id, drop_index(ids, row_workspace_id, p.id, pos)), w, cx);
  };
  return {only({Kind::Workspace}), drop};
}

DropZone workspace_tail_drop_zone() {
  auto drop = [](Sidebar& s, const DragPayload& p, DropPosition, gui::Window& w, gui::Context<Sidebar>& cx) {
    // The last index counts without the dragged workspace: with 4 workspaces it is 3. The zero
    // case keeps the unsigned subtraction from wrapping round.
    auto n = static_cast<std::uint32_t>(s.workspaces.size());
    spawn_hub_request(s, workspace_index_job(p.id, n == 0 ? 0 : n - 1), w, cx);
  };
  return {only({Kind::Workspace}), drop};
}

// A second zone under the same key replaces the first. Shared ownership lets a handler that is
// already running outlive its entry in the map.
void register_drop_zone(Sidebar& s, std::string key, DropZone zone) {
  s.drop_zones.insert_or_assign(std::move(key), std::make_shared<const DropZone>(std::move(zone)));
}

// An unknown key gives false, the same as a refused payload.
bool can_drop(const Sidebar& s, const std::string& key, const DragPayload& payload) {
  auto it = s.drop_zones.find(key);
  return it != s.drop_zones.end() && it->second->accepts(payload);
}

bool dispatch_drop(Sidebar& s, const std::string& key, const DragPayload& payload, DropPosition position, gui::Window& w,
                   gui::Context<Sidebar>& cx) {
  auto it = s.drop_zones.find(key);
  if (it == s.drop_zones.end() || !it->second->accepts(payload)) return false;
  std::shared_ptr<const DropZone> zone = it->second;  // the handler may re-register zones
  // Called through `zone` rather than `it`, since the handler may change the map and leave the
  // iterator invalid.
  zone->drop(s, payload, position, w, cx);
  // True means that the handler ran, not that the hub accepted the change.
  return true;
}

}  // namespace sidebar
