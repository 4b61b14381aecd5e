/*
 * Draws what stands in for content: filled blocks and bars while a page loads, and a centred panel
 * when it has nothing to show. The loading shapes build on skeleton_block, which takes its colour
 * from inset_fill; both empty-state functions forward to panel.
 */
#include "views/ui/placeholders.h"

#include <cmath>

#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace ui {

using gui::px;
using gui::rems;

gui::Hsla inset_fill(gui::Hsla surface) {
  // A theme whose controls are as pale as the surface (the light theme's white on near-white)
  // would make these blocks vanish, so there they take the pressed-control tone.
  const auto& p = pal();
  // A ratio of 1.03 against the surface gives control_active; from 1.075 up the fill stays
  // control.
  return gui::contrast_ratio(p.control, surface) >= 1.075f ? p.control : p.control_active;
}

gui::Hsla inset_fill() { return inset_fill(pal().panel); }

gui::Div skeleton_block(gui::Length width, float height) {
  return gui::div().w(width).h(zpx(height)).flex_none().flex_basis(gui::auto_length()).rounded(zpx(4)).bg(inset_fill());
}

gui::Div placeholder_block(float width, float height) { return skeleton_block(zpx(width), height); }

// Zoom is divided out because skeleton_block multiplies it back in. The rounding comes before
// that: a font size of 26 at zoom 2 gives 13 * 0.75 = 9.75, so 10, which is drawn 20 px high.
float placeholder_bar_height(float font_size) { return std::round(font_size / zoom() * 0.75f); }

// The transparent no-break space gives the box the height of a real text line; the bar lies over
// it in an absolute layer and so adds no height. The later bg(color) replaces the fill that
// skeleton_block set.
gui::AnyElement placeholder_line(gui::Length width, float font_size, gui::Hsla color) {
  return gui::div().relative_().flex_none().flex_basis(gui::auto_length()).w(width).text_size(px(font_size))
      .text_color(gui::Hsla{0, 0, 0, 0})
      .child(gui::SharedString("\u00a0"))
      .child(gui::div().absolute().inset(px(0)).flex().items_center()
                 .child(skeleton_block(gui::relative(1), placeholder_bar_height(font_size)).bg(color)));
}

// The sizes come in the other order here, and both are final pixels: width is not zoomed, unlike
// in placeholder_block.
gui::AnyElement placeholder_line(float font_size, float width, gui::Hsla color) {
  return placeholder_line(px(width), font_size, color);
}

namespace {

gui::Div panel(std::string_view icon_name, gui::SharedString title, std::span<const std::string_view> lines,
               std::vector<gui::AnyElement> actions) {
  const auto& p = pal();
  float z = zoom();
  auto ring = gui::div().relative_().size(px(80 * z)).flex().items_center().justify_center()
                  .child(icon("empty-ring", p.line, 80 * z).absolute().top(px(0)).left(px(0)))
                  .child(icon(icon_name, p.fg_faint, 32 * z));
  auto text_lines = gui::div().mt(rems(0.5f)).flex().flex_col().gap(rems(0.5f)).text_size(px(13 * z)).line_height(px(20 * z))
                        .text_color(p.fg_subtle);
  // Copies the text, so the panel does not depend on the caller's views.
  for (std::string_view l : lines) text_lines.child(gui::SharedString(std::string(l)));
  auto column = gui::div().w(px(340 * z)).max_w(gui::relative(1)).flex().flex_col().items_start()
                    .child(std::move(ring))
                    .child(gui::div().mt(rems(1.25f)).text_size(px(15 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                               .child(std::move(title)))
                    .child(std::move(text_lines));
  // Without actions the row is left out, its top margin included.
  if (!actions.empty())
    column.child(gui::div().mt(rems(1.25f)).flex().flex_wrap().items_center().gap(rems(0.5f)).children(std::move(actions)));
  return gui::div().size_full().flex().items_center().justify_center().p(rems(1.5f)).child(std::move(column));
}

}  // namespace

gui::Div empty_state(std::string_view icon, gui::SharedString title, std::span<const std::string_view> lines,
                     std::vector<gui::AnyElement> actions) {
  return panel(icon, std::move(title), lines, std::move(actions));
}

gui::Div empty_state_with_actions(std::string_view icon, std::string title, std::span<const std::string_view> lines,
                                  std::vector<gui::AnyElement> actions) {
  return panel(icon, gui::SharedString(std::move(title)), lines, std::move(actions));
}

}  // namespace ui
