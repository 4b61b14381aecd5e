#pragma once
// One pane's box in the sidebar's layout preview: placed where the pane sits in its tab (the
// preview is 200 by 120 px at 100 %), naming the pane and marking what runs in it.
#include <optional>
#include <string>

#include "api/records/pane.h"
#include "gui/element.h"
#include "theme/palette.h"
#include "views/ui/status.h"

namespace sidebar {

struct PanePreview {
  std::string label;
  std::optional<std::string> file;  // the file's name
  std::optional<std::string> tool;  // the agent tool's id
  float x = 0, y = 0, width = 1, height = 1;  // fractions of the tab's width and height
  bool accented = false;   // the accent border
  bool attention = false;  // the needs-you border and tint
  std::optional<ui::StatusDotKind> state;  // the badge on the tool's logo
};

// The tool's logo (badged with the agent's state), else the file's icon, else a terminal.
gui::Div layout_preview_cell(const theme::ThemePalette& palette, const PanePreview& pane);

}  // namespace sidebar
