/*
 * Builds the file view's small elements from their arguments, the current palette and the zoom,
 * and keeps no state. Both row builders share the gutter and the text run conversion and differ in
 * how they lay the text out: one keeps a line at a fixed height, the other lets it grow.
 */
#include "views/file_view/blocks.h"

#include "kit/controls.h"
#include "state/file_view/diff_folding.h"
#include "state/file_view/model.h"
#include "theme/palette.h"
#include "views/file_view/code_view.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"

namespace file_view {

using ui::zpx;

gui::Div path_chip(gui::SharedString id, const std::string& full_path, const std::string& display_path, bool copied) {
  const auto& pal = theme::palette();
  // Copied out before `id` is moved into the chip below.
  const std::string name_id = std::string(id.str()) + "-name";
  auto chip = gui::div();
  chip.id(std::move(id))
      .flex()
      .items_center()
      .h(zpx(24))
      .rounded(zpx(12))
      .bg(pal.control)
      .px_(zpx(10))
      .gap(zpx(6))
      .text_size(zpx(12))
      .text_color(pal.fg_subtle)
      .max_w(gui::relative(1))
      .min_w(gui::px(0))
      .overflow_hidden()
      .cursor_pointer();
  if (copied)
    chip.child(ui::icon("check", pal.done, 14 * ui::zoom()).flex_none());
  else
    chip.child(ui::file_icon(full_path, 14 * ui::zoom()).flex_none());
  auto [folder, name] = code_view::split_path(display_path);
  auto text = gui::div().flex().min_w(gui::px(0)).overflow_hidden().whitespace_nowrap();
  // In a narrow pane the folder part gives way first; then the name ends in an ellipsis.
  if (!folder.empty()) text.child(gui::div().flex_shrink(1000).min_w(gui::px(0)).truncate().text_color(pal.fg_faint).child(std::move(folder)));
  text.child(gui::div().id(gui::SharedString(name_id)).flex_shrink().min_w(gui::px(0)).truncate().child(std::move(name)));
  chip.child(std::move(text));
  chip.tooltip(kit::tooltip(copied ? gui::SharedString("Copied") : gui::SharedString(full_path)));
  return chip;
}

gui::AnyElement placeholder(std::string message) {
  const auto& pal = theme::palette();
  return gui::div()
      .size_full()
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(zpx(12))
      .child(ui::icon("document", pal.fg_faint, 28 * ui::zoom()))
      .child(gui::div().text_size(zpx(13)).text_color(pal.fg_faint).text_center().child(std::move(message)));
}

namespace {

gui::AnyElement line_text(const highlight::HighlightedText& line) {
  // A blank line is drawn as one space, so its row still has text in it, and no runs are computed.
  if (line.text.empty()) return gui::AnyElement(gui::div().child(" "));
  return gui::AnyElement(gui::styled_text(gui::SharedString(line.text), code_view::text_runs(line.runs, line.text.size())));
}

// `index` counts from zero, the number shown from one.
gui::AnyElement gutter(std::size_t index, const LineParams& p) {
  return gui::div()
      .flex()
      .flex_none()
      .justify_end()
      .w(gui::px(p.gutter))
      .pr(zpx(16))
      .text_color(theme::palette().fg_faint)
      .child(std::to_string(index + 1));
}

}  // namespace

gui::AnyElement preview_row(const highlight::HighlightedText& line, std::size_t index, const LineParams& p) {
  auto row = gui::div();
  row.flex().flex_none().items_center().h(gui::px(p.line_height)).whitespace_nowrap();
  if (p.numbers) row.child(gutter(index, p));
  // Without numbers there is no gutter, and 12 units of padding stand in for the space it would
  // leave. The text does not shrink, so a long line keeps its full width.
  row.child(gui::div().flex_none().pl(zpx(p.numbers ? 0 : 12)).text_color(code_view::hsla_of(p.foreground)).child(line_text(line)));
  return row;
}

// The range is half open and cut to the lines there are: 8 to 20 of 10 lines gives the rows
// numbered 9 and 10.
std::vector<gui::AnyElement> preview_rows(const std::vector<highlight::HighlightedText>& lines, std::size_t from,
                                          std::size_t to, const LineParams& p) {
  std::vector<gui::AnyElement> rows;
  to = std::min(to, lines.size());
  // `to - from` is unsigned and would wrap to a huge reserve if `from` lay past the end.
  if (from < to) rows.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) rows.push_back(preview_row(lines[i], i, p));
  return rows;
}

// Aligning to the start keeps the number beside the first visual line. The zero minimum width lets
// the text column become narrower than its content, which is what makes it wrap.
gui::AnyElement wrapped_row(const highlight::HighlightedText& line, std::size_t index, const LineParams& p) {
  auto row = gui::div();
  row.flex().items_start().w_full().min_h(gui::px(p.line_height)).whitespace_normal();
  if (p.numbers) row.child(gutter(index, p));
  row.child(gui::div().flex_1().min_w(gui::px(0)).text_color(code_view::hsla_of(p.foreground)).child(line_text(line)));
  return row;
}

}  // namespace file_view
