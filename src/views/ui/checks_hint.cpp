/*
 * Builds the card of checks in three stages. make moves the list into a new entity, render asks
 * display_order for the order to show it in, and hint_row turns each shown check into a line
 * coloured by state_color. Render reads the palette once and passes it down, so all rows of a card
 * share the same theme.
 */
#include "views/ui/checks_hint.h"

#include <string>

#include "state/checks/pull_checks.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace pull_checks {

using api::CheckRunState;
using ui::zpx;

gui::Hsla state_color(CheckRunState state, const theme::ThemePalette& p) {
  switch (state) {
    case CheckRunState::Passed: return p.done;
    case CheckRunState::Failed:
    case CheckRunState::Cancelled: return p.danger;
    case CheckRunState::Running: return p.warning;
    case CheckRunState::Queued: return p.fg_subtle;
    case CheckRunState::Skipped: return p.fg_faint;
  }
  // Reached only by a value outside the enumerators, since the switch has no default.
  return p.fg_subtle;
}

gui::Div hint_row(const api::PullRequestCheck& check, const theme::ThemePalette& p) {
  // A description "Build" with the name "linux" gives "Build / linux".
  std::string label = check.description ? *check.description + " / " + check.name : check.name;
  // Both the row and the label may shrink below their content width, which lets the ellipsis
  // appear; the state word is flex_none and keeps its full width.
  return gui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(zpx(6))
      .min_w_0()
      .child(ui::icon(state_icon(check.state), state_color(check.state, p), zpx(12).value))
      .child(gui::div().min_w_0().truncate().flex_col().text_color(p.fg).child(std::move(label)))
      .child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(std::string(state_word(check.state)))));
}

gui::AnyView ChecksHint::make(gui::App& cx, std::vector<api::PullRequestCheck> checks) {
  // The lambda borrows the parameter and moves from it, so it has to run before make returns.
  return gui::AnyView(cx.new_entity<ChecksHint>([&](auto&) { return ChecksHint{std::move(checks)}; }));
}

gui::AnyElement ChecksHint::render(gui::Window&, gui::Context<ChecksHint>&) {
  if (ui::menu_open()) return gui::AnyElement(gui::div());
  const auto& p = ui::pal();
  auto card = gui::div()
                  .id("checks-hint")
                  .flex()
                  .flex_col()
                  .max_w(zpx(420))
                  .gap(zpx(3))
                  .rounded(zpx(8))
                  .border_1()
                  .border_color(p.menu_line)
                  .bg(p.menu)
                  .shadow(ui::large_shadow())
                  .py(zpx(6))
                  .px_(zpx(8))
                  .text_size(zpx(12));
  if (checks.empty()) return gui::AnyElement(card.text_color(p.fg_subtle).child("Checks"));
  auto order = display_order(checks);
  // The order holds indices into checks, not copies of them.
  for (std::size_t i = 0; i < order.size() && i < kHintRows; ++i) card.child(hint_row(checks[order[i]], p));
  // With 30 checks, 24 get rows and this line reads "and 6 more".
  if (order.size() > kHintRows)
    card.child(gui::div().text_color(p.fg_faint).child(gui::SharedString("and " + std::to_string(order.size() - kHintRows) + " more")));
  return gui::AnyElement(std::move(card));
}

}  // namespace pull_checks
