// Avatars, the more button and issue state icons.
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/status.h"

namespace {

using gui::px;
using namespace std::chrono_literals;
using views_test::Fixture;
using namespace ui;

// Checks small drawn marks: the avatar letter, the more button at rest, hovered and active, the
// issue state icons and the progress ring. All but the letter are drawn in a `Fixture` window and
// looked up in its scene, by asset path, by fill or as stroked paths. The expected colours come
// from `pal()`, read after the window is made, since the window sets the palette.
TEST(Avatar, Letter) {
  EXPECT_EQ(avatar_letter("app/renovate"), "R");
  EXPECT_EQ(avatar_letter("x"), "X");
  // Nothing follows the slash, so there is no letter and the result is empty, not "A".
  EXPECT_EQ(avatar_letter("app/"), "");
  // One letter can become two: the sharp s has the capital form SS.
  EXPECT_EQ(avatar_letter("\u00df"), "SS");
}

TEST(MoreButton, InactiveUntilHoveredAndAnchorsItsMenu) {
  // Shared with the button, which writes its bounds here when drawn, so a menu can be placed by
  // it.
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
  // The pointer never moves in this test, so the fill comes from the active flag and not from
  // hovering.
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
    // All six icons share one row, so exactly one hit for each path also proves that no two states
    // use the same asset.
    ASSERT_EQ(s.size(), 1u) << path;
    EXPECT_TRUE(views_test::same_color(s[0].color, color)) << path;
  }
}

}  // namespace

namespace {

// The ring as drawn: the circle, then the done arc over it, running clockwise from the top.
TEST(ProgressRing, PaintsTheCircleAndTheDoneArc) {
  struct Case {
    uint64_t done, total;
    bool full;            // the circle in the accent colour
    std::size_t arc_pts;  // points of the arc, 0 without one
  };
  // A full circle has 48 steps, and an arc takes its share rounded up plus the starting point: 1/5
  // gives 9.6, so 10 + 1 = 11; 1/2 gives 24 + 1 = 25; 1/1000 still gets one step, so 2. More done
  // than total counts as full, and a total of 0 as an empty ring.
  for (const Case c : {Case{0, 0, false, 0}, Case{0, 4, false, 0}, Case{3, 3, true, 0}, Case{7, 3, true, 0},
                       Case{1, 5, false, 11}, Case{1, 2, false, 25}, Case{1, 1000, false, 2}}) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
    Fixture f([c](gui::Window&, gui::App&) { return progress_ring(c.done, c.total, 14); });
    std::vector<const gui::Path*> strokes;
    for (const gui::Path& p : f.w->scene().paths())
      if (p.mode == gui::Path::Mode::Stroke) strokes.push_back(&p);
    ASSERT_EQ(strokes.size(), c.arc_pts ? 2u : 1u);
    const gui::Rgba accent = pal().accent.to_rgba(), line = pal().line.to_rgba();
    const gui::Rgba circle = c.full ? accent : line;
    EXPECT_EQ(strokes[0]->color.r, circle.r);
    EXPECT_EQ(strokes[0]->color.g, circle.g);
    EXPECT_EQ(strokes[0]->color.b, circle.b);
    ASSERT_EQ(strokes[0]->contours.size(), 1u);
    // 48 steps and the closing point.
    EXPECT_EQ(strokes[0]->contours[0].size(), 49u);
    if (!c.arc_pts) continue;
    EXPECT_EQ(strokes[1]->color.g, accent.g);
    EXPECT_EQ(strokes[1]->color.b, accent.b);
    const auto& arc = strokes[1]->contours[0];
    ASSERT_EQ(arc.size(), c.arc_pts);
    // From the top, towards the right.
    EXPECT_FLOAT_EQ(arc[0].x, strokes[0]->contours[0][0].x);
    // y grows downwards, so this line and the next together mean a clockwise start.
    EXPECT_LT(arc[0].y, arc[1].y);
    EXPECT_LT(arc[0].x, arc[1].x);
  }
}

}  // namespace
