#pragma once
// The label menu of issues: loose labels first, then each group under its heading, then
// "New label…".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "views/menu/menu.h"

namespace labels {

struct LabelEntry {
  std::string name;
  std::optional<std::string> parent;  // the group it belongs to
  bool group = false;                 // a group heading rather than a label
};

std::vector<menu::MenuEntry> menu_items(const std::vector<LabelEntry>& entries,
                                        std::function<void(const std::string& name, gui::Window&, gui::App&)> on_select,
                                        std::function<void(gui::Window&, gui::App&)> on_create);

}  // namespace labels
