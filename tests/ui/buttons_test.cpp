// Buttons, chips, cards and the tab drop mark, as drawn.
#include "../support/ui_fixture.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace ui;

TEST(PillButton, ALabelThatGivesWayLeavesTheIconInsideANarrowRow) {
  // Two header actions in a row too narrow for their labels: each keeps its icon, inside the row.
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("row").flex().w(px(90))
                               .child(rect_button_giving_way("a", "branch", "Open web: fix-login", ButtonStyle::Ghost))
                               .child(rect_button_giving_way("b", "open", "Open on GitHub", ButtonStyle::Ghost)));
  });
  // The first label alone would need 19 * 6 = 114 px, more than the whole row. As b comes last,
  // its right edge shows whether the pair fits.
  const auto row = f.bounds("row"), b = f.bounds("b");
  EXPECT_LE(b.origin.x + b.size.width, row.origin.x + row.size.width);
  // 34 is the 14 px icon plus 10 px of padding on each side, so the label may shrink to nothing
  // but the icon may not.
  EXPECT_GE(f.bounds("a").size.width, px(34)) << "the icon and the padding stay";
}

TEST(PillButton, LooksAtRestAndOnHover) {
  struct Case {
    ButtonStyle style;
    // Members are named by pointer, not by value, because the table is filled before the window
    // sets the palette; the colour is looked up only after the fixture exists.
    gui::Hsla theme::ThemePalette::*rest_bg;  // null: no fill
    gui::Hsla theme::ThemePalette::*text;
    gui::Hsla theme::ThemePalette::*hover_bg;
    bool border;
  } cases[] = {
      {ButtonStyle::Accent, &theme::ThemePalette::accent, &theme::ThemePalette::on_accent, &theme::ThemePalette::accent_bright, false},
      {ButtonStyle::Filled, &theme::ThemePalette::control, &theme::ThemePalette::fg_subtle, &theme::ThemePalette::control_active, false},
      {ButtonStyle::Outlined, &theme::ThemePalette::control, &theme::ThemePalette::fg_subtle, &theme::ThemePalette::control_active, true},
      {ButtonStyle::Selected, &theme::ThemePalette::control_active, &theme::ThemePalette::fg, &theme::ThemePalette::control_active, true},
      {ButtonStyle::Ghost, nullptr, &theme::ThemePalette::fg_subtle, &theme::ThemePalette::hover, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(20)).child(button("b", "plus", "New", c.style))); });
    const auto& p = pal();
    auto b = f.bounds("b");
    EXPECT_EQ(b.size.height, px(28));
    // A null member pointer must not be applied, so a style without a fill is checked the other
    // way: its hover colour must not show yet.
    if (c.rest_bg) EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), b, p.*c.rest_bg));
    else EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), b, p.hover));
    EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), b), p.*c.text));
    // The icon takes the resting text colour.
    auto icons = views_test::svgs(f.w->scene(), "icons/plus.svg");
    // Guards the index below: without an icon there would be no first element.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(views_test::same_color(icons[0].color, p.*c.text));
    bool bordered = false;
    // Scans the whole scene, which is enough because the button is the only thing drawn with a
    // border. A quad counts when its top border has width and the palette's line colour.
    for (const auto& q : f.w->scene().quads())
      if (q.border_widths.top > 0 && views_test::same_color(q.border_colors.top, p.line)) bordered = true;
    EXPECT_EQ(bordered, c.border);
    f.w->simulate_hover("b");
    // The hover look appears only in a new frame, so the scene and the bounds are read again after
    // the redraw.
    f.redraw();
    // Selected uses the same fill and text at rest and on hover, so for that style these checks
    // prove that nothing changes.
    EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("b"), p.*c.hover_bg));
    // The label brightens to `fg` on hover; the accent keeps its own text colour.
    gui::Hsla hover_text = c.style == ButtonStyle::Accent ? p.on_accent : p.fg;
    EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), f.bounds("b")), hover_text));
  }
}

// Every measure scales together: "Go" with an icon at 150% is 30 of padding, 18 of text, 21 of
// icon and 9 of gap, 78 px wide and 42 high.
TEST(PillButton, ScalesWithZoomAndNeverCutsItsLabel) {
  struct Case {
    std::uint32_t zoom;
    bool icon;
    float width, height;
  } cases[] = {
      // 10 px padding each side, 6 px per character at 12 px, 14 px icon and a 6 px gap.
      {100, false, 20 + 12, 28},
      {100, true, 20 + 12 + 14 + 6, 28},
      {150, false, 30 + 18, 42},
      {150, true, 30 + 18 + 21 + 9, 42},
      {50, false, 10 + 6, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    // Must come before the fixture, which draws its first frame when built. The zoom ends with
    // each round, so the button after the loop is measured at 100% again.
    views_test::ZoomScope z(c.zoom);
    Fixture f([&](gui::Window&, gui::App&) {
      // The optional type is spelled out because a string literal and nullopt have no common type
      // for the conditional.
      return gui::AnyElement(button("b", c.icon ? std::optional<std::string_view>("plus") : std::nullopt, "Go", ButtonStyle::Filled));
    });
    EXPECT_EQ(f.bounds("b").size, (gui::Size<gui::Pixels>{px(c.width), px(c.height)}));
    EXPECT_EQ(views_test::all_text(f.w->scene()), "Go");
  }
  // In a parent narrower than its label the button keeps its whole label.
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("narrow").w(px(40)).flex().child(rect_button("b", std::nullopt, "Open on forge", ButtonStyle::Ghost)));
  });
  // 20 of padding plus 13 characters of 6 px is 98 px, well past the 40 px parent: this button
  // overflows, unlike the giving-way kind.
  EXPECT_EQ(f.bounds("b").size.width, px(20 + 13 * 6));
  // The collected text leaves out spaces, so the label reads as one word.
  EXPECT_EQ(views_test::all_text(f.w->scene()), "Openonforge");
}

TEST(IconButton, TakesItsSizeAsGivenAndHovers) {
  views_test::ZoomScope z(150);
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(10)).child(icon_button("x", "close", 24))); });
  EXPECT_EQ(f.bounds("x").size.width, px(24));  // the caller forgot the zoom: the button does not scale
  // The icon does follow the zoom, 14 * 1.5 = 21, although the button around it keeps the given
  // 24.
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/close.svg").at(0).bounds.size.width, 21.0f);
  f.w->simulate_hover("x");
  f.redraw();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("x"), pal().hover));
}

TEST(Chip, NeverGrowsPastItsParentAndCutsItsText) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("parent").w(px(120)).flex()
                               .child(chip(gui::div().size(px(12)), "a rather long provider name for a chip").id("chip")));
  });
  auto chip_b = f.bounds("chip");
  EXPECT_LE(chip_b.size.width, px(120));
  EXPECT_EQ(chip_b.size.height, px(24));
  std::string shown = views_test::all_text(f.w->scene());
  // The test text system draws a character by its first byte: "…" shows as 0xE2.
  EXPECT_TRUE(shown.ends_with("\u00e2")) << shown;
  // The full label is 31 letters without its spaces, which the collected text lacks too. The cut
  // mark takes two bytes here, so a shorter result means that letters were really dropped.
  EXPECT_LT(shown.size(), std::string("aratherlongprovidernameforachip").size());
}

TEST(TabChip, DropMarks) {
  auto tab = [] { return gui::div().id("tab").relative_().w(px(100)).h(px(28)).child("Tab"); };
  auto draw = [&](DropMark m) {
    // The mark is captured by value, because the fixture may run this builder again on a redraw,
    // after draw has returned and its parameter is gone.
    return std::make_unique<Fixture>([&, m](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(20)).child(tab_chip(tab(), m))); });
  };
  const theme::ThemePalette p = pal();  // a copy: each window sets the palette anew
  // Finds the drop bar by its looks, an accent fill exactly 2 px wide, and gives its left edge, or
  // nothing when no bar is drawn.
  auto bar_x = [&](Fixture& f) -> std::optional<float> {
    for (const auto& q : f.w->scene().quads())
      if (views_test::same_color(q.background.solid, p.accent) && q.bounds.size.width == 2) return q.bounds.origin.x;
    return std::nullopt;
  };
  auto before = draw(DropMark::Before);
  // The padding puts the tab at 20, so the bar covers 17 to 19 and leaves 1 px before the tab.
  EXPECT_EQ(bar_x(*before), 20.0f - 3);
  auto after = draw(DropMark::After);
  // The mirror image: the tab ends at 120 and the bar covers 121 to 123, again 1 px away.
  EXPECT_EQ(bar_x(*after), 20.0f + 100 + 3 - 2);
  auto onto = draw(DropMark::Onto);
  // Dropping onto a tab tints the tab itself with the accent at 18% opacity.
  EXPECT_TRUE(views_test::has_fill_in(onto->w->scene(), onto->bounds("tab"), with_alpha(p.accent, 0.18f)));
  auto none = draw(DropMark::None);
  EXPECT_FALSE(bar_x(*none));
  EXPECT_FALSE(views_test::has_fill_in(none->w->scene(), none->bounds("tab"), with_alpha(p.accent, 0.18f)));
}

TEST(Card, HoversWithoutARestingFill) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(40)).child(card("card-1").w(px(200)).h(px(40)).child("Card"))); });
  // Checked before the hover as well, since a card that had this fill all the time would pass the
  // last check too.
  EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("card-1"), pal().hover));
  f.w->simulate_hover("card-1");
  f.redraw();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("card-1"), pal().hover));
}

}  // namespace
