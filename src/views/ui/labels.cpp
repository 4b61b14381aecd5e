/*
 * Turns a flat list of labels into menu entries: labels outside groups first, then each group
 * under a heading with its members, and last the entry that creates a label. Order within each
 * part follows the input, and a group without members still gets its separator and heading.
 */
#include "views/ui/labels.h"

#include <memory>

namespace labels {

std::vector<menu::MenuEntry> menu_items(const std::vector<LabelEntry>& entries,
                                        std::function<void(const std::string& name, gui::Window&, gui::App&)> on_select,
                                        std::function<void(gui::Window&, gui::App&)> on_create) {
  // One shared handler serves all label entries, so its captured state is not copied per label.
  auto select = std::make_shared<decltype(on_select)>(std::move(on_select));
  auto label_entry = [&](const std::string& name) {
    return menu::MenuEntry::item(gui::SharedString(name)).click([select, name](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
      if (*select) (*select)(name, w, cx);
    });
  };
  std::vector<menu::MenuEntry> out;
  for (const LabelEntry& e : entries)
    if (!e.group && !e.parent) out.push_back(label_entry(e.name));
  for (const LabelEntry& g : entries) {
    if (!g.group) continue;
    out.push_back(menu::MenuEntry::sep());
    menu::MenuEntry heading = menu::MenuEntry::item(gui::SharedString(g.name));
    heading.header = true;
    out.push_back(std::move(heading));
    // Members are matched by the group's name, so a label whose parent names no listed group
    // appears nowhere in the menu.
    for (const LabelEntry& e : entries)
      if (!e.group && e.parent && *e.parent == g.name) out.push_back(label_entry(e.name));
  }
  out.push_back(menu::MenuEntry::sep());
  out.push_back(menu::MenuEntry::item("New label…")
                    .with_icon(menu::icon::Named{"plus"})
                    .click([create = std::move(on_create)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                      if (create) create(w, cx);
                    }));
  return out;
}

}  // namespace labels
