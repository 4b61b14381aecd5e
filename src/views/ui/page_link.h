#pragma once
// Page links: the title of a page, the per-window page opener that the application root
// registers, the link behaviour of an element that stands for a page, and the drag ghost.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/window.h"
#include "state/saved_page.h"

namespace page_link {

// "Home", "plan.md", "Pull & merge requests", "#42", ...; `studio` renames four of them.
std::string title(const state::SavedPage& page, bool studio = false);

// Opens a page in the window's application root (in a new app tab).
using Opener = std::function<void(state::SavedPage, gui::Window&, gui::App&)>;
using SharedOpener = std::shared_ptr<const Opener>;

// Registers the window's opener (the root passes one that holds only a weak handle to itself);
// returns the one it replaces.
SharedOpener register_window(gui::WindowId window, Opener opener);
SharedOpener opener_for_window(const gui::Window& window);
// Opens a copy of the page through the window's opener; nothing when the window has none.
void open(const state::SavedPage& page, gui::Window& w, gui::App& cx);

// A shared callable that opens its page, any number of times.
using Action = std::shared_ptr<const std::function<void(gui::Window&, gui::App&)>>;
Action action(state::SavedPage page);

// What a click on a link does when it has one.
using ClickAction = std::shared_ptr<const std::function<void(gui::Window&, gui::App&)>>;

// Gives `element` (which has an id) the link behaviour: a plain click runs `click`; with a target,
// Ctrl-click and middle click open it, a right click offers "Open in new tab", and the label is
// the tooltip. Without target or action the element is returned as it is.
// `id` names the right-click menu host ("context-menu-{id}").
gui::AnyElement host(gui::App& cx, gui::SharedString id, gui::Div element, std::optional<state::SavedPage> target, gui::SharedString label,
                     ClickAction click);

// The drag payload of a page link, and the small label that follows the pointer.
struct PageDrag {
  state::SavedPage page;
  std::optional<std::string> label;
};
struct PageGhost {
  gui::SharedString label;
  static PageGhost from_drag(const PageDrag& drag, bool studio = false);
  gui::AnyElement render(gui::Window& w, gui::Context<PageGhost>& cx);
};

}  // namespace page_link
