// What the user does to panes and tabs before it becomes a hub call: the questions before a close,
// the tab shown after one, the keyboard resize and the divider drag.
#include <algorithm>
#include <cmath>

#include "views/workbench/workbench.h"

namespace views::workbench {

// Without an installed `has_unsaved` hook a pane counts as having nothing unsaved.
bool Workbench::has_unsaved(const std::string& pane) const {
  return services_.drafts.has_unsaved && services_.drafts.has_unsaved(pane);
}

// Runs `go` after the user agrees, or soon after this call when there is no question. Either way
// `go` runs later and gets a window, workbench and context looked up afresh, so it must not hold
// references or pointers from the caller's frame.
void Workbench::ask_then(gui::Window& w, gui::Context<Workbench>& cx, std::optional<Confirmation> question,
                         std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)> go) {
  gui::WeakEntity<Workbench> self = cx.weak_entity();
  const gui::WindowId window = w.id();
  auto run = [self, window, go](gui::App& app) {
    app.update_window(window, [&](gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& me, gui::Context<Workbench>& c) { go(me, win, c); });
    });
  };
  if (question) {
    if (!services_.confirm) return;  // nobody to ask: nothing is closed
    services_.confirm(w, cx.app(), std::move(*question), [run, &app = cx.app()] { run(app); });
    return;
  }
  // Deferred even without a question, so `go` starts outside the update now in progress, just as
  // it does after a confirmation.
  cx.defer([run](Workbench&, gui::Context<Workbench>& c) { run(c.app()); });
}

void Workbench::close_pane(const std::string& tab_id, const std::string& pane_id, gui::Window& w,
                           gui::Context<Workbench>& cx) {
  const api::TabSummary* tab = find_tab(tab_id);
  if (!tab) return;
  // Closing a tab's sole pane closes the tab, so the tab's question is asked and not the pane's.
  if (tab->panes.size() == 1) {
    close_tab(tab_id, w, cx);
    return;
  }
  auto pane = std::find_if(tab->panes.begin(), tab->panes.end(), [&](const api::PaneSummary& p) { return p.id == pane_id; });
  if (pane == tab->panes.end()) return;
  // Chosen while the pane is still in the layout; once it is gone its neighbour could not be
  // worked out.
  std::optional<std::string> focus_after = pane_layout::neighbour_of(tab->layout, pane_id);
  // At most one question is asked: the prompt about unsaved edits takes the place of the pane's
  // own warning.
  std::optional<Confirmation> question =
      has_unsaved(pane_id) ? std::optional<Confirmation>(unsaved_close_prompt("pane", pane->label)) : close_pane_warning(*pane);
  ask_then(w, cx, std::move(question), [tab_id, pane_id, focus_after](Workbench& me, gui::Window& win, gui::Context<Workbench>& c) {
    // Whether the pane has the focus is read when the close goes ahead, not when it was asked for,
    // so a focus moved while the question was open is respected.
    me.delete_pane(tab_id, pane_id, focus_after, me.focused_pane_ == pane_id, win, c);
  });
}

void Workbench::close_tab(const std::string& tab_id, gui::Window& w, gui::Context<Workbench>& cx) {
  const api::TabSummary* tab = find_tab(tab_id);
  if (!tab) return;
  const bool unsaved = std::any_of(tab->panes.begin(), tab->panes.end(), [&](const api::PaneSummary& p) { return has_unsaved(p.id); });
  std::optional<Confirmation> question =
      unsaved ? std::optional<Confirmation>(unsaved_close_prompt("tab", tab->label)) : close_tab_warning(*tab);
  // A full copy, because `tabs_` may be replaced while the question is open, and a refused close
  // needs the whole tab to put it back.
  api::TabSummary copy = *tab;
  ask_then(w, cx, std::move(question), [copy](Workbench& me, gui::Window& win, gui::Context<Workbench>& c) {
    me.close_tab_now(copy, win, c);
  });
}

void Workbench::close_active_tab(gui::Window& w, gui::Context<Workbench>& cx) {
  if (const api::TabSummary* t = active()) close_tab(t->id, w, cx);
}

// Takes the tab away at once and sends the call afterwards. The selection is saved first so that a
// refusal can restore it. The right neighbour is shown next, else the left: with tabs A, B, C,
// closing B shows C, closing C shows B, and closing a lone A leaves no choice here.
void Workbench::close_tab_now(const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx) {
  const auto was_active = active_tab_;
  const auto was_focused = focused_pane_;
  if (active_tab_ == tab.id) {
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const api::TabSummary& t) { return t.id == tab.id; });
    std::optional<std::string> next;
    if (it != tabs_.end()) {
      if (it + 1 != tabs_.end()) {
        next = (it + 1)->id;
      } else if (it != tabs_.begin()) {
        next = (it - 1)->id;
      }
    }
    active_tab_ = next;
    focused_pane_.reset();
  }
  remove_tab(tab.id);
  // Must come before `send_tab_close`, which records the settled selection to tell later whether
  // the user has moved on.
  settle_selection();
  cx.notify();

  send_tab_close(tab, was_active, was_focused, w, cx);
}

// Changes the local layout alone; redrawing and telling the hub are left to the caller.
void Workbench::set_local_ratio(const std::string& tab, const std::string& split, float ratio) {
  for (auto& t : tabs_) {
    if (t.id == tab) t.layout = pane_layout::with_ratio(t.layout, split, ratio);
  }
}

void Workbench::resize_focused_pane(bool vertical, bool grow, gui::Window& w, gui::Context<Workbench>& cx) {
  const api::TabSummary* tab = active();
  if (!tab || !focused_pane_) return;
  const auto direction = vertical ? api::SplitDirection::Down : api::SplitDirection::Right;
  auto split = pane_layout::enclosing_split(tab->layout, *focused_pane_, direction);
  if (!split) return;
  std::vector<pane_layout::PaneRect> panes;
  std::vector<pane_layout::SplitRect> splits;
  // Rectangles come out as fractions of a unit square; the grid's pixel size is passed along, and
  // the extent below is multiplied back into pixels.
  pane_layout::layout_rects(tab->layout, {0, 0, 1, 1}, panes, splits,
                            {grid_bounds_.size.width.value, grid_bounds_.size.height.value});
  auto rect = std::find_if(splits.begin(), splits.end(), [&](const pane_layout::SplitRect& s) { return s.id == split->id; });
  if (rect == splits.end()) return;
  const float extent = vertical ? rect->rect.h * grid_bounds_.size.height.value : rect->rect.w * grid_bounds_.size.width.value;
  // Written as a negation so that a NaN extent is turned away too, along with a grid that has no
  // size yet; the step below divides by this value.
  if (!(extent > 1)) return;
  const auto limits = pane_layout::ratio_limits(extent, direction);
  // A step is 100 px whatever the split's size: over 800 px it is 0.125, so 0.5 grows to 0.625
  // unless the limits stop it.
  const float step = 100.0f / extent;
  // A step starts from where the divider is drawn, which may differ from the hub's ratio.
  const float ratio = pane_layout::clamp_ratio(rect->ratio + (grow ? step : -step), limits);
  // At a limit the clamp gives the same ratio back, and no call is sent.
  if (std::fabs(ratio - rect->ratio) < 1.1920929e-7f) return;
  const std::string tab_id = tab->id;
  set_local_ratio(tab_id, split->id, ratio);
  cx.notify();
  send_ratio(tab_id, split->id, ratio, split->ratio, w, cx);
}

void Workbench::start_divider_drag(const std::string& split_id, api::SplitDirection direction, float ratio,
                                   gui::Bounds<gui::Pixels> split_bounds, gui::Context<Workbench>& cx) {
  const bool right = direction == api::SplitDirection::Right;
  DividerDrag d;
  d.split_id = split_id;
  d.origin = right ? split_bounds.origin.x.value : split_bounds.origin.y.value;
  // At least 1, because `update_divider_drag` divides by it.
  d.extent = std::max(1.0f, right ? split_bounds.size.width.value : split_bounds.size.height.value);
  d.ratio = ratio;
  d.direction = direction;
  divider_drag_ = std::move(d);
  cx.notify();
}

// Moves the ratio held in the drag alone; the tab's layout and the hub hear of it in
// `finish_divider_drag`. With origin 200 and extent 800, a pointer at 600 gives (600 - 200) / 800
// = 0.5, then clamped.
void Workbench::update_divider_drag(gui::Point<gui::Pixels> pointer, bool left_held, gui::Context<Workbench>& cx) {
  if (!divider_drag_) return;
  if (left_held) {
    DividerDrag& d = *divider_drag_;
    const float at = d.direction == api::SplitDirection::Right ? pointer.x.value : pointer.y.value;
    d.ratio = pane_layout::clamp_ratio((at - d.origin) / d.extent, pane_layout::ratio_limits(d.extent, d.direction));
  } else {
    divider_drag_.reset();  // the button came up elsewhere: nothing is sent
  }
  cx.notify();
}

void Workbench::finish_divider_drag(gui::Window& w, gui::Context<Workbench>& cx) {
  if (!divider_drag_) return;
  // Taken out and cleared first, so the drag ends even when no tab is active.
  DividerDrag d = std::move(*divider_drag_);
  divider_drag_.reset();
  cx.notify();
  const api::TabSummary* tab = active();
  if (!tab) return;
  const std::string tab_id = tab->id;
  float previous = d.ratio;
  std::vector<pane_layout::PaneRect> panes;
  std::vector<pane_layout::SplitRect> splits;
  pane_layout::layout_rects(tab->layout, {0, 0, 1, 1}, panes, splits);
  // The old ratio has to be read before `set_local_ratio` overwrites it, since a refused resize
  // goes back to it.
  for (const auto& s : splits) {
    if (s.id == d.split_id) previous = s.ratio;
  }
  set_local_ratio(tab_id, d.split_id, d.ratio);
  send_ratio(tab_id, d.split_id, d.ratio, previous, w, cx);
}

}  // namespace views::workbench
