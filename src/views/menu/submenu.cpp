// Submenus: the child menu beside its row, opened on hover (later when the pointer only passes
// over the row), and the safe corridor that keeps it open while the pointer travels into it.
#include <algorithm>
#include <cmath>

#include "theme/palette.h"
#include "views/menu/draw.h"
#include "views/menu/internal.h"

namespace menu {

using gui::px;
using menu_draw::zpx;

namespace {
constexpr float kTriangleSlack = 6;  // px, unscaled: the corridor's reach above and below the child

bool inside_half_open(const Rect& r, gui::Point<gui::Pixels> p) { return r.contains(p); }
}  // namespace

gui::Pixels facing_edge(const Rect& row, const Rect& child) {
  float row_mid = row.left().value + row.size.width.value / 2;
  float child_mid = child.left().value + child.size.width.value / 2;
  return row_mid > child_mid ? child.right() : child.left();
}

// True on the row, on the child, or in the band between them, which is as tall as both together.
// With a row at x 0..200, y 100..130 and a child at x 212..532, y 96..296, the point (206, 250)
// counts although it is far below the row. If the two overlap horizontally the band is empty and
// only the rectangles count.
bool in_submenu_zone(const Rect& row, const Rect& child, gui::Point<gui::Pixels> p) {
  if (inside_half_open(row, p) || inside_half_open(child, p)) return true;
  bool child_right = child.left() >= row.right();
  const Rect& left = child_right ? row : child;
  const Rect& right = child_right ? child : row;
  gui::Pixels top = std::min(row.top(), child.top());
  gui::Pixels bottom = std::max(row.bottom(), child.bottom());
  return p.x >= left.right() && p.x <= right.left() && p.y >= top && p.y <= bottom;
}

// Tests the pointer against a triangle from the apex, where it left the row, to the child's facing
// edge. The corridor is taken by value, so progress is kept only if the caller stores the returned
// copy. The child and the row are tested first, so being on either wins over the triangle and the
// stall check.
std::pair<CorridorOutcome, Corridor> safe_triangle(Corridor c, gui::Point<gui::Pixels> p, float t_ms, const Rect& row,
                                                   const Rect& child) {
  if (inside_half_open(child, p)) return {CorridorOutcome::ReachedChild, c};
  if (inside_half_open(row, p)) return {CorridorOutcome::BackOnRow, c};
  const float e = facing_edge(row, child).value;
  const float ax = c.apex.x.value, ay = c.apex.y.value;
  const float bx = e, by = child.top().value - kTriangleSlack;
  const float cx = e, cy = child.bottom().value + kTriangleSlack;
  const float x = p.x.value, y = p.y.value;
  auto cross = [](float x1, float y1, float x2, float y2, float px_, float py_) {
    return (x2 - x1) * (py_ - y1) - (y2 - y1) * (px_ - x1);
  };
  float d1 = cross(ax, ay, bx, by, x, y), d2 = cross(bx, by, cx, cy, x, y), d3 = cross(cx, cy, ax, ay, x, y);
  // Three cross products of one sign put the point on the same side of all three edges. Both signs
  // are accepted because the winding reverses when the child lies on the left; a zero means on an
  // edge and counts as inside.
  bool inside = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  if (!inside) return {CorridorOutcome::Left, c};
  float d = std::abs(e - x);
  // Only a gain of at least one pixel towards the child restarts the stall clock. With a best of
  // 40, a distance of 39.5 changes nothing and 39 is recorded, so jitter or purely vertical
  // movement still ends as Stalled.
  if (d <= c.best_distance - 1) {
    c.best_distance = d;
    c.best_time = t_ms;
  }
  return {t_ms - c.best_time >= detail::kStallMs ? CorridorOutcome::Stalled : CorridorOutcome::Keep, c};
}

// The right side needs 12 + 320 + 8 = 340 units beyond the row, 320 being the assumed child width.
// At 100% zoom a row ending at 600 therefore fits a window 940 wide. When opening left, the
// returned point is the child's top right corner, and submenu_row must anchor it that way.
ChildPlacement child_placement(const Rect& row, gui::Pixels window_width) {
  const gui::Pixels gap = zpx(12), child_w = zpx(320), margin = zpx(8);
  const gui::Pixels top = row.top() - zpx(4);
  if (row.right() + gap + child_w + margin <= window_width) return {{row.right() + gap, top}, true};
  return {{row.left() - gap, top}, false};
}

namespace detail {

namespace {

float ms_since(gui::Instant from, gui::Instant to) {
  return std::chrono::duration<float, std::milli>(to - from).count();
}

// Clears the submenu's own flag together with the one shared through menu_state. If the shared
// flag stayed set, submenu_hover would go on ignoring the other rows. An inactive corridor returns
// early and causes no redraw.
void clear_corridor(const std::shared_ptr<SubmenuState>& s, gui::App& cx) {
  if (!s->corridor.active) return;
  s->corridor.active = false;
  if (auto ms = s->menu_state.lock()) ms->corridor_active = false;
  refresh_menu(s->menu, cx);
}

// The zero point for corridor times. Only differences between them are used, so the default value
// returned when the menu state is gone still works if used for both ends.
gui::Instant menu_opened(const std::shared_ptr<SubmenuState>& s) {
  if (auto ms = s->menu_state.lock()) return ms->opened_at;
  return {};
}

}  // namespace

// Also called for a submenu that is already open: the child is then reused, and the call just
// drops pending timers and the corridor and may move focus. Hover passes focus as false, leaving
// the keyboard focus where it is.
void open_submenu(const std::shared_ptr<SubmenuState>& s, bool focus, gui::Window& w, gui::App& cx) {
  s->open_timer = {};
  s->close_timer = {};
  clear_corridor(s, cx);
  if (!s->child) {
    std::vector<MenuEntry> children = s->entry.children;
    // The width cap goes on a copy, so the entry's own children stay unchanged.
    for (auto& c : children)
      if (!c.separator) c.max_width = menu_draw::zoomed(300);
    s->child = fill_popup(children, s->owner, false, w, cx);
    s->child->update(cx, [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_is_child(true); });
    // The submenu state owns this subscription, so the callback holds it weakly to avoid a cycle.
    // Closing is deferred because close_submenu resets both the child and the subscription, which
    // are still in use while the event is delivered.
    std::weak_ptr<SubmenuState> weak = s;
    s->dismiss_sub = cx.subscribe_entity<kit::MenuDismissed>(s->child->id(), [weak](gui::App& app, const kit::MenuDismissed&) {
      app.defer([weak](gui::App& app) {
        if (auto st = weak.lock()) close_submenu(st, app);
      });
    });
  }
  s->open = true;
  // A press on the child's rows is not one outside the menu that shows the row.
  if (auto parent = s->menu.upgrade())
    parent->update(cx, [id = s->child->id()](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_child_menu(id); });
  if (focus) {
    auto child = *s->child;
    child.update(cx, [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>& c) {
      m.focus(w);
      // Gives the keyboard a starting row, but keeps a selection the child already has.
      if (!m.selected()) m.select_next(1, c);
    });
  }
  refresh_menu(s->menu, cx);
}

// Focus is handed back before the child is reset, since the check has to read the child. Clearing
// child_bounds makes the next opening place itself from the assumed width until its real size is
// measured. Calling this on a closed submenu is allowed.
void close_submenu(const std::shared_ptr<SubmenuState>& s, gui::App& cx) {
  s->open = false;
  s->open_timer = {};
  s->close_timer = {};
  clear_corridor(s, cx);
  if (s->child) {
    // Focus inside the child goes back to the menu that shows the row.
    if (gui::Window* w = cx.window(s->window)) {
      if (s->child->read(cx).focus_handle().contains_focused(*w))
        if (auto parent = s->menu.upgrade()) w->focus(parent->read(cx).focus_handle());
    }
  }
  s->child.reset();
  if (auto parent = s->menu.upgrade())
    parent->update(cx, [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_child_menu(std::nullopt); });
  s->dismiss_sub = {};
  s->child_bounds.reset();
  refresh_menu(s->menu, cx);
}

// Decides from the pointer's speed whether to open now or after a delay. The last sample is shared
// by the submenus of the menu, so speed is measured from one row to the next.
void submenu_hover(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx) {
  auto ms = s->menu_state.lock();
  if (!ms) return;
  if (ms->corridor_active && !s->corridor.active) return;  // another submenu is being reached for
  gui::Instant now = cx.now();
  // Without a recent sample there is no speed to judge, so the submenu opens at once.
  if (!ms->sample || now - ms->sample->first >= kSampleFresh) {
    ms->sample = {now, p};
    open_submenu(s, false, w, cx);
    return;
  }
  // At least 1 ms is assumed, so two events at the same instant cannot divide by zero. Moving 3 px
  // across and 4 px down in 10 ms gives 5 / 10 = 0.5 px per ms.
  float dt = std::max(1.0f, ms_since(ms->sample->first, now));
  float dx = (p.x - ms->sample->second.x).value, dy = (p.y - ms->sample->second.y).value;
  float speed = std::sqrt(dx * dx + dy * dy) / dt;
  ms->sample = {now, p};
  // An open submenu skips the delay and reaches open_submenu below, which drops its pending close
  // timer.
  if (speed >= kPassingSpeed && !s->open) {
    std::weak_ptr<SubmenuState> weak = s;
    gui::WindowId wid = w.id();
    s->open_timer = cx.spawn([weak, wid](gui::AsyncApp acx) -> gui::Task<void> {
      co_await acx.timer(kOpenDelay);
      gui::App* app = acx.app();
      auto st = weak.lock();
      if (!app || !st) co_return;
      gui::Window* win = app->window(wid);
      // The pointer may have moved on during the delay, so its present position decides, not the
      // one that started the timer.
      if (!win || !st->row_bounds || !st->row_bounds->contains(win->mouse_position())) co_return;
      open_submenu(st, false, *win, *app);
    });
    return;
  }
  open_submenu(s, false, w, cx);
}

// Cancels a delayed opening and records a sample for the next row's speed. An open submenu then
// either closes or is watched by a timer until the pointer's path is settled.
void submenu_leave(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx) {
  s->open_timer = {};
  auto ms = s->menu_state.lock();
  if (ms) ms->sample = {cx.now(), p};
  if (!s->open) return;
  // A child that has not been measured yet cannot be aimed at, so leaving the row closes it
  // immediately.
  if (!s->row_bounds || !s->child_bounds || s->child_bounds->size.width.value <= 0 ||
      !in_submenu_zone(*s->row_bounds, *s->child_bounds, p)) {
    close_submenu(s, cx);
    return;
  }
  const Rect& child = *s->child_bounds;
  bool outside_x = p.x < child.left() || p.x >= child.right();
  bool outside_y = p.y < child.top() || p.y >= child.bottom();
  // A pointer already on the child needs no corridor; the timer below still watches it. Otherwise
  // the apex is the leaving point, and best_time uses the same clock as corridor_move,
  // milliseconds since the menu opened.
  if (outside_x || outside_y) {
    s->corridor.active = true;
    s->corridor.apex = p;
    s->corridor.best_distance = std::abs((facing_edge(*s->row_bounds, child) - p.x).value);
    s->corridor.best_time = ms_since(menu_opened(s), cx.now());
    if (ms) ms->corridor_active = true;
    refresh_menu(s->menu, cx);
  }
  std::weak_ptr<SubmenuState> weak = s;
  gui::WindowId wid = w.id();
  // Polls the pointer position because the row gets no more hover events once the pointer is off
  // it. The state is locked afresh on each tick and released before the next wait, so the timer
  // does not keep it alive.
  s->close_timer = cx.spawn([weak, wid](gui::AsyncApp acx) -> gui::Task<void> {
    for (;;) {
      co_await acx.timer(kCorridorTick);
      gui::App* app = acx.app();
      auto st = weak.lock();
      if (!app || !st) co_return;
      gui::Window* win = app->window(wid);
      if (!win) co_return;
      if (!corridor_move(st, win->mouse_position(), *win, *app)) co_return;
    }
  });
}

// Returns whether the caller should keep polling; false means the submenu was closed or the
// pointer is back on its row, where the next submenu_leave starts a new watch.
bool corridor_move(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx) {
  if (!s->row_bounds || !s->child_bounds) {
    close_submenu(s, cx);
    return false;
  }
  if (s->corridor.active) {
    float t = ms_since(menu_opened(s), cx.now());
    auto [outcome, updated] = safe_triangle(s->corridor, p, t, *s->row_bounds, *s->child_bounds);
    switch (outcome) {
      case CorridorOutcome::Keep: s->corridor = updated; return true;
      // Leaves the switch rather than returning, so the zone test below runs and polling continues
      // while the pointer is on the child.
      case CorridorOutcome::ReachedChild: clear_corridor(s, cx); break;
      case CorridorOutcome::BackOnRow: clear_corridor(s, cx); return false;
      case CorridorOutcome::Left:
      case CorridorOutcome::Stalled: {
        // Closing comes first because it clears the shared corridor flag that makes submenu_hover
        // ignore other rows. The pointer may already rest on such a row, whose hover was ignored
        // and will not be sent again, so it is replayed here. The loop runs over a copy in case
        // opening changes the list.
        close_submenu(s, cx);
        if (auto ms = s->menu_state.lock()) {
          auto others = ms->submenus;
          for (const auto& other : others)
            if (other != s && other->row_bounds && other->row_bounds->contains(p)) submenu_hover(other, p, w, cx);
        }
        return false;
      }
    }
  }
  if (in_submenu_zone(*s->row_bounds, *s->child_bounds, p)) return true;
  close_submenu(s, cx);
  return false;
}

gui::AnyElement submenu_row(const std::shared_ptr<SubmenuState>& s, gui::Window& w, gui::App&) {
  const auto& p = theme::palette();
  std::weak_ptr<SubmenuState> weak = s;
  auto row = gui::div();
  row.relative_().w_full().child(render_row_at(s->entry, s->open, s->icon_gap));
  if (s->open) row.bg(p.hover).rounded(zpx(6));
  row.on_hover([weak](const bool& hovered, gui::Window& w, gui::App& app) {
    auto st = weak.lock();
    if (!st) return;
    if (hovered) submenu_hover(st, w.mouse_position(), w, app);
    else submenu_leave(st, w.mouse_position(), w, app);
  });
  // An invisible layer over the whole row that records its bounds, which the hover tests and the
  // child's placement rely on.
  row.child(gui::div().absolute().inset(px(0)).child(gui::probe([weak](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
    if (auto st = weak.lock()) st->row_bounds = b;
  }).size_full()));

  if (s->open && s->child && s->row_bounds) {
    auto placement = child_placement(*s->row_bounds, w.viewport_size().width);
    // Once drawn, the child's own width decides: one narrower than the widest may still fit on
    // the right, and on the left a narrow window would push it back over its own row.
    if (!placement.to_right && s->child_bounds &&
        s->row_bounds->right() + zpx(12) + s->child_bounds->size.width + zpx(8) <= w.viewport_size().width)
      placement = {{s->row_bounds->right() + zpx(12), placement.at.y}, true};
    const gui::Pixels margin = zpx(8);
    gui::Point<gui::Pixels> at = placement.at;
    // Lifts a measured child so that it ends 8 units above the window's bottom: in a window 600
    // high, a child of 200 starts at 392 at most. The top margin is applied afterwards, so it wins
    // when the child is taller than the window.
    if (s->child_bounds) {
      gui::Pixels h = s->child_bounds->size.height;
      at.y = std::min(at.y, w.viewport_size().height - margin - h);
    }
    at.y = std::max(at.y, margin);
    // Guarded with the child's own width once it is known: most children are far narrower than
    // the widest one, and assuming that width pushes a left-opening child over its own row.
    const gui::Pixels child_w = s->child_bounds ? s->child_bounds->size.width : zpx(320);
    // For a child opening left, at.x is its right edge, so it must leave room for the full width:
    // a child 180 wide needs x of at least 188.
    if (placement.to_right) at.x = std::max(at.x, margin);
    else at.x = std::max(at.x, margin + child_w);
    auto child = gui::div();
    child.id("submenu-child").relative_()
        .child(gui::AnyView(*s->child))
        .child(gui::div().absolute().inset(px(0)).child(gui::probe([weak](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& app) {
          auto st = weak.lock();
          if (!st) return;
          // The placement depends on the child's size: a first or changed size places it again.
          bool resized = !st->child_bounds || st->child_bounds->size != b.size;
          // The bounds are stored even if only the position changed, but that asks for no redraw,
          // so placement settles once the size is stable.
          st->child_bounds = b;
          if (resized) refresh_menu(st->menu, app);
        }).size_full()));
    row.child(gui::deferred(gui::anchored()
                                .position(at)
                                .anchor(placement.to_right ? gui::Corner::TopLeft : gui::Corner::TopRight)
                                .snap_to_window(false)
                                .child(std::move(child)))
                  .priority(2));
  }
  // Covers the bounding box of the triangle with an occluding layer, so rows beneath it do not
  // react while the pointer crosses them. It uses the same edge and slack as safe_triangle, and
  // the two must stay in step.
  if (s->corridor.active && s->child_bounds) {
    const float e = facing_edge(*s->row_bounds, *s->child_bounds).value;
    float left = std::min(s->corridor.apex.x.value, e), right = std::max(s->corridor.apex.x.value, e);
    float top = std::min(s->corridor.apex.y.value, s->child_bounds->top().value - kTriangleSlack);
    float bottom = std::max(s->corridor.apex.y.value, s->child_bounds->bottom().value + kTriangleSlack);
    row.child(gui::deferred(gui::anchored()
                                .position({px(left), px(top)})
                                .snap_to_window(false)
                                .child(gui::div().id("submenu-corridor").occlude().w(px(right - left)).h(px(bottom - top))))
                  .priority(3));
  }
  return row;
}

}  // namespace detail

}  // namespace menu
