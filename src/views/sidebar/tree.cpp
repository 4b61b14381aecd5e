/*
 * Works out what a folded space or group still shows and how many agents it hides, and draws the
 * group headers and the zone for leaving a group. folded_rows runs folded_view on each space, and
 * the models it returns feed hidden_agent_totals, which takes the agents in view from the full
 * count. The models point into the space listing, so they hold only while that listing is
 * unchanged. Drawing also registers the drop zones, under the same keys that the highlights, bars
 * and drop targets use.
 */
#include "views/sidebar/tree.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "views/sidebar/drops.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_folds.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

bool in_tree(const api::SpaceSummary& s) { return s.kind != api::SpaceKind::Brain; }

namespace {

// Subtraction that stops at zero, since the counts are unsigned and 2 - 3 would wrap to a huge
// number. The shown count can exceed the total because the two may come from different sources:
// the panes' activity and the space's own counts.
std::uint32_t less(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

// The header of a group. In the flat list of the tree the header also stands for its block,
// whose drop target it takes for groups.
gui::Div group_header_element(Sidebar& s, const api::GroupListing& g, const std::vector<const api::SpaceSummary*>& spaces,
                              const std::vector<SpaceRowModel>& kept, const std::vector<std::string>& top_level,
                              gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  std::string key = group_key(g.id);
  bool folded = is_folded(s, key);
  // This key ties together the highlight, the bar, the zone and the drop target of the header.
  // They must all use the same spelling, or a drag would be marked in one place and handled in
  // another.
  std::string header_key = "group-header:" + g.id;
  auto header = gui::div().id("group." + g.id).relative_().flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28))
                    .rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                    .text_color(p.fg_subtle).cursor_pointer()
                    .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  if (is_drop_into(s, header_key)) drop_into_style(header);
  header.child(entity_icon::icon_element(group_icon(s, g.id, g.name), 14 * ui::zoom()));
  header.child(gui::div().id("group." + g.id + ".name").min_w_0().truncate().child(g.name));
  header.child(ui::caret(!folded));
  if (folded) {
    // The empty growing element pushes the agent marker to the right edge. An open group gets no
    // marker, as its rows are there to show the agents.
    header.child(gui::div().flex_grow().flex_shrink());
    if (auto marker = ui::agent_marker(hidden_agent_totals(s, spaces, kept))) header.child(std::move(*marker));
  }
  // The key is captured by value and the sidebar weakly, because the click comes after this
  // function has returned.
  header.on_click(gui::listener(cx.weak_entity(), [key](Sidebar& me, const gui::ClickEvent&, gui::Window&,
                                                        gui::Context<Sidebar>& c) { fold_row(me, key, c); }));
  if (auto bar = drop_bar(s, header_key)) header.child(std::move(*bar));
  register_drop_zone(s, header_key, group_header_drop_zone(g.id, top_level));
  // The header is moved from here, so whatever is added later must go on the returned element.
  auto dragged = make_draggable(std::move(header), {DragPayload::Kind::Group, g.id, g.name}, cx);
  std::string block_key = "group-block:" + g.id;
  if (auto bar = drop_bar(s, block_key)) dragged.child(std::move(*bar));
  register_drop_zone(s, block_key, group_block_drop_zone(top_level, g.id));
  // One element carries two targets: the inner one follows the header's rule, the outer one the
  // block's.
  return drop_target(drop_target(std::move(dragged), header_key, group_header_rule(), cx), block_key, group_block_rule(g.id), cx);
}

namespace {

// A dashed outline of rounded corners, drawn inside the element's bounds: 1 px wide at every zoom,
// dashes of 3 px with 3 px gaps.
gui::AnyElement dashed_outline(gui::Hsla color, float radius) {
  return gui::AnyElement(gui::canvas({}, [color, radius](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
    // The path runs half a pixel inside the bounds because a stroke is centred on its path. With
    // bounds from 0 to 100 it runs from 0.5 to 99.5, and the 1 px line covers 0 to 1 and 99 to
    // 100.
    const float l = b.origin.x.value + 0.5f, t = b.origin.y.value + 0.5f;
    const float r = b.origin.x.value + b.size.width.value - 0.5f, btm = b.origin.y.value + b.size.height.value - 0.5f;
    // Bounds too small for a path draw nothing. This also keeps the upper limit of the clamp below
    // from being negative.
    if (r <= l || btm <= t) return;
    // The radius shrinks by the same half pixel, so 6 becomes 5.5, and is held to half the shorter
    // side so that opposite corners cannot cross.
    const float rad = std::clamp(radius - 0.5f, 0.0f, std::min(r - l, btm - t) / 2);
    std::vector<gui::Point<gui::Pixels>> pts;
    auto corner = [&](float cx, float cy, float from) {
      // Seven points in steps of 15 degrees make a quarter turn. As y grows downwards, a growing
      // angle runs clockwise on screen.
      for (int i = 0; i <= 6; ++i) {
        const float a = from + float(i) * 1.5707963f / 6;
        pts.push_back({px(cx + rad * std::cos(a)), px(cy + rad * std::sin(a))});
      }
    };
    // The corners follow clockwise from the top right, each starting where the edge before it
    // ends, so joining their points also draws the straight sides.
    corner(r - rad, t + rad, -1.5707963f);
    corner(r - rad, btm - rad, 0);
    corner(l + rad, btm - rad, 1.5707963f);
    corner(l + rad, t + rad, 3.1415927f);
    // Returning to the first point draws the top edge and closes the outline.
    pts.push_back(pts.front());
    w.paint_path({std::move(pts)}, color, false, px(1), {px(3), px(3)});
  }).absolute().top(px(0)).left(px(0)).size_full());
}

}  // namespace

gui::AnyElement ungroup_zone(Sidebar& s, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  bool target = is_drop_into(s, "ungroup");
  // The outline takes the same zoomed radius as the zone's rounding, so the dashes follow the
  // corners of the tinted background.
  auto zone = gui::div().id("ungroup-zone").relative_().flex_none().mt(rems(0.25f)).h(zpx(36)).flex().items_center().justify_center()
                  .rounded(zpx(6)).text_size(zpx(12)).font_weight(gui::FontWeight::Medium)
                  .text_color(target ? p.fg : p.fg_faint)
                  .child(dashed_outline(target ? p.accent : p.line, zpx(6).value))
                  .child("Drop here to take it out of its group");
  if (target) zone.bg(p.accent.opacity(0.15f));
  register_drop_zone(s, "ungroup", ungroup_drop_zone());
  return gui::AnyElement(drop_target(std::move(zone), "ungroup", ungroup_rule(), cx));
}

// Looks only at the spaces listed directly in a group. A child space, such as a worktree beneath
// one of them, gives false.
bool grouped_space(const api::SpaceListing& listing, std::string_view id) {
  for (const auto& g : listing.groups) {
    for (const auto& sp : g.spaces) {
      if (sp.id == id) return true;
    }
  }
  return false;
}

std::vector<std::string> tree_items(const api::SpaceListing& listing) {
  // An order in the listing is returned as it stands, without the in_tree test. Only the fallback
  // filters, and it puts the groups before the ungrouped spaces.
  if (!listing.order.empty()) return listing.order;
  std::vector<std::string> items;
  for (const auto& g : listing.groups) items.push_back(g.id);
  for (const auto& sp : listing.ungrouped) {
    if (in_tree(sp)) items.push_back(sp.id);
  }
  return items;
}

const std::vector<TabPin>& tab_pins_of(const Sidebar& s, const std::string& key) {
  // A shared empty list lets the function return a reference even for a key without pins. Any
  // other result refers into the sidebar's map and must not be kept past a change to it.
  static const std::vector<TabPin> none;
  auto it = s.tab_pins.find(key);
  return it == s.tab_pins.end() ? none : it->second;
}

namespace {

bool pinned(const std::vector<TabPin>& pins, const api::TabSummary& tab) {
  return std::any_of(pins.begin(), pins.end(), [&](const TabPin& p) { return p.space_id == tab.space_id && p.tab_id == tab.id; });
}

// An idle agent counts as done while its steps are all done and nobody has looked at it yet.
bool idle_counts_as_done(const Sidebar& s, const api::PaneSummary& pane) {
  if (!pane.conversation_id) return false;
  const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id);
  // The check for empty steps matters because all_of is true for an empty range: an agent without
  // steps would otherwise count as done.
  if (!c || c->activity != api::AgentActivity::Idle || c->seen || c->steps.empty()) return false;
  // An agent waiting for something specific stays idle, even with all its steps done.
  if (c->waiting && c->waiting->kind != api::WaitingKind::Other) return false;
  return std::all_of(c->steps.begin(), c->steps.end(), [](const auto& st) { return st.done; });
}

void add_pane_counts(const Sidebar& s, const std::vector<const api::TabSummary*>& tabs, api::AgentCounts& out);

// Adds the agents that a row and its kept child rows show. Children are always added through their
// own models, so a child that was not kept adds nothing and ends up among the hidden.
void add_visible(const Sidebar& s, const SpaceRowModel& view, api::AgentCounts& out) {
  if (view.branch || flattened_tab(*view.space)) {
    // The flattened row shows the space's one agent, and a branch row in view marks the agents of
    // its own tabs: the space's own counts are in view.
    out.working += view.space->agents.working;
    out.idle += view.space->agents.idle;
    out.blocked += view.space->agents.blocked;
    out.done += view.space->agents.done;
  } else {
    add_pane_counts(s, view.tabs, out);
  }
  for (const auto& child : view.children) add_visible(s, child, out);
}

void add_pane_counts(const Sidebar& s, const std::vector<const api::TabSummary*>& tabs, api::AgentCounts& out) {
  for (const auto* tab : tabs) {
    for (const auto& pane : tab->panes) {
      // A pane without an activity is not counted at all.
      if (!pane.activity) continue;
      switch (*pane.activity) {
        case api::AgentActivity::Working: ++out.working; break;
        case api::AgentActivity::Blocked: ++out.blocked; break;
        // The conditional picks the counter itself, so the increment lands on either done or idle.
        case api::AgentActivity::Idle: ++(idle_counts_as_done(s, pane) ? out.done : out.idle); break;
      }
    }
  }
}

// Treats a space's own counts as leaving out its children, which the recursion adds.
void add_all(const api::SpaceSummary& sp, api::AgentCounts& out) {
  out.working += sp.agents.working;
  out.idle += sp.agents.idle;
  out.blocked += sp.agents.blocked;
  out.done += sp.agents.done;
  for (const auto& c : sp.children) add_all(c, out);
}

}  // namespace

bool branch_row_present(const api::SpaceSummary& sp) {
  return sp.kind != api::SpaceKind::Worktree && sp.git && sp.git->branch && !sp.children.empty();
}

const api::TabSummary* single_agent_tab(const api::SpaceSummary& sp) {
  // The sizes are checked before anything is indexed, so a space without tabs returns null here.
  if (sp.tabs.size() != 1 || sp.tabs[0].panes.size() != 1) return nullptr;
  const auto& pane = sp.tabs[0].panes[0];
  return pane.conversation_id || pane.tool ? &sp.tabs[0] : nullptr;
}

bool expandable(const api::SpaceSummary& sp) {
  return branch_row_present(sp) || (!sp.tabs.empty() && !flattened_tab(sp)) || !sp.children.empty();
}

bool holds_selection_or_pin(const api::SpaceSummary& sp, const Sidebar& s, const std::vector<TabPin>& pins) {
  // Judges this space alone and not its children. Callers that care about descendants also test
  // the kept children of the folded view.
  if (const std::string* selected = selected_space_id(s); selected && *selected == sp.id) return true;
  if (sp.tabs.empty() || pins.empty()) return false;
  return std::any_of(sp.tabs.begin(), sp.tabs.end(), [&](const api::TabSummary& t) { return pinned(pins, t); });
}

// Recurses through the child spaces and keeps those worth a row. The pins are those of the folded
// key and are passed down unchanged, so the whole subtree is judged by the same list.
SpaceRowModel folded_view(const api::SpaceSummary& sp, const Sidebar& s, const std::vector<TabPin>& pins) {
  SpaceRowModel view{&sp, {}, {}, false};
  const std::string* selected_space = selected_space_id(s);
  const std::string* selected_tab = selected_tab_id(s);
  bool branch = branch_row_present(sp);
  // A branch row or a flattened row with a single agent shows that agent itself.
  if (!(branch && single_agent_tab(sp)) && !flattened_tab(sp)) {
    for (const auto& tab : sp.tabs) {
      // Either pointer is null when nothing is selected, so both are tested before they are read.
      // The space must match as well as the tab.
      bool selected = selected_space && selected_tab && *selected_space == tab.space_id && *selected_tab == tab.id;
      if (selected || pinned(pins, tab)) view.tabs.push_back(&tab);
    }
  }
  // Once this is set, add_visible counts all of the space's own agents as shown, not just those in
  // the revealed tabs.
  view.branch = branch && holds_selection_or_pin(sp, s, pins);
  for (const auto& child : sp.children) {
    SpaceRowModel kept = folded_view(child, s, pins);
    // A child that holds nothing itself stays when something beneath it was kept. With a pin in C
    // under B under A, B's view contains C, so B remains as the way to it.
    if (holds_selection_or_pin(child, s, pins) || !kept.children.empty()) view.children.push_back(std::move(kept));
  }
  return view;
}

// Uses the space's own counts only, so agents in child spaces are left out. With 3 working in the
// space and 1 of them in the given tabs, 2 are hidden.
api::AgentCounts branch_hidden_counts(const Sidebar& s, const api::SpaceSummary& space,
                                      const std::vector<const api::TabSummary*>& tabs) {
  api::AgentCounts shown;
  add_pane_counts(s, tabs, shown);
  const api::AgentCounts& all = space.agents;
  return {less(all.working, shown.working), less(all.idle, shown.idle), less(all.blocked, shown.blocked),
          less(all.done, shown.done)};
}

api::AgentCounts hidden_agent_counts(const Sidebar& s, const SpaceRowModel& view) {
  api::AgentCounts all, shown;
  // The total covers the whole subtree. If a space has 2 working agents, its child has 1, and only
  // the child's tab is in view, then 3 - 1 leaves 2 hidden.
  add_all(*view.space, all);
  add_visible(s, view, shown);
  return {less(all.working, shown.working), less(all.idle, shown.idle), less(all.blocked, shown.blocked),
          less(all.done, shown.done)};
}

api::AgentCounts hidden_agent_totals(const Sidebar& s, const std::vector<const api::SpaceSummary*>& spaces,
                                     const std::vector<SpaceRowModel>& kept) {
  // A kept row shows what it would show under a folded space: its child rows count as in view.
  api::AgentCounts all, shown;
  // Every space enters the total, including those without a kept row, whose agents therefore count
  // as hidden. The subtraction is done once per state for the whole group, not space by space.
  for (const auto* sp : spaces) add_all(*sp, all);
  for (const auto& row : kept) add_visible(s, row, shown);
  return {less(all.working, shown.working), less(all.idle, shown.idle), less(all.blocked, shown.blocked),
          less(all.done, shown.done)};
}

std::vector<SpaceRowModel> folded_rows(const std::vector<const api::SpaceSummary*>& spaces, const Sidebar& s,
                                       const std::string& key) {
  std::vector<SpaceRowModel> out;
  // Pins belong to the folded key, so a tab pinned under one key does not keep its space visible
  // under another.
  const std::vector<TabPin>& pins = tab_pins_of(s, key);
  for (const auto* sp : spaces) {
    SpaceRowModel view = folded_view(*sp, s, pins);
    // The selected space keeps its row even if its view reveals no tab or child. The rows stay in
    // the order of the given spaces.
    if (holds_selection_or_pin(*sp, s, pins) || !view.tabs.empty() || !view.children.empty()) out.push_back(std::move(view));
  }
  return out;
}

}  // namespace sidebar
