#include "assets/assets.h"
#include "kit/icons.h"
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

gui::AnyElement icon(const gui::App& cx, const char* name, float size, gui::Hsla colour) {
  auto path = kit::icon_path(cx, gui::SharedString(std::string(name)));
  gui::SharedString p = path ? *path : gui::SharedString(std::string("icons/") + name + ".svg");
  return gui::svg(std::move(p)).size(zoomed(size)).flex_none().text_color(colour);
}

gui::AnyElement tool_logo(const std::string& tool, float size, gui::Hsla colour) {
  const std::string logo = "logos/" + tool + ".svg";
  gui::SharedString path(assets::find(logo) ? logo : std::string("icons/bot.svg"));
  return gui::svg(std::move(path)).size(zoomed(size)).flex_none().text_color(colour);
}

}  // namespace views::workbench
