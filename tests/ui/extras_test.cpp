// Avatars, the more button and issue state icons.
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"

namespace {

using gui::px;
using namespace std::chrono_literals;
using views_test::Fixture;
using namespace ui;

TEST(Avatar, Letter) {
  EXPECT_EQ(avatar_letter("app/renovate"), "R");
  EXPECT_EQ(avatar_letter("x"), "X");
  EXPECT_EQ(avatar_letter("app/"), "");
  EXPECT_EQ(avatar_letter("\u00df"), "SS");
}

TEST(MoreButton, InactiveUntilHoveredAndAnchorsItsMenu) {
  auto anchor = std::make_shared<gui::Bounds<gui::Pixels>>();
  Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(30)).child(more_button("file-more", false, anchor))); });
  const theme::ThemePalette p = pal();
  EXPECT_TRUE(views_test::same_color(views_test::svgs(f.w->scene(), "icons/more.svg").at(0).color, p.fg_subtle));
  EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("file-more"), p.hover));
  EXPECT_EQ(*anchor, f.bounds("file-more"));
  f.w->simulate_hover("file-more");
  f.redraw();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("file-more"), p.hover));
}

TEST(MoreButton, ActiveWhileItsMenuIsOpen) {
  auto anchor = std::make_shared<gui::Bounds<gui::Pixels>>();
  Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(30)).child(more_button("file-more", true, anchor))); });
  const theme::ThemePalette p = pal();
  EXPECT_TRUE(views_test::same_color(views_test::svgs(f.w->scene(), "icons/more.svg").at(0).color, p.fg));
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("file-more"), p.hover));
}

TEST(IssueStateIcon, IconAndColourByStatus) {
  Fixture f([](gui::Window&, gui::App&) {
    auto row = gui::div().flex();
    for (auto s : {api::IssueStatus::Backlog, api::IssueStatus::Todo, api::IssueStatus::InProgress, api::IssueStatus::InReview,
                   api::IssueStatus::Done, api::IssueStatus::Canceled})
      row.child(issue_state_icon(s, 14));
    return gui::AnyElement(std::move(row));
  });
  const theme::ThemePalette p = pal();
  std::pair<const char*, gui::Hsla> want[] = {{"icons/issue-backlog.svg", p.status_backlog_glyph}, {"icons/issue-todo.svg", p.status_todo_glyph},
                                              {"icons/issue-in-progress.svg", p.in_progress},      {"icons/issue-in-review.svg", p.in_review},
                                              {"icons/issue-done.svg", p.issue_done},              {"icons/issue-canceled.svg", p.canceled}};
  for (auto& [path, color] : want) {
    auto s = views_test::svgs(f.w->scene(), path);
    ASSERT_EQ(s.size(), 1u) << path;
    EXPECT_TRUE(views_test::same_color(s[0].color, color)) << path;
  }
}

}  // namespace
