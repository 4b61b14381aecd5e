#include <algorithm>
#include <cmath>

#include "state/workbench/titles.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/open.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_pulls.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/menu_rows.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tabs.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;
using Kind = DragPayload::Kind;

namespace {

entity_icon::EntityIcon space_icon(const Sidebar& s, const api::SpaceSummary& space) {
  entity_icon::EntityIcon icon;
  if (space.appearance) icon.appearance = *space.appearance;
  icon.name = space.name;
  // The picture the hub serves for the space: drawn where the appearance draws nothing itself.
  if (auto it = s.pictures.find(space.id); it != s.pictures.end() && it->second.image)
    icon.image = ui::decoded_picture(&*it->second.image);
  switch (space.kind) {
    case api::SpaceKind::Brain: icon.kind = entity_icon::EntityIconKind::Brain; break;
    case api::SpaceKind::Worktree: icon.kind = entity_icon::EntityIconKind::Branch; break;
    default: icon.kind = entity_icon::EntityIconKind::Space; break;
  }
  if (space.draft) icon.kind = entity_icon::EntityIconKind::Terminal;
  return icon;
}

// Top-level rows take spaces before or after them, and groups too when the row is not in a group
// (a group never lands inside another); a child space moves only among its siblings.
DropRule space_rule(std::string own_id, std::optional<std::vector<std::string>> siblings, bool grouped) {
  return [own_id = std::move(own_id), siblings = std::move(siblings), grouped](const DragPayload& p,
                                                                                bool upper) -> std::optional<DropPosition> {
    if (p.id == own_id) return std::nullopt;
    if (siblings) {
      if (p.kind != Kind::Worktree || std::find(siblings->begin(), siblings->end(), p.id) == siblings->end()) return std::nullopt;
    } else if (p.kind != Kind::Space && (p.kind != Kind::Group || grouped)) {
      return std::nullopt;
    }
    return upper ? DropPosition::Before : DropPosition::After;
  };
}

}  // namespace

const api::TabSummary* flattened_tab(const api::SpaceSummary& space) {
  if (space.kind != api::SpaceKind::Worktree || !space.children.empty()) return nullptr;
  return single_agent_tab(space);
}

gui::AnyElement guide_layer(GuideMarks marks) {
  const gui::Hsla colour = ui::pal().tree_guide;
  const float z = ui::zoom();
  auto paint = [marks = std::move(marks), colour, z](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
    const float scale = w.scale_factor() > 0 ? w.scale_factor() : 1.0f;
    auto snap = [scale](float v) { return std::round(v * scale) / scale; };
    const float stroke = std::max(1.0f, std::round(z * scale)) / scale;
    const float x0 = b.origin.x.value, top = snap(b.origin.y.value);
    const float bottom = snap(b.origin.y.value + b.size.height.value + marks.overrun);
    for (float x : marks.lines) {
      const float left = snap(x0 + x * z);
      w.paint_quad({{px(left), px(top)}, {px(stroke), px(bottom - top)}}, {}, colour, {}, gui::transparent());
    }
    const float left = snap(x0 + marks.elbow * z), right = snap(x0 + (marks.elbow + 10) * z);
    const float low = snap(b.origin.y.value + 14.5f * z);  // a 28 px row's middle
    gui::Corners<gui::Pixels> radii;
    radii.bottom_left = px(6 * z);
    gui::Edges<gui::Pixels> edges;
    edges.left = edges.bottom = px(stroke);
    w.paint_quad({{px(left), px(top)}, {px(right - left), px(low - top)}}, radii, gui::transparent(), edges, colour);
  };
  return gui::AnyElement(gui::canvas(nullptr, std::move(paint)).absolute().top(px(0)).bottom(px(0)).left(px(0)).w(zpx(0)));
}

// The column's gap between children; a line runs across it to the next child's line.
constexpr float kChildGap = 1;

gui::AnyElement tree_guide(gui::AnyElement child, bool last) {
  auto guide = gui::div().relative_().flex().flex_col();
  GuideMarks marks;
  marks.elbow = -12;
  if (!last) {
    marks.lines.push_back(-12);
    marks.overrun = kChildGap;
  }
  guide.child(guide_layer(std::move(marks)));
  guide.child(std::move(child));
  return gui::AnyElement(std::move(guide));
}

gui::AnyElement render_children_column(std::vector<gui::AnyElement> children) {
  auto column = gui::div().flex().flex_col().ml(zpx(15)).pl(zpx(12)).gap(px(kChildGap));
  for (std::size_t i = 0; i < children.size(); ++i) column.child(tree_guide(std::move(children[i]), i + 1 == children.size()));
  return gui::AnyElement(std::move(column));
}

std::vector<api::PullRequestBadge> space_own_pr_badge(const api::SpaceSummary& space) {
  std::vector<api::PullRequestBadge> out;
  if (space.git && space.git->pull_request) out.push_back(*space.git->pull_request);
  return out;
}

std::vector<api::PullRequestBadge> space_pr_badges(const Sidebar& s, const api::SpaceSummary& space, const api::PaneSummary* pane) {
  std::vector<api::PullRequestBadge> out = space_own_pr_badge(space);
  if (pane && pane->conversation_id)
    if (const auto* c = find_conversation(s, *pane->conversation_id))
      for (auto& b : conversation_pull_requests(s, *c)) out.push_back(std::move(b));
  return out;
}

gui::AnyElement render_space_row(Sidebar& s, const api::SpaceSummary& space, SpaceRowDrag drag, bool movable,
                                 const SpaceListContext& list, const std::optional<api::AgentCounts>& hidden,
                                 gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const std::string& id = space.id;
  std::string key = space_key(id);
  bool folded = is_folded(s, key);
  const std::string* selected_space = selected_space_id(s);
  bool branch_row = branch_row_present(space);
  // Whatever tab is shown; a branch row beneath carries the selection instead.
  bool selected = selected_space && *selected_space == id && !branch_row;
  // A worktree whose one tab runs one agent shows that agent in its own row.
  const api::TabSummary* flat = flattened_tab(space);
  bool has_children = expandable(space);

  std::string group = "space-row-" + id;
  auto row = gui::div().id("row." + id).group(group).relative_().flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28))
                 .rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                 .text_color(selected ? p.fg : p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  const api::PaneSummary* flat_pane = flat ? &flat->panes.front() : nullptr;
  if (flat) {
    row.child(render_pane_glyph(s, *flat_pane, p.app, group));
    std::string suffix = space.git && space.git->branch ? *space.git->branch : space.name;
    for (auto& part : single_tab_title(*flat, suffix)) row.child(std::move(part));
  } else {
    row.child(entity_icon::icon_element(space_icon(s, space), 14 * ui::zoom()));
    row.child(gui::div().id("row." + id + ".name").min_w_0().truncate().child(space.name));
  }
  if (space.git && space.git->branch && !branch_row && !flat && space.kind != api::SpaceKind::Worktree) {
    row.child(gui::div().id("row." + id + ".branch").min_w_0().flex_shrink().truncate().text_size(zpx(12))
                  .font_weight(gui::FontWeight::Normal).text_color(p.fg_faint).child(*space.git->branch));
  }
  // The caret only shows the fold: the row's own click folds it.
  if (has_children) row.child(gui::div().id("caret." + key).flex_none().h_full().flex().items_center().child(ui::caret(!folded)));
  row.child(gui::div().flex_grow().flex_shrink().flex_basis(px(0)));
  if (flat_pane) {
    if (auto progress = step_progress(s, *flat_pane)) row.child(std::move(*progress));
  }
  if (!branch_row) {
    auto badges = has_children ? space_own_pr_badge(space) : space_pr_badges(s, space, flat_pane);
    if (auto chip = pull_request_chip_row(id, badges, cx)) row.child(std::move(*chip));
  }
  if (space.draft) row.child(draft_offer(space, cx));
  // Without a folded view the counts are all zero and the marker shows nothing.
  if (hidden) {
    if (auto marker = ui::agent_marker(*hidden)) row.child(std::move(*marker));
  }
  if (space.kind == api::SpaceKind::Folder) {
    // Shown on hover: the page of every agent in the space and its worktrees.
    SidebarTarget overview = state::page::Overview{id};
    auto button = gui::div().id("space-overview." + id).absolute().right(zpx(28)).size(zpx(20)).flex().items_center()
                      .justify_center().rounded(zpx(4)).bg(p.hover).opacity(0).cursor_pointer()
                      .group_hover(group, [](gui::StyleRefinement& st) { st.opacity(1); })
                      .hover([h = p.control_active](gui::StyleRefinement& st) { st.bg(h); })
                      .tooltip(hint_tooltip("All agents in this space and its worktrees", std::string()))
                      .child(ui::icon("canvas", p.fg_subtle, 12 * ui::zoom()))
                      .on_click(gui::listener(cx.weak_entity(), [overview](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                                           gui::Context<Sidebar>& c) {
                        w.stop_propagation();
                        open_target(me, overview, c);
                      }));
    row.child(add_middle_click(std::move(button), overview, cx));
  }
  {
    // Room for the button only where the row's right end holds something it would cover: a
    // draft's offer too, which the pointer on its row could not press otherwise.
    bool busy_end = flat || (hidden && hidden->working + hidden->idle + hidden->blocked + hidden->done > 0) ||
                    (!branch_row && space.git && space.git->pull_request) || space.draft;
    float padding = !busy_end ? 0.0f : space.kind == api::SpaceKind::Folder ? 52.0f : 28.0f;
    // A draft's offer keeps that room at rest too: it would slide from under a pointer coming onto the row.
    if (space.draft) row.pr(zpx(padding));
    row = add_create_button(std::move(row), group, "create-in-space." + id, space, space.name, cx, padding);
  }
  std::optional<std::string> branch_text;
  if (space.git && space.git->branch && !branch_row && space.kind != api::SpaceKind::Worktree) branch_text = *space.git->branch;
  apply_row_hover(s, row, row_hover(s, flat, flat_pane, branch_text, space.path), "row." + id, cx);
  std::optional<std::string> flat_tab = flat ? std::optional(flat->id) : std::nullopt;
  std::optional<std::string> flat_conversation = flat_pane ? flat_pane->conversation_id : std::nullopt;
  // A row with something beneath folds; a row with nothing beneath opens its space. Ctrl+click
  // always opens (in a new tab).
  row.on_click(gui::listener(cx.weak_entity(), [id, key, has_children, flat_tab, flat_conversation](
                                                   Sidebar& me, const gui::ClickEvent& e, gui::Window&, gui::Context<Sidebar>& c) {
    if (has_children && !e.up.modifiers.control) fold_row(me, key, c);
    else open_space(me, id, flat_tab, std::nullopt, flat_conversation, c);
  }));

  // A flattened row stands for its single tab and pane; a draft for nothing it could open.
  RowTarget target;
  if (!space.draft) {
    target = flat ? SpacePlace{id, flat->id, flat_pane->id, space.name} : SpacePlace{id, std::nullopt, std::nullopt, space.name};
  }
  // Drag and drop: a top-level row among the listing's items, a worktree among its siblings;
  // any other row drags as its page.
  if (drag != SpaceRowDrag::None) {
    std::string drop_key = (drag == SpaceRowDrag::TopLevel ? "space:" : "worktree:") + id;
    if (is_drop_into(s, drop_key)) drop_into_style(row);
    if (auto bar = drop_bar(s, drop_key)) row.child(std::move(*bar));
    DropRule rule;
    if (drag == SpaceRowDrag::TopLevel) {
      register_drop_zone(s, drop_key, space_drop_zone(list.ids, id, list.group_id));
      rule = space_rule(id, std::nullopt, list.group_id.has_value());
    } else {
      register_drop_zone(s, drop_key, worktree_drop_zone(list.ids, id));
      rule = space_rule(id, list.ids, false);
    }
    const Kind kind = drag == SpaceRowDrag::TopLevel ? Kind::Space : Kind::Worktree;
    row = drop_target(make_draggable(std::move(row), {kind, id, space.name}, cx), drop_key, std::move(rule), cx);
  } else if (!space.draft) {
    row = attach_page_drag(false, std::move(row), target, flat ? tab_rows::tab_number_and_label(*flat).label : space.name);
  }
  // The menu: the space's entries, inside the tab section for a flattened row.
  auto copy = std::make_shared<const api::SpaceSummary>(space);
  std::optional<OpenTab> open;
  if (flat) open = OpenTab{*flat, *flat_pane};
  return with_row_menu(std::move(row), "row." + id, target,
                       [copy, movable, open, group_id = list.group_id](const Sidebar& sb, const gui::WeakEntity<Sidebar>& weak) {
                         return space_row_entries(sb, *copy, movable, group_id, open, weak);
                       },
                       cx);
}

}  // namespace sidebar
