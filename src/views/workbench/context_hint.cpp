/*
 * Draws one usage meter row: a head line of label, percentage and optional caption above a thin
 * bar. The percentage and the bar's fill ask the same colour function, so both change at the same
 * thresholds and differ only in the colour they fall back to.
 */
#include "views/workbench/context_hint.h"

#include <cmath>

#include "state/workbench/agent_usage.h"
#include "theme/palette.h"
#include "views/ui/common.h"

namespace context_hint {

// The higher limit is tested first: 92 stops at danger, 80 fails that and takes the second. NaN
// fails both comparisons.
gui::Hsla warning_color(double percent, const theme::ThemePalette& pal, gui::Hsla below) {
  if (percent >= 90) return pal.danger;
  if (percent >= 75) return pal.in_progress;  // the working status colour
  return below;
}

// NaN is caught before the clamp because std::max(NaN, 0.0) returns NaN. Otherwise 40 gives a fill
// of 0.4 and -5 gives 0.
gui::AnyElement usage_row(const UsageEntry& entry, const theme::ThemePalette& pal, gui::Hsla bar) {
  using ui::zpx;
  const std::string id = "usage-row." + entry.label;
  auto head = gui::div().flex().items_baseline().gap(zpx(6));
  head.child(gui::div().w(zpx(52)).flex_none().text_color(pal.fg_subtle).child(entry.label));
  head.child(gui::div()
                 .id(id + ".percent")
                 .flex_none()
                 .font_weight(gui::FontWeight::Medium)
                 .text_color(warning_color(entry.percent, pal, pal.fg))
                 .child(std::to_string(agent_usage::rounded_percent(entry.percent)) + "%"));
  if (entry.caption) head.child(gui::div().text_size(zpx(11)).text_color(pal.fg_faint).child(*entry.caption));
  // Not held: a share above 100 fills the bar and the bar cuts the rest.
  const float share = std::isnan(entry.percent) ? 0.0f : static_cast<float>(std::max(entry.percent, 0.0) / 100.0);
  auto track = gui::div().id(id + ".bar").h(zpx(4)).w_full().rounded(gui::px(9999)).bg(pal.line).overflow_hidden().child(
      gui::div().id(id + ".fill").h_full().w(gui::relative(share)).rounded(gui::px(9999)).bg(warning_color(entry.percent, pal, bar)));
  return gui::AnyElement(gui::div().id(id).flex().flex_col().gap(zpx(3)).child(std::move(head)).child(std::move(track)));
}

}  // namespace context_hint
