/*
 * Gives a tree row its middle press, its context menu and its page drag, all derived from one
 * RowTarget. Three small converters turn the target into an event, a menu request or a saved page,
 * and an empty target yields none of them. The row is passed by value through the attaching
 * functions, so a caller must go on with the returned one. with_row_menu comes last, as it seals
 * the row into an element.
 */
#include "views/sidebar/tree_menus.h"

#include "views/ui/page_link.h"

namespace sidebar {

std::optional<SidebarEvent> new_tab_event(const RowTarget& target) {
  if (const auto* page = std::get_if<SidebarTarget>(&target)) return SidebarEvent(OpenTargetAgain{*page});
  if (const auto* place = std::get_if<SpacePlace>(&target)) {
    return SidebarEvent(OpenSpaceAgain{place->space_id, place->tab_id, place->pane_id});
  }
  return std::nullopt;
}

std::optional<OpenRequest> open_request_of(const RowTarget& target) {
  if (const auto* page = std::get_if<SidebarTarget>(&target)) return OpenRequest(*page);
  if (const auto* place = std::get_if<SpacePlace>(&target))
    return OpenRequest(SpaceRequest{place->name, place->space_id, std::nullopt, place->tab_id, place->pane_id});
  return std::nullopt;
}

// from_page may itself give none, so a caller has to check the result even for a page target.
std::optional<state::SavedPage> page_of(const RowTarget& target) {
  if (const auto* page = std::get_if<SidebarTarget>(&target)) return state::SavedPage::from_page(*page);
  if (const auto* place = std::get_if<SpacePlace>(&target)) {
    return state::SavedPage(state::saved::Space{place->space_id, place->tab_id, place->pane_id});
  }
  return std::nullopt;
}

gui::Div attach_page_drag(bool tree_drag, gui::Div row, const RowTarget& target, std::string label) {
  if (tree_drag) return row;
  auto page = page_of(target);
  if (!page) return row;
  std::optional<std::string> shown;
  // An empty label is passed on as none, leaving the ghost without a row name instead of with a
  // blank one.
  if (!label.empty()) shown = std::move(label);
  row.on_drag<page_link::PageDrag>(page_link::PageDrag{std::move(*page), std::move(shown)},
                                   [](const page_link::PageDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
                                     // The ghost entity is made in this callback, from the drag's
                                     // own data, so building a row creates no entity.
                                     return gui::AnyView(app.new_entity<page_link::PageGhost>(
                                         [&](auto&) { return page_link::PageGhost::from_drag(d); }));
                                   });
  return row;
}

gui::Div add_middle_click(gui::Div row, const RowTarget& target, gui::Context<Sidebar>& cx) {
  auto event = new_tab_event(target);
  if (!event) return row;
  // The press stops here: a row inside another row (the overview button in a space row) opens
  // its own item alone, and neither the enclosing row nor the workbench sees the press.
  row.on_mouse_down(gui::MouseButton::Middle, [weak = cx.weak_entity(), event = std::move(*event)](const gui::MouseDownEvent&,
                                                                                                  gui::Window& w, gui::App& app) {
    w.stop_propagation();
    // The handler owns its event and holds the sidebar weakly, so it neither depends on the target
    // outliving the call nor keeps the sidebar alive.
    weak.update(app, [&](Sidebar&, gui::Context<Sidebar>& c) { c.emit(event); });
  });
  return row;
}

gui::AnyElement with_row_menu(gui::Div row, const std::string& id, const RowTarget& target, RowEntries entries,
                              gui::Context<Sidebar>& cx) {
  std::optional<OpenRequest> request = open_request_of(target);
  // The menu's wrapper does not stretch what it holds: the row spans it.
  row.w_full();
  // The middle press has to go on before the wrapping: the next line moves the row into an
  // AnyElement, after which it is no longer a Div to add handlers to.
  row = add_middle_click(std::move(row), target, cx);
  return context_menu_host(cx.app(), id, gui::AnyElement(std::move(row)), cx.weak_entity(), std::move(entries), std::move(request));
}

}  // namespace sidebar
