// Library rows at other interface zooms: the row, its mark, its open button and its text grow
// together.
#include <gtest/gtest.h>

#include <map>

#include "../support/ui_fixture.h"
#include "views/app/zoom.h"
#include "views/library/item_row.h"
#include "views/ui/common.h"

namespace {

// The address is what gives the row its open button, which measure() needs. With last_at at 1000
// and the row's clock at 61'000, the age shown is the same on every run.
api::LibraryItem pull_request() {
  api::LibraryItem i;
  i.kind = "pull-request";
  i.key = "https://github.com/o/r/pull/12";
  i.title = "Fix the login redirect";
  i.url = i.key;
  i.last_at = 1000;
  return i;
}

// Ties the zoom to a scope, so it goes back to 100 however the measuring function is left.
struct Zoomed {
  Zoomed(gui::App& app, std::uint32_t percent) : app(app) { app::apply_zoom(app, percent); }
  ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  gui::App& app;
};

std::map<std::string, float> measure(std::uint32_t zoom) {
  views_test::Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().w(ui::zpx(420)).child(library::item_row("lib-0", pull_request(), std::string("web"), 61'000, false, ui::pal().menu)));
  });
  // Declared after the fixture and so destroyed before it, while the app it refers to still
  // exists.
  Zoomed z(f.t.app(), zoom);
  f.w->simulate_hover("lib-0");  // shows the open button
  f.redraw();
  std::map<std::string, float> m;
  m["row height"] = f.bounds("lib-0").size.height.value;
  m["open button"] = f.bounds("lib-0-forge").size.width.value;
  m["open button inset"] = f.bounds("lib-0").right().value - f.bounds("lib-0-forge").right().value;
  const float scale = f.window().scale_factor();
  float tallest = 0;
  // Sprite sizes are in device pixels, hence the division by the scale. Sprites that are not
  // glyphs, such as icons, are left out.
  for (const auto& s : f.w->scene().monochrome_sprites())
    if (std::holds_alternative<gui::RenderGlyphParams>(s.source)) tallest = std::max(tallest, s.bounds.size.height / scale);
  m["title text"] = tallest;
  return m;
}

TEST(LibraryZoom, RowsGrowWithTheZoom) {
  const auto normal = measure(100);
  EXPECT_FLOAT_EQ(normal.at("row height"), 28);
  for (std::uint32_t zoom : {150u, 50u}) {
    const float z = static_cast<float>(zoom) / 100;
    const auto zoomed = measure(zoom);
    for (const auto& [what, value] : normal) {
      // A size of 0 would satisfy the scaling check at any zoom, so it is ruled out first.
      EXPECT_GT(value, 0.f) << what << " at 100 %";
      // Text gets a whole pixel of slack, layout sizes almost none: a 28 px row must come to 42 at
      // 150 % and 14 at 50 %.
      const float slack = what.ends_with("text") ? 1.f : 0.01f;
      EXPECT_NEAR(zoomed.at(what), value * z, slack) << what << " at " << zoom << " %";
    }
  }
}

}  // namespace
