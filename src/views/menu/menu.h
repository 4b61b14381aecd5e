#pragma once
// Menus as data: a view builds a list of `MenuEntry` records when a menu opens and hands it to
// `menu::popup_menu`, which fills the component kit's popup menu with the program's own rows,
// runs the actions, keeps the chord registry of the open menu and the count of open menus, and
// opens submenus beside their rows with a safe corridor towards them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/icon.h"
#include "views/ui/entity_icons.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "kit/menu.h"
#include "state/saved_page.h"

namespace menu {

namespace icon {
// The icon record of a space, workspace or host, drawn as its entity icon.
struct Entity {
  api::IconAppearance appearance;
  std::string name;
  entity_icon::EntityIconKind kind = entity_icon::EntityIconKind::Space;  // the glyph without a chosen icon
  std::shared_ptr<const gui::RenderImage> image;  // the entity's picture, when it has one
};
struct Named {
  std::string_view name;
};
struct Avatar {
  std::string name;
  std::shared_ptr<const gui::RenderImage> image;
};
struct ToolLogo {
  std::string tool;
};
struct Tinted {
  std::string_view name;
  gui::Hsla color;
};
struct Dot {
  gui::Hsla color;
};
}  // namespace icon
using MenuIcon = std::variant<icon::Entity, icon::Named, icon::Avatar, icon::ToolLogo, icon::Tinted, icon::Dot>;

using ClickFn = std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)>;
struct RowState {
  bool checked = false;
  bool disabled = false;
};
using StateFn = std::function<RowState(gui::App&)>;
using LeadingFn = std::function<gui::AnyElement()>;

// One entry of a menu, or a separator. A plain value: copies share the callbacks.
struct MenuEntry {
  bool separator = false;
  std::optional<MenuIcon> icon;
  gui::SharedString label;
  std::optional<gui::SharedString> detail;
  std::optional<gui::SharedString> suffix;
  std::optional<gui::SharedString> shortcut;  // the chord as shown, "G then S"
  std::optional<std::string_view> key;         // the chord as the registry knows it, "g s"
  std::optional<gui::SharedString> done_label;
  std::optional<gui::SharedString> tooltip;
  std::optional<float> max_width;  // pixels, already zoomed
  std::vector<MenuEntry> children;
  std::shared_ptr<const ClickFn> on_click;
  std::shared_ptr<const StateFn> state;
  std::shared_ptr<const LeadingFn> leading;
  bool danger = false;
  bool header = false;
  bool disabled = false;
  bool stays_open = false;
  std::optional<bool> checked;

  static MenuEntry item(gui::SharedString label) {
    MenuEntry e;
    e.label = std::move(label);
    return e;
  }
  static MenuEntry sep() {
    MenuEntry e;
    e.separator = true;
    return e;
  }
  MenuEntry&& click(ClickFn f) && {
    on_click = std::make_shared<const ClickFn>(std::move(f));
    return std::move(*this);
  }
  MenuEntry&& with_state(StateFn f) && {
    state = std::make_shared<const StateFn>(std::move(f));
    stays_open = true;
    return std::move(*this);
  }
  MenuEntry&& with_tooltip(std::string text) && {
    tooltip = gui::SharedString(std::move(text));
    return std::move(*this);
  }
  MenuEntry&& submenu(std::vector<MenuEntry> entries) && {
    children = std::move(entries);
    return std::move(*this);
  }
  MenuEntry&& with_icon(MenuIcon i) && {
    icon = std::move(i);
    return std::move(*this);
  }
};

// ---- entries and rows

// Separators never first, last or twice in a row.
std::vector<MenuEntry> extend_items(const std::vector<MenuEntry>& entries);
// The standard row, "menu-row-{label}"; `highlighted` for a submenu entry whose submenu is open.
gui::AnyElement render_row(const MenuEntry& entry, bool highlighted);
gui::AnyElement render_icon(const MenuEntry& entry);
gui::AnyElement render_header_row(const MenuEntry& entry);

// ---- popup menus

// Fills a new kit popup menu with `entries` as a top-level menu: counts it as open, clears the
// chord registry and registers its chord keys. A kit `MenuFactory` returns it.
gui::Entity<kit::PopupMenu> popup_menu(const std::vector<MenuEntry>& entries, gui::Window& w, gui::App& cx);
// The kit menu builder that ends in `popup_menu`, for `kit::context_menu` and `kit::dropdown_menu`.
kit::MenuFactory factory(std::function<std::vector<MenuEntry>(gui::Window&, gui::App&)> build);
// The same with the menu's widths and side (`kit::MenuOptions`).
kit::MenuFactory factory(std::function<std::vector<MenuEntry>(gui::Window&, gui::App&)> build, kit::MenuOptions options);

// Top-level popup menus open now; while above zero tooltips stay empty.
std::size_t open_menu_count();

using Action = std::function<void(gui::Window&, gui::App&)>;
// What the open menu registered under a chord key ("g s"), or nothing.
std::optional<std::shared_ptr<const Action>> chord_action(std::string_view key);

// ---- activation and context-menu hosts

// The click callback a menu entry's click goes through: it leaves a mark at `position` that makes
// a click there within 500 ms a repeat, forgets the menu's chords, runs `handler`, and redraws.
ClickFn activation_wrapper(ClickFn handler, gui::Point<gui::Pixels> position);
// A click at `position` less than 500 ms after an activation near it (24 px at 100 % zoom): true
// once, and the mark is gone.
bool is_repeat_click(gui::Point<gui::Pixels> position);
// Whether two click points are near enough for the later to repeat the earlier: less than 24 px
// (at 100 % zoom) apart on each axis. Hosts that keep their own dismissal record use it too.
bool near_repeat_point(gui::Point<gui::Pixels> a, gui::Point<gui::Pixels> b);

// Gives an element that stands for a page its tooltip (the label), its middle click and its right
// click menu "Open in new tab", both opening the page through the window's page opener
// (`page_link::register_window`); without a target only the (empty) menu wrapper. `id` is the
// element's own id; the wrapper is "context-menu-{id}".
gui::AnyElement with_context_menu(gui::App& cx, gui::SharedString id, gui::Div element,
                                  std::optional<state::SavedPage> target, gui::SharedString label);

// ---- submenus (geometry, exposed for its own sake)

using Rect = gui::Bounds<gui::Pixels>;

struct Corridor {
  bool active = false;
  gui::Point<gui::Pixels> apex;
  float best_distance = 0;  // px
  float best_time = 0;      // ms since the menu opened
};

enum class CorridorOutcome : std::uint8_t { Keep = 0, ReachedChild = 1, BackOnRow = 2, Left = 3, Stalled = 4 };

// The child's edge that faces the row: its left edge unless the row lies right of it.
gui::Pixels facing_edge(const Rect& row, const Rect& child);
bool in_submenu_zone(const Rect& row, const Rect& child, gui::Point<gui::Pixels> p);
std::pair<CorridorOutcome, Corridor> safe_triangle(Corridor corridor, gui::Point<gui::Pixels> p, float t_ms,
                                                   const Rect& row, const Rect& child);
// Where the child of a row opens: its top-left corner (right) or top-right corner (left).
struct ChildPlacement {
  gui::Point<gui::Pixels> at;
  bool to_right = true;
};
ChildPlacement child_placement(const Rect& row, gui::Pixels window_width);

}  // namespace menu
