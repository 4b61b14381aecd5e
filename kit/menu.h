#pragma once
// Popup menus: plain, checkable, heading, label, custom-drawn, submenu and separator items;
// keyboard navigation in the "PopupMenu" key context; a dismiss event. The context-menu element
// and the dropdown open one at the pointer or under themselves, one open menu per element id.
#include <functional>
#include <optional>
#include <vector>

#include "gui/window.h"

namespace kit {

namespace menu {
GUI_ACTION(menu, SelectNext);
GUI_ACTION(menu, SelectPrevious);
GUI_ACTION(menu, SelectFirst);
GUI_ACTION(menu, SelectLast);
GUI_ACTION(menu, Confirm);
GUI_ACTION(menu, Cancel);
GUI_ACTION(menu, OpenSubmenu);
GUI_ACTION(menu, CloseSubmenu);
}  // namespace menu

// Registers the menu actions and binds arrows, Enter and Escape in the "PopupMenu" context.
void init_menus(gui::App& cx);

struct MenuItem {
  enum class Kind : uint8_t { Action, Checkable, Heading, Label, Custom, Submenu, Separator };
  Kind kind = Kind::Action;
  gui::SharedString id, label, secondary;
  std::vector<gui::SharedString> tags;
  std::optional<gui::SharedString> icon;
  bool checked = false, disabled = false;
  // Activating the item runs its handler and leaves the menu open (the handler may dismiss it
  // later, after showing what it did).
  bool stays_open = false;
  std::function<void(gui::Window&, gui::App&)> on_activate;
  // Custom items draw their whole row, disabled look included. One without `on_activate` is only
  // highlighted: its own elements take the clicks, and the menu stays open.
  std::function<gui::AnyElement(bool selected, gui::Window&, gui::App&)> render;
  std::function<std::vector<MenuItem>()> submenu;
  // A custom item whose activation opens a menu its caller draws beside this one: Right opens it
  // as Enter does, like a submenu item of the kit's own.
  bool opens_child = false;

  static MenuItem action(gui::SharedString id, gui::SharedString label, std::function<void(gui::Window&, gui::App&)> f);
  static MenuItem checkable(gui::SharedString id, gui::SharedString label, bool checked, std::function<void(gui::Window&, gui::App&)> f);
  static MenuItem heading(gui::SharedString label);
  static MenuItem text(gui::SharedString label);
  static MenuItem custom(gui::SharedString id, std::function<gui::AnyElement(bool, gui::Window&, gui::App&)> render,
                         std::function<void(gui::Window&, gui::App&)> f);
  static MenuItem sub(gui::SharedString id, gui::SharedString label, std::function<std::vector<MenuItem>()> items);
  static MenuItem separator();
  MenuItem&& with_secondary(gui::SharedString s) && { secondary = std::move(s); return std::move(*this); }
  MenuItem&& with_tags(std::vector<gui::SharedString> t) && { tags = std::move(t); return std::move(*this); }
  // An asset path or a catalogue icon name (see kit/icons.h).
  MenuItem&& with_icon(gui::SharedString path) && { icon = std::move(path); return std::move(*this); }
  MenuItem&& with_disabled(bool d = true) && { disabled = d; return std::move(*this); }
  MenuItem&& with_stays_open(bool s = true) && { stays_open = s; return std::move(*this); }
  bool selectable() const;
};

// Unset widths are the kit's 160 and 360 px at the theme's scale.
struct MenuOptions {
  std::optional<gui::Pixels> min_width = std::nullopt, max_width = std::nullopt;
  // A dropdown's menu opens upwards, its right edge at the trigger's: for a trigger at the foot of
  // its view (a composer's row), whose menu would otherwise cover little but the window's edge.
  bool above = false;
};

// The menu is gone: an item ran, Escape, or a click outside.
struct MenuDismissed {
  bool activated = false;
  // A mouse press outside the menu closed it (its release is still to come, perhaps on the
  // element that opened the menu); not so for Escape or a close by the program.
  bool pressed_outside = false;
};

class PopupMenu {
 public:
  using Event = MenuDismissed;
  static gui::Entity<PopupMenu> make(gui::App& cx, std::vector<MenuItem> items, MenuOptions options = {});
  PopupMenu(std::vector<MenuItem> items, MenuOptions options, gui::FocusHandle focus);

  const gui::FocusHandle& focus_handle() const { return focus_; }
  // Moves the focus into the menu; when the menu is dismissed while holding it, the focus goes
  // back to where it was (a child menu drawn by its caller hands it back to its parent so).
  void focus(gui::Window& w);
  std::optional<std::size_t> selected() const { return selected_; }
  const std::vector<MenuItem>& items() const { return items_; }
  void select_next(int dir, gui::Context<PopupMenu>& cx);
  void activate(std::size_t ix, gui::Window& w, gui::Context<PopupMenu>& cx);
  void dismiss(bool activated, gui::Context<PopupMenu>& cx, bool pressed_outside = false);
  bool submenu_open() const { return submenu_.has_value(); }
  // A menu its caller draws beside this one (a submenu of its own): a press inside it is not a
  // press outside this menu. None: no such menu.
  void set_child_menu(std::optional<gui::EntityId> child) { child_menu_ = child; }
  // This menu is such a child, drawn by its caller: Left closes it, as it closes a kit submenu.
  void set_is_child(bool child) { is_submenu_ = child; }
  // Widths for the menu's next draws (a caller that needs a fixed width sets both).
  void set_options(MenuOptions options) { options_ = options; }
  const MenuOptions& options() const { return options_; }
  // Whether `p` lies on this menu (the entity `self`) or on a menu shown beside it (its submenu,
  // the child its caller draws), as last drawn in `w`.
  bool covers(gui::Point<gui::Pixels> p, gui::EntityId self, gui::Window& w, gui::App& cx) const;

  gui::AnyElement render(gui::Window& w, gui::Context<PopupMenu>& cx);

 private:
  void open_submenu(std::size_t ix, gui::Window& w, gui::Context<PopupMenu>& cx);
  std::vector<MenuItem> items_;
  MenuOptions options_;
  gui::FocusHandle focus_;
  std::optional<std::size_t> selected_;
  struct Sub {
    std::size_t ix;
    gui::Entity<PopupMenu> menu;
    gui::Subscription sub;
  };
  std::optional<Sub> submenu_;
  bool is_submenu_ = false;
  std::optional<gui::EntityId> child_menu_;
  struct Restore {
    gui::WindowId window;
    std::optional<gui::FocusId> focus;
  };
  std::optional<Restore> restore_;
};

// Opens `items` as the menu of element `id` at `position` (window coordinates), focused; a menu
// already open there is replaced. Focus goes back where it was when the menu closes.
void open_menu(gui::SharedString id, std::vector<MenuItem> items, gui::Point<gui::Pixels> position,
               gui::Window& w, gui::App& cx, MenuOptions options = {});
// The same with a menu the caller made (to set its widths or watch it).
void open_menu(gui::SharedString id, gui::Entity<PopupMenu> menu, gui::Point<gui::Pixels> position, gui::Window& w,
               gui::App& cx);
void close_menu(const gui::SharedString& id, gui::App& cx);
// Closes the menus of `w` drawn inside the element that tracks `scope` (a dialog that closes takes
// the menus opened from it along, so that none is left to reappear under a later dialog).
void close_menus_within(gui::FocusId scope, gui::Window& w, gui::App& cx);
// While a menu is open in `w`, the tooltips of what lies outside it wait: the menu is what the
// user is looking at. Its own rows keep theirs.
bool menus_hold_tooltips(gui::Window& w, gui::App& cx);

// Builds the menu a context menu or dropdown opens, when the caller makes the menu itself.
using MenuFactory = std::function<gui::Entity<PopupMenu>(gui::Window&, gui::App&)>;
std::optional<gui::Entity<PopupMenu>> open_menu_of(const gui::SharedString& id, gui::App& cx);
// Where `menu` was opened (window coordinates), while it is open under some id.
std::optional<gui::Point<gui::Pixels>> open_menu_position(gui::EntityId menu, gui::App& cx);
// The menu opened under `id` at its position, for an owner that draws it itself; an empty element
// while none is open.
gui::AnyElement open_menu_layer(gui::App& cx, const gui::SharedString& id);

// Wraps `child` as element "context-menu-{id}": a right click runs `build` and opens its items
// at the pointer (no items: no menu, and the click goes on to an enclosing context menu).
gui::AnyElement context_menu(gui::App& cx, gui::SharedString id, gui::AnyElement child,
                             std::function<std::vector<MenuItem>(gui::Window&, gui::App&)> build, MenuOptions options = {});
gui::AnyElement context_menu(gui::App& cx, gui::SharedString id, gui::AnyElement child, MenuFactory make);

// Makes `trigger` the dropdown element `id`: a click opens `build`'s items under it as menu
// "dropdown-menu:{id}" (the builder runs on every open; the menu is at least as wide as the
// trigger), and a click while it is open closes it.
gui::AnyElement dropdown_menu(gui::App& cx, gui::SharedString id, gui::Div trigger,
                              std::function<std::vector<MenuItem>(gui::Window&, gui::App&)> build, MenuOptions options = {});
// With a menu the caller makes (its widths are the caller's).
gui::AnyElement dropdown_menu(gui::App& cx, gui::SharedString id, gui::Div trigger, MenuFactory make);

// A dropdown: a trigger showing the chosen option's label; a click opens the options under it
// (as `dropdown_menu`, at least as wide as the trigger).
struct DropdownOption {
  gui::SharedString value, label;
};
gui::AnyElement dropdown(gui::App& cx, gui::SharedString id, std::vector<DropdownOption> options,
                         std::optional<gui::SharedString> selected, gui::SharedString placeholder,
                         std::function<void(const gui::SharedString&, gui::Window&, gui::App&)> on_select);

}  // namespace kit
