/*
 * Turns pointer moves over tree rows into one pending drop, then carries it out on release. As a
 * drag moves, drop_target listeners ask their rule for a position and track_drop_target writes the
 * answer to the sidebar's single `drop_target`; drop_bar and is_drop_into read it back when rows
 * are drawn. On release handle_drop clears that state, tries a move between workspaces in the
 * General view, and otherwise hands key and position to dispatch_drop. A release outside the tree
 * goes to end_drag, which only clears.
 */
#include "views/sidebar/tree_drag.h"

#include "views/sidebar/queries.h"
#include "views/sidebar/requests.h"
#include "views/sidebar/tree_hover.h"
#include "views/ui/common.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;
using Kind = DragPayload::Kind;

// Never answers After: the lower half already means into the group. Groups and worktrees get no
// position here, so the header cannot become their target.
DropRule group_header_rule() {
  return [](const DragPayload& p, bool upper) -> std::optional<DropPosition> {
    if (p.kind != Kind::Space) return std::nullopt;
    return upper ? DropPosition::Before : DropPosition::Into;
  };
}

// A group is refused as a target for itself, since before or after its own block is no move. The
// rule owns its copy of the id because it runs long after this call returns.
DropRule group_block_rule(std::string group_id) {
  return [group_id = std::move(group_id)](const DragPayload& p, bool upper) -> std::optional<DropPosition> {
    if (p.kind != Kind::Group || p.id == group_id) return std::nullopt;
    return upper ? DropPosition::Before : DropPosition::After;
  };
}

// Both halves give Into, so drop_bar draws nothing for such a target and only the tint marks it.
DropRule ungroup_rule() {
  return [](const DragPayload& p, bool) -> std::optional<DropPosition> {
    if (p.kind != Kind::Space) return std::nullopt;
    return DropPosition::Into;
  };
}

gui::AnyElement DragGhost::render(gui::Window&, gui::Context<DragGhost>&) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().id("drag-ghost").h(zpx(28)).px_(rems(0.5f)).flex().items_center().rounded(zpx(6))
                             .border_1().border_color(p.menu_line).bg(p.menu).text_size(zpx(13))
                             .font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).whitespace_nowrap().child(text));
}

gui::Div make_draggable(gui::Div element, DragPayload item, gui::Context<Sidebar>& cx) {
  auto self = cx.weak_entity();
  element.on_drag<DragPayload>(std::move(item), [self](const DragPayload& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
    self.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) {
      // The sidebar's own copy of the payload lets rendering react during the drag:
      // render_tree_tail shows the ungroup zone only while this is set.
      s.drag = d;
      // A card shown for the row the drag starts on would stay behind with no pointer on it.
      close_hover_preview(s, c);
      c.notify();
    });
    // An item without a name shows its id, so the ghost is not an empty box.
    std::string text = d.name.empty() ? d.id : d.name;
    return gui::AnyView(app.new_entity<DragGhost>([&](auto&) { return DragGhost{gui::SharedString(std::move(text))}; }));
  });
  return element;
}

// All targets share one `drop_target`, so a call may replace another key's target but clears only
// its own. The result is false when nothing changed, which keeps a pointer moving within the same
// half of a row from redrawing the tree.
bool track_drop_target(Sidebar& s, const std::string& key, const DropRule& rule, const DragPayload& item, bool inside,
                       bool upper_half) {
  // Being outside counts the same as a refusal by the rule: both end in the clearing step below.
  std::optional<DropPosition> wanted = inside ? rule(item, upper_half) : std::nullopt;
  if (wanted) {
    DropTarget t{key, *wanted};
    if (s.drop_target == t) return false;
    s.drop_target = std::move(t);
    return true;
  }
  // Going from "space:a" to "space:b", b may already have set itself when a hears that the pointer
  // left. Without the key check a would wipe out b's target.
  if (s.drop_target && s.drop_target->key == key) {
    s.drop_target.reset();
    return true;
  }
  return false;
}

gui::Div drop_target(gui::Div element, std::string key, DropRule rule, gui::Context<Sidebar>& cx) {
  auto self = cx.weak_entity();
  element.on_drag_move<DragPayload>([self, key = std::move(key), rule = std::move(rule)](const gui::DragMoveEvent& e,
                                                                                          gui::Window&, gui::App& app) {
    const auto& item = e.drag<DragPayload>();
    bool inside = e.bounds.contains(e.position);
    // The midpoint belongs to the lower half: for a row at y 100 with height 28, 113 is upper and
    // 114 is lower.
    bool upper = e.position.y.value < e.bounds.origin.y.value + e.bounds.size.height.value / 2;
    self.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) {
      bool changed = track_drop_target(s, key, rule, item, inside, upper);
      if (!s.drag) {
        s.drag = item;  // a drag that started before the tree knew of it
        changed = true;
      }
      if (changed) c.notify();
    });
  });
  return element;
}

std::optional<gui::AnyElement> drop_bar(const Sidebar& s, const std::string& key) {
  if (!s.drop_target || s.drop_target->key != key || s.drop_target->position == DropPosition::Into) return std::nullopt;
  const auto& p = ui::pal();
  bool above = s.drop_target->position == DropPosition::Before;
  // Placed absolutely, so showing the bar does not push the rows apart.
  auto bar = gui::div().id(key + ".drop-" + (above ? "above" : "below")).absolute().left(rems(0.25f)).right(rems(0.25f))
                 .h(zpx(2)).rounded(px(9999)).bg(p.accent);
  // Half of the 2 px bar hangs over the row's edge, so it straddles the border to the neighbouring
  // row.
  if (above) bar.top(zpx(-1));
  else bar.bottom(zpx(-1));
  return gui::AnyElement(std::move(bar));
}

bool is_drop_into(const Sidebar& s, const std::string& key) {
  return s.drop_target && s.drop_target->key == key && s.drop_target->position == DropPosition::Into;
}

void drop_into_style(gui::Div& element) {
  const auto& p = ui::pal();
  const gui::Hsla tint = p.accent.opacity(0.15f), fg = p.fg;
  // The pointer is over the row while it is the target: its hover look must not cover the tint.
  element.bg(tint).text_color(fg).hover([tint, fg](gui::StyleRefinement& st) { st.bg(tint).text_color(fg); });
}

// The two ways a drag ends: a drop within the element delivers its payload to handle_drop, while a
// left release outside it has no target and goes to end_drag.
gui::Div tree_drop_area(gui::Div element, gui::Context<Sidebar>& cx) {
  auto self = cx.weak_entity();
  element.on_drop<DragPayload>([self](const DragPayload& item, gui::Window& w, gui::App& app) {
    self.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) { handle_drop(s, item, w, c); });
  });
  element.on_mouse_up_out(gui::MouseButton::Left, [self](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) { end_drag(s, c); });
  });
  return element;
}

namespace {

std::optional<std::string> workspace_of_group(const Sidebar& s, std::string_view group_id) {
  for (const auto& wl : s.workspace_listings) {
    for (const auto& g : wl.listing.groups) {
      if (g.id == group_id) return wl.workspace_id;
    }
  }
  return std::nullopt;
}

}  // namespace

// False means the drop is not a move between workspaces (not the General view, an unknown key, an
// item not found, or the same workspace), and handle_drop then dispatches it as usual.
bool move_between_workspaces(Sidebar& s, const DragPayload& item, const DropTarget& target, gui::Window& w,
                             gui::Context<Sidebar>& cx) {
  if (!s.all_workspaces) return false;
  // The key is cut at its first colon: "group-header:g7" gives the prefix "group-header" and the
  // id "g7".
  auto colon = target.key.find(':');
  if (colon == std::string::npos) return false;
  std::string_view prefix = std::string_view(target.key).substr(0, colon);
  std::string_view rest = std::string_view(target.key).substr(colon + 1);
  std::optional<std::string> to;
  if (prefix == "space" || prefix == "worktree") to = workspace_of_space(s, rest);
  else if (prefix == "workspace") to = std::string(rest);
  else if (prefix == "group-block" || prefix == "group-header" || prefix == "group-empty") to = workspace_of_group(s, rest);
  if (!to) return false;
  std::optional<std::string> from;
  if (item.kind == Kind::Space || item.kind == Kind::Worktree) from = workspace_of_space(s, item.id);
  else if (item.kind == Kind::Group) from = workspace_of_group(s, item.id);
  if (!from || *from == *to) return false;
  // `target` may be the sidebar's own drop target, as it is when handle_drop calls, so neither it
  // nor the views cut from its key may be used after this reset. `to` and `from` are separate
  // strings and stay valid.
  s.drop_target.reset();
  // A worktree stays with its parent: the move applies but sends nothing.
  bool child = item.kind == Kind::Worktree || !path_to(s, item.id).empty();
  if (item.kind == Kind::Space && !child) {
    spawn_hub_request(s, [id = item.id, ws = *to](const api::ApiClient& c) {
      return c.post_space_group(id, api::SpaceGroupMove::to_workspace(ws));
    }, w, cx);
  } else if (item.kind == Kind::Group) {
    spawn_hub_request(s, [id = item.id, ws = *to](const api::ApiClient& c) { return c.patch_group_workspace(id, ws); }, w, cx);
  }
  // Also true for a worktree or nested space that sent no request, so the drop counts as handled
  // and is not dispatched a second time.
  return true;
}

void handle_drop(Sidebar& s, const DragPayload& item, gui::Window& w, gui::Context<Sidebar>& cx) {
  s.drag.reset();
  if (s.all_workspaces && s.drop_target && move_between_workspaces(s, item, *s.drop_target, w, cx)) {
    cx.notify();
    return;
  }
  std::optional<DropTarget> target = std::move(s.drop_target);
  // Moving from an optional leaves it holding a value, so it needs this reset to become empty. It
  // happens before the dispatch, so the handler already sees a finished drag.
  s.drop_target.reset();
  if (target) dispatch_drop(s, target->key, item, target->position, w, cx);
  cx.notify();
}

void end_drag(Sidebar& s, gui::Context<Sidebar>& cx) {
  // Releases outside the tree also arrive when nothing is dragged; returning here spares a redraw
  // for them.
  if (!s.drag && !s.drop_target) return;
  s.drag.reset();
  s.drop_target.reset();
  cx.notify();
}

}  // namespace sidebar
