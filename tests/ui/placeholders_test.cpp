// Loading placeholders and the empty-state panel.
#include "../support/ui_fixture.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/placeholders.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace ui;

TEST(PlaceholderLine, BarHeightFollowsTheFontAtFullZoom) {
  struct Case {
    std::uint32_t zoom;
    float font;  // as the caller passes it, already scaled
    float bar;   // drawn height
  } cases[] = {{100, 13, 10}, {100, 12, 9}, {150, 18, 13.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    views_test::ZoomScope z(c.zoom);
    EXPECT_EQ(placeholder_bar_height(c.font) * zoom(), c.bar);
    gui::Hsla muted = pal().fg_faint;
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().flex().flex_col()
                                 .child(gui::div().id("line").child(placeholder_line(px(120), c.font, muted)))
                                 .child(gui::div().id("text").text_size(px(c.font)).child("Real")));
    });
    // The placeholder is exactly one text line high; the bar takes the caller's colour, not `control`.
    EXPECT_EQ(f.bounds("line").size.height, f.bounds("text").size.height);
    bool found = false;
    for (const auto& q : f.w->scene().quads())
      if (views_test::same_color(q.background.solid, muted)) {
        found = true;
        EXPECT_FLOAT_EQ(q.bounds.size.height, c.bar);
        EXPECT_FLOAT_EQ(q.bounds.size.width, 120);
      }
    EXPECT_TRUE(found);
    EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("line"), pal().control));
  }
}

// Both sizes are given at 100 % and scaled once.
TEST(PlaceholderBlock, ScalesBothSizesOnce) {
  views_test::ZoomScope z(150);
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("b").child(placeholder_block(68, 20))); });
  EXPECT_EQ(f.bounds("b").size, (gui::Size<gui::Pixels>{px(102), px(30)}));
}

TEST(EmptyState, TitleLinesAndActionsOnlyWhenGiven) {
  float ring_top[2] = {};
  for (bool with_actions : {false, true}) {
    Fixture f([&](gui::Window&, gui::App&) {
      std::vector<gui::AnyElement> actions;
      if (with_actions) actions.push_back(button("empty-new", "plus", "New document", ButtonStyle::Accent));
      return gui::AnyElement(gui::div().id("host").w(px(600)).h(px(400)).child(
          empty_state("graph", "No documents yet", {"Documents show up here.", "Second line."}, std::move(actions))));
    });
    std::string text = views_test::all_text(f.w->scene());
    EXPECT_EQ(text.find("Nodocumentsyet"), 0u) << text;
    EXPECT_NE(text.find("Documentsshowuphere.Secondline."), std::string::npos) << text;
    EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/empty-ring.svg").size(), 1u);
    EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/graph.svg").at(0).bounds.size.width, 32.0f);
    EXPECT_EQ(f.w->bounds_of("empty-new").has_value(), with_actions);
    ring_top[with_actions] = views_test::svgs(f.w->scene(), "icons/empty-ring.svg").at(0).bounds.origin.y;
  }
  // The centred column grows by the action row alone (its 1.25 rem margin and the 28 px button):
  // without actions there is no row, not even its margin.
  EXPECT_FLOAT_EQ(ring_top[0] - ring_top[1], (20 + 28) / 2.0f);
}

TEST(EmptyState, ColumnShrinksToANarrowParentAndStaysLeftAligned) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("host").w(px(200)).h(px(300)).child(empty_state("search", "No matches", {}, {})));
  });
  auto rings = views_test::svgs(f.w->scene(), "icons/empty-ring.svg");
  ASSERT_EQ(rings.size(), 1u);
  // 1.5 rem padding (24 px) on the left of a 200 px parent; the column is 152 px, not 340.
  EXPECT_FLOAT_EQ(rings[0].bounds.origin.x, 24);
}

}  // namespace
