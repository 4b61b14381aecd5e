#pragma once
// The workbench view's builders: the frame, the tab strip, the pane grid with its drop zones and
// the pane headers. Each reads the workbench and installs listeners that call its methods.
#include <optional>
#include <string>

#include "api/records/tab.h"
#include "gui/app.h"
#include "gui/window.h"
#include "theme/palette.h"

namespace views::workbench {

class Workbench;

// The drag value of a tab chip.
struct TabDrag {
  std::string tab;
  std::string space;
  std::optional<std::string> focused_pane;  // only when the dragged tab is the active one
  gui::SharedString label;
};

// The drag value of a pane, started from its header row.
struct PaneDrag {
  std::string tab;
  std::string pane;
  gui::SharedString label;
};

// The preview under the pointer while a tab or a pane is dragged.
struct TabGhost {
  gui::SharedString label;
  gui::AnyElement render(gui::Window& w, gui::Context<TabGhost>& cx);
};
gui::AnyView tab_ghost(gui::App& cx, gui::SharedString label);

// A size at 100 % zoom, scaled by the interface zoom.
inline gui::Pixels zoomed(float v) { return gui::px(v * static_cast<float>(theme::zoom_percent()) / 100.0f); }
// The shared icon and tool logo at a size given at 100 % zoom.
gui::AnyElement icon(const gui::App& cx, const char* name, float size, gui::Hsla colour);
gui::AnyElement tool_logo(const std::string& tool, float size);

gui::AnyElement tab_bar(Workbench& me, gui::Window& w, gui::Context<Workbench>& cx);
gui::AnyElement tab_element(Workbench& me, const api::TabSummary& tab, std::size_t index, gui::Window& w,
                            gui::Context<Workbench>& cx);
gui::AnyElement pane_grid(Workbench& me, const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx);
// The header row of a pane in a tab of two or more panes.
gui::AnyElement pane_header(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, bool hovered,
                            gui::Context<Workbench>& cx);
// The right-click menu of a pane ("context-menu-pane.{id}"): the split menu.
std::string pane_menu_id(const std::string& pane);
void open_pane_menu(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Point<gui::Pixels> at,
                    gui::Window& w, gui::Context<Workbench>& cx);
// The header's right-hand controls; alone in the corner of a one-pane tab (`full` false).
gui::AnyElement pane_controls(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, bool hovered,
                              bool full, const std::string& group, gui::Context<Workbench>& cx);
// The id of a tab chip's right-click menu ("context-menu-tab.{id}").
std::string tab_menu_id(const std::string& tab);
// The labels of a chip's tooltip, one per pane.
std::vector<std::string> pane_labels(const std::vector<api::PaneSummary>& panes, const Workbench& me);

// Opens the rename dialog of a pane or of a tab.
void rename_pane(const Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w,
                 gui::App& cx);
void rename_tab(const Workbench& me, const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx);

}  // namespace views::workbench
