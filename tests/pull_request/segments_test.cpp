// The segmented tab control as the pull request page's tab strip uses it: selection, its shadow,
// the hover-only "more" button and the clicks that reach the handler.
#include <gtest/gtest.h>

#include "../support/ui_fixture.h"
#include "views/ui/segmented.h"

namespace {

// The render closure and the handlers it builds hold this through a shared_ptr, so what they
// record stays readable in the test after a redraw has built new handlers.
struct Clicks {
  std::vector<std::size_t> selected;
  std::vector<gui::Point<gui::Pixels>> menus;
};

std::vector<ui::SegmentItem> entries(const std::shared_ptr<Clicks>& seen) {
  std::vector<ui::SegmentItem> items(3);
  items[0].label = "Conversation";
  items[1].label = "Files";
  // Set although it is zero, so that a shown "0" can be told from a segment that has no count.
  items[1].count = 0;
  items[2].label = "Needs Review";
  // The first segment is left without a menu, which gives the right-press test one that must
  // ignore the press. The vector already has its final size, so these pointers stay valid.
  for (auto* item : {&items[1], &items[2]}) {
    item->show_more = true;
    item->on_menu = [seen](gui::Point<gui::Pixels> at, gui::Window&, gui::App&) { seen->menus.push_back(at); };
  }
  return items;
}

// The selection is fixed by the caller: a click is only recorded, so after "Conversation" is
// clicked the redraw still shows segment 1 as selected.
views_test::Fixture strip(std::shared_ptr<Clicks> seen, std::size_t selected) {
  return views_test::Fixture([seen, selected](gui::Window&, gui::App&) {
    return ui::segmented_control("pr-tab", entries(seen), selected, false,
                                 [seen](std::size_t i, gui::Window&, gui::App&) { seen->selected.push_back(i); });
  });
}

// Returns -1 when no icon is drawn, so a missing button can't pass for one that is there with
// opacity 0.
float more_icon_opacity(views_test::Fixture& f) {
  auto icons = views_test::svgs(f.w->scene(), "icons/more.svg");
  return icons.empty() ? -1.f : icons.front().opacity;
}

TEST(SegmentedTabs, OnlyUnselectedSegmentsCallTheHandlerAndTheSelectedOneIsRaised) {
  auto seen = std::make_shared<Clicks>();
  auto f = strip(seen, 1);
  EXPECT_TRUE(f.w->bounds_of("pr-tab-needs-review")) << "two words give a hyphenated slug";
  f.w->simulate_click("pr-tab-files");
  f.redraw();
  EXPECT_TRUE(seen->selected.empty()) << "clicking the selected segment again does nothing";
  f.w->simulate_click("pr-tab-conversation");
  f.redraw();
  EXPECT_EQ(seen->selected, std::vector<std::size_t>{0});

  // The selected segment carries two faint black shadows; the others none.
  const auto files = f.bounds("pr-tab-files");
  const auto other = f.bounds("pr-tab-conversation");
  const float scale = f.window().scale_factor();
  std::size_t under_selected = 0, under_other = 0;
  // Scene shadows are in device pixels and segment bounds in logical ones, hence the division: at
  // scale 2, a shadow at x 100 with width 60 has its centre at 65.
  for (const auto& s : f.w->scene().shadows()) {
    const float cx = (s.bounds.origin.x + s.bounds.size.width / 2) / scale;
    EXPECT_NEAR(s.color.a, 0.1f, 0.01f);
    if (cx > files.origin.x.value && cx < files.origin.x.value + files.size.width.value) ++under_selected;
    if (cx > other.origin.x.value && cx < other.origin.x.value + other.size.width.value) ++under_other;
  }
  EXPECT_EQ(under_selected, 2u);
  EXPECT_EQ(under_other, 0u);
  EXPECT_TRUE(views_test::text_in(f.w->scene(), files).find("Files0") != std::string::npos) << "a count of 0 shows";
}

TEST(SegmentedTabs, TheMoreButtonShowsOnlyWhileTheSegmentIsHoveredAndOpensTheMenuBelowIt) {
  auto seen = std::make_shared<Clicks>();
  auto f = strip(seen, 1);
  // The button has bounds even while its icon is invisible, so hovering changes the opacity only.
  ASSERT_TRUE(f.w->bounds_of("pr-tab-more-1"));
  EXPECT_FALSE(f.w->bounds_of("pr-tab-more-2")) << "only the selected segment has one";
  EXPECT_FLOAT_EQ(more_icon_opacity(f), 0);
  f.w->simulate_hover("pr-tab-files");
  f.redraw();
  EXPECT_FLOAT_EQ(more_icon_opacity(f), 1);

  const auto more = f.bounds("pr-tab-more-1");
  f.w->simulate_click("pr-tab-more-1");
  f.redraw();
  ASSERT_EQ(seen->menus.size(), 1u);
  EXPECT_TRUE(seen->selected.empty()) << "the more button does not select";
  const auto mid = more.center();
  EXPECT_FLOAT_EQ(seen->menus[0].y.value, mid.y.value + 8) << "the click's position moved 8 px down";

  // A right press opens a segment's menu; a segment without one ignores it.
  f.w->simulate_mouse_down(f.w->center_of("pr-tab-needs-review"), gui::MouseButton::Right);
  f.redraw();
  // The second entry comes from segment 2, which is unselected and has no button: the right press
  // needs neither.
  EXPECT_EQ(seen->menus.size(), 2u);
  f.w->simulate_mouse_down(f.w->center_of("pr-tab-conversation"), gui::MouseButton::Right);
  f.redraw();
  EXPECT_EQ(seen->menus.size(), 2u);
  EXPECT_TRUE(seen->selected.empty());
}

}  // namespace
