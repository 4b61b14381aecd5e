#pragma once
// What the popup menus and their submenus share: the state of one filled menu and of each
// submenu entry. Private to src/views/menu/.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "gui/task.h"
#include "views/menu/menu.h"

namespace menu::detail {

struct SubmenuState;

// One filled menu (top level or child), shared by its rows.
struct OpenMenuState {
  gui::Instant opened_at{};
  std::vector<std::shared_ptr<SubmenuState>> submenus;
  std::optional<std::pair<gui::Instant, gui::Point<gui::Pixels>>> sample;
  bool corridor_active = false;
};

struct SubmenuState {
  MenuEntry entry;
  gui::WeakEntity<kit::PopupMenu> owner;  // the top-level menu
  gui::WeakEntity<kit::PopupMenu> menu;   // the menu that shows the row
  std::weak_ptr<OpenMenuState> menu_state;
  gui::WindowId window = 0;
  std::optional<Rect> row_bounds;
  std::optional<Rect> child_bounds;
  std::optional<gui::Entity<kit::PopupMenu>> child;
  gui::Task<void> open_timer;
  gui::Task<void> close_timer;
  gui::Subscription dismiss_sub;
  Corridor corridor;
  bool open = false;
  float icon_gap = 0;  // as in `render_row_at`
};

// The standard row; `icon_gap` (px at 100 %), when the entry has no icon, keeps a blank of the
// icon's width, so that its label lines up with those of the menu's rows that have one.
gui::AnyElement render_row_at(const MenuEntry& entry, bool highlighted, float icon_gap);

// Fills a new kit popup menu with `entries`. `popup` is on for a top-level menu (chord keys are
// registered), off for a child menu. `owner`: the menu an item's choice dismisses; none for the
// top-level menu, which is its own owner.
gui::Entity<kit::PopupMenu> fill_popup(const std::vector<MenuEntry>& entries,
                                       std::optional<gui::WeakEntity<kit::PopupMenu>> owner, bool popup,
                                       gui::Window& w, gui::App& cx);

// Dismisses a menu at the end of the current update.
void dismiss_deferred(gui::WeakEntity<kit::PopupMenu> menu, gui::App& cx);
void refresh_menu(gui::WeakEntity<kit::PopupMenu> menu, gui::App& cx);

void register_submenu_chord(std::string_view key, const std::shared_ptr<SubmenuState>& state);
void open_submenu(const std::shared_ptr<SubmenuState>& s, bool focus, gui::Window& w, gui::App& cx);
void close_submenu(const std::shared_ptr<SubmenuState>& s, gui::App& cx);
void submenu_hover(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx);
void submenu_leave(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx);
bool corridor_move(const std::shared_ptr<SubmenuState>& s, gui::Point<gui::Pixels> p, gui::Window& w, gui::App& cx);
// The row of a submenu entry, drawn every frame with the child beside it while open.
gui::AnyElement submenu_row(const std::shared_ptr<SubmenuState>& s, gui::Window& w, gui::App& cx);

// Timing of the corridor, for tests to reason about.
inline constexpr auto kSampleFresh = std::chrono::milliseconds(150);
inline constexpr float kPassingSpeed = 0.4f;  // px per ms
inline constexpr auto kOpenDelay = std::chrono::milliseconds(100);
inline constexpr auto kCorridorTick = std::chrono::milliseconds(60);
inline constexpr float kStallMs = 350;

}  // namespace menu::detail
