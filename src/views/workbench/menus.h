#pragma once
// The workbench's menus: a tab's context menu (also used by the sidebar and the canvas), a pane
// header's split menu, the New menu of the tab bar, and the automatic name of a tab.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/tab.h"
#include "kit/menu.h"

namespace views::workbench {

class Workbench;

using MenuAction = std::function<void(gui::Window&, gui::App&)>;
// An entry that throws something away (a close): its label in the theme's danger colour. It is
// drawn like an ordinary entry otherwise, its label under "menu-item-{id}.label".
kit::MenuItem destructive_item(std::string id, std::string label, std::string icon, MenuAction act);
// A "Copy" entry writing `text` to the clipboard; with the `menu_id` of its open menu its label
// turns to "Copied" and the menu closes a moment later.
kit::MenuItem copy_item(std::string id, std::string label, std::string text, std::string menu_id);
struct TabMenuActions {
  MenuAction keep;
  MenuAction rename;
  MenuAction close;
  // Absent when there is no pane to split.
  std::function<void(api::SplitDirection, gui::Window&, gui::App&)> split;
  // The id the menu opens under: its "Copy ID" then shows "Copied" before the menu closes.
  // Empty: the menu closes at once.
  std::string menu;
};
// `long_labels` names the tab in each entry ("Close tab"); the strip uses the short ones.
std::vector<kit::MenuItem> tab_context_menu(const api::TabSummary& tab, bool long_labels, TabMenuActions actions);

enum class AutoNameSource { Agent, File, Number };
struct AutoTabName {
  std::string text;
  AutoNameSource source = AutoNameSource::Number;
  bool operator==(const AutoTabName&) const = default;
};
AutoTabName automatic_tab_name(const api::TabSummary& tab);
// The rename-tab dialog's description: what an empty name falls back to.
std::string rename_tab_description(const api::TabSummary& tab);

std::vector<kit::MenuItem> split_menu_entries(const Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane,
                                              gui::WeakEntity<Workbench> self);
std::vector<kit::MenuItem> new_menu_entries(const Workbench& me, gui::WeakEntity<Workbench> self);

}  // namespace views::workbench
