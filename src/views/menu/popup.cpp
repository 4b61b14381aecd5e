// Popup menus filled from entries, item activation, the chord registry and the open-menu count,
// and the context-menu host of linked elements.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include "kit/controls.h"
#include "views/menu/draw.h"
#include "views/menu/internal.h"
#include "views/ui/page_link.h"

namespace menu {

using namespace std::chrono_literals;
using detail::OpenMenuState;
using detail::SubmenuState;

namespace {

// ---- thread-local records of the UI thread

std::map<std::string, std::shared_ptr<const Action>, std::less<>>& chord_registry() {
  thread_local std::map<std::string, std::shared_ptr<const Action>, std::less<>> registry;
  return registry;
}

// Watches of open top-level menus: the first of dismissal and release counts the menu closed. A
// menu whose application is gone (a test's, torn down with the menu open) counts as closed too.
struct MenuWatch {
  bool closed = false;
  gui::AsyncApp app;
  gui::Subscription dismissed, released;
};
std::unordered_map<gui::EntityId, std::shared_ptr<MenuWatch>>& watches() {
  thread_local std::unordered_map<gui::EntityId, std::shared_ptr<MenuWatch>> w;
  return w;
}

void count_closed(const std::shared_ptr<MenuWatch>& watch) {
  watch->closed = true;
}

struct LastClick {
  gui::Instant at;
  gui::Point<gui::Pixels> position;
  gui::AsyncApp app;  // the clock it was read from; a record outliving its app answers nothing
};
std::optional<LastClick>& last_click() {
  thread_local std::optional<LastClick> record;
  return record;
}

// Per plain row: the one-shot guard, the done flag and the task that closes the menu later.
struct RowFlags {
  bool clicked = false;
  bool done = false;
  gui::Task<void> dismiss_later;
};

gui::ClickEvent keyboard_click() {
  gui::ClickEvent e;
  e.keyboard = true;
  return e;
}

void row_click(const MenuEntry& entry, const std::shared_ptr<RowFlags>& flags, gui::WeakEntity<kit::PopupMenu> own,
               gui::WeakEntity<kit::PopupMenu> owner, gui::Window& w, gui::App& cx) {
  if (entry.stays_open) {
    if (entry.state && (*entry.state)(cx).disabled) return;
    if (entry.on_click) activation_wrapper(*entry.on_click, w.mouse_position())(keyboard_click(), w, cx);
    detail::refresh_menu(own, cx);
    return;
  }
  if (flags->clicked) return;
  flags->clicked = true;
  if (entry.on_click) activation_wrapper(*entry.on_click, w.mouse_position())(keyboard_click(), w, cx);
  if (!entry.done_label) {
    detail::dismiss_deferred(owner, cx);
    return;
  }
  flags->done = true;
  detail::refresh_menu(own, cx);
  flags->dismiss_later = cx.spawn([owner](gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(700ms);
    if (gui::App* app = acx.app()) detail::dismiss_deferred(owner, *app);
  });
}

}  // namespace

namespace detail {

void dismiss_deferred(gui::WeakEntity<kit::PopupMenu> menu, gui::App& cx) {
  cx.defer([menu](gui::App& app) {
    menu.update(app, [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>& c) { m.dismiss(true, c); });
  });
}

void refresh_menu(gui::WeakEntity<kit::PopupMenu> menu, gui::App& cx) {
  cx.defer([menu](gui::App& app) {
    menu.update(app, [](kit::PopupMenu&, gui::Context<kit::PopupMenu>& c) { c.notify(); });
  });
}

void register_submenu_chord(std::string_view key, const std::shared_ptr<SubmenuState>& state) {
  std::weak_ptr<SubmenuState> weak = state;
  chord_registry()[std::string(key)] = std::make_shared<const Action>([weak](gui::Window& w, gui::App& app) {
    if (auto s = weak.lock()) open_submenu(s, true, w, app);
  });
}

gui::Entity<kit::PopupMenu> fill_popup(const std::vector<MenuEntry>& entries,
                                       std::optional<gui::WeakEntity<kit::PopupMenu>> owner_handle, bool popup,
                                       gui::Window& w, gui::App& cx) {
  auto reservation = cx.reserve_entity<kit::PopupMenu>();
  gui::WeakEntity<kit::PopupMenu> self(reservation.ref, reservation.id);
  gui::WeakEntity<kit::PopupMenu> owner = owner_handle.value_or(self);
  auto menu_state = std::make_shared<OpenMenuState>();
  menu_state->opened_at = cx.now();

  const std::vector<MenuEntry> cleaned = extend_items(entries);
  // Labels line up: among rows with icons, a row without one keeps the icon's room.
  const bool icons = std::any_of(cleaned.begin(), cleaned.end(),
                                 [](const MenuEntry& e) { return !e.separator && !e.header && e.icon; });
  auto gap_of = [icons](const MenuEntry& e) { return icons && !e.icon && !e.leading ? 14.0f : 0.0f; };

  std::vector<kit::MenuItem> items;
  std::size_t n = 0;
  for (const MenuEntry& e : cleaned) {
    gui::SharedString id(std::to_string(n++));
    if (e.separator) {
      if (!items.empty() && items.back().kind != kit::MenuItem::Kind::Separator) items.push_back(kit::MenuItem::separator());
      continue;
    }
    if (e.header) {
      auto item = kit::MenuItem::custom(id, [e](bool, gui::Window&, gui::App&) { return render_header_row(e); }, {});
      item.disabled = true;
      items.push_back(std::move(item));
      continue;
    }
    if (e.disabled) {
      auto item = kit::MenuItem::custom(id, [e, gap = gap_of(e)](bool, gui::Window&, gui::App&) { return render_row_at(e, false, gap); }, {});
      item.disabled = true;
      items.push_back(std::move(item));
      continue;
    }
    if (!e.children.empty()) {
      auto state = std::make_shared<SubmenuState>();
      state->entry = e;
      state->owner = owner;
      state->menu = self;
      state->menu_state = menu_state;
      state->window = w.id();
      state->icon_gap = gap_of(e);
      menu_state->submenus.push_back(state);
      if (popup && e.key) register_submenu_chord(*e.key, state);
      std::weak_ptr<SubmenuState> weak = state;
      // The row keeps its state alive; the rest hold it weakly.
      auto item = kit::MenuItem::custom(
          id, [state, menu_state](bool, gui::Window& w, gui::App& app) { return submenu_row(state, w, app); },
          [weak](gui::Window& w, gui::App& app) {
            if (auto s = weak.lock()) open_submenu(s, true, w, app);
          });
      item.stays_open = true;
      item.opens_child = true;
      items.push_back(std::move(item));
      continue;
    }
    auto flags = std::make_shared<RowFlags>();
    if (popup && e.key) {
      auto on_click = e.on_click;
      chord_registry()[std::string(*e.key)] = std::make_shared<const Action>([on_click, owner](gui::Window& w, gui::App& app) {
        if (on_click) activation_wrapper(*on_click, w.mouse_position())(keyboard_click(), w, app);
        dismiss_deferred(owner, app);
      });
    }
    std::weak_ptr<RowFlags> weak_flags = flags;
    auto render = [e, flags, gap = gap_of(e)](bool, gui::Window&, gui::App& app) {
      MenuEntry copy = e;
      if (copy.state) {
        RowState st = (*copy.state)(app);
        copy.checked = st.checked;
        copy.disabled = st.disabled;
      }
      if (flags->done && copy.done_label) copy.label = *copy.done_label;
      return render_row_at(copy, false, gap);
    };
    // An enabled entry closes its menu when chosen, whether or not it has an action.
    std::function<void(gui::Window&, gui::App&)> activate = [e, weak_flags, self, owner](gui::Window& w, gui::App& app) {
      if (auto f = weak_flags.lock()) row_click(e, f, self, owner, w, app);
    };
    auto item = kit::MenuItem::custom(id, render, activate);
    // The program decides when a menu closes (right away, or after showing its done label).
    item.stays_open = true;
    items.push_back(std::move(item));
  }

  kit::MenuOptions options;
  options.min_width = menu_draw::zpx(208);
  if (!popup) options.max_width = menu_draw::zpx(320);
  auto menu = cx.insert_entity(std::move(reservation), [&](gui::Context<kit::PopupMenu>& c) {
    return kit::PopupMenu(std::move(items), options, c.focus_handle());
  });
  return menu;
}

}  // namespace detail

gui::Entity<kit::PopupMenu> popup_menu(const std::vector<MenuEntry>& entries, gui::Window& w, gui::App& cx) {
  chord_registry().clear();
  // The click that closed the last menu has ended: it is the one opening this menu.
  last_click().reset();
  auto menu = detail::fill_popup(entries, std::nullopt, true, w, cx);
  auto watch = std::make_shared<MenuWatch>();
  watch->app = cx.to_async();
  gui::EntityId id = menu.id();
  std::weak_ptr<MenuWatch> weak = watch;
  watch->dismissed = cx.subscribe_entity<kit::MenuDismissed>(id, [weak, id](gui::App& app, const kit::MenuDismissed& e) {
    // Closed by a choice or by a press (on what opened it, say), a click right after at the point
    // it was opened from is the one that closed it, not a request to open it again. After Escape
    // no press is on its way: the next click there means to open it.
    if (auto at = kit::open_menu_position(id, app)) {
      if (e.activated || e.pressed_outside) last_click() = LastClick{app.now(), *at, app.to_async()};
      chord_registry().clear();
    }
    if (auto m = weak.lock()) count_closed(m);
  });
  watch->released = cx.observe_release_of(id, [weak, id](gui::App& app, void*) {
    if (auto m = weak.lock()) count_closed(m);
    app.defer([id](gui::App&) { watches().erase(id); });
  });
  watches()[id] = std::move(watch);
  return menu;
}

kit::MenuFactory factory(std::function<std::vector<MenuEntry>(gui::Window&, gui::App&)> build) {
  return [build = std::move(build)](gui::Window& w, gui::App& cx) { return popup_menu(build(w, cx), w, cx); };
}

kit::MenuFactory factory(std::function<std::vector<MenuEntry>(gui::Window&, gui::App&)> build, kit::MenuOptions options) {
  return [build = std::move(build), options](gui::Window& w, gui::App& cx) {
    auto menu = popup_menu(build(w, cx), w, cx);
    menu.update(cx, [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options(options); });
    return menu;
  };
}

std::size_t open_menu_count() {
  std::size_t open = 0;
  for (const auto& entry : watches())
    if (!entry.second->closed && entry.second->app.alive()) ++open;
  return open;
}

std::optional<std::shared_ptr<const Action>> chord_action(std::string_view key) {
  auto& reg = chord_registry();
  if (auto it = reg.find(key); it != reg.end()) return it->second;
  return std::nullopt;
}

ClickFn activation_wrapper(ClickFn handler, gui::Point<gui::Pixels> position) {
  return [handler = std::move(handler), position](const gui::ClickEvent& e, gui::Window& w, gui::App& cx) {
    last_click() = LastClick{cx.now(), position, cx.to_async()};
    chord_registry().clear();
    if (handler) handler(e, w, cx);
    w.refresh();
  };
}

bool near_repeat_point(gui::Point<gui::Pixels> a, gui::Point<gui::Pixels> b) {
  const float slack = menu_draw::zoomed(24);
  return std::abs((a.x - b.x).value) < slack && std::abs((a.y - b.y).value) < slack;
}

bool is_repeat_click(gui::Point<gui::Pixels> position) {
  auto& rec = last_click();
  if (!rec || !rec->app.app()) return false;
  auto elapsed = rec->app.app()->now() - rec->at;
  bool recent = elapsed < 500ms;  // an instant in the future counts as recent
  if (!recent || !near_repeat_point(position, rec->position)) return false;
  rec.reset();
  return true;
}

gui::AnyElement with_context_menu(gui::App& cx, gui::SharedString id, gui::Div element,
                                  std::optional<state::SavedPage> target, gui::SharedString label) {
  std::shared_ptr<const Action> open;
  if (target) {
    // The window's application root opens it (in a new app tab); a window without one: nothing.
    open = std::make_shared<const Action>([page = *target](gui::Window& w, gui::App& app) { page_link::open(page, w, app); });
    element.tooltip(kit::tooltip(label));
    element.on_mouse_down(gui::MouseButton::Middle, [open](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
      w.stop_propagation();
      (*open)(w, app);
    });
  }
  element.id(id);
  return kit::context_menu(cx, id, std::move(element), factory([open](gui::Window&, gui::App&) {
                             std::vector<MenuEntry> entries;
                             if (open)
                               entries.push_back(MenuEntry::item("Open in new tab")
                                                     .with_icon(icon::Named{"open"})
                                                     .click([open](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                                       (*open)(w, app);
                                                     }));
                             return entries;
                           }));
}

}  // namespace menu
