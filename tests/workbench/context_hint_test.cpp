// The usage hint's meter rows as drawn: the percentage and the bar's fill in the colour that warns
// as the share rises, and sizes that follow the interface zoom.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "../support/zoomed_sizes.h"
#include "assets/assets.h"
#include "kit/kit.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/workbench/context_hint.h"

namespace {

struct Rows {
  std::vector<context_hint::UsageEntry> entries;
  gui::Hsla bar;
  gui::AnyElement render(gui::Window&, gui::Context<Rows>&) {
    auto col = gui::div().w(gui::px(240)).flex().flex_col();
    for (const auto& e : entries) col.child(context_hint::usage_row(e, theme::palette(), bar));
    return gui::AnyElement(std::move(col));
  }
};

TEST(UsageRowDrawn, ThePercentAndTheFillTakeTheWarningColours) {
  gui::TestApp t;
  kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
  const auto& pal = theme::palette();
  const gui::Hsla bar = pal.accent;  // the caller's colour below the warning levels
  auto rows = t.app().new_entity<Rows>([&](auto&) {
    return Rows{{{"low", 40, std::nullopt},
                 {"mid", 80, std::nullopt},
                 {"high", 95, std::nullopt},
                 {"below", 74.9, std::nullopt},  // shows 75 but does not warn yet
                 {"at", 75, std::nullopt},
                 {"danger", 90, std::nullopt},
                 {"over", 130, std::nullopt},
                 {"under", -5, std::nullopt}},
                bar};
  });
  auto w = zoom_test::open_in_root(t, gui::AnyView(rows));
  struct Case {
    const char* label;
    const char* shown;
    gui::Hsla text, fill;
  } cases[] = {{"low", "40%", pal.fg, bar},
               {"mid", "80%", pal.in_progress, pal.in_progress},
               {"high", "95%", pal.danger, pal.danger},
               {"below", "75%", pal.fg, bar},
               {"at", "75%", pal.in_progress, pal.in_progress},
               {"danger", "90%", pal.danger, pal.danger},
               {"over", "100%", pal.danger, pal.danger},
               {"under", "0%", pal.fg, bar}};
  auto check = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const std::string id = std::string("usage-row.") + c.label;
      const auto percent = w.bounds_of(id + ".percent"), fill = w.bounds_of(id + ".fill");
      ASSERT_TRUE(percent && fill);
      auto colour = views_test::text_color_of(w.scene(), *percent);
      ASSERT_TRUE(colour);
      EXPECT_TRUE(views_test::same_color(*colour, c.text));
      EXPECT_EQ(scene_text(w, id + ".percent"), c.shown);
      // A share below zero leaves the fill without width.
      if (std::string_view(c.label) == "under") EXPECT_FLOAT_EQ(fill->size.width.value, 0);
      else EXPECT_TRUE(views_test::has_fill_in(w.scene(), *fill, c.fill));
    }
  };
  app::apply_zoom(t.app(), 100);
  t.run_until_parked();
  w.draw();
  check();
  const float bar_100 = w.bounds_of("usage-row.low.bar")->size.height.value;
  EXPECT_FLOAT_EQ(bar_100, 4);
  // At 150 % the rows grow with the zoom and keep their colours.
  app::apply_zoom(t.app(), 150);
  t.run_until_parked();
  w.window().refresh();
  w.draw();
  check();
  EXPECT_FLOAT_EQ(w.bounds_of("usage-row.low.bar")->size.height.value, 6);
  app::apply_zoom(t.app(), 100);
}

}  // namespace
