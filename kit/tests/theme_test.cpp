/*
 * Checks that colour pairs reach a contrast ratio of 3, first on the colour functions alone and
 * then on the borders that controls really paint. The second part draws a page of controls in a
 * test window and reads the border colours back out of the scene, so a control with too faint an
 * outline is caught even when the theme's own colour passes. Each palette gets a fresh app, so no
 * theme carries over to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/test_platform.h"
#include "kit/kit.h"

namespace {

using gui::px;

TEST(Contrast, RatiosAndTheLeastMoveThatMeetsOne) {
  // The top of the scale: (1 + 0.05) / (0 + 0.05) = 21.
  EXPECT_NEAR(gui::contrast_ratio(gui::black(), gui::white()), 21, 0.01);
  EXPECT_NEAR(gui::contrast_ratio(gui::rgb(0x777777), gui::rgb(0x777777)), 1, 0.001);
  // Half-transparent white on black looks like mid grey.
  EXPECT_NEAR(gui::contrast_ratio(gui::white().opacity(0.5f), gui::black()), gui::contrast_ratio(gui::rgb(0x808080), gui::black()), 0.05);
  struct Case {
    uint32_t fg, bg;
  };
  // Two light-on-dark and two dark-on-light pairs, each under 3 to begin with, so the colour has
  // to move in both directions.
  for (auto c : {Case{0x3f3f46, 0x18181b}, Case{0xe4e4e7, 0xffffff}, Case{0x2a2a2a, 0x1e1e1e}, Case{0xdddddd, 0xf5f5f5}}) {
    gui::Hsla moved = gui::with_min_contrast(gui::rgb(c.fg), gui::rgb(c.bg), 3);
    float r = gui::contrast_ratio(moved, gui::rgb(c.bg));
    EXPECT_GE(r, 3.0f) << std::hex << c.fg;
    EXPECT_LT(r, 3.05f) << std::hex << c.fg << ": moved no further than needed";
  }
  // Already enough: unchanged.
  EXPECT_EQ(gui::with_min_contrast(gui::white(), gui::black(), 3), gui::white());
}

// Draws a page of controls and returns the border colours of its quads.
std::vector<gui::Rgba> control_borders(const kit::Theme& theme) {
  gui::TestApp t;
  kit::init(t.app());
  kit::set_theme(t.app(), theme);
  struct Page {
    gui::Entity<kit::TextEditor> field;
    gui::AnyElement render(gui::Window&, gui::Context<Page>& cx) {
      auto none = [](bool, gui::Window&, gui::App&) {};
      return gui::div().size_full().bg(kit::theme(cx.app()).background).flex_col().gap(px(8))
          .child(kit::checkbox(cx.app(), "unchecked", false, "Unchecked", none))
          .child(kit::Button("outlined", "Outlined").variant(kit::ButtonVariant::Outlined).build(cx.app()))
          .child(gui::div().w(px(200)).child(kit::dropdown(cx.app(), "mode", {{"a", "Alpha"}}, gui::SharedString("a"), "Pick", {})))
          .child(gui::div().w(px(200)).child(gui::AnyView(field)));
    }
  };
  auto field = kit::TextEditor::make(t.app(), kit::EditorOptions::input("Name"));
  auto page = t.app().new_entity<Page>([&](auto&) { return Page{field}; });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  std::vector<gui::Rgba> out;
  // A quad with no top border, such as a plain fill, has no outline to measure.
  for (const auto& q : w.scene().quads())
    if (q.border_widths.top > 0) out.push_back(q.border_colors.top);
  return out;
}

TEST(Contrast, ControlOutlinesStandThreeToOneInBothThemesAndUnderAFaintPalette) {
  kit::Theme faint = kit::Theme::dark();
  faint.input = faint.border = gui::rgb(0x2a2a2e);  // a program palette whose borders are nearly the background
  for (const auto& theme : {kit::Theme::dark(), kit::Theme::light(), faint}) {
    // The faint palette is a copy of the dark one, so its failures are labelled dark as well.
    SCOPED_TRACE(theme.mode == kit::ThemeMode::Dark ? "dark" : "light");
    EXPECT_GE(gui::contrast_ratio(theme.control_border(), theme.background), 3.0f);
    auto borders = control_borders(theme);
    // Stops here when too few borders were found; an empty list would pass the loop below.
    ASSERT_GE(borders.size(), 4u);  // checkbox, button, dropdown, field
    // These colours went through Rgba and back, hence a limit slightly under 3.0.
    for (const auto& b : borders) EXPECT_GE(gui::contrast_ratio(gui::Hsla::from_rgba(b), theme.background), 2.99f);
  }
}

}  // namespace
