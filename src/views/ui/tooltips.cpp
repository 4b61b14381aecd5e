/*
 * Builds tooltip, hover card and drag ghost elements, and makes text tooltips and place hints give
 * way to an open menu. `menu_open` is the shared test, but the two ask it at different times. A
 * text tooltip asks when its view is built and swaps in an empty view; a place hint asks in
 * `render`, so one already showing goes blank when drawn again under a menu.
 */
#include "views/ui/tooltips.h"

#include "kit/controls.h"
#include "views/menu/menu.h"
#include "views/ui/common.h"

namespace ui {

using gui::px;

namespace {
// Held per thread, so a query installed on one thread does not change the answer on another.
thread_local std::function<bool()> g_menu_open;
}

// Installing an empty function brings back the menu module's count, because `menu_open` tests the
// function before calling it.
void set_menu_open_query(std::function<bool()> query) { g_menu_open = std::move(query); }
// Without an installed query the menu module's own count decides.
bool menu_open() { return g_menu_open ? g_menu_open() : menu::open_menu_count() > 0; }

gui::AnyView hidden_tooltip(gui::App& cx) {
  return gui::AnyView(cx.new_entity<HiddenTooltip>([](auto&) { return HiddenTooltip{}; }));
}

gui::Div tooltip_content(gui::SharedString text, gui::SharedString detail, std::optional<gui::SharedString> title) {
  const auto& p = pal();
  auto col = gui::div().flex().flex_col().max_w(zpx(320)).text_size(zpx(12)).line_height(zpx(18));
  if (title) col.child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(*title));
  col.child(gui::div().text_color(p.fg).child(std::move(text)));
  // An empty detail adds no row, so the tooltip does not grow by a blank line.
  if (!detail.empty()) col.child(gui::div().text_color(p.fg_muted).child(std::move(detail)));
  return col;
}

std::function<gui::AnyView(gui::Window&, gui::App&)> text_tooltip(gui::SharedString text, gui::SharedString detail,
                                                                   std::optional<gui::SharedString> title) {
  auto framed = kit::tooltip_with([text, detail, title](gui::Window&, gui::App&) {
    return gui::AnyElement(tooltip_content(text, detail, title));
  });
  // The menu test belongs in this inner function: asked in `text_tooltip` itself, it would freeze
  // the answer at the time the tooltip was attached.
  return [framed](gui::Window& w, gui::App& cx) {
    if (menu_open()) return hidden_tooltip(cx);
    return framed(w, cx);
  };
}

gui::Div hint_box() {
  const auto& p = pal();
  return gui::div().max_w(zpx(520)).rounded(zpx(8)).border_1().border_color(p.menu_line).bg(p.menu).py(zpx(5))
      .px_(gui::rems(0.5f)).text_size(zpx(12)).shadow(large_shadow());
}

gui::AnyElement PlaceHint::render(gui::Window&, gui::Context<PlaceHint>&) {
  if (menu_open()) return gui::div();
  const auto& p = pal();
  return hint_box().id("place-hint").flex().flex_col()
      .child(gui::div().text_color(p.fg).child(title))
      .child(gui::div().text_color(p.fg_subtle).child(detail));
}

std::function<gui::AnyView(gui::Window&, gui::App&)> place_hint(gui::SharedString title, gui::SharedString detail) {
  return [title, detail](gui::Window&, gui::App& cx) {
    return gui::AnyView(cx.new_entity<PlaceHint>([&](auto&) { return PlaceHint{title, detail}; }));
  };
}

std::vector<gui::BoxShadow> large_shadow() {
  // Both layers are black at 10 % opacity, shifted 10 px and 4 px down.
  gui::Hsla shadow{0, 0, 0, 0.1f};
  return {{shadow, {px(0), px(10)}, px(15), px(-3)}, {shadow, {px(0), px(4)}, px(6), px(-4)}};
}

gui::Div tab_ghost_row(gui::SharedString title) {
  const auto& p = pal();
  return gui::div().flex().flex_row().h(zpx(28)).px_(zpx(10)).items_center().rounded(zpx(6)).border_1().border_color(p.menu_line)
      .bg(p.menu).shadow(large_shadow()).text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
      .whitespace_nowrap().child(std::move(title));
}

gui::AnyElement TabGhost::render(gui::Window&, gui::Context<TabGhost>&) { return tab_ghost_row(title); }

}  // namespace ui
