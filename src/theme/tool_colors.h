#pragma once
// The colours of an agent's tool tags, one per tool kind in the order shell, edit, read, search,
// web, agent, other. They are the palette's chart colours, so a tag reads on dark and light
// surfaces alike and follows every theme change with the palette.
#include <array>
#include <cstddef>

#include "gui/color.h"
#include "theme/palette.h"

namespace theme {

inline constexpr std::size_t kToolColorCount = 7;

inline std::array<gui::Hsla, kToolColorCount> tool_colors(const ThemePalette& p) {
  return {p.chart_amber, p.chart_green, p.chart_blue, p.chart_purple, p.chart_teal, p.chart_pink, p.chart_grey};
}

}  // namespace theme
