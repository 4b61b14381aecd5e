/*
 * Adapts the shared tab row, icon and tool logo drawing to the workbench; icon and logo sizes are
 * given at 100 % and zoomed here.
 */
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"
#include "views/workbench/view.h"

namespace views::workbench {

gui::AnyElement TabGhost::render(gui::Window&, gui::Context<TabGhost>&) { return ui::tab_ghost_row(label).id("tab-ghost"); }

// The label moves into a new entity, which the returned view draws from.
gui::AnyView tab_ghost(gui::App& cx, gui::SharedString label) {
  return gui::AnyView(cx.new_entity<TabGhost>([&](gui::Context<TabGhost>&) { return TabGhost{std::move(label)}; }));
}

gui::AnyElement icon(const gui::App&, const char* name, float size, gui::Hsla colour) {
  return ui::icon(name, colour, zoomed(size).value);
}

gui::AnyElement tool_logo(const std::string& tool, float size) { return ui::tool_logo(tool, zoomed(size).value); }

}  // namespace views::workbench
