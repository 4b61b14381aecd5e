/*
 * Makes the tooltips of the sidebar's tab rows and asks the hub for new panes. Each tooltip
 * function returns a builder that owns its text or preview and decides only when it is called
 * whether to give a card or the hidden tooltip. A text card is drawn by TextHint, which takes its
 * divider and detail from hint_detail.
 */
#include "views/sidebar/tabs.h"

#include "kit/theme.h"

#include "views/sidebar/tree_parts.h"
#include "views/ui/common.h"
#include "views/ui/rows.h"
#include "views/ui/tooltips.h"

namespace sidebar {

using gui::px;
using ui::zpx;

gui::AnyElement TextHint::render(gui::Window&, gui::Context<TextHint>& cx) {
  const auto& p = ui::pal();
  auto card = gui::div().id("text-hint").flex().flex_col().gap(zpx(6)).p(zpx(8)).border_1().border_color(p.menu_line).bg(p.menu)
                  .text_size(zpx(12)).text_color(p.fg).font_family(kit::theme(cx.app()).font_family)
                  .child(gui::div().id("text-hint.title").max_w(zpx(360)).child(title));
  if (!detail.empty()) {
    for (auto& e : hint_detail(detail)) card.child(std::move(e));
  }
  return card;
}

std::vector<gui::AnyElement> hint_detail(const std::string& text) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  out.emplace_back(gui::div().id("text-hint.divider").flex_none().h(px(1)).mx(zpx(-8)).bg(p.menu_line));
  out.emplace_back(gui::div().id("text-hint.detail").max_w(zpx(360)).text_color(p.fg_muted).child(text));
  return out;
}

TooltipBuilder hint_tooltip(std::string title, std::string detail) {
  // The strings are moved into the closure because the builder runs after this function has
  // returned.
  return [title = std::move(title), detail = std::move(detail)](gui::Window& w, gui::App& cx) {
    // Over the rows a drag passes, a tooltip would hide the drop places: none while dragging.
    if (ui::menu_open() || ui::glyph_hovered() || w.has_active_drag()) return ui::hidden_tooltip(cx);
    // Passes copies, so the builder keeps its text and can be called again for the next hover.
    return tabs::text_hint(cx, title, detail);
  };
}

TooltipBuilder tab_text_tooltip(const api::TabSummary& tab, const std::string& space_path) {
  // The empty detail leaves the card with its title alone, without a divider.
  return hint_tooltip(single_tab_tooltip(tab, space_path), std::string());
}

TooltipBuilder layout_preview_tooltip(LayoutPreview preview) {
  return [preview = std::move(preview)](gui::Window& w, gui::App& cx) {
    // Unlike the text hint, this card does not give way to a hovered agent glyph.
    if (ui::menu_open() || w.has_active_drag()) return ui::hidden_tooltip(cx);
    // The view gets a copy of the preview, and the closure keeps its own for later calls.
    return gui::AnyView(cx.new_entity<LayoutPreviewView>([&](auto&) { return LayoutPreviewView{preview}; }));
  };
}

namespace tabs {

gui::AnyView text_hint(gui::App& cx, std::string title, std::string detail) {
  return gui::AnyView(cx.new_entity<TextHint>([&](auto&) { return TextHint{std::move(title), std::move(detail)}; }));
}

api::Result<api::TabSummary> open_pane(const api::ApiClient& client, const std::string& tab, const std::string& pane,
                                       api::SplitDirection direction) {
  // The direction is sent as a flag that is true for Down; any other direction gives false. The
  // new pane is always a shell.
  return client.post_tab_panes(tab, pane, direction == api::SplitDirection::Down, api::NewTabKind::Shell);
}

}  // namespace tabs

}  // namespace sidebar
