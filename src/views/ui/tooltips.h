#pragma once
// Tooltips that give way to open menus, the plain text tooltip and the tab drag ghost.
#include <functional>
#include <optional>

#include "gui/window.h"

namespace ui {

// Whether a popup menu is open (`menu::open_menu_count`, unless a test installs its own query);
// no tooltip shows meanwhile.
void set_menu_open_query(std::function<bool()> query);
bool menu_open();

// Draws nothing: what a tooltip shows while a menu is open.
struct HiddenTooltip {
  gui::AnyElement render(gui::Window&, gui::Context<HiddenTooltip>&) { return gui::div(); }
};
gui::AnyView hidden_tooltip(gui::App& cx);

// A plain tooltip: an optional title (medium weight), the text, then the detail in `fg_muted`.
std::function<gui::AnyView(gui::Window&, gui::App&)> text_tooltip(gui::SharedString text, gui::SharedString detail,
                                                                   std::optional<gui::SharedString> title = std::nullopt);
gui::Div tooltip_content(gui::SharedString text, gui::SharedString detail, std::optional<gui::SharedString> title);

// The box of a hover card: at most 520 px wide, rounded 8 px, in the menu's colours, 12 px text.
gui::Div hint_box();
// The hover card of a place: its title (a branch, a space) over its detail (the folder); nothing
// while a menu is open.
struct PlaceHint {
  gui::SharedString title, detail;
  gui::AnyElement render(gui::Window&, gui::Context<PlaceHint>&);
};
std::function<gui::AnyView(gui::Window&, gui::App&)> place_hint(gui::SharedString title, gui::SharedString detail);

// The large floating shadow of cards and ghosts.
std::vector<gui::BoxShadow> large_shadow();

// The pill that follows the pointer while a tab is dragged (a workbench tab, an app tab, a pane).
gui::Div tab_ghost_row(gui::SharedString title);
struct TabGhost {
  gui::SharedString title;
  gui::AnyElement render(gui::Window&, gui::Context<TabGhost>&);
};

}  // namespace ui
