/*
 * Turns each string into a row element, in order, for a settings card to hold.
 */
#include "views/settings/lines.h"

#include "views/ui/common.h"

namespace settings {

// The last row gets no divider, so a single line has none, and an empty list gives an empty
// result.
std::vector<gui::AnyElement> line_rows(const std::vector<std::string>& lines) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto row = gui::div().flex().items_center().min_h(ui::zpx(40)).py(gui::rems(0.75f)).text_size(ui::zpx(12))
                   .text_color(p.fg_subtle).child(gui::SharedString(lines[i]));
    // The divider stays 1 px at every zoom.
    if (i + 1 < lines.size()) row.border_b(gui::px(1)).border_color(ui::with_alpha(p.line, 0.6f));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace settings
