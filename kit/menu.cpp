/*
 * Builds popup menus from item lists, draws them, and tracks the open top-level ones in an
 * app-wide registry keyed by string. A trigger's handler calls `open_menu`, which stores an entry
 * and focuses the menu; the trigger's next render finds the entry through `with_open_menu` and
 * draws the menu over the rest. Keys and clicks end in `activate` or `dismiss`, and the
 * `MenuDismissed` event leads a deferred subscriber to drop the entry and hand the focus back.
 * Submenus are not in the registry: each belongs to its parent menu, which listens for the same
 * event. `init_menus` has to run before the keys do anything.
 */
#include "kit/menu.h"
#include "kit/root.h"

#include "kit/icons.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "gui/lists.h"
#include "gui/tooltip_slot.h"
#include "kit/focus_ring.h"
#include "kit/theme.h"

namespace kit {

using gui::Pixels;
using gui::px;

namespace {
// A menu's widths unless its options say otherwise, at scale 1.
constexpr float kMinWidth = 160, kMaxWidth = 360;
}  // namespace

// ---------------------------------------------------------------- items

MenuItem MenuItem::action(gui::SharedString id, gui::SharedString label, std::function<void(gui::Window&, gui::App&)> f) {
  MenuItem m;
  m.id = std::move(id);
  m.label = std::move(label);
  m.on_activate = std::move(f);
  return m;
}
// The menu only displays `checked` and never flips it on activation. The handler changes the
// caller's state, and the next build of the items shows it.
MenuItem MenuItem::checkable(gui::SharedString id, gui::SharedString label, bool checked, std::function<void(gui::Window&, gui::App&)> f) {
  MenuItem m = action(std::move(id), std::move(label), std::move(f));
  m.kind = Kind::Checkable;
  m.checked = checked;
  return m;
}
MenuItem MenuItem::heading(gui::SharedString label) {
  MenuItem m;
  m.kind = Kind::Heading;
  m.label = std::move(label);
  return m;
}
MenuItem MenuItem::text(gui::SharedString label) {
  MenuItem m;
  m.kind = Kind::Label;
  m.label = std::move(label);
  return m;
}
// `render` draws the row in place of the label, so the label stays empty. An empty `f` is allowed:
// `activate` then only selects the row.
MenuItem MenuItem::custom(gui::SharedString id, std::function<gui::AnyElement(bool, gui::Window&, gui::App&)> render,
                          std::function<void(gui::Window&, gui::App&)> f) {
  MenuItem m = action(std::move(id), {}, std::move(f));
  m.kind = Kind::Custom;
  m.render = std::move(render);
  return m;
}
// `items` is kept rather than run here; `open_submenu` calls it each time the submenu opens, so
// the child's rows are built from the state at that moment.
MenuItem MenuItem::sub(gui::SharedString id, gui::SharedString label, std::function<std::vector<MenuItem>()> items) {
  MenuItem m;
  m.kind = Kind::Submenu;
  m.id = std::move(id);
  m.label = std::move(label);
  m.submenu = std::move(items);
  return m;
}
MenuItem MenuItem::separator() {
  MenuItem m;
  m.kind = Kind::Separator;
  return m;
}
// Arrow keys skip whatever fails this test, and `activate` refuses it. A custom item without a
// handler still passes, so it can be highlighted.
bool MenuItem::selectable() const {
  return !disabled && kind != Kind::Heading && kind != Kind::Label && kind != Kind::Separator;
}

// ---------------------------------------------------------------- the menu

gui::Entity<PopupMenu> PopupMenu::make(gui::App& cx, std::vector<MenuItem> items, MenuOptions options) {
  return cx.new_entity<PopupMenu>([&](gui::Context<PopupMenu>& c) { return PopupMenu(std::move(items), options, c.focus_handle()); });
}

PopupMenu::PopupMenu(std::vector<MenuItem> items, MenuOptions options, gui::FocusHandle focus)
    : items_(std::move(items)), options_(options), focus_(std::move(focus)) {}

// Moves the selection by `dir` (1 or -1), wrapping at the ends and skipping rows that cannot be
// selected. If no row can be, the selection stays as it was and nothing is redrawn.
void PopupMenu::select_next(int dir, gui::Context<PopupMenu>& cx) {
  if (items_.empty()) return;
  long n = long(items_.size());
  // With no selection the start lies just outside the list, so the first step lands on an end: of
  // 5 items, -1 + 1 gives 0 going down and 5 - 1 gives 4 going up.
  long start = selected_ ? long(*selected_) : (dir > 0 ? -1 : n);
  for (long step = 1; step <= n; ++step) {
    // C++ `%` keeps the sign of the left operand, hence the second `+ n`. From row 0 of 5 going
    // up: -1 % 5 is -1, plus 5 is 4, the last row.
    long ix = ((start + dir * step) % n + n) % n;
    if (items_[std::size_t(ix)].selectable()) {
      selected_ = std::size_t(ix);
      cx.notify();
      return;
    }
  }
}

void PopupMenu::focus(gui::Window& w) {
  // A menu that already holds the focus must not record itself in `restore_`, or `dismiss` would
  // return the focus to the menu being closed.
  if (focus_.contains_focused(w)) return;
  restore_ = Restore{w.id(), w.focused()};
  w.focus(focus_);
}

// Closes from the menu's side only: it drops the submenu, returns the focus if `focus()` took it,
// and emits the event. Whoever holds the menu (the registry, a parent menu or the caller) removes
// it in response to that event.
void PopupMenu::dismiss(bool activated, gui::Context<PopupMenu>& cx, bool pressed_outside) {
  submenu_.reset();
  // The exchange empties `restore_`, so a second dismissal cannot move the focus again. It is only
  // set by `focus()`; for menus opened through `open_menu`, the registry's subscriber restores the
  // focus instead. Focus that has already moved out of the menu is left alone.
  if (auto r = std::exchange(restore_, std::nullopt)) {
    if (gui::Window* w = cx.app().window(r->window); w && focus_.contains_focused(*w)) {
      if (r->focus) w->focus_id(*r->focus);
      else w->blur();
    }
  }
  cx.emit(MenuDismissed{activated, pressed_outside});
  cx.notify();
}

// Runs the item at `ix` as Enter or a click does. An index out of range or a row that cannot be
// selected is ignored, so callers need not check first.
void PopupMenu::activate(std::size_t ix, gui::Window& w, gui::Context<PopupMenu>& cx) {
  if (ix >= items_.size() || !items_[ix].selectable()) return;
  selected_ = ix;
  const MenuItem& item = items_[ix];
  if (item.kind == MenuItem::Kind::Submenu) return open_submenu(ix, w, cx);
  if (item.kind == MenuItem::Kind::Custom && !item.on_activate) return;
  // A copy, because `item` refers into `items_`, and the handler should not depend on that list
  // once the menu has been dismissed.
  auto f = item.on_activate;
  if (item.stays_open) {
    if (f) f(w, cx.app());
    cx.notify();
    return;
  }
  // The menu is dismissed before the handler runs, while the registry's clean-up is deferred. That
  // clean-up can therefore see where the handler put the focus, and leave it there.
  dismiss(true, cx);
  if (f) f(w, cx.app());
}

// Builds the child menu, focuses it and stores it as this menu's one submenu, replacing an earlier
// one. The Right key calls this for whatever row is selected, so other kinds of item are turned
// away here.
void PopupMenu::open_submenu(std::size_t ix, gui::Window& w, gui::Context<PopupMenu>& cx) {
  const MenuItem& item = items_[ix];
  if (item.kind != MenuItem::Kind::Submenu || !item.submenu) return;
  auto child = PopupMenu::make(cx.app(), item.submenu(), options_);
  auto self = cx.weak_entity();
  gui::WindowId wid = w.id();
  // The child's dismissal is handled through a weak handle, so the subscription does not keep this
  // menu alive. An activated item closes this menu as well, and each parent above repeats the
  // step, so a choice deep in nested submenus closes the whole chain. A plain dismissal only
  // returns the focus to this menu.
  auto sub = cx.app().subscribe_entity<MenuDismissed>(child.id(), [self, wid](gui::App& app, const MenuDismissed& e) {
    bool activated = e.activated;
    // Deferred because resetting `submenu_` destroys the very subscription whose callback is
    // running.
    app.defer([self, wid, activated](gui::App& app) {
      self.update(app, [&](PopupMenu& me, gui::Context<PopupMenu>& c) {
        me.submenu_.reset();
        if (activated) {
          me.dismiss(true, c);
        } else if (auto* win = app.window(wid)) {
          win->focus(me.focus_);
        }
        c.notify();
      });
    });
  });
  // Selects the child's first selectable row, so the keyboard can go on from there at once.
  // `is_submenu_` is what makes Left close it.
  child.update(cx.app(), [](PopupMenu& m, gui::Context<PopupMenu>& c) {
    m.is_submenu_ = true;
    m.select_next(1, c);
  });
  w.focus(child.read(cx.app()).focus_handle());
  submenu_ = Sub{ix, child, std::move(sub)};
  cx.notify();
}

gui::AnyElement PopupMenu::render(gui::Window& w, gui::Context<PopupMenu>& cx) {
  const Theme& t = theme(cx.app());
  auto self = cx.weak_entity();
  // Turns a function of menu, window and context into an action listener. It holds the menu
  // weakly, so the drawn element does not keep its own menu alive.
  auto on = [&](auto f) {
    return [self, f](const auto&, gui::Window& w, gui::App& app) {
      self.update(app, [&](PopupMenu& me, gui::Context<PopupMenu>& c) { f(me, w, c); });
    };
  };
  // The same id, such as "popup-menu-7" for entity 7, is rebuilt wherever the menu's bounds are
  // looked up: for outside presses, in `covers` and in `close_when_undrawn`. All of them must
  // change together.
  std::string menu_id = "popup-menu-" + std::to_string(cx.entity_id());
  auto d = gui::div();
  d.id(gui::SharedString(menu_id)).key_context("PopupMenu").track_focus(focus_).occlude()
      .flex().flex_col().min_w(options_.min_width.value_or(t.px(kMinWidth))).max_w(options_.max_width.value_or(t.px(kMaxWidth))).py(t.px(4))
      .bg(t.popover).text_color(t.popover_foreground).text_size(t.px(13)).font_family(t.font_family)
      .border_1().border_color(t.overlay_border()).rounded(t.corner())
      .shadow({gui::BoxShadow{t.shadow, {px(0), t.px(4)}, t.px(16), px(0)}});
  d.on_action<menu::SelectNext>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) { m.select_next(1, c); }));
  d.on_action<menu::SelectPrevious>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) { m.select_next(-1, c); }));
  // Clearing the selection first makes `select_next` start outside the list, so it finds the first
  // selectable row, not simply row 0. End does the same from the other side.
  d.on_action<menu::SelectFirst>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) {
    m.selected_.reset();
    m.select_next(1, c);
  }));
  d.on_action<menu::SelectLast>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) {
    m.selected_.reset();
    m.select_next(-1, c);
  }));
  d.on_action<menu::Confirm>(on([](PopupMenu& m, gui::Window& w, gui::Context<PopupMenu>& c) {
    if (m.selected_) m.activate(*m.selected_, w, c);
  }));
  d.on_action<menu::Cancel>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) { m.dismiss(false, c); }));
  // Right goes through `activate` for an item whose caller draws the child menu, and through
  // `open_submenu` otherwise, which does nothing for a row without a submenu.
  d.on_action<menu::OpenSubmenu>(on([](PopupMenu& m, gui::Window& w, gui::Context<PopupMenu>& c) {
    if (!m.selected_) return;
    if (m.items_[*m.selected_].opens_child) m.activate(*m.selected_, w, c);
    else m.open_submenu(*m.selected_, w, c);
  }));
  // Left closes a submenu and goes back to its parent; a top menu stays.
  d.on_action<menu::CloseSubmenu>(on([](PopupMenu& m, gui::Window&, gui::Context<PopupMenu>& c) {
    if (m.is_submenu_) m.dismiss(false, c);
  }));
  d.on_mouse_down_out([self, menu_id](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
    // The second press of a double click belongs to the click that opened the menu: the first
    // press, at the same spot and also outside, would have closed any menu open before it.
    if (e.click_count >= 2) return;
    // A press on the submenu or on the caller's child menu lands outside this menu's own bounds,
    // yet belongs to it, so both are tested before dismissing. A menu with no recorded bounds
    // cannot claim the press.
    self.update(app, [&](PopupMenu& m, gui::Context<PopupMenu>& c) {
      if (m.submenu_) {
        auto b = w.bounds_of("popup-menu-" + std::to_string(m.submenu_->menu.id()));
        if (b && b->contains(e.position)) return;
      }
      if (m.child_menu_) {
        auto b = w.bounds_of("popup-menu-" + std::to_string(*m.child_menu_));
        if (b && b->contains(e.position)) return;
      }
      // A submenu's parent decides about clicks outside both.
      if (auto mine = w.bounds_of(menu_id); mine && mine->contains(e.position)) return;
      m.dismiss(false, c, true);
    });
  });

  // Labels share one column: when any row has a check or an icon, every row keeps the room.
  bool check_column = false, icon_column = false;
  // Custom rows draw themselves and do not use the shared columns, so they have no say here. An
  // icon counts only if `icon_path` resolves it; an unknown name reserves no room.
  for (const MenuItem& item : items_) {
    if (item.kind == MenuItem::Kind::Custom && item.render) continue;
    check_column |= item.kind == MenuItem::Kind::Checkable;
    icon_column |= item.icon && icon_path(cx.app(), *item.icon);
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& item = items_[i];
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        d.child(gui::div().h(px(1)).my(t.px(4)).bg(t.overlay_border()));
        continue;
      case MenuItem::Kind::Heading:
        d.child(gui::div().px_(t.px(12)).pt(t.px(6)).pb(t.px(2)).text_size(t.px(11)).font_weight(gui::FontWeight::Semibold)
                    .text_color(t.muted_foreground).child(item.label));
        continue;
      case MenuItem::Kind::Label:
        d.child(gui::div().px_(t.px(12)).py(t.px(4)).text_color(t.muted_foreground).child(item.label));
        continue;
      default: break;
    }
    bool sel = selected_ == i;
    auto row = gui::div();
    row.id(gui::SharedString("menu-item-" + item.id.str())).flex().flex_none().items_center().gap(t.px(8))
        .mx(t.px(4)).px_(t.px(8)).min_h(t.px(28)).rounded(t.px(4)).whitespace_nowrap();
    if (sel) row.bg(t.accent).text_color(t.accent_foreground);
    bool custom = item.kind == MenuItem::Kind::Custom && item.render;
    // A disabled row gets neither pointer handler, so it cannot be highlighted or clicked. Only
    // the kit's own rows are faded here, since a custom row draws its disabled look itself.
    if (item.disabled) {
      if (!custom) row.opacity(0.5f);
    } else {
      row.cursor_pointer()
          // Selected by the pointer moving over it, not by content that came under a still
          // pointer (a child menu drawn once where it does not stay, a list that moved).
          .on_mouse_move([self, i](const gui::MouseMoveEvent&, gui::Window&, gui::App& app) {
            self.update(app, [&](PopupMenu& m, gui::Context<PopupMenu>& c) {
              if (m.selected_ != i) {
                m.selected_ = i;
                c.notify();
              }
            });
          })
          .on_click([self, i](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            self.update(app, [&](PopupMenu& m, gui::Context<PopupMenu>& c) { m.activate(i, w, c); });
          });
    }
    if (custom) {
      row.child(item.render(sel, w, cx.app()));
    } else {
      if (check_column) {
        auto slot = gui::div().size(t.px(14)).flex_none();
        if (item.kind == MenuItem::Kind::Checkable && item.checked) slot.child(gui::svg("kit/icons/check.svg").size(t.px(14)));
        row.child(std::move(slot));
      }
      if (icon_column) {
        auto slot = gui::div().size(t.px(16)).flex_none();
        if (item.icon)
          if (auto path = icon_path(cx.app(), *item.icon)) slot.child(gui::svg(*path).size(t.px(16)));
        row.child(std::move(slot));
      }
      row.child(gui::div().id(gui::SharedString("menu-item-" + item.id.str() + ".label")).flex_1().min_w_0().truncate().child(item.label));
      for (const auto& tag : item.tags)
        row.child(gui::div().flex_none().px_(t.px(6)).rounded(t.px(4)).bg(t.muted).text_size(t.px(11)).text_color(t.muted_foreground).child(tag));
      if (!item.secondary.empty()) row.child(gui::div().flex_none().text_size(t.px(12)).text_color(t.muted_foreground).child(item.secondary));
      if (item.kind == MenuItem::Kind::Submenu) row.child(gui::div().flex_none().text_color(t.muted_foreground).child("\xE2\x80\xBA"));
    }
    // The submenu is drawn as a child of the row that opened it, which gives it its place. Its
    // priority of 20 is above the 10 that `with_open_menu` gives the top menu.
    if (submenu_ && submenu_->ix == i) {
      // Placed where the row ends: an anchored element without a position sits at its own spot.
      row.child(gui::deferred(gui::anchored().snap_to_window().child(gui::AnyView(submenu_->menu))).priority(20));
    }
    d.child(std::move(row));
  }
  return d;
}

// ---------------------------------------------------------------- menus open per element id

namespace {

// One open top-level menu. The entry owns the subscription that cleans it up, so erasing or
// replacing the entry also ends that listening. `restore` is kept here for a later menu that
// replaces this one under the same id.
struct OpenMenu {
  gui::Entity<PopupMenu> menu;
  gui::Point<gui::Pixels> position;
  gui::Subscription sub;
  gui::WindowId window = 0;
  std::optional<gui::FocusId> restore;
};
// Both tables sit behind shared pointers, so copies of this global refer to the same tables.
struct MenuRegistry {
  std::shared_ptr<std::unordered_map<std::string, std::shared_ptr<OpenMenu>>> open =
      std::make_shared<std::unordered_map<std::string, std::shared_ptr<OpenMenu>>>();
  // Dropdowns pressed while their menu was open: that press closes the menu, its click opens none.
  std::shared_ptr<std::unordered_set<std::string>> pressed_open = std::make_shared<std::unordered_set<std::string>>();
};
std::unordered_map<std::string, std::shared_ptr<OpenMenu>>& registry(gui::App& cx) {
  if (!cx.has_global<MenuRegistry>()) cx.set_global(MenuRegistry{});
  return *cx.global<MenuRegistry>().open;
}
// Calling `registry` first makes sure the global exists before it is read.
std::unordered_set<std::string>& pressed_open(gui::App& cx) {
  (void)registry(cx);
  return *cx.global<MenuRegistry>().pressed_open;
}

// `wrap_id`: the element id the menu carries (none: the menu's own).
gui::AnyElement with_open_menu(gui::App& cx, const gui::SharedString& id, gui::Div d, bool wrap_id = false) {
  auto& reg = registry(cx);
  if (auto it = reg.find(id.str()); it != reg.end()) {
    gui::AnyElement menu(gui::AnyView(it->second->menu));
    if (wrap_id) menu = gui::AnyElement(gui::div().id(id).child(std::move(menu)));
    const bool above = it->second->menu.read(cx).options().above;
    d.child(gui::deferred(gui::anchored().position(it->second->position).anchor(above ? gui::Corner::BottomRight : gui::Corner::TopLeft)
                              .snap_to_window().child(std::move(menu))).priority(10));
  }
  return d;
}

// A menu is drawn by the element that opened it. Once a frame no longer draws it (its row went
// in a reload, or scrolled out of its list), it closes: left open unseen, it would keep the focus
// and hold back every tooltip of the window. Until its first frame draws it, it waits.
void close_when_undrawn(std::string key, std::weak_ptr<OpenMenu> weak, bool seen, gui::Window& w) {
  w.after_frame([key = std::move(key), weak, seen](gui::Window& win, gui::App& app) {
    auto open = weak.lock();
    if (!open) return;
    auto& reg = registry(app);
    // If another menu has taken the key, this check ends here; the new entry has a check of its
    // own.
    if (auto it = reg.find(key); it == reg.end() || it->second != open) return;
    const bool drawn = win.bounds_of("popup-menu-" + std::to_string(open->menu.id())).has_value();
    if (drawn || !seen) {
      close_when_undrawn(key, weak, seen || drawn, win);
      return;
    }
    open->menu.update(app, [](PopupMenu& m, gui::Context<PopupMenu>& c) { m.dismiss(false, c); });
  });
}

}  // namespace

void open_menu(gui::SharedString id, std::vector<MenuItem> items, gui::Point<gui::Pixels> position, gui::Window& w,
               gui::App& cx, MenuOptions options) {
  open_menu(std::move(id), PopupMenu::make(cx, std::move(items), options), position, w, cx);
}

void open_menu(gui::SharedString id, gui::Entity<PopupMenu> menu, gui::Point<gui::Pixels> position, gui::Window& w,
               gui::App& cx) {
  // Read before the menu takes the focus below, as this is where the focus returns on closing.
  std::optional<gui::FocusId> restore = w.focused();
  gui::WindowId wid = w.id();
  std::string key = id.str();
  // A menu replacing the one open under the same id (a trigger clicked twice quickly) gives the
  // focus back to where the first took it from, not to the menu it replaces.
  if (auto it = registry(cx).find(key); it != registry(cx).end() && it->second->window == wid &&
                                        it->second->menu.read(cx).focus_handle().contains_focused(w))
    restore = it->second->restore;
  auto open = std::make_shared<OpenMenu>(OpenMenu{menu, position, {}, wid, restore});
  std::weak_ptr<OpenMenu> weak = open;
  // The entry owns this subscription, so the callback holds it weakly; a shared pointer would form
  // a cycle and the entry would never be freed.
  open->sub = cx.subscribe_entity<MenuDismissed>(menu.id(), [key, weak, restore, wid](gui::App& app, const MenuDismissed&) {
    // Deferred because erasing the entry destroys this subscription, which must not happen inside
    // its own callback. It also lets an activated item's handler run before the focus is examined.
    app.defer([key, weak, restore, wid](gui::App& app) {
      auto& reg = registry(app);
      auto it = reg.find(key);
      // By now the key may be free or hold a newer menu. Only the entry this callback was made for
      // may be erased.
      if (it == reg.end() || it->second != weak.lock()) return;
      // This handle keeps the menu alive past the erase, since its focus handle is still read
      // below.
      auto menu = it->second->menu;
      reg.erase(it);
      if (auto* win = app.window(wid)) {
        // An item that moved the focus elsewhere (a field, a dialog) keeps it there.
        const gui::FocusHandle& own = menu.read(app).focus_handle();
        // The focus is given back only if the menu still has it or nothing does. With no earlier
        // focus to return to, the window is blurred.
        if (own.contains_focused(*win) || !win->focused()) {
          if (restore) win->focus_id(*restore);
          else win->blur();
        } else {
          // A dialog the item opened would give the focus back to this menu, which is gone.
          hand_on_focus(*win, app, own.id(), restore);
        }
        win->refresh();
      }
    });
  });
  // Replacing an entry drops the old one with its subscription, so the replaced menu can no longer
  // erase this entry or move the focus.
  registry(cx)[key] = open;
  close_when_undrawn(key, weak, false, w);
  w.focus(menu.read(cx).focus_handle());
  // The menu takes the place of the window's tooltips and hover cards (its trigger's among them).
  gui::tooltip_slot::hide_all(cx, wid);
  w.refresh();
}

// Follows submenus recursively, so a point on a submenu of a submenu counts too. A menu without
// recorded bounds covers nothing.
bool PopupMenu::covers(gui::Point<gui::Pixels> p, gui::EntityId self, gui::Window& w, gui::App& cx) const {
  auto on = [&](gui::EntityId id) {
    auto b = w.bounds_of("popup-menu-" + std::to_string(id));
    return b && b->contains(p);
  };
  if (on(self) || (child_menu_ && on(*child_menu_))) return true;
  return submenu_ && submenu_->menu.read(cx).covers(p, submenu_->menu.id(), w, cx);
}

// One menu under the pointer is enough to let tooltips through; otherwise they are held if this
// window has any menu open. Menus in other windows do not count. The early return avoids creating
// the registry just to ask.
bool menus_hold_tooltips(gui::Window& w, gui::App& cx) {
  if (!cx.has_global<MenuRegistry>()) return false;
  const gui::Point<gui::Pixels> p = w.mouse_position();
  bool open_here = false;
  for (const auto& [key, open] : registry(cx)) {
    if (open->window != w.id()) continue;
    if (open->menu.read(cx).covers(p, open->menu.id(), w, cx)) return false;
    open_here = true;
  }
  return open_here;
}

// Does nothing if no menu is open under `id`. The entry is removed by the deferred subscriber, so
// `open_menu_of` can still find the menu right after this call.
void close_menu(const gui::SharedString& id, gui::App& cx) {
  auto& reg = registry(cx);
  auto it = reg.find(id.str());
  if (it == reg.end()) return;
  auto menu = it->second->menu;
  menu.update(cx, [](PopupMenu& m, gui::Context<PopupMenu>& c) { m.dismiss(false, c); });
}

void close_menus_within(gui::FocusId scope, gui::Window& w, gui::App& cx) {
  if (!cx.has_global<MenuRegistry>()) return;
  // The menus are collected first, so nothing that a dismissal sets off can change the registry
  // during the loop.
  std::vector<gui::Entity<PopupMenu>> inside;
  for (const auto& [key, open] : registry(cx))
    if (open->window == w.id() && w.focus_contains(scope, open->menu.read(cx).focus_handle().id())) inside.push_back(open->menu);
  for (auto& menu : inside) menu.update(cx, [](PopupMenu& m, gui::Context<PopupMenu>& c) { m.dismiss(false, c); });
}

std::optional<gui::Entity<PopupMenu>> open_menu_of(const gui::SharedString& id, gui::App& cx) {
  auto& reg = registry(cx);
  auto it = reg.find(id.str());
  if (it == reg.end()) return std::nullopt;
  return it->second->menu;
}

// Searches top-level menus only: a submenu's entity id is never in the registry and gives no
// position.
std::optional<gui::Point<gui::Pixels>> open_menu_position(gui::EntityId menu, gui::App& cx) {
  for (const auto& [key, open] : registry(cx))
    if (open->menu.id() == menu) return open->position;
  return std::nullopt;
}

gui::AnyElement open_menu_layer(gui::App& cx, const gui::SharedString& id) { return with_open_menu(cx, id, gui::div()); }

gui::AnyElement context_menu(gui::App& cx, gui::SharedString id, gui::AnyElement child, MenuFactory make) {
  // The prefixed id is both the element's id and the registry key, so for id "files" `close_menu`
  // and `open_menu_of` need "context-menu-files".
  gui::SharedString eid(std::string("context-menu-") + id.str());
  auto d = gui::div();
  d.id(eid).child(std::move(child)).on_mouse_down(gui::MouseButton::Right, [eid, make](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
    // The builder runs on every open, so the menu shows the state of now. With nothing to offer
    // no menu opens, and the click goes on to an enclosing element's menu.
    auto menu = make(w, app);
    if (menu.read(app).items().empty()) return;
    open_menu(eid, std::move(menu), e.position, w, app);
    w.stop_propagation();
  });
  return with_open_menu(cx, eid, std::move(d));
}

gui::AnyElement context_menu(gui::App& cx, gui::SharedString id, gui::AnyElement child,
                             std::function<std::vector<MenuItem>(gui::Window&, gui::App&)> build, MenuOptions options) {
  return context_menu(cx, std::move(id), std::move(child), MenuFactory([build, options](gui::Window& w, gui::App& app) {
                        return PopupMenu::make(app, build(w, app), options);
                      }));
}

namespace {

// A dropdown trigger: `make` gets the trigger's bounds of the last frame, when it had them.
using DropdownFactory = std::function<gui::Entity<PopupMenu>(std::optional<gui::Bounds<gui::Pixels>>, gui::Window&, gui::App&)>;

// Press and click work as a pair. Menu closed: the press clears the mark and the click opens the
// menu. Menu open: the press sets the mark and also closes the menu as an outside press, then the
// click consumes the mark and opens nothing. Without the mark, that click would reopen the menu at
// once.
gui::AnyElement dropdown_host(gui::App& cx, gui::SharedString id, gui::Div trigger, DropdownFactory make) {
  gui::SharedString key(std::string("dropdown-menu:") + id.str());
  auto d = std::move(trigger);
  d.id(id)
      .capture_mouse_down(gui::MouseButton::Left, [key](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
        if (open_menu_of(key, app)) pressed_open(app).insert(key.str());
        else pressed_open(app).erase(key.str());
      })
      .on_click([id, key, make](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        if (pressed_open(app).erase(key.str())) return;
        auto b = w.bounds_of(id.view());
        auto menu = make(b, w, app);
        const gui::Pixels gap = theme(app).px(4);
        // The pointer's position is the fallback when the trigger has no bounds. At scale 1, a
        // trigger at (100, 40) of 200 by 32 opens its menu at (100, 76), or with `above` at (300,
        // 36), the 4 px gap included.
        gui::Point<gui::Pixels> at = w.mouse_position();
        if (b) at = menu.read(app).options().above ? b->top_right() - gui::Point<gui::Pixels>{px(0), gap}
                                                   : b->bottom_left() + gui::Point<gui::Pixels>{px(0), gap};
        open_menu(key, std::move(menu), at, w, app);
      });
  // A trigger is reached by Tab like any button, and Enter or Space opens its menu.
  focus_ring(d, cx);
  return with_open_menu(cx, key, std::move(d), true);
}

}  // namespace

gui::AnyElement dropdown_menu(gui::App& cx, gui::SharedString id, gui::Div trigger,
                              std::function<std::vector<MenuItem>(gui::Window&, gui::App&)> build, MenuOptions options) {
  return dropdown_host(cx, std::move(id), std::move(trigger), [build, options](std::optional<gui::Bounds<gui::Pixels>> b, gui::Window& w, gui::App& app) {
    MenuOptions o = options;
    // Widens the menu to the trigger, within its limits. With the defaults at scale 1, a 240 px
    // trigger gives a minimum of 240, a 100 px one gives 160, and a 500 px one is held to 360.
    // Without bounds the options stay as given and `render` applies the defaults.
    if (b) {
      const Theme& t = theme(app);
      Pixels max = o.max_width.value_or(t.px(kMaxWidth));
      o.min_width = gui::min(gui::max(o.min_width.value_or(t.px(kMinWidth)), b->size.width), max);
    }
    return PopupMenu::make(app, build(w, app), o);
  });
}

gui::AnyElement dropdown_menu(gui::App& cx, gui::SharedString id, gui::Div trigger, MenuFactory make) {
  return dropdown_host(cx, std::move(id), std::move(trigger),
                       [make](std::optional<gui::Bounds<gui::Pixels>>, gui::Window& w, gui::App& app) { return make(w, app); });
}

gui::AnyElement dropdown(gui::App& cx, gui::SharedString id, std::vector<DropdownOption> options,
                         std::optional<gui::SharedString> selected, gui::SharedString placeholder,
                         std::function<void(const gui::SharedString&, gui::Window&, gui::App&)> on_select) {
  const Theme& t = theme(cx);
  gui::SharedString label = placeholder;
  // If nothing matches `selected`, the placeholder text stays. The loop does not stop at a match,
  // so among options with equal values the last label wins.
  for (const auto& o : options)
    if (selected && o.value == *selected) label = o.label;
  bool chosen = label != placeholder || (selected && !placeholder.empty() && label == placeholder);
  auto face = gui::div();
  face.flex().items_center().justify_between().gap(t.px(8)).w_full().h(t.px(32)).px_(t.px(10)).rounded(t.corner())
      .border_1().border_color(t.control_border()).bg(t.background).text_size(t.font_size).font_family(t.font_family)
      .text_color(chosen ? t.foreground : t.placeholder).cursor_pointer()
      .child(gui::div().flex_1().min_w_0().truncate().child(label))
      .child(gui::svg("kit/icons/chevron-down.svg").size(t.px(16)).flex_none().text_color(t.muted_foreground));
  // The lambda keeps its own copies because it runs at a later click, after this call has
  // returned. Choosing an option only calls `on_select`; the caller has to pass the new `selected`
  // on its next draw for the face and the check mark to follow.
  auto build = [options, selected, on_select](gui::Window&, gui::App&) {
    std::vector<MenuItem> items;
    for (const auto& o : options) {
      auto value = o.value;
      items.push_back(MenuItem::checkable(o.value, o.label, selected && *selected == o.value,
                                          [value, on_select](gui::Window& w, gui::App& app) { if (on_select) on_select(value, w, app); }));
    }
    return items;
  };
  return dropdown_menu(cx, std::move(id), std::move(face), build);
}

// ---------------------------------------------------------------- keys

void init_menus(gui::App& cx) {
  using namespace menu;
  // Lets the tooltip code ask `menus_hold_tooltips` whether to wait while a menu is open.
  gui::tooltip_slot::set_hold(cx, menus_hold_tooltips);
  auto& reg = cx.actions();
  reg.add<SelectNext>();
  reg.add<SelectPrevious>();
  reg.add<SelectFirst>();
  reg.add<SelectLast>();
  reg.add<Confirm>();
  reg.add<Cancel>();
  reg.add<OpenSubmenu>();
  reg.add<CloseSubmenu>();
  std::vector<gui::KeyBinding> b;
  auto add = [&](std::string_view keys, std::unique_ptr<gui::Action> a) {
    // The context name must equal the `key_context` set in `render`, or the keys will not reach
    // the menu. A binding that `create` does not return is left out, and the others are still
    // bound.
    if (auto kb = gui::KeyBinding::create(keys, std::move(a), "PopupMenu")) b.push_back(std::move(kb.value()));
  };
  add("down", std::make_unique<SelectNext>());
  add("up", std::make_unique<SelectPrevious>());
  add("home", std::make_unique<SelectFirst>());
  add("end", std::make_unique<SelectLast>());
  add("enter", std::make_unique<Confirm>());
  add("escape", std::make_unique<Cancel>());
  add("right", std::make_unique<OpenSubmenu>());
  add("left", std::make_unique<CloseSubmenu>());
  cx.bind_keys(std::move(b));
}

}  // namespace kit
