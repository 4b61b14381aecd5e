/*
 * Drives a segmented control in a real test window and checks its layout, colours and callbacks.
 * The page holds the items, the selected index and a log, and builds the control from them at each
 * render. A click comes back through the control's callback, which stores the new index, logs it
 * and notifies, so the next draw shows the change. The fixture draws once before a test looks up
 * any bounds, and a test draws again before it reads what an action changed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "../support/scene_text.h"
#include "theme/palette.h"
#include "views/ui/segmented.h"

namespace {

using gui::px;

struct Page {
  std::vector<ui::SegmentItem> items;
  std::size_t selected = 0;
  bool full = false;
  std::vector<std::string> log;
  gui::AnyElement render(gui::Window&, gui::Context<Page>& cx) {
    // The callback holds a weak handle, so a handler kept by the element tree does not keep the
    // page alive.
    auto self = cx.weak_entity();
    return gui::div().w(px(600)).p(px(10)).child(ui::segmented_control(
        "fill", items, selected, full, [self](std::size_t n, gui::Window&, gui::App& app) {
          self.update(app, [&](Page& me, gui::Context<Page>& c) {
            me.selected = n;
            me.log.push_back("select " + std::to_string(n));
            c.notify();
          });
        }));
  }
};

struct Fixture {
  gui::TestApp t;
  gui::Entity<Page> page;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::vector<ui::SegmentItem> items, bool full = false)
      : page(t.app().new_entity<Page>([&](auto&) { return Page{std::move(items), 0, full, {}}; })) {
    w.emplace(t.open_window([p = page](gui::Window&, gui::App&) { return gui::AnyView(p); }));
    w->draw();
  }
  const Page& me() { return page.read(t.app()); }
};

TEST(SegmentedControl, SegmentsAreNamedByLabelSelectOnClickAndShowTheirCount) {
  Fixture f({{"Icon", "", std::nullopt, std::nullopt, {}, false}, {"Needs review", "", "issues", 3, {}, false}});
  ASSERT_TRUE(f.w->bounds_of("fill"));
  ASSERT_TRUE(f.w->bounds_of("fill-icon"));
  // A segment's id is the control's id and its label in lower case with dashes: "Needs review"
  // gives fill-needs-review.
  ASSERT_TRUE(f.w->bounds_of("fill-needs-review"));
  EXPECT_EQ(f.w->bounds_of("fill-icon")->size.height, px(24));
  EXPECT_THAT(scene_text(*f.w, "fill-needs-review"), ::testing::HasSubstr("Needsreview3"));
  // The selected segment is filled with `control`.
  EXPECT_TRUE(f.w->scene().has_quad_with_background(theme::palette().control));
  f.w->simulate_click("fill-needs-review");
  EXPECT_EQ(f.me().selected, 1u);
  EXPECT_EQ(f.me().log, std::vector<std::string>{"select 1"});
  // A click on the segment already selected calls nothing.
  f.w->draw();
  f.w->simulate_click("fill-needs-review");
  EXPECT_EQ(f.me().log, std::vector<std::string>{"select 1"});
}

TEST(SegmentedControl, AnUnselectedIconStaysSubtleUnderThePointer) {
  Fixture f({{"List", "", "text", std::nullopt, {}, false}, {"Graph", "", "graph", std::nullopt, {}, false}});
  f.w->simulate_mouse_move(f.w->bounds_of("fill-graph")->center());
  f.w->draw();
  const auto& p = theme::palette();
  std::map<std::string, gui::Rgba> colours;
  // Only sprites with an SVG source are collected, which leaves out the labels' glyphs. The map is
  // keyed by path, so two entries mean that just these two icons were drawn.
  for (const auto& s : f.w->scene().monochrome_sprites())
    if (const auto* k = std::get_if<gui::SvgKey>(&s.source)) colours[k->path.str()] = s.color;
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours["icons/text.svg"], p.fg.to_rgba());
  EXPECT_EQ(colours["icons/graph.svg"], p.fg_subtle.to_rgba()) << "not the label's muted hover colour";
}

TEST(SegmentedControl, FullWidthSharesTheRowAndTheMoreButtonOpensTheMenuWithoutSelecting) {
  std::vector<gui::Point<gui::Pixels>> menus;
  ui::SegmentItem with_menu{"Active", "", std::nullopt, std::nullopt,
                            [&](gui::Point<gui::Pixels> at, gui::Window&, gui::App&) { menus.push_back(at); }, true};
  Fixture f({with_menu, {"Done", "", std::nullopt, std::nullopt, {}, false}}, true);
  auto a = *f.w->bounds_of("fill-active");
  auto b = *f.w->bounds_of("fill-done");
  EXPECT_EQ(a.size.width, b.size.width);
  ASSERT_TRUE(f.w->bounds_of("fill-more-0"));
  EXPECT_EQ(f.w->bounds_of("fill-more-0")->size.width, px(18));
  // Copied before the click, since the expected menu position is worked out from where the button
  // stood then.
  auto more = *f.w->bounds_of("fill-more-0");
  f.w->simulate_click("fill-more-0");
  ASSERT_EQ(menus.size(), 1u);
  // At the click, moved 8 px down.
  EXPECT_EQ(menus[0], (gui::Point<gui::Pixels>{more.center().x, more.center().y + px(8)}));
  // The button lies on its segment, so this shows that its click does not also reach the segment.
  EXPECT_TRUE(f.me().log.empty());
  // Only the selected segment has the button.
  f.w->simulate_click("fill-done");
  f.w->draw();
  EXPECT_FALSE(f.w->bounds_of("fill-more-0"));
  // Its menu still opens on a right press, without selecting it.
  f.w->simulate_click("fill-active", gui::MouseButton::Right);
  // One call came from the button and one from this right press; index 1, "Done", stays selected.
  EXPECT_EQ(menus.size(), 2u);
  EXPECT_EQ(f.me().selected, 1u);
}

}  // namespace
