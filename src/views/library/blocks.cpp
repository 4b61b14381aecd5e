/*
 * Turns library data into menu entries, small elements and rows, and keeps no state of its own.
 * item_rows leaves the look of a row to the callback it is given and works out beforehand what
 * that callback needs. The loading bar and the button read the palette and the zoom when they are
 * built, so a change of either shows once they are built again.
 */
#include "views/library/blocks.h"

#include "theme/palette.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace library {

using ui::zpx;

std::vector<menu::MenuEntry> scope_entries(const std::vector<LibraryScope>& scopes, LibraryScope current,
                                           std::function<void(LibraryScope, gui::Window&, gui::App&)> choose) {
  std::vector<menu::MenuEntry> entries;
  entries.reserve(scopes.size());
  for (LibraryScope scope : scopes) {
    // The handler holds its own copies of `choose` and `scope`, because it runs after this loop
    // and its variables are gone.
    auto e = menu::MenuEntry::item(gui::SharedString(std::string(scope_label(scope)))).click([choose, scope](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
      // Calling an empty std::function throws, so without a handler the click does nothing.
      if (choose) choose(scope, w, cx);
    });
    e.checked = scope == current;
    entries.push_back(std::move(e));
  }
  return entries;
}

gui::AnyElement placeholder_bar(float width) {
  return gui::div().flex_none().w(gui::px(width)).h(zpx(10)).rounded(zpx(4)).bg(theme::palette().control);
}

gui::Div small_button(gui::SharedString id, std::string_view icon, gui::SharedString label) {
  const auto& pal = theme::palette();
  auto b = gui::div();
  b.id(std::move(id))
      .flex()
      .flex_none()
      .items_center()
      .gap(zpx(4))
      .h(zpx(24))
      .px_(zpx(6))
      .rounded(zpx(6))
      .cursor_pointer()
      .text_color(pal.fg_subtle)
      .child(ui::icon(icon, pal.fg_subtle, 12 * ui::zoom()))
      .child(std::move(label));
  return b;
}

std::vector<gui::AnyElement> item_rows(const std::vector<api::LibraryItem>& items, const Names& labels, const ItemRow& row) {
  std::vector<gui::AnyElement> rows;
  rows.reserve(items.size());
  for (const auto& item : items) {
    std::optional<std::string> agent;
    // An item without a conversation, or whose conversation has no entry in `labels`, passes an
    // empty optional on to the callback.
    if (item.conversation_id)
      if (auto it = labels.find(*item.conversation_id); it != labels.end()) agent = it->second;
    rows.push_back(row(item, agent, hover_text(item), item_id(item)));
  }
  return rows;
}

}  // namespace library
