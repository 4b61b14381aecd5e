// The checks hint: its order, rows, limit and empty text, and how it gives way to open menus.
#include <string>

#include "../support/ui_fixture.h"
#include "state/checks/pull_checks.h"
#include "views/menu/menu.h"
#include "views/ui/checks_hint.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using namespace std::chrono_literals;
using api::CheckRunState;
using views_test::Fixture;

// Drives the checks hint through a test window and reads back the text, icons and colours it
// draws, after testing the sort order behind it on plain data. The two helpers at the top build
// check lists, `Hint` puts one list behind a tooltip trigger, and its `shown()` hovers that
// trigger and returns the drawn text. That text comes without spaces, so the expected strings run
// together.
api::PullRequestCheck check(std::string name, CheckRunState state, std::optional<std::string> description = std::nullopt) {
  api::PullRequestCheck c;
  c.name = std::move(name);
  c.state = state;
  c.description = std::move(description);
  return c;
}

// Names follow the position, c0, c1 and so on, because the size is read before the new element
// goes in.
std::vector<api::PullRequestCheck> checks_of(std::initializer_list<CheckRunState> states) {
  std::vector<api::PullRequestCheck> v;
  for (auto s : states) v.push_back(check("c" + std::to_string(v.size()), s));
  return v;
}

TEST(ChecksOrder, WorstFirstKeepingTheHubsOrderWithinAState) {
  using S = CheckRunState;
  // `order` holds indices into `checks`. In the second case the failed checks sit at 1 and 3, so
  // they lead in that order, then queued 2, passed 0 and skipped 4.
  struct Case {
    std::vector<api::PullRequestCheck> checks;
    std::vector<std::size_t> order;
  } cases[] = {
      {{}, {}},
      {checks_of({S::Passed, S::Failed, S::Queued, S::Failed, S::Skipped}), {1, 3, 2, 0, 4}},
      {checks_of({S::Passed, S::Failed, S::Running}), {1, 2, 0}},
      {checks_of({S::Skipped, S::Passed, S::Queued, S::Running, S::Cancelled, S::Failed}), {5, 4, 3, 2, 1, 0}},
      {checks_of({S::Passed, S::Passed, S::Passed}), {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(pull_checks::display_order(c.checks), c.order);
}

struct Hint {
  std::unique_ptr<Fixture> f;
  explicit Hint(std::vector<api::PullRequestCheck> checks) {
    // The list is captured by copy at both levels, since the tooltip is built on hover, after the
    // constructor's argument is gone.
    f = std::make_unique<Fixture>([checks](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().p(px(20)).child(gui::div().id("checks").size(px(40)).tooltip([checks](gui::Window&, gui::App& cx) { return pull_checks::ChecksHint::make(cx, checks); })));
    });
  }
  std::string shown() {
    // Leaves the trigger first, so a repeated call starts a new hover; the clock then jumps past
    // the tooltip delay.
    f->w->simulate_mouse_move({px(500), px(500)});
    f->redraw();
    f->w->simulate_hover("checks");
    f->t.advance_clock(2s);
    f->redraw();
    return views_test::all_text(f->w->scene());
  }
};

TEST(ChecksHint, RowsReadDescriptionAndNameThenTheStateWordInTheStateColour) {
  Hint h({check("build", CheckRunState::Passed), check("lint", CheckRunState::Cancelled, "CI"),
          check("e2e", CheckRunState::Running)});
  EXPECT_EQ(h.shown(), "CI/lintcancellede2erunningbuildpassed");
  const auto& p = ui::pal();
  // No check here has failed: the cancelled one is drawn with the failed icon in the danger
  // colour.
  auto failed = views_test::svgs(h.f->w->scene(), "icons/check-failed.svg");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(views_test::same_color(failed[0].color, p.danger));
  EXPECT_EQ(views_test::svgs(h.f->w->scene(), "icons/check-running.svg").size(), 1u);
}

TEST(ChecksHint, TwentyFourRowsAtMostThenTheCountOfTheRest) {
  for (std::size_t n : {24u, 25u, 30u}) {
    std::vector<api::PullRequestCheck> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(check("k" + std::to_string(i), CheckRunState::Passed));
    Hint h(v);
    std::string text = h.shown();
    // Rows count from k0, so k23 is the 24th and last one allowed; 30 checks end in "and6more".
    EXPECT_NE(text.find("k23passed"), std::string::npos) << n;
    EXPECT_EQ(text.find("k24"), std::string::npos) << n;
    if (n == 24)
      EXPECT_EQ(text.find("more"), std::string::npos);
    else
      EXPECT_TRUE(text.ends_with("and" + std::to_string(n - 24) + "more")) << text;
    EXPECT_EQ(views_test::svgs(h.f->w->scene(), "icons/check-passed.svg").size(), 24u);
  }
}

TEST(ChecksHint, EmptyListSaysChecksAndLongNamesStayInTheCard) {
  Hint empty({});
  EXPECT_EQ(empty.shown(), "Checks");
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(empty.f->w->scene(), empty.f->bounds("checks-hint")), ui::pal().fg_subtle));

  Hint long_name({check(std::string(200, 'x'), CheckRunState::Failed)});
  std::string text = long_name.shown();
  EXPECT_TRUE(text.ends_with("\u00e2failed")) << text;  // the label ends in "…" (drawn as its first byte), the word stays
  EXPECT_LE(long_name.f->bounds("checks-hint").size.width, px(420));
}

TEST(ChecksHint, DrawsNothingWhileAPopupMenuIsOpen) {
  Hint h({check("build", CheckRunState::Passed)});
  EXPECT_EQ(h.shown(), "buildpassed");
  // The pointer stays on the trigger while the menu opens, so the hint does not go away through a
  // lost hover.
  auto m = menu::popup_menu({menu::MenuEntry::item("A")}, h.f->window(), h.f->t.app());
  h.f->redraw();
  EXPECT_FALSE(h.f->w->bounds_of("checks-hint"));  // the open hint gives way at once
  m.update(h.f->t.app(), [](kit::PopupMenu& pm, gui::Context<kit::PopupMenu>& c) { pm.dismiss(false, c); });
  h.f->redraw();
  EXPECT_EQ(h.shown(), "buildpassed");
}

}  // namespace
