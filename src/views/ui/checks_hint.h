#pragma once
// The checks hint: the tooltip card that lists a pull request's checks, worst first.
#include <functional>
#include <vector>

#include "api/records/checks.h"
#include "gui/window.h"
#include "theme/palette.h"

namespace pull_checks {

// The colour a check state is drawn in: done, danger (failed and cancelled), warning, subtle, faint.
gui::Hsla state_color(api::CheckRunState state, const theme::ThemePalette& p);

// One row of the hint: the state icon, "{description} / {name}" (or the name) cut with an
// ellipsis, and the state word.
gui::Div hint_row(const api::PullRequestCheck& check, const theme::ThemePalette& p);

// At most this many checks get a row; the rest are counted in "and {} more".
inline constexpr std::size_t kHintRows = 24;

// Keeps its own copy of the checks; draws nothing while a popup menu is open.
struct ChecksHint {
  std::vector<api::PullRequestCheck> checks;

  static gui::AnyView make(gui::App& cx, std::vector<api::PullRequestCheck> checks);
  gui::AnyElement render(gui::Window&, gui::Context<ChecksHint>&);
};

}  // namespace pull_checks
