// The bodies of the drag-move and drop listeners of the pane grid's drop zones and of the strip.
#include <algorithm>

#include "views/workbench/workbench.h"

namespace views::workbench {

namespace {

// Unpacks the typed pixels into plain floats for workbench_drops. The result tells whether the
// point lies inside and where it stands in the box, as rx and ry.
workbench_drops::Relative relative_to(gui::Bounds<gui::Pixels> b, gui::Point<gui::Pixels> at) {
  return workbench_drops::relative(b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value,
                                   at.x.value, at.y.value);
}

bool inside(gui::Bounds<gui::Pixels> b, gui::Point<gui::Pixels> at) { return relative_to(b, at).inside; }

}  // namespace

// Only the hovered pane can clear the hover. When the pointer crosses from pane A to B and B's
// enter arrives before A's leave, the late leave finds B stored and changes nothing.
void Workbench::hover_pane(const std::string& pane, bool entered, gui::Context<Workbench>& cx) {
  if (entered) {
    if (hovered_pane_ == pane) return;
    hovered_pane_ = pane;
    cx.notify();
  } else if (hovered_pane_ == pane) {
    hovered_pane_.reset();
    cx.notify();
  }
}

// A candidate takes the target; a pane that is no candidate lets go only of its own target.
static void retarget(std::optional<PaneDropTarget>& target, const std::string& pane,
                     std::optional<DropSide> side, gui::Context<Workbench>& cx) {
  if (side) {
    PaneDropTarget next{pane, *side};
    // Drag moves come in a stream, so a redraw is asked for only when the pane or the side really
    // changes.
    if (target == next) return;
    target = std::move(next);
    cx.notify();
  } else if (target && target->pane == pane) {
    target.reset();
    cx.notify();
  }
}

void Workbench::pane_drag_over_zone(const std::string& zone_tab, const std::string& zone_pane,
                                    const std::string& dragged_tab, const std::string& dragged_pane,
                                    gui::Bounds<gui::Pixels> zone, gui::Point<gui::Pixels> at,
                                    gui::Context<Workbench>& cx) {
  const auto r = relative_to(zone, at);
  std::optional<DropSide> side;
  // A pane can be dropped only beside another pane of its own tab; over itself or in another tab
  // the side stays empty and retarget lets go of this zone's target.
  if (r.inside && dragged_tab == zone_tab && dragged_pane != zone_pane) side = workbench_drops::pane_side(r.rx, r.ry);
  retarget(pane_drop_target_, zone_pane, side, cx);
}

void Workbench::tab_drag_over_zone(const std::string& zone_tab, const std::string& zone_pane,
                                   const std::string& dragged_tab, gui::Bounds<gui::Pixels> zone,
                                   gui::Point<gui::Pixels> at, gui::Context<Workbench>& cx) {
  const auto r = relative_to(zone, at);
  std::optional<DropSide> side;
  const api::TabSummary* dragged = find_tab(dragged_tab);
  const api::TabSummary* here = find_tab(zone_tab);
  // The reverse of a pane drag: the tab must be a different one from the zone's. Both must still
  // be listed, as find_tab gives null otherwise, and neither may be a preview.
  if (r.inside && dragged_tab != zone_tab && dragged && here && !dragged->preview && !here->preview)
    side = workbench_drops::tab_side(r.rx, r.ry);
  retarget(pane_drop_target_, zone_pane, side, cx);
}

void Workbench::pane_drag_over_chip(const std::string& chip_tab, const std::string& dragged_tab,
                                    gui::Bounds<gui::Pixels> chip, gui::Point<gui::Pixels> at,
                                    gui::Context<Workbench>& cx) {
  const api::TabSummary* from = find_tab(dragged_tab);
  const api::TabSummary* to = find_tab(chip_tab);
  const bool candidate = inside(chip, at) && dragged_tab != chip_tab && from && to && !from->preview && !to->preview;
  if (candidate) {
    if (tab_drop_target_ == chip_tab) return;
    tab_drop_target_ = chip_tab;
    cx.notify();
  } else if (tab_drop_target_ == chip_tab) {
    // Also when the pointer left the chip: a stale target would keep a drop on the bar from
    // detaching the pane.
    tab_drop_target_.reset();
    cx.notify();
  }
}

void Workbench::tab_drag_over_bar(const std::string& dragged_tab, gui::Bounds<gui::Pixels> bar,
                                  gui::Point<gui::Pixels> at, gui::Context<Workbench>& cx) {
  std::optional<workbench_drops::TabDropHint> hint;
  if (inside(bar, at)) {
    std::optional<std::size_t> dragged;
    std::vector<workbench_drops::Chip> chips;
    const auto& bounds = *tab_chip_bounds_;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
      if (tabs_[i].id == dragged_tab) dragged = i;
      // The bounds are held apart from tabs_ and may cover fewer tabs, so a tab without recorded
      // bounds adds no chip.
      if (i < bounds.size()) chips.push_back({bounds[i].origin.x.value, bounds[i].size.width.value, tabs_[i].preview});
    }
    std::optional<float> new_tab_left;
    // A width of zero counts as no button, and the hint is then worked out without its left edge.
    if (new_tab_button_bounds_->size.width.value > 0) new_tab_left = new_tab_button_bounds_->origin.x.value;
    hint = workbench_drops::tab_drop_hint_at(dragged, chips, at.x.value, new_tab_left);
  }
  // Outside the bar the hint is empty, so leaving the bar also ends up here and clears the old
  // one.
  if (hint == tab_drop_hint_) return;
  tab_drop_hint_ = hint;
  cx.notify();
}

void Workbench::pane_drag_over_bar(const std::string& dragged_tab, gui::Bounds<gui::Pixels> bar,
                                   gui::Point<gui::Pixels> at, gui::Context<Workbench>& cx) {
  const api::TabSummary* from = find_tab(dragged_tab);
  // Detaching needs a tab with at least two panes; the only pane of a tab never lights up the
  // strip.
  const bool hover = inside(bar, at) && from && from->panes.size() >= 2;
  if (hover == strip_detach_hover_) return;
  strip_detach_hover_ = hover;
  cx.notify();
}

void Workbench::drop_tab_on_bar(const std::string& dragged_tab, gui::Point<gui::Pixels> at, gui::Window& w,
                                gui::Context<Workbench>& cx) {
  // Takes the hint and clears it in one step, so no marker stays behind whichever way the drop
  // ends below.
  const auto hint = std::exchange(tab_drop_hint_, std::nullopt);
  cx.notify();
  std::optional<std::size_t> from;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].id == dragged_tab) from = i;
  }
  if (!hint) {
    const auto& bounds = *tab_chip_bounds_;
    // Without a hint, a release over the tab's own chip counts as a click and selects it.
    if (from && *from < bounds.size() && inside(bounds[*from], at)) select_tab(dragged_tab, std::nullopt, cx);
    return;
  }
  if (hint->kind == workbench_drops::TabDropHint::Kind::OnTab) {
    // The index dates from the last drag move, and the list may have become shorter since. The
    // target's id is then copied, so merge_tab does not work with a reference into tabs_.
    if (hint->index < tabs_.size()) {
      const std::string target = tabs_[hint->index].id;
      merge_tab(dragged_tab, target, w, cx);
    }
    return;
  }
  const std::size_t gap = hint->index;
  // The gap was counted with the dragged tab still in the row, so it is converted to the position
  // after the tab is taken out. A tab not found in the list uses the gap as it is.
  const std::size_t to = from ? workbench_drops::moved_position(*from, gap) : gap;
  move_tab(dragged_tab, static_cast<std::uint32_t>(to), w, cx);
}

// Resets the state of all the drag listeners but asks for no redraw; that is left to the caller.
void Workbench::forget_drag_targets() {
  pane_drop_target_.reset();
  tab_drop_target_.reset();
  tab_drop_hint_.reset();
  strip_detach_hover_ = false;
}

}  // namespace views::workbench
