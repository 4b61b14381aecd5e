/*
 * Flattens a listing of groups, spaces, tabs and panes into a list of lines, then draws one line
 * at a time. tree_lines walks the items in order and Walk appends each parent before its children,
 * so the list order is the order on screen; folded_section_lines does the same for what a folded
 * section still reveals. Each line carries its depth, its guide bits and pointers into the
 * listing, so the listing must outlive the lines. render_tree_line picks the element by kind and
 * adds indentation and guides, and tree_line_key names a line by its record rather than its
 * position.
 */
#include "views/sidebar/tree_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "views/sidebar/drops.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_parts.h"
#include "views/ui/common.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

namespace {

// A space's tab rows: in ascending number (equal numbers keep the hub's order), tabs without
// panes left out.
std::vector<const api::TabSummary*> ordered_tabs(const api::SpaceSummary& sp) {
  std::vector<const api::TabSummary*> out;
  out.reserve(sp.tabs.size());
  for (const auto& t : sp.tabs)
    if (!t.panes.empty()) out.push_back(&t);
  std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->number < b->number; });
  return out;
}

// The ordered tabs that are among `keep` (a folded view's revealed tabs).
std::vector<const api::TabSummary*> ordered_among(const api::SpaceSummary& sp, const std::vector<const api::TabSummary*>& keep) {
  // The order comes from ordered_tabs, not from `keep`, and tabs are matched by id. A kept tab
  // without panes still gets no row.
  std::vector<const api::TabSummary*> out;
  for (const auto* t : ordered_tabs(sp))
    if (std::any_of(keep.begin(), keep.end(), [&](const auto* k) { return k->id == t->id; })) out.push_back(t);
  return out;
}

// Depth-first walk that appends to `out`. `continues` is a bit mask of the outer levels whose
// vertical guide runs on past a line, and `last` says whether the line ends its own level; both
// have to be known when the line is pushed, so callers count siblings beforehand.
struct Walk {
  const Sidebar& s;
  std::vector<TreeLine>& out;

  // Shifting a 32-bit value by 32 or more is undefined, so deeper levels give no bit and merely
  // lose their guide.
  static std::uint32_t bit(std::uint32_t level) { return level < 32 ? 1u << level : 0; }

  // The bits the children of a line see: its own level runs on when it is not the last.
  static std::uint32_t inherited(const TreeLine& line) {
    // A line at depth 0 has no elbow, so it adds no level for its children.
    if (line.depth == 0) return line.continues;
    // A line at depth 2 with `continues` 1 that is not the last hands down 1 | 2 = 3, so its
    // children draw guides at levels 0 and 1. If it is the last, they get just 1.
    return line.continues | (line.last ? 0 : bit(line.depth - 1));
  }

  void tab(const api::SpaceSummary& space, const api::TabSummary& t, std::uint32_t depth, std::uint32_t continues, bool last,
           const std::shared_ptr<const std::vector<std::string>>& ids) {
    TreeLine line{TreeLine::Kind::Tab, depth, continues, last, false, nullptr, &space, &t, nullptr, nullptr, ids, std::nullopt};
    out.push_back(line);
    // A closed tab ends here with its own row; its panes get lines only while it is open.
    if (!tab_row_open(s, t)) return;
    std::uint32_t c = inherited(line);
    for (std::size_t i = 0; i < t.panes.size(); ++i) {
      out.push_back({TreeLine::Kind::Pane, depth + 1, c, i + 1 == t.panes.size(), false, nullptr, &space, &t, &t.panes[i], nullptr, nullptr, std::nullopt});
    }
  }

  // Without a `view` the row shows all its children unless its own fold is closed. With one, a
  // fold further up has already chosen what stays visible, and this row's own fold state is not
  // consulted.
  void space(const api::SpaceSummary& sp, std::uint32_t depth, std::uint32_t continues, bool last, bool top_level,
             const std::shared_ptr<const SpaceListContext>& list, const SpaceRowModel* view) {
    TreeLine line{TreeLine::Kind::Space, depth, continues, last, top_level, nullptr, &sp, nullptr, nullptr, list, nullptr, std::nullopt};
    line.revealed = view != nullptr;
    // A folded row computes its own view; a row under a folded one is handed its view.
    SpaceRowModel own;
    std::string key = space_key(sp.id);
    // A fold key kept for a space with nothing to expand has no effect.
    if (!view && is_folded(s, key) && expandable(sp)) {
      own = folded_view(sp, s, tab_pins_of(s, key));
      // `view` points to `own` until the end of the call, which is why `own` is declared outside
      // this block.
      view = &own;
    }
    // Must come before the push, since `out` receives a copy of the line.
    if (view) line.hidden = hidden_agent_counts(s, *view);
    out.push_back(line);
    std::uint32_t c = inherited(line);
    // The ids of all tab rows in the order drawn, before any filtering: what a dropped tab moves among.
    const std::vector<const api::TabSummary*> tabs = ordered_tabs(sp);
    auto ids = std::make_shared<std::vector<std::string>>();
    ids->reserve(tabs.size());
    for (const auto* t : tabs) ids->push_back(t->id);
    // Most spaces have no children: they share one empty context.
    static const auto kNoSiblings = std::make_shared<const SpaceListContext>();
    std::shared_ptr<const SpaceListContext> siblings = kNoSiblings;
    if (!sp.children.empty()) {
      auto own = std::make_shared<SpaceListContext>();
      for (const auto& ch : sp.children) own->ids.push_back(ch.id);
      siblings = std::move(own);
    }
    bool branch_row = branch_row_present(sp);
    if (!view) {
      if (branch_row) {
        // The branch row takes the tabs under itself, so at this level only child spaces can
        // follow it, and it is the last when there are none.
        branch(sp, depth + 1, c, sp.children.empty(), top_level, list, ids, nullptr);
      } else if (!flattened_tab(sp)) {
        // Tabs and child spaces are counted together so that the last tab keeps its guide running
        // when children follow: with 2 tabs and 1 child n is 3, and neither tab is marked last.
        std::size_t n = tabs.size() + sp.children.size(), i = 0;
        for (const auto* t : tabs) tab(sp, *t, depth + 1, c, ++i == n, ids);
      }
      // The child spaces close the level in either case, so their own count is enough to find the
      // last one.
      std::size_t n = sp.children.size(), i = 0;
      for (const auto& ch : sp.children) space(ch, depth + 1, c, ++i == n, false, siblings, nullptr);
      return;
    }
    bool show_branch = branch_row && view->branch;
    const std::vector<const api::TabSummary*> revealed = flattened_tab(sp) ? std::vector<const api::TabSummary*>{}
                                                                          : ordered_among(sp, view->tabs);
    // One counter runs over the branch or tab rows and then the children. A shown branch with 2
    // children gives n = 3, and only the second child reaches it.
    std::size_t n = (branch_row ? (show_branch ? 1 : 0) : revealed.size()) + view->children.size(), i = 0;
    if (branch_row) {
      if (show_branch) branch(sp, depth + 1, c, ++i == n, top_level, list, ids, &view->tabs);
    } else {
      for (const auto* t : revealed) tab(sp, *t, depth + 1, c, ++i == n, ids);
    }
    // Each child is handed its own part of the view, so the choice made by the folded row holds
    // all the way down.
    for (const auto& ch : view->children) space(*ch.space, depth + 1, c, ++i == n, false, siblings, &ch);
  }

  // The branch row of a repository checkout, then the tabs it carries: all of them while open,
  // else those kept in view (`filter`, handed down by a fold above, or the branch's own pins).
  void branch(const api::SpaceSummary& sp, std::uint32_t depth, std::uint32_t continues, bool last, bool top_level,
              const std::shared_ptr<const SpaceListContext>& list, const std::shared_ptr<const std::vector<std::string>>& ids,
              const std::vector<const api::TabSummary*>* filter) {
    TreeLine line{TreeLine::Kind::Branch, depth, continues, last, top_level, nullptr, &sp, nullptr, nullptr, list, nullptr, std::nullopt};
    // With no tabs, or a single agent tab, the branch row stands without tab rows under it,
    // whatever its fold state.
    bool multi = !sp.tabs.empty() && !single_agent_tab(sp);
    std::string key = branch_key(sp.id);
    bool folded = is_folded(s, key);
    std::vector<const api::TabSummary*> shown;
    bool has_list = false;
    // A filter from above wins over the branch's own fold, so an open branch inside a folded space
    // still shows only what that space keeps.
    if (multi && filter) {
      shown = ordered_among(sp, *filter);
      has_list = true;
    } else if (multi && folded) {
      shown = ordered_among(sp, folded_view(sp, s, tab_pins_of(s, key)).tabs);
      has_list = true;
    } else if (multi) {
      shown = ordered_tabs(sp);
    }
    // An open branch hides nothing and gets no counts. The flag is needed because a filtered list
    // may be empty, which is when the most is hidden.
    if (has_list) line.hidden = branch_hidden_counts(s, sp, shown);
    out.push_back(line);
    std::uint32_t c = inherited(line);
    for (std::size_t i = 0; i < shown.size(); ++i) tab(sp, *shown[i], depth + 1, c, i + 1 == shown.size(), ids);
  }

  void group(const api::GroupListing& g) {
    std::string key = group_key(g.id);
    bool folded = is_folded(s, key);
    out.push_back({TreeLine::Kind::GroupHeader, 0, 0, false, false, &g, nullptr, nullptr, nullptr, nullptr, nullptr, std::nullopt});
    std::vector<const api::SpaceSummary*> spaces;
    for (const auto& sp : g.spaces) {
      // Filtered before any counting, so that `last` and the ids below refer only to rows the tree
      // can show.
      if (in_tree(sp)) spaces.push_back(&sp);
    }
    auto list = std::make_shared<SpaceListContext>();
    list->group_id = g.id;
    list->group_name = g.name;
    // Holds all the group's spaces in the tree even when the group is folded, so a revealed row
    // still knows its full list of siblings.
    for (const auto* sp : spaces) list->ids.push_back(sp->id);
    if (!folded) {
      // Only an open group shows the empty line; a folded one without spaces is just its header.
      if (spaces.empty()) {
        out.push_back({TreeLine::Kind::GroupEmpty, 1, 0, true, false, &g, nullptr, nullptr, nullptr, nullptr, nullptr, std::nullopt});
      }
      for (std::size_t i = 0; i < spaces.size(); ++i) space(*spaces[i], 1, 0, i + 1 == spaces.size(), true, list, nullptr);
      return;
    }
    // The header stays, and under it come only the rows kept in view, each with the view that
    // limits its children.
    auto kept = folded_rows(spaces, s, key);
    for (std::size_t i = 0; i < kept.size(); ++i) space(*kept[i].space, 1, 0, i + 1 == kept.size(), true, list, &kept[i]);
  }
};

// Call only for depth 1 or more: the depth is unsigned, and subtracting 1 from 0 would wrap
// around. At depth 2 the outer guide sits at 15 and the elbow at 27 + 15 = 42, inside the row's
// indent of 54.
gui::AnyElement guides(const TreeLine& line) {
  GuideMarks marks;
  // Stops before the line's own level, which the elbow covers.
  for (std::uint32_t i = 0; i + 1 < line.depth; ++i)
    if (line.continues & Walk::bit(i)) marks.lines.push_back(27.0f * float(i) + 15);
  marks.elbow = 27.0f * float(line.depth - 1) + 15;
  // With siblings still to come, the vertical goes on through the elbow to reach them.
  if (!line.last) marks.lines.push_back(marks.elbow);
  return guide_layer(std::move(marks));
}

}  // namespace

gui::AnyElement render_tree_line(Sidebar& s, const TreeLine& line, const std::vector<std::string>& items, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  gui::AnyElement row;
  // Menus are built when they open, from copies of the records the row was drawn with.
  switch (line.kind) {
    case TreeLine::Kind::GroupHeader: {
      std::string key = group_key(line.group->id);
      std::vector<const api::SpaceSummary*> spaces;
      for (const auto& sp : line.group->spaces) {
        if (in_tree(sp)) spaces.push_back(&sp);
      }
      std::vector<SpaceRowModel> kept;
      // The line does not carry the kept rows, so they are worked out again here for the header.
      if (is_folded(s, key)) kept = folded_rows(spaces, s, key);
      auto header = group_header_element(s, *line.group, spaces, kept, items, cx);
      row = with_row_menu(std::move(header), "group." + line.group->id, {},
                          [id = line.group->id, name = line.group->name](const Sidebar& sb, const gui::WeakEntity<Sidebar>& weak) {
                            return group_menu_entries(sb, id, name, weak);
                          },
                          cx);
      break;
    }
    case TreeLine::Kind::GroupEmpty: {
      // It asks for spaces: a space dropped on it goes into the group, as on the header's lower half.
      // The label keeps its own padding; the list's line around it, as tall as the rows, is the
      // drop area.
      std::string drop_key = "group-empty:" + line.group->id;
      auto label = gui::div().id("group." + line.group->id + ".empty").text_size(zpx(12)).text_color(p.fg_faint)
                       .py(rems(0.25f)).px_(rems(0.5f)).child("Drag spaces here.");
      auto empty = gui::div().id("group." + line.group->id + ".empty-zone").h(zpx(28)).flex().items_center().rounded(zpx(6))
                       .child(std::move(label));
      if (is_drop_into(s, drop_key)) drop_into_style(empty);
      // Registered under the same key that drop_target sets below, because the dispatcher finds
      // the handler by that key; the two must stay equal.
      register_drop_zone(s, drop_key, group_header_drop_zone(line.group->id, items));
      row = gui::AnyElement(drop_target(std::move(empty), drop_key, ungroup_rule(), cx));
      break;
    }
    case TreeLine::Kind::Space: {
      // Depth 0 in the tree: a row among the listing's items, not one revealed under a fold.
      bool depth0 = line.top_level && !line.revealed;
      // A revealed row gets None whatever its level, so it cannot be reordered while a fold hides
      // part of its list. A nested space can be dragged only if it is a worktree.
      SpaceRowDrag drag = depth0 ? SpaceRowDrag::TopLevel
                          : (!line.top_level && !line.revealed && line.space->kind == api::SpaceKind::Worktree) ? SpaceRowDrag::Worktree
                                                                                                                : SpaceRowDrag::None;
      row = render_space_row(s, *line.space, drag, depth0, *line.list, line.hidden, cx);
      break;
    }
    case TreeLine::Kind::Branch:
      row = branch_row_element(s, *line.space, line.top_level, *line.list, line.hidden, cx);
      break;
    case TreeLine::Kind::Tab:
      row = render_tab_row(s, *line.space, *line.tab, *line.tab_ids, cx);
      break;
    case TreeLine::Kind::Pane:
      row = render_tab_pane_row(s, *line.space, *line.tab, *line.pane, cx);
      break;
  }
  // The height of 29 is a 28 px row plus the gap below it. The indent of 27 per level is the same
  // step guides() uses, so both have to change together.
  auto holder = gui::div().relative_().flex().flex_col().h(zpx(29)).pb(px(1)).pl(zpx(27.0f * float(line.depth)));
  if (line.depth > 0) holder.child(guides(line));
  holder.child(std::move(row));
  return gui::AnyElement(std::move(holder));
}

std::vector<TreeLine> tree_lines(const Sidebar& s, const api::SpaceListing& listing) {
  std::vector<TreeLine> out;
  // Room for every group, space and tab: one allocation for the whole walk.
  std::size_t guess = listing.groups.size() + listing.ungrouped.size();
  for (const auto& g : listing.groups) {
    for (const auto& sp : g.spaces) guess += 2 + sp.tabs.size() + sp.children.size();
  }
  for (const auto& sp : listing.ungrouped) guess += 1 + sp.tabs.size();
  out.reserve(guess);
  Walk walk{s, out};
  // Both maps use views of the listing's own ids as keys, so they copy no strings but depend on
  // the listing staying unchanged.
  std::unordered_map<std::string_view, const api::GroupListing*> groups;
  std::unordered_map<std::string_view, const api::SpaceSummary*> spaces;
  for (const auto& g : listing.groups) groups.emplace(g.id, &g);
  for (const auto& sp : listing.ungrouped) {
    if (in_tree(sp)) spaces.emplace(sp.id, &sp);
  }
  std::vector<std::string> items = tree_items(listing);
  auto top = std::make_shared<SpaceListContext>();
  top->ids = items;
  std::unordered_set<std::string_view> done;
  for (const auto& id : items) {
    // An id that occurs twice in the order is drawn once, at its first place.
    if (!done.insert(id).second) continue;
    // A group is looked up before a space. An id found in neither map, such as a space that
    // in_tree rejects, gives no line.
    if (auto g = groups.find(id); g != groups.end()) {
      walk.group(*g->second);
    } else if (auto sp = spaces.find(id); sp != spaces.end()) {
      walk.space(*sp->second, 0, 0, false, true, top, nullptr);
    }
  }
  return out;
}

// Groups lose their headers here: spaces from groups and ungrouped ones form one flat list at
// depth 0, groups first. Each kept row comes with a view and so counts as revealed, which means it
// cannot be dragged.
std::vector<TreeLine> folded_section_lines(const Sidebar& s, const api::SpaceListing& listing, const std::string& key) {
  std::vector<const api::SpaceSummary*> spaces;
  for (const auto& g : listing.groups) {
    for (const auto& sp : g.spaces) {
      if (in_tree(sp)) spaces.push_back(&sp);
    }
  }
  for (const auto& sp : listing.ungrouped) {
    if (in_tree(sp)) spaces.push_back(&sp);
  }
  std::vector<TreeLine> out;
  Walk walk{s, out};
  auto none = std::make_shared<SpaceListContext>();
  auto kept = folded_rows(spaces, s, key);
  for (const auto& row : kept) walk.space(*row.space, 0, 0, false, true, none, &row);
  return out;
}

// A space and its branch row share one id, and only the prefix keeps their keys apart ("space.s1"
// and "branch.s1").
std::string tree_line_key(const TreeLine& line) {
  switch (line.kind) {
    case TreeLine::Kind::GroupHeader: return group_key(line.group->id);
    case TreeLine::Kind::GroupEmpty: return group_key(line.group->id) + ".empty";
    case TreeLine::Kind::Space: return space_key(line.space->id);
    case TreeLine::Kind::Branch: return branch_key(line.space->id);
    case TreeLine::Kind::Tab: return tab_key(line.tab->id);
    case TreeLine::Kind::Pane: return "pane." + line.pane->id;
  }
  return {};
}

std::vector<gui::AnyElement> render_tree_tail(Sidebar& s, const api::SpaceListing& listing, gui::Context<Sidebar>& cx) {
  std::vector<gui::AnyElement> out;
  // The zone appears only while a space that sits in a group is dragged; for one already ungrouped
  // it would have nothing to do.
  if (s.drag && s.drag->kind == DragPayload::Kind::Space && grouped_space(listing, s.drag->id)) out.push_back(ungroup_zone(s, cx));
  return out;
}

}  // namespace sidebar
