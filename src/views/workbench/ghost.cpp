#include "views/ui/icons.h"
#include "views/workbench/view.h"

namespace views::workbench {

gui::AnyElement TabGhost::render(gui::Window&, gui::Context<TabGhost>&) {
  const auto& pal = theme::palette();
  return gui::div()
      .id("tab-ghost")
      .flex()
      .items_center()
      .h(zoomed(28))
      .px_(zoomed(10))
      .rounded(zoomed(6))
      .bg(pal.control_active)
      .border(gui::px(1))
      .border_color(pal.accent)
      .text_size(zoomed(12))
      .text_color(pal.fg)
      .whitespace_nowrap()
      .opacity(0.9f)
      .child(label);
}

gui::AnyView tab_ghost(gui::App& cx, gui::SharedString label) {
  return gui::AnyView(cx.new_entity<TabGhost>([&](gui::Context<TabGhost>&) { return TabGhost{std::move(label)}; }));
}

gui::AnyElement icon(const gui::App&, const char* name, float size, gui::Hsla colour) {
  return ui::icon(name, colour, zoomed(size).value);
}

gui::AnyElement tool_logo(const std::string& tool, float size) { return ui::tool_logo(tool, zoomed(size).value); }

}  // namespace views::workbench
