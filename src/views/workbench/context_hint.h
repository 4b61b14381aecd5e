#pragma once
// The meter rows of the hint a pane's usage footer shows: a label, the percentage in a colour that
// warns as it rises, an optional caption, and a thin bar filled to the percentage. Sizes follow
// the interface zoom.
#include <optional>
#include <string>

#include "gui/element.h"
#include "gui/color.h"

namespace theme {
struct ThemePalette;
}

namespace context_hint {

struct UsageEntry {
  std::string label;
  double percent = 0;  // the used share, 0 to 100
  std::optional<std::string> caption;
};

// The colour of a share: danger from 90 %, the working colour from 75 %, else `below` (a share
// that is not a number gets `below`).
gui::Hsla warning_color(double percent, const theme::ThemePalette& palette, gui::Hsla below);
// The row of one entry ("usage-row.{label}", its ".percent", ".bar" and ".fill"); `bar`
// fills the bar below the warning levels.
gui::AnyElement usage_row(const UsageEntry& entry, const theme::ThemePalette& palette, gui::Hsla bar);

}  // namespace context_hint
